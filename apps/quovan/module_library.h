// The module as the host sees it: a shared library with four C exports,
// loaded with dlopen and unloaded with dlclose (its load and unload hooks
// run then, as the home platform's attach and detach).
//
//   int  InitModule(void* kv)       0 on success, -1 on failure
//   void GetConfig(char** text)     *text null: set to a buffer the module
//                                   allocated (release it with FreeBuffer);
//                                   left as it was when there is no menu
//   int  CallFunc(const char* command, int, int, int)   always 0
//   void FreeBuffer(char* buffer)   gives back what GetConfig allocated
//
// Load() takes the file named (relative to the current folder, never a
// library found on the search path). It fails with dlerror's text when the
// file cannot be loaded or an export is missing (the library is closed
// again). The object closes the library when destroyed, if Unload() was not
// called.
//
// ProbeModule tries Load() in a child process, so that nothing of the
// library (its load hook, its static objects) runs in this one: true when
// it loads with its four exports, else false with the reason.
#pragma once

#include <string>

namespace quovan {

class ModuleLibrary {
 public:
  using InitModuleFn = int (*)(void* kv);
  using GetConfigFn = void (*)(char** text);
  using CallFuncFn = int (*)(const char* command, int, int, int);
  using FreeBufferFn = void (*)(char* buffer);

  ModuleLibrary() = default;
  ~ModuleLibrary() { Unload(); }
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  bool Load(const std::string& path, std::string* error);
  // dlclose; true when the library is gone from the process afterwards.
  bool Unload();
  bool Loaded() const { return handle_ != nullptr; }
  // The address of an exported symbol of the loaded module; null when the
  // module does not export it (or is not loaded).
  void* Symbol(const char* name) const;

  InitModuleFn InitModule = nullptr;
  GetConfigFn GetConfig = nullptr;
  CallFuncFn CallFunc = nullptr;
  FreeBufferFn FreeBuffer = nullptr;

 private:
  void* handle_ = nullptr;
  std::string path_;
};

bool ProbeModule(const std::string& path, std::string* error);

}  // namespace quovan
