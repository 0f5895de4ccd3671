// Test support of the file download: the query road with the communication
// library bound, the module's globals set and no attachment types unless a
// test gives some.
#pragma once

#include <optional>

#include "client/revav/revav.h"
#include "comm/qv_com.h"
#include "comm/query_fixture_test.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "platform/win32/libraries.h"

namespace kst_test {

class TransferRoad : public QueryRoad {
 protected:
  void SetUp() override {
    QueryRoad::SetUp();
    kst_client::revav::Register();
    com_.emplace(LoadLibraryA(kst_client::revav::kFileName));
    g_REVav = &*com_;
    g_SysProperty = &props_;
    g_SysInfo = &info_;
    kst_client::kv::Data().SetIni("SYS:PROP:SYSPARAM", "[FILETRANSFER]\r\n");
  }
  void TearDown() override {
    g_REVav = nullptr;
    g_SysProperty = nullptr;
    g_SysInfo = nullptr;
    com_.reset();
    EXPECT_EQ(kst_client::revav::Outstanding(), 0);
    QueryRoad::TearDown();
  }

  std::optional<TQVCom> com_;
  TSysProperty props_{"Quovan"};
  SysInfo info_;
};

}  // namespace kst_test
