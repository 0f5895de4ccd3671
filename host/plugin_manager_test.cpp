/*
 * Tests PluginManager's load, cache-order and release rules, and SysCommand::CallModule, against a
 * fixture that plays the host. SetUp binds the kv library, registers Common.dll and creates a main
 * window. That window's procedure records each load request and caches a PluginObject only for
 * "Common", so every other name stays unloaded. Cache does what the host does after a load: it
 * puts the object into the manager's cache and order list and publishes a PLUGIN:DESC handle. Most
 * tests end with ReleaseAll, so the cached library is freed and the manager handle removed before
 * the next test.
 */
#include "host/plugin_manager.h"

#include <gtest/gtest.h>

#include "client/kv/kv.h"
#include "core/chinese_literal.h"
#include "host/kv.h"
#include "host/sys_command.h"
#include "host/sys_command_call_module.h"
#include "platform/desktop/desktop.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"
#include "platform/win32/window_messages.h"

namespace {

// Plays the host: binds kv, and answers message 1227 by loading the named
// module when it is one of the loadable ones.
class PluginManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_client::RegisterKv();
    // Binds the kv library first, because the SetHandle below goes through KV::Current and would
    // throw "not bound" without it.
    KV::Instance(LoadLibraryA("kv.dll"));
    // Makes Common.dll loadable for Cache's LoadLibraryA; Other.dll is registered only by the test
    // that needs it.
    kst::libraries::Register("Common.dll", {});
    main_window_ = kst::windows::Create([this](HWND, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
      if (message != kLoadPluginMessage) return 0;
      std::string name = reinterpret_cast<const char*>(wparam);
      requests_.push_back(name);
      // Only "Common" gets cached, so for any other name LoadPlugin's recheck finds nothing and
      // returns null after this one request.
      if (name == "Common") Cache(name);
      return 0;
    });
    // LoadPlugin reads this handle to find the window it sends message 1227 to.
    SysCommand::SetHandle("SYS:BASEDLL:MAINFORM", main_window_);
  }

  // What the host does when it has loaded a module.
  HMODULE Cache(const std::string& name) {
    HMODULE handle = LoadLibraryA((name + ".dll").c_str());
    PluginManager* manager = PluginManager::Instance();
    // From here the manager owns the object; ReleaseAll deletes it, which frees the library and
    // removes the PLUGIN:DESC handle set below.
    manager->m_Cache[name] = new PluginObject(handle, name);
    manager->m_Order.push_back(name);
    SysCommand::SetHandle("PLUGIN:DESC:" + name, manager);
    return handle;
  }

  HWND main_window_ = nullptr;
  std::vector<std::string> requests_;
};

TEST_F(PluginManagerTest, CachedModuleIsReturnedWithoutAskingAndBecomesLast) {
  kst::libraries::Register("Other.dll", {});
  HMODULE common = Cache("Common");
  Cache("Other");
  PluginManager* manager = PluginManager::Instance();
  // A known order makes the move visible: Common starts first and must end last, so Other moves
  // up.
  manager->m_Order = {"Common", "Other"};
  EXPECT_EQ(PluginManager::LoadPlugin("Common"), common);
  // A cache hit sends no message to the window.
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(manager->m_Order, (QVStringVector{"Other", "Common"}));
  // A cached name missing from the order list is appended; nothing else moves.
  manager->m_Order = {"Other"};
  PluginManager::LoadPlugin("Common");
  EXPECT_EQ(manager->m_Order, (QVStringVector{"Other", "Common"}));
  PluginManager::ReleaseAll();
}

TEST_F(PluginManagerTest, HostLoadsAMissingModuleOnOneRequest) {
  HMODULE handle = PluginManager::LoadPlugin("Common");
  EXPECT_NE(handle, nullptr);
  // The handle returned is the one Cache got from LoadLibraryA inside the window procedure, so the
  // module is loaded by then.
  EXPECT_EQ(handle, GetModuleHandleA("Common.dll"));
  EXPECT_EQ(requests_, std::vector<std::string>{"Common"});
  EXPECT_EQ(PluginManager::Instance()->m_Order.back(), "Common");
  PluginManager::ReleaseAll();
}

// The window receives the request but caches nothing, so the second pass returns null without
// sending another message and without an error box.
TEST_F(PluginManagerTest, ModuleTheHostCannotLoadGivesNullAfterOneRequest) {
  EXPECT_EQ(PluginManager::LoadPlugin("Missing"), nullptr);
  EXPECT_EQ(requests_, std::vector<std::string>{"Missing"});
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());  // silently
}

TEST_F(PluginManagerTest, LookupFailureIsShownAndGivesNull) {
  // With the main-window handle gone, GetHandle throws inside LoadPlugin; the catch shows an error
  // box and returns null.
  SysCommand::RemoveHandle("SYS:BASEDLL:MAINFORM");
  EXPECT_EQ(PluginManager::LoadPlugin("Common"), nullptr);
  auto boxes = kst::desktop::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  // rfind with position 0 checks that the box text starts with the lead-in text.
  EXPECT_EQ(boxes[0].text.rfind(GBK("获取句柄出错: "), 0), 0u);
}

TEST_F(PluginManagerTest, ReleaseAllFreesEveryModuleOnceAndForgetsTheManager) {
  PluginManager* first = PluginManager::Instance();
  EXPECT_EQ(PluginManager::Instance(), first);
  PluginManager::LoadPlugin("Common");
  // The single reference comes from Cache's LoadLibraryA, and deleting the PluginObject must drop
  // it to zero.
  ASSERT_EQ(kst::libraries::ReferenceCount("Common.dll"), 1);
  PluginManager::ReleaseAll();
  EXPECT_EQ(kst::libraries::ReferenceCount("Common.dll"), 0);
  EXPECT_FALSE(SysCommand::HasHandle("PLUGIN:DESC:Common"));
  EXPECT_FALSE(SysCommand::HasHandle("PluginManager:Instance:Handle"));
  // ReleaseAll empties the old manager but does not delete it, so it can still be read here.
  EXPECT_TRUE(first->m_Cache.empty());
  EXPECT_TRUE(first->m_Order.empty());
  // The handle is gone, so Instance makes a fresh manager with the default capacity of 3.
  PluginManager* second = PluginManager::Instance();
  EXPECT_TRUE(second->m_Cache.empty());
  EXPECT_EQ(second->m_Capacity, 3);
  delete first;  // the host's business; here, so nothing is left over
}

TEST_F(PluginManagerTest, AtShutDownTheManagerThisLibraryMadeGoesAndTheHostsStays) {
  PluginManager::LoadPlugin("Common");
  ASSERT_EQ(kst::libraries::ReferenceCount("Common.dll"), 1);
  // The manager that Instance made inside LoadPlugin is this library's own, so ReleaseOwn deletes
  // it together with its cached module.
  PluginManager::ReleaseOwn();
  EXPECT_EQ(kst::libraries::ReferenceCount("Common.dll"), 0);
  EXPECT_FALSE(SysCommand::HasHandle("PluginManager:Instance:Handle"));
  EXPECT_FALSE(SysCommand::HasHandle("PLUGIN:DESC:Common"));

  // This manager comes from outside and is not the one the library made, so ReleaseOwn must leave
  // it and its handle in place.
  PluginManager hosts;
  SysCommand::SetHandle("PluginManager:Instance:Handle", &hosts);
  PluginManager::ReleaseOwn();
  EXPECT_EQ(PluginManager::Instance(), &hosts);
  // The handle is removed before hosts goes out of scope, so it never points at a destroyed
  // manager.
  SysCommand::RemoveHandle("PluginManager:Instance:Handle");
}

TEST_F(PluginManagerTest, CallModuleCopiesTheReplyAndGivesItBack) {
  std::string seen;
  // The stub module records the command and request, then answers 0 with a reply text; CallModule
  // must copy that text into reply and leave error as it was.
  kst_client::kv::SetModule("Common", [&](const std::string& command, const std::string& request) {
    seen = command + "|" + request;
    return kst_client::kv::ModuleAnswer{0, std::string("DATE=20240101"), ""};
  });
  std::string reply = "old", error = "none";
  EXPECT_EQ(SysCommand::CallModule("Common", "4", "[data]\r\nA=1", reply, error), 0);
  EXPECT_EQ(seen, "4|[data]\r\nA=1");
  EXPECT_EQ(reply, "DATE=20240101");
  EXPECT_EQ(error, "none");
  EXPECT_EQ(requests_, std::vector<std::string>{"Common"});  // loaded first
  // After the call no kv buffer may remain unreleased, and none may have been released wrongly.
  EXPECT_EQ(kst_client::kv::Buffers().live, 0);
  EXPECT_EQ(kst_client::kv::Buffers().bad_releases, 0);
  PluginManager::ReleaseAll();
}

TEST_F(PluginManagerTest, CallModuleResults) {
  struct Case {
    const char* name;
    kst_client::kv::ModuleAnswer answer;
    int result;
    const char* reply;
    const char* error;
  } cases[] = {
      {"success without reply leaves the reply", {0, std::nullopt, ""}, 0, "old", "none"},
      {"failure gives its text and leaves the reply", {3, std::nullopt, "cancelled"}, 3, "old", "cancelled"},
  };
  for (const auto& c : cases) {
    // The lambda captures c by reference, so each pass answers with that row's case.
    kst_client::kv::SetModule("Common", [&](const std::string&, const std::string&) { return c.answer; });
    std::string reply = "old", error = "none";
    EXPECT_EQ(SysCommand::CallModule("Common", "4", "", reply, error), c.result) << c.name;
    EXPECT_EQ(reply, c.reply) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  PluginManager::ReleaseAll();
}

TEST(CallModuleWithoutEntries, FailsWithATextInsteadOfCallingNothing) {
  // Each pass resets the process state and removes export 5 or 6 from kv.dll; CallModule must then
  // return -1 with a fixed text and leave reply untouched.
  for (int missing : {5, 6}) {
    kst::ResetProcessState();
    kst_client::RegisterKv();
    kst::libraries::RemoveExport("kv.dll", missing);
    KV::Instance(LoadLibraryA("kv.dll"));
    std::string reply = "old", error;
    EXPECT_EQ(SysCommand::CallModule("Common", "4", "", reply, error), -1) << missing;
    EXPECT_EQ(error, "module call not supported") << missing;
    EXPECT_EQ(reply, "old") << missing;
  }
}

}  // namespace
