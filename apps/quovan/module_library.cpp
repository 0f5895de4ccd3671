#include "apps/quovan/module_library.h"

#include <dlfcn.h>

namespace quovan {
namespace {

template <class F>
F Entry(void* handle, const char* name) {
  return reinterpret_cast<F>(dlsym(handle, name));
}

}  // namespace

bool ModuleLibrary::Load(const std::string& path, std::string* error) {
  Unload();
  // Local: the module's symbols must not stand in for the shell's, nor the
  // other way round; it finds the platform through its own dependency.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    *error = why ? why : ("cannot load " + path);
    return false;
  }
  InitModule = Entry<InitModuleFn>(handle, "InitModule");
  GetConfig = Entry<GetConfigFn>(handle, "GetConfig");
  CallFunc = Entry<CallFuncFn>(handle, "CallFunc");
  FreeBuffer = Entry<FreeBufferFn>(handle, "FreeBuffer");
  handle_ = handle;
  path_ = path;
  if (!InitModule || !GetConfig || !CallFunc || !FreeBuffer) {
    *error = path + " lacks one of InitModule, GetConfig, CallFunc, FreeBuffer";
    Unload();
    return false;
  }
  return true;
}

void* ModuleLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

bool ModuleLibrary::Unload() {
  if (!handle_) return true;
  dlclose(handle_);
  handle_ = nullptr;
  InitModule = nullptr;
  GetConfig = nullptr;
  CallFunc = nullptr;
  FreeBuffer = nullptr;
  // A library that stays mapped after its last close did not unload (a
  // symbol that pins it, or another reference).
  void* still = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!still) return true;
  dlclose(still);
  return false;
}

}  // namespace quovan
