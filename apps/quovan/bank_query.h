// The shell's own question to the simulated bank (--bank-query), asked the
// way the client's windows ask it: one request package through ZOVUZ.dll's
// exchange entry, the reply read back and its records printed.
//
// The question is "FUNNAM" or "FUNNAM:SECTION.FIELD=VALUE,...", values in UTF-8
// (converted to the character set's code page for the request). Answers
// false, with a reason, only for a question it cannot read or a library without
// the exchange; a failed exchange or a refusal of the host is printed.
#pragma once

#include <iosfwd>
#include <string>

namespace quovan {

bool IsBankQuery(const std::string& question);
// What the bank answered: the reply's RETCOD ("0" for an answer; "" when no
// reply could be read) and ERRMSG.
struct BankAnswer {
  std::string retcod;
  std::string errmsg;
};
// Whether the question can be asked in the run's character set: it reads,
// every value is UTF-8 (judged before anything converts it: a value typed
// on a terminal of another code page) and the code page has a code for each
// of its characters; false with the reason, naming the field (the
// question's bytes that are no UTF-8 shown as "\xBC"). RunBankQuery checks
// it first.
bool CheckBankQuery(const std::string& question, int charset, std::string* error);
bool RunBankQuery(const std::string& question, int charset, std::ostream& out, std::string* error,
                  BankAnswer* answer = nullptr);

// The bank's lines at the end of a run: every request the bank received,
// with the result the library gave, the bytes it answered, and why the
// ledger failed it ("(ledger: ...)", SQLite's words), one line each.
void PrintBankLog(std::ostream& out);

}  // namespace quovan
