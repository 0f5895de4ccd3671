#include "host/sys_command_call_module.h"

#include <cstring>

#include "host/kv.h"
#include "host/library_buffer.h"
#include "host/plugin_manager.h"

namespace SysCommand {

int CallModule(const std::string& module, const std::string& command, const std::string& request, std::string& reply,
               std::string& error) {
  PluginManager::LoadPlugin(module);
  KV* kv = KV::Current();
  // Both entries are optional in the library; a reply that could not be
  // given back is never asked for.
  if (!kv || !kv->pCallModule || !kv->pFreeReply) {
    error = "module call not supported";
    return -1;
  }
  char error_text[KV::kErrorTextSize] = {};
  // A reply goes back through its own entry, which wants the module's name.
  LibraryBuffer<char> module_reply([kv, &module](char* data) { kv->pFreeReply(module.c_str(), data); });
  int result = kv->pCallModule(module.c_str(), command.c_str(), request.c_str(), module_reply.Out(), error_text);
  if (result != 0) {
    module_reply.Forget();  // a failed call hands out nothing
    error_text[KV::kErrorTextSize - 1] = '\0';
    error = error_text;
    return result;
  }
  if (module_reply) reply = module_reply.Text();
  return 0;
}

}  // namespace SysCommand
