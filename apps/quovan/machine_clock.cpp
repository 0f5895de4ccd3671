#include "apps/quovan/machine_clock.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "apps/quovan/path_check.h"
#include "client/zovuz/bank_zone.h"
#include "client/zovuz/zovuz.h"
#include "platform/desktop/clock.h"
#include "platform/files/machine_folder.h"
#include "platform/files/native_path.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

constexpr const char* kClockFile = "clock.txt";
constexpr const char* kZoneFile = "zone.txt";
constexpr const char* kMachine = "machine";
constexpr const char* kSet = "set";

std::string ClockFile() { return (fs::path(kst::MachineFolder()) / kClockFile).string(); }
std::string ZoneFile() { return (fs::path(kst::MachineFolder()) / kZoneFile).string(); }

// "2027-06-01 10:00:00" of "20270601100000".
std::string Shown(const std::string& stamp) {
  if (stamp.size() != 14) return stamp;
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(8, 2) + ":" +
         stamp.substr(10, 2) + ":" + stamp.substr(12, 2);
}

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

bool FolderBankZone(std::string* zone, std::string* error) {
  std::error_code ec;
  // A folder whose name the system refuses holds no zone: its making tells
  // why it cannot be.
  if (fs::symlink_status(ZoneFile(), ec).type() == fs::file_type::not_found || ec == std::errc::filename_too_long) {
    *zone = kst_client::zovuz::HostTimeZone();
    return true;
  }
  std::string text;
  if (!ReadWholeFile(ZoneFile(), &text, error, false)) {
    const std::string denied = kst::WhyThisUserMayNot(ZoneFile(), R_OK);
    *error = ZoneFile() + " (the time zone the machine folder's bank lives in): " + *error +
             (denied.empty() ? "" : ": " + denied);
    return false;
  }
  *zone = text.substr(0, text.find_first_of("\r\n"));
  if (!kst_client::zovuz::IsKnownTimeZone(*zone)) {
    *error = ZoneFile() + " (the time zone the machine folder's bank lives in) " +
             (zone->empty() ? std::string("is empty") : "holds \"" + *zone + "\", which is no time zone") +
             ": write the zone its runs have lived in into it, as one line of the tz database's names "
             "(printf 'Asia/Hong_Kong\\n' > '" + ZoneFile() + "'), then start again";
    return false;
  }
  return true;
}

bool KeepBankZone(const std::string& zone, std::string* error) {
  // Kept already: nothing to write (also on a disk full or read only).
  std::error_code ec;
  if (fs::symlink_status(ZoneFile(), ec).type() != fs::file_type::not_found) return true;
  // Of two first runs at once, one writes it and the other keeps its word.
  if (kst::WriteFileAtomic(ZoneFile(), zone + "\n", {.keep_existing = true}) || errno == EEXIST) return true;
  const int reason = errno;
  const std::string denied = reason == EACCES ? kst::WhyThisUserMayNot(ZoneFile(), W_OK) : "";
  *error = "cannot write " + ZoneFile() + " (the time zone the machine folder's bank lives in): " +
           std::strerror(reason) + (denied.empty() ? "" : ": " + denied);
  return false;
}

bool SetClockInZone(const std::string& clock, const std::string& zone, std::string* error) {
  const auto number = [&](std::size_t at, std::size_t digits) { return std::stoi(clock.substr(at, digits)); };
  const std::vector<std::int64_t> instants = kst_client::zovuz::InstantsInZone(
      zone, number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2), number(12, 2));
  if (instants.size() == 1) {
    kst::clock::Set(instants[0]);
    return true;
  }
  *error = "--clock " + clock + ": " + Shown(clock) + (instants.empty() ? " does not exist" : " exists twice") +
           " in the time zone the bank lives in, " + zone + " (its clocks " +
           (instants.empty() ? "skip that hour" : "pass that hour twice") + "): give another time";
  return false;
}

bool ClockNotBeforeLastStep(const std::string& clock, std::string* error) {
  std::string last;
  try {
    last = kst_client::zovuz::LastStepStamp();
  } catch (const std::exception&) {
    return true;
  }
  const std::string now = clock.substr(0, 14);
  // By the day: the runs of one day's story each set the same time and their
  // steps advance it, and the bank keeps a request's steps in order itself
  // (AddHistory); a day before the last step's would run the bank's day,
  // by which requests end and deposits mature, back.
  if (last.size() != now.size() || last.substr(0, 8) <= now.substr(0, 8)) return true;
  *error = "the bank of the machine folder " + kst::MachineFolder() + " took its last step at " + Shown(last) +
           ", and this run's clock (--clock " + clock + ") stands on a day before it, at " + Shown(now) +
           ": a set clock never runs the bank's day back. Give --clock " + last.substr(0, 8) + "000000 or later";
  return false;
}

}  // namespace quovan
