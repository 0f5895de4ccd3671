#include "apps/quovan/module_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  // A name without "/" would be looked up on the library search path: the
  // file named is the one in the current folder.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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
  path_ = file;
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

bool ProbeModule(const std::string& path, std::string* error) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    *error = std::strerror(errno);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return false;
  }
  if (child == 0) {
    // _exit: none of this process's buffers, exit handlers or leak checks
    // run twice.
    ::close(pipe_ends[0]);
    ModuleLibrary probe;
    std::string why;
    if (probe.Load(path, &why)) ::_exit(0);
    for (size_t at = 0; at < why.size();) {
      const ssize_t put = ::write(pipe_ends[1], why.data() + at, why.size() - at);
      if (put <= 0) break;
      at += static_cast<size_t>(put);
    }
    ::_exit(1);
  }
  ::close(pipe_ends[1]);
  std::string why;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    why.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFSIGNALED(status))
    *error = "loading it stopped the process (signal " + std::to_string(WTERMSIG(status)) + ")";
  else
    *error = why.empty() ? "cannot load " + path : why;
  return false;
}

}  // namespace quovan
