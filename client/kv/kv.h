// Stand-in for kv.dll, the client's host services library.
//
// RegisterKv loads a profile folder into the stand-in's store (kv_store.h,
// kv_profile.h) and registers the library's export table under "kv.dll":
// the 91 ordinals the module binds, with the argument order, results, 256-byte
// error text and buffer rule the module relies on. Ordinals without a role
// in the module answer -1 and are counted as unexpected calls.
//
// For tests and the host shell:
// - Data() is the store the entries answer from; fill or change it freely;
// - every text buffer the library hands out is counted, so a test can assert
//   that each came back once through its own release entry (ordinal 3 for
//   data, ordinal 6 for module replies);
// - Calls() logs every call with its text arguments, exactly the bytes passed;
// - FailOrdinal makes one ordinal fail on every call (with or without an
//   error text) until ClearFailures;
// - SetModule installs the answer of another business module to ordinal 5.
// The process reset empties the store and all of this.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/kv/kv_store.h"
#include "client/support/bookkeeping.h"

namespace kst_client {

// Registers kv.dll over the data of a profile folder; "" registers an empty
// store. The data is held in the language of the character set (936, 950
// or 437; kv_profile.h): the host stores the parameter tables as the
// client's loader converted them. Throws std::runtime_error for a folder
// that does not exist. A user names one of the profile's further users
// (kv_profile.h), laid over the profile's own.
void RegisterKv(const std::string& profile_folder = "", const std::string& user = "", int charset = 936);

namespace kv {

Store& Data();

// Creates the folder of every "SYS:LOCALFILE:...DIR" item (the host does this
// before it hands the folders out).
void CreateLocalFolders();

// Failure injection: error_text nullopt fails without writing any text.
void FailOrdinal(int ordinal, std::optional<std::string> error_text);
void ClearFailures();

struct BufferCounts {
  int handed_out = 0;     // buffers given by any entry
  int live = 0;           // handed out and not yet released
  int released = 0;       // released through their own entry
  int release_calls = 0;  // calls of ordinal 3, null included
  int null_releases = 0;  // calls of ordinal 3 or 6 with null
  int bad_releases = 0;   // unknown pointer, second release, or wrong entry
};
BufferCounts Buffers();

// The text arguments of a call in order.
using Call = support::Call;
const std::vector<Call>& Calls();
// Whether calls are logged (by default they are, for the tests that read
// them). The host shell, which reads none, keeps none: a list of 50,000
// requests asks the library for a display text hundreds of thousands of
// times.
void KeepCalls(bool keep);
// The calls of one ordinal.
std::vector<Call> CallsOf(int ordinal);
void ClearCalls();
int UnexpectedCalls();

// The answer of another business module to a command (ordinal 5).
struct ModuleAnswer {
  int result = 0;                    // 0 = success
  std::optional<std::string> reply;  // nullopt leaves the reply pointer null
  std::string error;                 // written on failure
};
using ModuleCommand = std::function<ModuleAnswer(const std::string& command, const std::string& request)>;
void SetModule(const std::string& module, ModuleCommand command);

}  // namespace kv
}  // namespace kst_client
