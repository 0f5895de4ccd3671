// Stand-in wiring: makes the Common module stand-in the answer of the kv.dll
// stand-in to module calls for "Common" (ordinal 5), as the host does once
// it has loaded the module. kv copies the reply into a buffer of its own,
// which the caller gives back through kv's ordinal 6; the module's own reply
// is given back here at once.
//
// Header only, so the Common stand-in does not depend on the kv stand-in;
// whoever calls it (the host shell, module tests) links both. The process
// reset forgets the connection: call it again after a reset.
#pragma once

#include <string>

#include "client/common/common_module.h"
#include "client/kv/kv.h"

namespace kst_client::common {

inline void ConnectToKv() {
  kv::SetModule("Common", [](const std::string& command, const std::string& request) {
    kv::ModuleAnswer answer;
    char* reply = nullptr;
    char error[256] = {};
    answer.result = CallCommand(command.c_str(), request.c_str(), &reply, error);
    if (answer.result != 0) {
      answer.error = error;
    } else if (reply) {
      answer.reply = std::string(reply);
      FreeReply(reply);
    }
    return answer;
  });
}

}  // namespace kst_client::common
