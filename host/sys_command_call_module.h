// SysCommand::CallModule: a command of another business module of the client
// (the shared "Common" module's dialogs), called through the host services
// library after the module manager made sure that module is loaded.
//
// The callers pass the module name ("Common"), the command number as text
// ("4") and a request in record text ("[data]" CR LF "k=v ;k=v"). Result 0:
// success, reply replaced by the module's reply when it gave one (left as it
// was otherwise). Non-zero: failure, error replaced by the library's text,
// reply untouched. A library without the optional call and release entries
// fails with the text "module call not supported". Never throws.
#pragma once

#include <string>

namespace SysCommand {

int CallModule(const std::string& module, const std::string& command, const std::string& request, std::string& reply,
               std::string& error);

}  // namespace SysCommand
