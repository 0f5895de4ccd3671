// The host shell's command line.
//
//   quovan [--profile DIR] [--user NAME] [--machine DIR] [--module FILE] [--script FILE]
//          [--charset 936|950|437] [--clock yyyymmddhhnnss] [-i] [--reset-bank] [--restore-local-info]
//          [--fail-next FUNNAM:KIND]...
//          [--bank-query FUNNAM[:SECTION.FIELD=VALUE,...]]... [COMMAND...]
//   quovan --read-log [--profile DIR] [--machine DIR] [--charset CP]
//
// Parsing never exits or prints: it gives the options, or an error text that
// the caller shows with the usage; a COMMAND that is no command number
// (CommandNumber) is such an error. HelpText() is what --help prints: what the
// shell does, its options, the answer script's form and the command numbers
// this build can run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quovan {

struct ShellOptions {
  std::string profile;                // the profile folder; empty: the built-in demo profile
  std::string user;                   // one of the profile's further users; empty: its own user
  std::string machine;                // the machine folder; empty: the platform's default
  std::string module;                 // libkestrum.so; empty: the one beside the shell
  std::string script;                 // the answer script; empty: answers come from the terminal
  std::string clock;                  // "yyyymmddhhnnss", the machine's clock at the start; empty: the real one
  int charset = 0;                    // 936, 950 or 437; 0: the profile's own
  bool reset_bank = false;            // put the bank back to the profile's data first
  bool restore_local_info = false;    // an unreadable local information file: start from its backup
  std::vector<std::string> fail_next; // "FUNNAM:KIND": the bank's next answer to FUNNAM fails
  std::vector<std::string> bank_queries;  // "FUNNAM[:SECTION.FIELD=VALUE,...]": asked by the shell itself
  std::vector<std::string> commands;  // passed to CallFunc as given, in order
  bool interactive = false;           // ask for more commands after these
  bool read_log = false;              // print the module's log instead of running it
  bool help = false;
};

struct ParsedOptions {
  std::optional<ShellOptions> options;
  std::string error;  // set when options is empty
};

// The failures --fail-next knows.
inline constexpr char kBankFailureKinds[] = "transport, refusal, empty, malformed, truncated";
bool IsBankFailure(const std::string& value);

// Whether a --clock value is a local date and time "yyyymmddhhnnss" within
// the years a date of the module shows (server_years.h).
bool IsClockTime(const std::string& value);

ParsedOptions ParseShellOptions(const std::vector<std::string>& args);

std::string HelpText();

// The number a command text stands for: a whole decimal number within 32
// bits ("14", "014", "-3"). Nullopt for any other text ("14abc", "14 15",
// "0x0E", " 14", a number beyond 32 bits), with *why saying what it is not.
// Only such a number reaches the module, which would read a leading number
// out of any text and run it.
std::optional<std::int32_t> CommandNumber(const std::string& text, std::string* why = nullptr);

// The command numbers of the module's command table (1-8, 11-17).
bool CommandIsKnown(int number);

// The commands that open a window (1-13); the others open a web page.
bool CommandOpensWindow(int number);

}  // namespace quovan
