// Stand-in for the client's communication library REVav.Dll.
//
// This is a stand-in, not the library: it exports, by ordinal, every entry
// the module binds (1, 2, 5, 7, 8, 11 and 13 to 33) with
// the argument order and result convention the module relies on, and answers
// from a script instead of a network:
//   - entry 22 (the record exchange) asks the exchange handler, which a test
//     or the simulated bank host sets; without one it fails;
//   - every other entry takes the next Answer queued for its ordinal; without
//     one a bool entry fails with an error text, entry 33 answers -1 with no
//     buffer, entry 23 gives no buffer;
//   - a failing answer may still leave pointers in the out slots, as a
//     misbehaving library does (FailureLeaving); they stay the library's, and
//     a caller that gives one back breaks the contract;
//   - entry 21 answers the speed figure set by SetSpeed (0 at the start).
//
// Library contract, as the module sees it:
//   - texts are NUL-terminated 8-bit strings, passed unconverted; a length
//     beside a text is its byte length;
//   - the caller zeroes an error text of 256 bytes (128 for entry 29, and the
//     256-byte result buffer of entry 30) and sets out pointers to null and
//     out lengths to 0; the library writes at most size - 1 bytes and a NUL;
//   - every buffer handed out holds its bytes plus one NUL after them and is
//     given back once through entry 5; the array of entry 27 (one text per
//     name of the joined list) through entry 28 with the number of names.
// Every call is recorded with its arguments as texts, every release too, and
// a caller that breaks the contract (a buffer not zeroed, an out pointer not
// null, a buffer released twice, through the wrong entry or after a failed
// call left it) is recorded as a fault instead of crashing. The reset frees
// what is still handed out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/support/bookkeeping.h"

namespace kst_client::revav {

inline constexpr char kFileName[] = "REVav.Dll";

// Registers the export table under kFileName, leaving out the given ordinals.
void Register(const std::vector<int>& missing = {});

// One scripted answer of an entry other than 21 and 22.
struct Answer {
  bool ok = true;                    // the bool result
  int32_t code = 0;                  // the int result of entry 33
  std::vector<std::string> buffers;  // the entry's outputs in argument order; a missing one stays null
                                     // (ok false: left in the out slots all the same)
  std::string error;                 // written into the error text when ok is false
  bool overfill_error = false;       // a misbehaving library: fills the whole error text, no NUL
};
void Queue(int ordinal, Answer answer);

// The usual answers: a success handing out these outputs; a failure with an
// error text (overfill: filling the whole buffer); a failure that leaves
// these outputs in the out slots (entry 27: an array of these texts);
// entry 33's result.
Answer Success(std::vector<std::string> buffers = {});
Answer Failure(std::string error, bool overfill = false);
Answer FailureLeaving(std::string error, std::vector<std::string> left);
Answer Result(int32_t code, std::vector<std::string> buffers);

// Entry 22: the record exchange.
struct CommRequest {
  int32_t code = 0;
  std::string name;
  std::string request;
  bool flag = false;
};
// Answers true with the reply, or false with an error text.
using CommHandler = std::function<bool(const CommRequest& request, std::string& reply, std::string& error)>;
void SetCommHandler(CommHandler handler);

// Entry 21.
void SetSpeed(int32_t figure);

// One call of an entry: its arguments as texts, numbers in decimal, flags as
// "0"/"1"; a text passed with a length is recorded by that length.
using Call = support::Call;
const std::vector<Call>& Calls();
std::vector<Call> CallsOf(int ordinal);

// One release: through entry 5 (the buffer's bytes, count 1) or entry 28
// (the array's texts joined by "|", count as passed).
struct Release {
  int ordinal = 0;
  std::string content;
  int32_t count = 0;
};
const std::vector<Release>& Releases();

// Buffers and arrays handed out and not given back yet (not counting those
// a failed call left behind).
int Outstanding();

// Contract breaches seen, one text each; empty when the caller behaved.
const std::vector<std::string>& Faults();

}  // namespace kst_client::revav
