// Test support of the instructions: the query road with the host context an
// instruction needs (SysInfo, the parameter tables it formats with, the
// server clock at 2027-01-05 10:45 with no offset), released after each test.
#pragma once

#include <gtest/gtest.h>

#include "comm/query_fixture_test.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "client/zovuz/bank_ledger.h"
#include "platform/desktop/clock.h"

namespace kst_test {

class InstructionRoad : public QueryRoad {
 protected:
  void SetUp() override {
    QueryRoad::SetUp();
    g_SysInfo = new SysInfo;
    g_SysProperty = new TSysProperty("Kestrum");
    auto& kv = kst_client::kv::Data();
    kv.SetItem("SYS:BASE:SERVERTIMEDIFFERENT", "0");
    kv.SetIni("SYS:PROP:NEWHOSTPARAM", "[SYCCYNBR]\r\n21=HKD\r\n32=USD\r\n[NCBBKNBR]\r\n81=HONG KONG\r\n");
    kv.SetIni("SYS:PROP:SYSPARAM", "[BANKNO]\r\n81=HONG KONG\r\n[BANKTYPE]\r\n[PBCCYNBR]\r\n");
    kv.SetIni("SYS:PROP:HOSTPARAM", "[NCREQSTA]\r\nAUT=AWAITING APPROVAL\r\n[NCKSTCOD]\r\nTRSF=TRANSFER\r\n");
    // The bank's ledger made on the demo's day, whose days its deposits and
    // requests take; the windows then work a few weeks later.
    ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 15, 10, 45, 0));
    kst_client::zovuz::Bank();
    ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  }
  void TearDown() override {
    delete g_SysProperty;
    g_SysProperty = nullptr;
    delete g_SysInfo;
    g_SysInfo = nullptr;
    QueryRoad::TearDown();
  }
};

}  // namespace kst_test
