// PluginManager and PluginObject: the module cache that every business module
// of the process shares with the host.
//
// There is one manager per process, published as the named handle
// "PluginManager:Instance:Handle" of the host services library by whoever
// creates it first. The host loads a module when its main window (named
// handle "SYS:BASEDLL:MAINFORM") receives message 1227 with the module's name
// and puts a PluginObject for it into the cache and the order list before the
// message returns. The layout of both classes and of the containers inside
// them is shared with the host and the other modules: change nothing here
// without them. PluginObject's constructor is the host's; the module never
// makes one.
//
// Ownership: the manager owns the PluginObjects in its cache and deletes them
// in ReleaseAll; a PluginObject frees its module's library once and removes
// its "PLUGIN:DESC:" handle when deleted. LoadPlugin never throws: a failure
// is shown in an error box and gives null; ReleaseAll throws
// TException("Release module memory error!") when a release fails.
#pragma once

#include <cstdint>

#include "core/qv_types.h"
#include "platform/win32/win_types.h"

class PluginObject {
 public:
  PluginObject(HMODULE handle, const QVString& name) : m_Handle(handle), m_Name(name) {}
  virtual ~PluginObject();
  PluginObject(const PluginObject&) = delete;
  PluginObject& operator=(const PluginObject&) = delete;

  HMODULE GetHandle() const { return m_Handle; }

  HMODULE m_Handle = nullptr;
  std::int32_t m_Value = 0;
  QVString m_Name;
  QVString m_Text;
  std::int32_t m_Value2 = 0;
};

class PluginManager {
 public:
  PluginManager();
  virtual ~PluginManager();
  PluginManager(const PluginManager&) = delete;
  PluginManager& operator=(const PluginManager&) = delete;

  // The registered manager, created and registered when there is none.
  static PluginManager* Instance();
  // The module's library handle, asking the host to load it when it is not
  // cached; null when the host does not load it or anything fails.
  static HMODULE LoadPlugin(const std::string& name);
  // Deletes every cached module of the registered manager, empties it and
  // removes its named handle (the next Instance creates a new one).
  static void ReleaseAll();
  // At the module's shut-down: the manager this library made goes with it,
  // its cached modules released and its handle removed, since its code is
  // this library's and nobody can use it once the library is unloaded. A
  // manager the host registered is left alone.
  static void ReleaseOwn();

  QVProperty m_Description;
  QVMap<QVString, PluginObject*> m_Cache;
  QVStringVector m_Order;
  std::int32_t m_Capacity = 3;
};

// The window message that asks the host's main window to load a module:
// wparam is the address of the NUL-terminated module name, lparam 0.
inline constexpr UINT kLoadPluginMessage = 0x0400 + 203;  // 1227
