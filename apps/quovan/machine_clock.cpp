#include "apps/quovan/machine_clock.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "apps/quovan/path_check.h"
#include "client/zovuz/zovuz.h"
#include "platform/files/machine_folder.h"
#include "platform/files/native_path.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

constexpr const char* kClockFile = "clock.txt";
constexpr const char* kMachine = "machine";
constexpr const char* kSet = "set";

std::string ClockFile() { return (fs::path(kst::MachineFolder()) / kClockFile).string(); }

std::string Described(const std::string& kind) {
  return kind == kSet ? "a set clock (its first run gave --clock)" : "this machine's clock (its first run gave no --clock)";
}

// The kind kept: "machine" or "set"; "" when no run has set one; false with
// *error when the file cannot be read or holds neither word.
bool KeptKind(std::string* kind, std::string* error) {
  kind->clear();
  std::error_code ec;
  if (fs::symlink_status(ClockFile(), ec).type() == fs::file_type::not_found) return true;
  std::string text;
  // It holds one word: a larger file is refused unread.
  if (!ReadWholeFile(ClockFile(), &text, error, false, 4096)) {
    const std::string denied = kst::WhyThisUserMayNot(ClockFile(), R_OK);
    *error = ClockFile() + " (the kind of clock the machine folder's bank lives on): " + *error +
             (denied.empty() ? "" : ": " + denied);
    return false;
  }
  const std::string word = text.substr(0, text.find_first_of("\r\n"));
  if (word != kMachine && word != kSet) {
    *error = ClockFile() + " (the kind of clock the machine folder's bank lives on) " +
             (word.empty() ? std::string("is empty") : "holds \"" + word + "\", not machine or set") +
             ": write the kind its runs have used into it, as one line: machine for runs without --clock, set for "
             "runs with --clock (printf 'machine\\n' > '" + ClockFile() + "'), then start again";
    return false;
  }
  *kind = word;
  return true;
}

}  // namespace

bool KeepClockKind(bool set_clock, std::string* error) {
  const std::string wanted = set_clock ? kSet : kMachine;
  std::string kept;
  if (!KeptKind(&kept, error)) return false;
  // A bank made before its folder's kind was kept tells no kind: its real
  // work went on this machine's clock, on which a set clock ahead would end
  // every waiting request. Only the person knows it lived on a set clock.
  std::error_code ec;
  const std::string ledger = kst_client::zovuz::BankFileIn(kst::MachineFolder());
  if (kept.empty() && set_clock && fs::symlink_status(ledger, ec).type() != fs::file_type::not_found) {
    *error = "the machine folder " + kst::MachineFolder() + " holds a bank (" + ledger +
             ") made before the kind of clock its runs use was kept, and this run sets its clock (--clock): a set "
             "clock could end, by another time than its own, the requests waiting in it. Run without --clock on this "
             "folder; if every run of it gave --clock, write that into " + ClockFile() + " (printf 'set\\n' > '" +
             ClockFile() + "') and start again";
    return false;
  }
  // Of two first runs at once, one writes it and the other finds it written.
  if (kept.empty() && !kst::WriteFileAtomic(ClockFile(), wanted + "\n", {.keep_existing = true})) {
    if (errno != EEXIST) {
      const int reason = errno;
      const std::string denied = reason == EACCES ? kst::WhyThisUserMayNot(ClockFile(), W_OK) : "";
      *error = "cannot write " + ClockFile() + " (the kind of clock the machine folder's bank lives on): " +
               std::strerror(reason) + (denied.empty() ? "" : ": " + denied);
      return false;
    }
    if (!KeptKind(&kept, error)) return false;
  }
  if (kept.empty() || kept == wanted) return true;
  *error = "the machine folder " + kst::MachineFolder() + " lives on " + Described(kept) + " (" + ClockFile() +
           "), and this run " + (set_clock ? "sets its clock (--clock)" : "reads this machine's clock (no --clock)") +
           ": its bank would stamp its steps, and end its waiting requests, by another time than the folder's. " +
           (set_clock ? "Run without --clock on this folder" : "Run with --clock on this folder") +
           ", or give another --machine folder";
  return false;
}

}  // namespace quovan
