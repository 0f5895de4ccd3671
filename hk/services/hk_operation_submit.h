// Sending an instruction (a deposit, a transfer, a remittance) to the bank's
// host as "NTKSTOPR", and preparing its record on the way.
//
// SubmitOperation sends the request (sections "NTOPRMODX" and "NTOPRKSTX";
// the query road adds INFO) and answers true only for an accepted
// instruction. A failed exchange has shown its own box: false, nothing more.
// CheckOperationReply judges record 0 of "NTKSTRTNZ":
//   - no such record, or one whose ERRCOD and ERRTXT are both empty (also
//     what an exchange that succeeded without a reply leaves): the result is
//     not known, so an error box kOperationResultUnknown asks the user to
//     look the request up before sending it again; false;
//   - otherwise the request status text in an information box, and true
//     exactly when ERRCOD is "SUC0000" (whole text, case-sensitive).
// An `accepted` step (what the window keeps of an accepted instruction)
// runs before that box; an exception it lets out is logged and shown in an
// error box, and the box follows. On false the window keeps the
// instruction as it is. SubmitOperation hands
// the caller that result record (empty when none arrived).
//
// A refusal kReferenceHeldByAnother says another instruction holds the
// business reference: nothing was booked. The bank's kReferenceUsed with the
// request that holds the reference (REQNBR, its state REQSTS, RTNFLG) says
// that this instruction, sent before (by any shell), is held there:
// CheckOperationReply shows it as held, the bank's text (ERRTXT) in an
// information box without the heading of a failure, and answers false
// (nothing more was booked).
//
// InstructionReferences are the business references of one window: Fresh
// is a new reference (NewReference). Submit sends as SubmitOperation does, notes the reference, and
// shows the bank's answer as it is given. RenewTaken, after a
// kReferenceHeldByAnother, puts a Next
// reference into the window's reference control and answers true; for any
// other result it changes nothing and answers false. ResendsLost answers
// whether a request is, unchanged (NTOPRMODX and NTOPRKSTX alike, field by
// field), the last instruction the window sent whose reply was lost or told
// no result, and no answer with a result has come since: the bank may hold
// it, and judges it by its reference first, so the window's own checks of
// a new instruction's day and hour are not made for it. ResendsLostAtItsHour
// is the same for a window that fills the expected date and hour with the
// hour it sends in (no date row shown): a request that is the lost
// instruction but for EPTDAT, EPTTIM and C_EPTTIM takes the lost one's, so
// that it goes again unchanged, and the answer is true.
//
// SendInstruction is the road of everything that asks the bank to act (an
// instruction, a decision, a cancellation): DariZid::Send, with the boxes
// of DariZid::Query, but when the reply was lost after the request reached
// the bank (DariZid::Outcome::kReplyLost) its one error box is
// kInstructionReplyLost: the result is unknown, look the request up in the
// transaction query before sending it again. False on every failure.
//
// CompleteRequest takes the payer from the account record of the selected
// payer-account entry (BBKNBR, ACCNBR, ACCNAM), never from the entry's text,
// which may hold ", " inside a name or lack a branch; "M_ACCNBR" goes out as
// the window collected it. An account record without ACCNBR refuses the
// instruction with the error box kPayerAccountUnresolved: false, nothing
// changed. Otherwise it widens an EPTTIM shorter than six to the time of day
// the window judged (ExpectTimeOfDay: "10" is "100000", one digit that
// hour), adds
// C_EPTTIM ("yyyymmdd-hh:mm:ss") when EPTDAT and EPTTIM are both there, runs
// the display formatter (a TException of a lookup reaches the caller) and
// answers true.
//
// The expected date and time come from one reading of the server clock:
// InitExpectDateTime writes its date and hour, CheckExpectDateTime judges
// (date control D, hour control T; the form shows balloons):
//   D no date: its parse error as an error balloon at D; T not one or two
//   digits (an hour, the only time the field holds): kExpectHourRefused
//   with the text as typed, an error balloon at T; T (as ExpectTimeOfDay
//   reads it) no time: the same at T; outside 09:00:00-16:00:00:
//   mode 1 the information balloon kExpectTimeOutsideHours at T, mode 0 the
//   information box kExpectTimeOutsideHoursBox; mode 1 only, before the
//   server's whole hour: kExpectTimePassed at T (unless `passed` is false:
//   a window judges that only of a new instruction, see ResendsLost). Each
//   refusal gives the control the focus and answers false.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/qv_ini_plus.h"
#include "core/qv_types.h"
#include "core/t_exception.h"
#include "host/common_message_box.h"
#include "host/sys_date_time.h"
#include "platform/vcl/win_control.h"
#include "ui/value_parsing.h"

namespace HKCommon {

inline constexpr const char* kExpectTimeOutsideHours = "KST0054";
inline constexpr const char* kExpectTimePassed = "KST0102";
inline constexpr const char* kExpectTimeOutsideHoursBox = "KST0104";
// An expected hour that is no hour (one or two digits), quoting the text.
inline constexpr const char* kExpectHourRefused = "KST0482";
inline constexpr const char* kOperationResultUnknown = "KST0421";
inline constexpr const char* kPayerAccountUnresolved = "KST0422";
inline constexpr const char* kInstructionReplyLost = "KST0430";
// The bank's refusal of an instruction whose reference another one holds,
// and of one whose reference it holds already (or that has none).
inline constexpr const char* kReferenceHeldByAnother = "HKB0019";
inline constexpr const char* kReferenceUsed = "HKB0006";
// No reference could be taken: another shell of the folder holds the lock
// of the references past its bound (%1 the lock file, %2 its process).
inline constexpr const char* kReferenceLockHeld = "KST0760";
// No reference could be taken: the lock of the references, or the last
// reference, cannot be had or read for what is at its name (%1 the file,
// %2 what is there, or why this user may not open it).
inline constexpr const char* kReferenceLockRefused = "KST0761";

bool SendInstruction(const QVString& function, QVIniAncestor<QVPropertyVector>& request,
                     QVIniAncestor<QVPropertyVector>& reply);

bool SubmitOperation(QVIniAncestor<QVPropertyVector>& request, QVProperty* result = nullptr);

class InstructionReferences {
 public:
  QVString Fresh() const;
  // A new reference after a send, in the click that sent (the click's one
  // wait for the lock of the references is spent): taken only when the lock
  // is free at once, else "" with nothing shown, and the next send takes one
  // (TakeIfNone), waiting and telling as Fresh does.
  QVString Next() const;
  bool ResendsLost(const QVIniAncestor<QVPropertyVector>& request) const;
  bool ResendsLostAtItsHour(QVIniAncestor<QVPropertyVector>& request) const;
  // `accepted`, when given, runs once the bank has accepted the instruction,
  // before its result box: what the window keeps of an accepted
  // instruction is kept before the user is asked anything more.
  bool Submit(QVIniAncestor<QVPropertyVector>& request, QVProperty* result = nullptr,
              const std::function<void()>& accepted = nullptr);
  bool RenewTaken(const QVProperty& result, TWinControl& reference) const;
  // Before a send: a reference control left empty (no reference could be
  // taken when the window filled it) takes a Fresh one; false when none can
  // be taken now either (its box shown): nothing is to be sent.
  bool TakeIfNone(TWinControl& reference) const;

 private:
  // NTOPRMODX and NTOPRKSTX of the instruction whose answer never came.
  std::optional<std::pair<QVProperty, QVProperty>> lost_;
};

bool CheckOperationReply(QVIniAncestor<QVPropertyVector>& reply, const std::function<void()>& accepted = nullptr);
bool CompleteRequest(QVProperty& request, const QVProperty& account);
// The fourth piece of the text cut at the separator, empty pieces dropped;
// "" when there are fewer.
QVString PickPart(const QVString& text, const QVString& separator);
// A business reference no shell of the machine folder has taken, as
// "yyyymmddhhnnss": the PC's clock, or, when a shell of the folder took that
// second or a later one, the second after the last one taken, unless that
// is a day or more ahead of the clock (taken on a clock that ran ahead,
// which is not followed). It is taken
// under the folder's lock ("<SYS:LOCALFILE:SYSDATADIR>last-reference.txt"
// and its ".lock"), where the last one taken is kept; nor is it one this
// shell sent an instruction under (a reference typed). While another shell
// holds that lock this one waits for it (told on the shell's screen after a
// moment); still held after 10 s, no reference is taken: the error box
// kReferenceLockHeld says so and "" is answered, so that nothing goes out
// under a reference the other shell may give too. A lock file that cannot be
// opened or locked, or a last reference that is no plain file (a link, a
// named pipe, a socket, a folder, a device, a file of a second name, a lock
// file of another's this user may not open), is told the same way
// (kReferenceLockRefused, naming it) and nothing is taken. Without the
// folder (no such host item) only the clock and this shell's own are
// looked at.
// With `wait` false the lock is tried once: held or refused, "" is answered
// with nothing shown (logged).
QVString NewReference(bool wait = true);

// The time of day ("hhmmss") an expected time typed stands for: one digit is
// that hour ("9" is 090000, "1" is 010000), a longer text shorter than six
// is filled up with '0' ("10" is 100000). What the window judges is what it
// sends.
std::string ExpectTimeOfDay(const std::string& typed);

// The server clock, read once: "yyyymmdd" and "hh".
struct ServerHour {
  std::string date;
  std::string hour;
};
ServerHour ReadServerHour();

// The verdict of CheckExpectDateTime against the server's date and hour:
// control -1 when they pass, else 0 (date) or 1 (time), an error or an
// information balloon, or (box) the information box, and its text.
struct ExpectFault {
  int control = -1;
  bool error = false;
  bool box = false;
  std::string text;
};
ExpectFault JudgeExpectDateTime(const std::string& date, const std::string& time, int mode,
                                const ServerHour& server, bool passed = true);

template <class Edit>
void InitExpectDateTime(Edit& date, Edit& hour) {
  const ServerHour now = ReadServerHour();
  date.SetText(now.date);
  hour.SetText(now.hour);
}

template <class Form>
bool CheckExpectDateTime(TWinControl& date, TWinControl& time, Form& form, int mode, bool passed = true) {
  const ExpectFault fault = JudgeExpectDateTime(date.Text(), time.Text(), mode, ReadServerHour(), passed);
  if (fault.control < 0) return true;
  if (fault.box) {
    Common::ShowInfoBox(fault.text, "");
    return false;
  }
  TWinControl& at = fault.control == 0 ? date : time;
  if (at.CanFocus()) at.SetFocus();
  if (fault.error)
    form.ShowErrorTip(&at, fault.text);
  else
    form.ShowInfoTip(&at, fault.text);
  return false;
}

}  // namespace HKCommon
