// Stand-in for the client's shared "Common" module: four dialogs that other
// business modules call through the host services library (kv.dll ordinal 5
// calls a command, ordinal 6 releases its reply).
//
// The module's two entries, exported by name from "Common.dll" (Register())
// and callable directly:
//
//   int CallCommand(const char* command, const char* request, char** reply,
//                   char error[256])
//       0 on success, *reply then set to a NUL-terminated reply or left
//       null; -1 on failure with a NUL-terminated message (at most 255
//       bytes) in `error` and *reply untouched.
//   void FreeReply(char* reply)
//       gives a reply back; every reply is counted, wiped and freed once.
//
// The request is one record: "[data]" CR LF, then "key=value" pairs joined
// by " ;", nothing after the last pair. Each command takes exactly its keys
// (any other, a repeated or a missing key, or a line break refuses the
// request):
//
//   "2" business-mode information  BUSCOD, BUSMOD, MODALS   no reply
//   "3" business-mode limits       BUSCOD, BUSMOD           no reply
//   "4" date picker                DateTime (14 digits: yyyymmdd then
//                                  hhnnss), Date ("true": date only, or
//                                  "false")                 reply: the chosen
//                                  "yyyymmddhh" ("yyyymmdd" with Date=true)
//   "5" password                   Caption, NeedCheck ("true": asked twice
//                                  to confirm, or "false")  reply: the password
//
// The date picker and the password dialog take the user's answers from
// dialog_answers.h; a cancelled dialog (or two password entries that differ)
// replies with the empty text. Every dialog shown is recorded with its
// request; a reply is never recorded.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/support/bookkeeping.h"

namespace kst_client::common {

inline constexpr char kFileName[] = "Common.dll";

void Register();

int CallCommand(const char* command, const char* request, char** reply, char* error);
void FreeReply(char* reply);

struct ShownDialog {
  std::string command;
  std::vector<std::pair<std::string, std::string>> fields;  // in request order
};
const std::vector<ShownDialog>& ShownDialogs();

// bad_releases: a pointer never handed out, or given back twice.
using ReplyCounters = support::BufferCounts;
const ReplyCounters& GetReplyCounters();

}  // namespace kst_client::common
