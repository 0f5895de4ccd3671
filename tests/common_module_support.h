// Test support (test binaries only): the host with the Common module already
// loaded; by default the module is a recorder that answers `reply` (or fails
// with `result`).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/common/common_module.h"
#include "client/kv/kv.h"
#include "host/kv.h"
#include "host/plugin_manager.h"
#include "platform/win32/libraries.h"

namespace kst_test {

class CommonModuleCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
    kst_client::common::Register();
    PluginManager* manager = PluginManager::Instance();
    manager->m_Cache["Common"] = new PluginObject(LoadLibraryA("Common.dll"), "Common");
    manager->m_Order.push_back("Common");
    kst_client::kv::SetModule("Common", [this](const std::string& command, const std::string& request) {
      sent.push_back(command + "|" + request);
      return kst_client::kv::ModuleAnswer{result, reply, result ? "refused" : ""};
    });
  }

  std::vector<std::string> sent;
  int result = 0;
  std::optional<std::string> reply;
};

}  // namespace kst_test
