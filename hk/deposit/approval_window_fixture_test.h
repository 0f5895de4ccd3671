// Test kit of the approval window and its advanced query dialog: the
// business-window kit on the demo's day, with the host's code tables of
// requests in plain
// English, the demo installation's page templates enciphered into the
// property folder, the Common module's date picker answering a date, and the
// window's texts in plain English so that a test reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/common/common_module.h"
#include "client/kv/kv_property_files.h"
#include "client/txr/txr.h"
#include "client/vudivod/vudivod.h"
#include "client/zovuz/bank_ledger.h"
#include "hk/services/business_window_fixture_test.h"
#include "host/plugin_manager.h"
#include "host/vu_divod.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/files/machine_folder.h"
#include "platform/win32/registry.h"

namespace kst_test {

class ApprovalWindow : public BusinessWindow {
 protected:
  void SetUp() override {
    BusinessWindow::SetUp();
    // The demo's day, 2026-12-15 at 10:45: the demo's four requests are
    // expected on it or after it, so they still wait (one waiting past its
    // expected day expires).
    ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 15, 10, 45, 0));
    // The pages are written into the machine's temporary folder.
    kst::SetMachineFolder(dir_.string());
    auto& kv = kst_client::kv::Data();
    kv.SetIni("SYS:PROP:HOSTPARAM",
              "[NCKSTCOD]\r\nDPST=DEPOSIT\r\nRMTI=TO MAINLAND\r\nRMTL=LOCAL\r\nRMTO=ABROAD\r\nTRSF=TRANSFER\r\n"
              "[NCREQSTA]\r\nAUT=WAITING\r\nBNK=AT BANK\r\nFIN=DONE\r\nNTE=APPROVED\r\n"
              "[NCRTNFLG]\r\nC=CANCELLED\r\nD=EXPIRED\r\nF=FAILED\r\nR=REFUSED\r\nS=OK\r\n"
              "[NCCHGTYP]\r\nSHA=SHARED\r\n[NCBUSCOD]\r\nN20010=HK\r\n[NCDPSTXT]\r\nM06=6 MONTHS\r\n");
    kv.SetIni("SYS:PROP:SYSPARAM", "[BANKNO]\r\n81=HONG KONG\r\n[BANKTYPE]\r\n2=OTHER\r\n[PBCCYNBR]\r\n");
    kv.SetItem("SYS:LOCALFILE:IMGDIR", "C:\\Quovan\\img\\");
    kv.SetRecordLines("SYS:USER:VPAUTY", {"BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=HK MODE ;OPRSTP=BUSAUT"});
    kv.SetItem("SYS:LOCALFILE:PROPDIR", dir_.string());
    for (const auto& [code, text] :
         {std::pair{"KST0000", "BUSY"},   {"KST0001", "DETAIL..."},   {"KST0002", "FLOW..."},
          {"KST0007", "CANCEL REQUESTS"}, {"KST0008", "QUERY"},       {"KST0009", "APPROVE REQUESTS"},
          {"KST0037", "ENTERED"},         {"KST0038", "EXPECTED"},    {"KST0039", "LOW ABOVE HIGH"},
          {"KST0040", "HIGH MISSING"},    {"KST0041", "LOW MISSING"}, {"KST0050", "DONE: "},
          {"KST0051", "REFUSED: "},       {"KST0052", "CANCELLED"},   {"KST0053", "NOT CANCELLED"},
          {"KST0066", "PRINTING"},        {"KST0075", "APPROVE?"},    {"KST0076", "REFUSE?"},
          {"KST0077", "CANCEL?"},         {"KST0081", "FROM "},       {"KST0082", "TO "},
          {"KST0083", "RATE "},           {"KST0107", "ALL"},         {"KST0123", "REQUESTS"}})
      kst_client::txr::SetMessage(936, code, text);
    kst_client::txr::SetMessage(936, "KST0750", "%1 PAYS %2 %3, RECEIVES %4 %5");
    kst_client::txr::SetMessage(936, "KST0820", "LOW BELOW ZERO: %1");
    kst_client::txr::SetMessage(936, "KST0821", "HIGH BELOW ZERO: %1");

    // The installation's page templates, enciphered as the client keeps them.
    kst_client::vudivod::Register();
    kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "FormatKey", "kestrumf2011031");
    g_VUDivod = new TVUDivod(LoadLibraryA("VUDivod.Dll"), "Quovan");
    ASSERT_EQ(kst_client::kv::WriteFormatFiles(kst_client::txr::ProfileFolder(), dir_.string()), 3);

    // The Common module's date picker answers `pickedDate`.
    kst_client::common::Register();
    PluginManager* manager = PluginManager::Instance();
    manager->m_Cache["Common"] = new PluginObject(LoadLibraryA("Common.dll"), "Common");
    manager->m_Order.push_back("Common");
    kst_client::kv::SetModule("Common", [this](const std::string& command, const std::string& request) {
      picked.push_back(command + "|" + request);
      return kst_client::kv::ModuleAnswer{0, pickedDate, ""};
    });
  }
  void TearDown() override {
    delete g_VUDivod;
    g_VUDivod = nullptr;
    BusinessWindow::TearDown();
  }

  static std::vector<std::string> BalloonTexts() {
    std::vector<std::string> texts;
    for (const auto& balloon : kst::desktop::Balloons()) texts.push_back(balloon.control + ":" + balloon.text);
    return texts;
  }
  // The request's state and result in the bank ("AUT/", "FIN/S").
  static std::string State(const std::string& number) {
    const auto rows = kst_client::zovuz::Bank().Select(
        "SELECT REQSTS || '/' || COALESCE(RTNFLG, '') FROM REQUEST WHERE REQNBR = ?", {number});
    return rows.empty() ? "" : rows[0][0].second;
  }

  std::vector<std::string> picked;
  std::string pickedDate = "20261120";
};

}  // namespace kst_test
