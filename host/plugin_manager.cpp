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
// The set goes once it is empty at the module's shut-down, which would
// otherwise leave it behind the unloaded module's code.
std::set<PluginManager*>*& LiveSet() {
  static std::set<PluginManager*>* live = nullptr;
  return live;
}
std::set<PluginManager*>& Live() {
  if (LiveSet() == nullptr) LiveSet() = new std::set<PluginManager*>;
  return *LiveSet();
}
bool resetting = false;
// The manager this library made and registered, if any.
PluginManager* made_here = nullptr;

// A manager deleted with its plugins, without the release protocol.
void DeleteQuietly(PluginManager* manager) {
  resetting = true;
  for (auto& [name, object] : manager->m_Cache) delete object;
  delete manager;
  resetting = false;
}

const bool registered = kst::RegisterReset("plugin managers", [] {
  std::set<PluginManager*> live = Live();
  for (PluginManager* manager : live) DeleteQuietly(manager);
  made_here = nullptr;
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
    made_here = manager.release();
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

void PluginManager::ReleaseOwn() {
  PluginManager* own = made_here;
  made_here = nullptr;
  if (own != nullptr && Live().count(own)) {
    if (SysCommand::HasHandle(kInstanceHandle) && SysCommand::GetHandle(kInstanceHandle) == own)
      SysCommand::RemoveHandle(kInstanceHandle);
    DeleteQuietly(own);
  }
  if (LiveSet() != nullptr && LiveSet()->empty()) {
    delete LiveSet();
    LiveSet() = nullptr;
  }
}
