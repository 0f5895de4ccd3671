#include "host/common_module_calls.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "host/log.h"
#include "host/sys_command_call_module.h"

namespace Common {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// A value that could end its pair or its record early.
bool BreaksRecord(std::string_view value) {
  return value.find(" ;") != std::string_view::npos ||
         value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Sends one request; the reply only on success (else ""). A request whose
// values would break the record is not sent. Neither the reply nor the
// module's error text is logged: the reply may be a password. One named
// result on every path, so the reply is never copied on its way out.
std::string Call(const char* command, std::initializer_list<Pair> pairs) {
  std::string reply;
  std::string request = "[data]\r\n";
  bool first = true;
  for (const auto& [key, value] : pairs) {
    if (BreaksRecord(value)) {
      Log::Error(std::string("Common module call ") + command + " not made: the value of " + std::string(key) +
                     " holds a record separator",
                 "Common::CallModule");
      return reply;
    }
    if (!first) request += " ;";
    first = false;
    request.append(key).append("=").append(value);
  }
  std::string error;
  const int result = SysCommand::CallModule("Common", command, request, reply, error);
  ClearPassword(error);
  if (result != 0) ClearPassword(reply);
  return reply;
}

}  // namespace

void ShowBusModInfo(const std::string& busCod, const std::string& busMod, const std::string& modeName) {
  Call("2", {{"BUSCOD", busCod}, {"BUSMOD", busMod}, {"MODALS", modeName}});
}

void ShowBusModLimit(const std::string& busCod, const std::string& busMod) {
  Call("3", {{"BUSCOD", busCod}, {"BUSMOD", busMod}});
}

std::string CallDatePicker(const std::string& dateTime, int dateFlag) {
  return Call("4", {{"DateTime", dateTime}, {"Date", dateFlag == 1 ? "true" : "false"}});
}

std::string InputPassword(bool need_check, const std::string& caption) {
  return Call("5", {{"Caption", caption}, {"NeedCheck", need_check ? "true" : "false"}});
}

void ClearPassword(std::string& password) {
  volatile char* p = password.data();
  for (size_t i = 0; i < password.size(); ++i) p[i] = 0;
  password.clear();
}

}  // namespace Common
