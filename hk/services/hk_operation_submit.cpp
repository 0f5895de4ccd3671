#include "hk/services/hk_operation_submit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "comm/dari_zid.h"
#include "core/byte_text.h"
#include "core/qv_file.h"
#include "core/utility_date.h"
#include "hk/services/hk_record_format.h"
#include "host/common_message_text.h"
#include "host/log.h"
#include "platform/vcl/exceptions.h"
#include "host/sys_info.h"
#include "host/request_status_text.h"
#include "platform/files/bounded_lock.h"
#include "platform/files/native_path.h"
#include "platform/process_state.h"
#include "platform/win32/files.h"
#include "platform/win32/last_error.h"

namespace HKCommon {
namespace {

const char kSuccess[] = "SUC0000";

// An hour of the day in one or two digits: 25 is no hour, and read as a
// time it would be told as a time the user never typed ("250000").
bool ExpectHourText(const std::string& text) {
  if (text.empty() || text.size() > 2) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return std::stoi(text) <= 23;
}

DariZid::Outcome Send(const QVString& function, QVIniAncestor<QVPropertyVector>& request,
                      QVIniAncestor<QVPropertyVector>& reply) {
  const DariZid::Outcome outcome = DariZid::Send(function, request, reply);
  // The bank had the request and may have booked it: sent again blindly, it
  // would be booked twice.
  if (outcome == DariZid::Outcome::kReplyLost) Common::ShowErrorBox(kInstructionReplyLost, "");
  return outcome;
}

// Record 0 of the reply's result section, when it tells a result: without
// one the instruction may or may not have reached the bank.
bool ResultOf(QVIniAncestor<QVPropertyVector>& reply, QVProperty& record) {
  return reply.GetProperty(record, "NTKSTRTNZ", 0) && !(record["ERRCOD"].empty() && record["ERRTXT"].empty());
}

}  // namespace

bool SendInstruction(const QVString& function, QVIniAncestor<QVPropertyVector>& request,
                     QVIniAncestor<QVPropertyVector>& reply) {
  return Send(function, request, reply) == DariZid::Outcome::kAnswered;
}

bool SubmitOperation(QVIniAncestor<QVPropertyVector>& request, QVProperty* result) {
  QVIniPlus reply;
  if (result) result->clear();
  if (!SendInstruction("NTKSTOPR", request, reply)) return false;
  if (result) reply.GetProperty(*result, "NTKSTRTNZ", 0);
  return CheckOperationReply(reply);
}

namespace {

// The references this shell has sent an instruction under, typed ones
// among them: the bank takes an instruction under one of them for that
// instruction sent again.
std::set<QVString>& ShellReferences() {
  static std::set<QVString> references;
  return references;
}

const bool references_reset = kst::RegisterReset("instruction references", [] { ShellReferences().clear(); });

}  // namespace

QVString InstructionReferences::Fresh() const { return NewReference(); }

QVString InstructionReferences::Next() const { return NewReference(false); }

bool InstructionReferences::ResendsLost(const QVIniAncestor<QVPropertyVector>& request) const {
  if (!lost_) return false;
  QVProperty mode, order;
  request.GetProperty(mode, "NTOPRMODX", 0);
  request.GetProperty(order, "NTOPRKSTX", 0);
  return mode == lost_->first && order == lost_->second;
}

bool InstructionReferences::ResendsLostAtItsHour(QVIniAncestor<QVPropertyVector>& request) const {
  if (!lost_) return false;
  QVProperty order;
  request.GetProperty(order, "NTOPRKSTX", 0);
  for (const char* field : {"EPTDAT", "EPTTIM", "C_EPTTIM"}) {
    order.erase(field);
    if (const auto it = lost_->second.find(field); it != lost_->second.end()) order[field] = it->second;
  }
  QVProperty mode;
  request.GetProperty(mode, "NTOPRMODX", 0);
  if (mode != lost_->first || order != lost_->second) return false;
  request.PutProperty("NTOPRKSTX", order, 0);
  return true;
}

bool InstructionReferences::Submit(QVIniAncestor<QVPropertyVector>& request, QVProperty* result,
                                   const std::function<void()>& accepted) {
  QVProperty mode, sent;
  request.GetProperty(mode, "NTOPRMODX", 0);
  request.GetProperty(sent, "NTOPRKSTX", 0);
  ShellReferences().insert(sent["YURREF"]);
  if (result) result->clear();
  QVIniPlus reply;
  const DariZid::Outcome outcome = Send("NTKSTOPR", request, reply);
  QVProperty record;
  const bool told = outcome == DariZid::Outcome::kAnswered && ResultOf(reply, record);
  // The bank may hold what it was sent when its answer never came: the
  // same instruction goes to it again, whatever the clock says meanwhile.
  if (told)
    lost_.reset();
  else if (outcome == DariZid::Outcome::kReplyLost || outcome == DariZid::Outcome::kAnswered)
    lost_.emplace(mode, sent);
  if (outcome != DariZid::Outcome::kAnswered) return false;
  if (result) *result = record;
  return CheckOperationReply(reply, accepted);
}

bool InstructionReferences::TakeIfNone(TWinControl& reference) const {
  if (!ByteText::TrimControls(reference.Text()).empty()) return true;
  const QVString fresh = Fresh();
  if (fresh.empty()) return false;
  reference.SetText(fresh);
  return true;
}

bool InstructionReferences::RenewTaken(const QVProperty& result, TWinControl& reference) const {
  const QVString code = result.GetValue("ERRCOD");
  if (code != kReferenceHeldByAnother) return false;
  reference.SetText(Next());
  return true;
}

bool CheckOperationReply(QVIniAncestor<QVPropertyVector>& reply, const std::function<void()>& accepted) {
  QVProperty record;
  // A status text without a result would read as a success, and sending it
  // again could pay twice.
  if (!ResultOf(reply, record)) {
    Common::ShowErrorBox(kOperationResultUnknown, "");
    return false;
  }
  // Held by the bank (this instruction sent before, its reply lost): told as
  // it stands there, in the bank's words, not as a failure.
  if (record["ERRCOD"] == kReferenceUsed && !record["REQNBR"].empty()) {
    Common::ShowInfoBox(record["ERRTXT"].empty() ? QVString(kReferenceUsed) : record["ERRTXT"], "");
    return false;
  }
  const bool success = record["ERRCOD"] == kSuccess;
  if (success && accepted) {
    // What the window keeps of it may fail on its own: the bank's answer is
    // told all the same, or the instruction would seem not sent.
    try {
      accepted();
    } catch (const EAbort&) {
      // It has shown its own box.
    } catch (const std::exception& e) {
      Log::Error(e.what(), "HKCommon::CheckOperationReply");
      Common::ShowErrorBox(e.what(), "");
    }
  }
  Common::ShowInfoBox(Common::GetRequestStatusText(record, "", "OPR"), "");
  return success;
}

bool CompleteRequest(QVProperty& request, const QVProperty& account) {
  const auto field = [&account](const char* name) {
    const auto it = account.find(name);
    return it == account.end() ? QVString() : it->second;
  };
  if (field("ACCNBR").empty()) {
    Common::ShowErrorBox(kPayerAccountUnresolved, "");
    return false;
  }
  request["ACCBBK"] = field("BBKNBR");
  request["ACCNAM"] = field("ACCNAM");
  request["ACCNBR"] = field("ACCNBR");
  // The time goes out as the window judged it, whole.
  if (!request["EPTTIM"].empty()) request["EPTTIM"] = ExpectTimeOfDay(request["EPTTIM"]);
  if (request.count("EPTDAT") && request.count("EPTTIM"))
    request["C_EPTTIM"] = Utility::FormatDateTime(request["EPTDAT"] + request["EPTTIM"], true, true, false);
  FormatRecord(request);
  return true;
}

QVString PickPart(const QVString& text, const QVString& separator) {
  const QVStringVector parts = text.Split(separator, false);
  return parts.size() >= 4 ? parts[3] : QVString();
}

namespace {

constexpr const char* kReferenceLocation = "HKCommon::NewReference";
// A shell holds the folder's reference lock for a read and a write; one
// that holds it longer has hung, and no reference is taken meanwhile: the
// clock alone would give one the other shell may give too.
constexpr std::chrono::seconds kReferenceLockWait{10};
// Beside the machine's other data of the system (SYS:LOCALFILE:SYSDATADIR).
constexpr const char* kLastReferenceFile = "last-reference.txt";

// The second after a reference "yyyymmddhhnnss" (or `seconds` after it),
// counted on the calendar: a label that only has to come later, whatever
// the clock's time zone did meanwhile. "" for a text that is no such time.
std::string NextSecond(const std::string& reference, long seconds = 1) {
  namespace chr = std::chrono;
  if (reference.size() != 14 || reference.find_first_not_of("0123456789") != std::string::npos) return "";
  const auto number = [&reference](std::size_t at, std::size_t digits) {
    return std::stoi(reference.substr(at, digits));
  };
  const chr::year_month_day day{chr::year(number(0, 4)), chr::month(static_cast<unsigned>(number(4, 2))),
                                chr::day(static_cast<unsigned>(number(6, 2)))};
  const int hour = number(8, 2), minute = number(10, 2), second = number(12, 2);
  if (!day.ok() || hour > 23 || minute > 59 || second > 59) return "";
  const chr::sys_seconds next =
      chr::sys_days(day) + chr::hours(hour) + chr::minutes(minute) + chr::seconds(second + seconds);
  const chr::sys_days next_day = chr::floor<chr::days>(next);
  const chr::year_month_day date(next_day);
  const chr::hh_mm_ss<chr::seconds> time(next - next_day);
  if (static_cast<int>(date.year()) > 9999) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// Why the lock of the references cannot be had, in words naming what is at
// its name: what another user may have put there (a link, a named pipe, a
// socket, a folder, a file of a second name) or a lock file this user may
// not open.
std::string LockRefusal(const kst::BoundedLock& lock) {
  const int error = lock.Error();
  struct stat st {};
  if (::lstat(lock.Path().c_str(), &st) == 0) {
    char to[4096];
    const ssize_t n = S_ISLNK(st.st_mode) ? ::readlink(lock.Path().c_str(), to, sizeof to) : -1;
    const std::string kind = S_ISLNK(st.st_mode)
                                 ? "a symbolic link" + (n >= 0 ? " to " + std::string(to, static_cast<size_t>(n)) : "")
                             : S_ISDIR(st.st_mode)  ? "a folder"
                             : S_ISFIFO(st.st_mode) ? "a named pipe (FIFO)"
                             : S_ISSOCK(st.st_mode) ? "a socket"
                             : !S_ISREG(st.st_mode) ? "a device"
                             : st.st_nlink > 1      ? "a file with a second name (a hard link)"
                                                    : "";
    if (!kind.empty())
      return "it is " + kind + ", not a lock file; remove it, and see who put it there";
    if (error == EACCES || error == EPERM)
      if (std::string why = kst::WhyThisUserMayNot(lock.Path(), R_OK); !why.empty()) return why;
  }
  return kst::win32::SystemWords(kst::files::LockError(lock));
}

}  // namespace

// The PC's clock, without the server's offset. A reference one shell of the
// machine folder took is never given again: shells started in one second
// (scripts placing instructions one after another) would send two
// instructions under one reference, and the bank would book only the first.
QVString NewReference(bool wait) {
  QVString reference = TSysDateTime().GetDateTimeStr();
  // Shells of one second take the seconds after it, a few at a time; one
  // taken a day or more ahead of this clock was taken by a clock that ran
  // ahead, and following it would keep every later reference there.
  const std::string a_day_on = NextSecond(reference, 24 * 60 * 60);
  const auto later = [&reference, &a_day_on](const std::string& taken) {
    const std::string next = NextSecond(taken);
    if (next > reference && (a_day_on.empty() || next < a_day_on)) reference = next;
  };
  std::string file;
  try {
    file = TLocalFile().GetSysDataDir() + kLastReferenceFile;
  } catch (const TException&) {
    // No folder to share: the bank's refusal of a reference held still
    // keeps two instructions apart.
  }
  std::optional<kst::BoundedLock> lock;
  if (!file.empty())
    lock.emplace(kst::NativePath(file + ".lock"), wait ? kReferenceLockWait : std::chrono::seconds(0),
                 "the lock of the references");
  // What is at the file's name that is no plain file (a named pipe, which
  // would hold every shell of the folder waiting; a link another user put
  // there) is neither read nor replaced: it is told, naming it. The file
  // is read through the one descriptor so judged, not opened again by name.
  std::string refused, last;
  bool read = false;
  if (lock && lock->Held()) {
    const int fd = kst::OpenPlainFile(file, O_RDONLY, 0, &refused);
    if (fd >= 0) {
      read = kst::ReadToEnd(fd, &last);
      ::close(fd);
    }
  }
  // A lock that cannot be had, or a last reference that cannot be read,
  // for what someone put at its name (a link, a named pipe, a folder, a
  // lock file this user may not open) is told as a held lock is, and no
  // reference is taken: the clock alone would give one another shell of
  // the folder may give too.
  const auto refuse = [wait](const std::string& at, const std::string& why) {
    Log::Error("The references of the machine's other shells cannot be looked at (" + at + ": " + why +
                   "): no reference taken",
               kReferenceLocation);
    if (wait) Common::ShowErrorBox(Common::GetMessageText(kReferenceLockRefused, {at, why}, false), "");
    return QVString();
  };
  if (!refused.empty()) {
    return refuse(file, refused);
  } else if (lock && lock->Held()) {
    if (read) later(std::string(ByteText::TrimControls(last)));
  } else if (lock && lock->BoundPassed() && !wait) {
    // The click's one wait is spent: the next send takes one.
    Log::Info("The lock of the references " + lock->Path() + " is held by another shell: no reference taken now",
              kReferenceLocation);
    return QVString();
  } else if (lock && lock->BoundPassed()) {
    const pid_t holder = lock->Holder();
    Log::Error("The lock of the references " + lock->Path() + " is held by another shell" +
                   (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                   " past its bound: no reference taken",
               kReferenceLocation);
    Common::ShowErrorBox(Common::GetMessageText(kReferenceLockHeld,
                                                {lock->Path(), holder > 0 ? std::to_string(holder) : "?"}, false),
                         "");
    return QVString();
  } else if (lock) {
    return refuse(lock->Path(), LockRefusal(*lock));
  }
  // What this shell sent under a reference typed into a window is not
  // given to a new instruction either.
  for (std::string next; ShellReferences().count(reference) && !(next = NextSecond(reference)).empty();)
    reference = next;
  if (lock && lock->Held() && refused.empty() && !QVUtil::WriteFile(file, reference + "\r\n"))
    Log::Error("The reference taken could not be noted (" + file + ": " + QVUtil::LastFileError() +
                   "): another shell may take it again",
               kReferenceLocation);
  return reference;
}

std::string ExpectTimeOfDay(const std::string& typed) {
  // A single digit read as the first of two would be an hour nobody typed:
  // "9" would be 90 o'clock, "1" ten o'clock.
  std::string time = typed.size() == 1 ? "0" + typed : typed;
  if (time.size() < 6) time.append(6 - time.size(), '0');
  return time;
}

ServerHour ReadServerHour() {
  const std::string stamp = g_SysInfo->BaseInfo.GetServerTime().GetDateTimeStr();
  return {stamp.substr(0, 8), stamp.substr(8, 2)};
}

ExpectFault JudgeExpectDateTime(const std::string& date_text, const std::string& time_text, int mode,
                                const ServerHour& server, bool passed) {
  TDateTime date, time;
  try {
    date = Common::StrToDate(date_text);
  } catch (const TException& e) {
    return {0, true, false, e.GetMessage()};
  }
  // The field holds an hour, as the bank takes it: "0930" or "10:00" would
  // be judged as one time of day and sent as another.
  if (!ExpectHourText(time_text)) return {1, true, false, Common::GetMessageText(kExpectHourRefused, {time_text}, false)};
  try {
    time = Common::StrToTime(ExpectTimeOfDay(time_text));
  } catch (const TException& e) {
    return {1, true, false, e.GetMessage()};
  }
  if (time < Common::StrToTime("090000") || time > Common::StrToTime("160000"))
    return mode == 1 ? ExpectFault{1, false, false, kExpectTimeOutsideHours}
                     : ExpectFault{1, false, true, kExpectTimeOutsideHoursBox};
  if (mode == 1 && passed) {
    const TDateTime today = Common::StrToDate(server.date);
    const bool later = date > today;
    const bool on_time = date == today && !(time < Common::StrToTime(server.hour + "0000"));
    if (!later && !on_time) return {1, false, false, kExpectTimePassed};
  }
  return {};
}

}  // namespace HKCommon
