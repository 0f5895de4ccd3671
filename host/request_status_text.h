// Common::GetRequestStatusText: the one text that tells the user the outcome
// of a submitted request, from the first record of the operation's reply.
//
//   refused (ERRTXT filled, or made from an ERRCOD other than "SUC0000"):
//     "QVMF142" (for the kinds OPR, QUERY, CANCEL) + the reason
//   accepted: "QVMF143" (OPR) / "QVMF144" (CANCEL) / nothing (other kinds);
//     with a state (REQSTS, else REQSTA): kLeadInColon (after a lead-in) + the
//     state's name, + kAsideOpen alias ")" for AUT with OPRALS (the
//     operator's name, as the bank keeps it: never read as a message code
//     or a catalogue text), + kAsideOpen
//     result flag name ")" for FIN with RTNFLG, + the extra text
// The kind is the caller's, else the record's OPRSQN. The record gains the
// fields it lacked (empty) and, for a refusal by code alone, ERRTXT. A
// failing parameter table throws TException.
#pragma once

#include "core/qv_types.h"

namespace Common {

// The colon between a lead-in and what follows it ("submitted" and the
// state; "cancellation failed" and the reason): ":" in Chinese, ": " in
// English.
inline constexpr const char* kLeadInColon = "QVMF146";
// The bracket that opens an aside after a text (a state and its result, a
// business and its code): "(" in Chinese, " (" in English.
inline constexpr const char* kAsideOpen = "KST0440";

QVString GetRequestStatusText(QVProperty& record, const QVString& extra, const QVString& kind);

}  // namespace Common
