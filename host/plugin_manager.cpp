#include "host/plugin_manager.h"

#include <algorithm>
#include <memory>
#include <set>

#include "core/chinese_literal.h"
#include "core/utility_message_box.h"
#include "host/sys_command.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"
#include "platform/win32/window_messages.h"

namespace {

const std::string kInstanceHandle = "PluginManager:Instance:Handle";
const std::string kMainForm = "SYS:BASEDLL:MAINFORM";
const std::string kDescriptionPrefix = "PLUGIN:DESC:";

// Managers alive in the process. The module itself never deletes a manager;
// the tests' process reset deletes what is left, each plugin releasing its
// library, without the manager's release protocol (which would look the
// manager up in the host services store and make a new one).
// Kept on the heap for the life of the process, so the managers stay
// reachable (and are not reported as leaks) after static destruction.
std::set<PluginManager*>& Live() {
  static auto* live = new std::set<PluginManager*>;
  return *live;
}
bool resetting = false;

const bool registered = kst::RegisterReset("plugin managers", [] {
  resetting = true;
  std::set<PluginManager*> live = Live();
  for (PluginManager* manager : live) {
    for (auto& [name, object] : manager->m_Cache) delete object;
    delete manager;
  }
  resetting = false;
});

}  // namespace

PluginObject::~PluginObject() {
  if (m_Handle) {
    FreeLibrary(m_Handle);
    SysCommand::RemoveHandle(kDescriptionPrefix + m_Name);
    m_Handle = nullptr;
  }
}

PluginManager::PluginManager() { Live().insert(this); }

PluginManager::~PluginManager() {
  Live().erase(this);
  if (resetting) return;
  try {
    ReleaseAll();
  } catch (...) {
    // A destructor cannot report; the failure leaves the cache as it was.
  }
}

PluginManager* PluginManager::Instance() {
  if (!SysCommand::HasHandle(kInstanceHandle) || !SysCommand::GetHandle(kInstanceHandle)) {
    auto manager = std::make_unique<PluginManager>();
    SysCommand::SetHandle(kInstanceHandle, manager.get());
    manager.release();
  }
  return static_cast<PluginManager*>(SysCommand::GetHandle(kInstanceHandle));
}

HMODULE PluginManager::LoadPlugin(const std::string& name) {
  try {
    for (bool asked = false;; asked = true) {
      PluginManager* manager = Instance();
      auto cached = manager->m_Cache.find(name);
      if (cached != manager->m_Cache.end()) {
        auto& order = manager->m_Order;
        auto listed = std::find(order.begin(), order.end(), name);
        if (listed != order.end()) order.erase(listed);
        order.push_back(name);
        return cached->second ? cached->second->GetHandle() : nullptr;
      }
      if (asked) return nullptr;
      HWND main_window = static_cast<HWND>(SysCommand::GetHandle(kMainForm));
      SendMessageA(main_window, kLoadPluginMessage, reinterpret_cast<WPARAM>(name.c_str()), 0);
      if (!Instance()->m_Cache.count(name)) return nullptr;
    }
  } catch (...) {
    Utility::ShowLastError(GBK("获取句柄出错: "));
    return nullptr;
  }
}

void PluginManager::ReleaseAll() {
  PluginManager* manager = Instance();
  try {
    for (auto& [name, object] : manager->m_Cache) {
      if (!object) continue;
      PluginObject* released = object;
      // Cleared before the delete, so a failure part-way leaves no pointer to
      // a deleted object behind for a second ReleaseAll to delete again.
      object = nullptr;
      delete released;
    }
  } catch (...) {
    throw TException("Release module memory error!");
  }
  manager->m_Cache.clear();
  manager->m_Description.clear();
  manager->m_Order.clear();
  SysCommand::RemoveHandle(kInstanceHandle);
}
