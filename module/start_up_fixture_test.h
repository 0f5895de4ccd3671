// Test support (test binaries only): a logged-in host in which the module can
// start. Every client stand-in is registered, the host's items are set in the
// kv stand-in (application "Quovan", the user's status and rights, the
// company), the six library handles are published as the host does, the
// finance settings key exists, and the log goes to a plain file of the test's
// own. Tests change any of it before they start the module.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/kv/kv.h"
#include "client/outform/outform.h"
#include "client/revav/revav.h"
#include "client/riduver/riduver.h"
#include "client/tally/tally.h"
#include "client/txr/txr.h"
#include "client/vudivod/vudivod.h"
#include "client/zovuz/zovuz.h"
#include "platform/desktop/desktop.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"
#include "tests/file_contents.h"

namespace kst_test {

// Stands for the host's main window; the module only passes it on.
inline void* const kMainWindow = reinterpret_cast<void*>(0x5150);

class StartUpFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_client::RegisterKv();
    kst_client::RegisterZovuz();
    kst_client::txr::Register();
    kst_client::txr::SetCharset(936);
    kst_client::vudivod::Register();
    kst_client::revav::Register();
    kst_client::tally::Register();
    kst_client::riduver::Register();
    kst_client::outform::Register();

    auto& data = kst_client::kv::Data();
    data.SetItem("SYS:BASE:APPNAM", "Quovan");
    data.SetItem("SYS:CORP:RELNBR", "0000012345");
    data.SetItem("SYS:CORP:GRPRELNBR", "0000012345");
    data.SetItem("SYS:CORP:CORPTYPE", "G");
    data.SetItem("SYS:USER:ADMTYPE", "P");
    data.SetItem("SYS:USER:CERTLOGIN", "0");
    SetUser(1, {"BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=HK ;OPRSTP=BUSOPR",
                "BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=HK ;OPRSTP=BUSAUT"});
    PublishHandles();
    kst::registry::CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Quovan\\Business");

    dir_ = std::filesystem::temp_directory_path() / ("kst_start_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    log_path_ = (dir_ / "kestrum.log").string();
    data.SetRecordField("SYS:BASE:LOGCFG", "ID", "T");
    data.SetRecordField("SYS:BASE:LOGCFG", "LOGPATH", log_path_);
    data.SetRecordField("SYS:BASE:LOGCFG", "PASSWORD", "");
    data.SetRecordField("SYS:BASE:LOGCFG", "MAXSIZE", "1000000");
  }

  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The handles of the six libraries, as the host publishes them after
  // loading the libraries itself.
  static void PublishHandles() {
    auto& data = kst_client::kv::Data();
    data.SetHandle("SYS:BASEDLL:VUDIVOD", LoadLibraryA("VUDivod.Dll"));
    data.SetHandle("SYS:BASEDLL:REVAV", LoadLibraryA("REVav.Dll"));
    data.SetHandle("SYS:BASEDLL:FINANCE", LoadLibraryA("Tally.Dll"));
    data.SetHandle("SYS:BASEDLL:MAINAPP", kMainWindow);
    data.SetHandle("SYS:BASEDLL:PRINT", LoadLibraryA("Outform.Dll"));
    data.SetHandle("SYS:BASEDLL:EXCEL", LoadLibraryA("RIDuver.Dll"));
  }

  static void SetUser(int status, std::vector<std::string> rights) {
    kst_client::kv::Data().SetItem("SYS:USER:STATUS", std::to_string(status));
    kst_client::kv::Data().SetRecordLines("SYS:USER:VPAUTY", std::move(rights));
  }

  static HMODULE Kv() { return LoadLibraryA("kv.dll"); }

  // The log's lines, decoded, without their time stamp and identity.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : kst_test::LogLines(log_path_)) {
      const std::string stamp_and_id = "][T]";
      size_t cut = line.find(stamp_and_id);
      lines.push_back(cut == std::string::npos ? line : line.substr(cut + stamp_and_id.size()));
    }
    return lines;
  }

  bool Logged(const std::string& line) const {
    for (const auto& l : LogLines())
      if (l == line) return true;
    return false;
  }

  std::filesystem::path dir_;
  std::string log_path_;
};

}  // namespace kst_test
