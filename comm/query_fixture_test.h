// Test support of the query road: the host services, language and SDK
// stand-ins bound as start-up binds them, COM initialised as a window does,
// the log in a folder of the test's own, and the simulated bank fresh from
// the demo profile (the process reset gives every test a new one).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/kv/kv.h"
#include "client/zovuz/zovuz.h"
#include "host/library_binding.h"
#include "platform/com/class_factories.h"
#include "tests/file_contents.h"
#include "tests/host_services_support.h"

namespace kst_test {

class QueryRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    BindHostServicesAndLanguage();
    kst_client::RegisterZovuz();
    ASSERT_EQ(InitDll::LoadSdk("ZOVUZ.dll"), 0);
    CoInitialize(nullptr);
    dir_ = std::filesystem::temp_directory_path() /
           ("query_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    auto& kv = kst_client::kv::Data();
    kv.SetRecordField("SYS:BASE:LOGCFG", "LOGPATH", (dir_ / "kestrum.log").string());
    kv.SetRecordField("SYS:BASE:LOGCFG", "PASSWORD", "");
  }
  void TearDown() override {
    CoUninitialize();
    std::filesystem::remove_all(dir_);
  }

  // The log's lines, decoded.
  std::vector<std::string> LogLines() const { return kst_test::LogLines(dir_ / "kestrum.log"); }

  std::filesystem::path dir_;
};

}  // namespace kst_test
