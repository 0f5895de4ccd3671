/*
 * Turns the shell's command-line words into a ShellOptions, or into the first error text found,
 * and builds the text --help prints. ParseShellOptions walks the words left to right: it splits
 * "--name=value", records flags and single-value options in two local maps to refuse repeats,
 * takes each value attached or from the next word, and checks it with the helpers above it
 * (IsBankFailure, IsClockTime, ControlCharacterOf, BankTransaction). Once every word is read, it
 * checks each command with CommandNumber, keeps --read-log apart from the run's options, and
 * requires a machine folder. The transaction lists in the errors and the help come from
 * kst_client::zovuz::TransactionNames().
 */
#include "apps/quovan/shell_options.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <map>

#include "apps/quovan/bank_query.h"
#include "apps/quovan/server_years.h"
#include "client/zovuz/bank_host.h"
#include "platform/files/machine_folder.h"
#include "platform/text/ascii_case.h"
#include "platform/text/control_character.h"

namespace quovan {

// Splits at the first colon: the part before must be non-empty, and the part after must equal one
// of the five kinds exactly and in lower case. "NTCURRAT:empty" passes; ":empty" (colon at 0),
// "NTCURRAT:Empty" and "A:b:transport" (kind "b:transport") do not. Whether the bank answers the
// name before the colon is checked by the caller, not here.
bool IsBankFailure(const std::string& value) {
  const std::size_t colon = value.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string kind = value.substr(colon + 1);
  for (const char* k : {"transport", "refusal", "empty", "malformed", "truncated"})
    if (kind == k) return true;
  return false;
}

// The value must be exactly 14 digits, so every std::stoi below reads at most four digits and can
// neither throw nor go negative.
bool IsClockTime(const std::string& value) {
  namespace chr = std::chrono;
  if (value.size() != 14 || value.find_first_not_of("0123456789") != std::string::npos) return false;
  // Reads `digits` characters starting at `at` as a number, e.g. number(8, 2) of "20270105104500"
  // is 10, the hour.
  const auto number = [&value](std::size_t at, std::size_t digits) { return std::stoi(value.substr(at, digits)); };
  // year_month_day::ok() checks the month against 1-12 and the day against that month's length,
  // leap years included: "20280229..." is a date, and "20270229..." is not.
  const chr::year_month_day day{chr::year(number(0, 4)), chr::month(static_cast<unsigned>(number(4, 2))),
                                chr::day(static_cast<unsigned>(number(6, 2)))};
  // The year is tested against server_years.h's range on top of ok(). The hour, minute and second
  // have no lower bound to test, since they are made only of digits.
  return day.ok() && number(0, 4) >= kFirstServerYear && number(0, 4) <= kLastServerYear && number(8, 2) <= 23 &&
         number(10, 2) <= 59 && number(12, 2) <= 59;
}

namespace {

// A word of the command line that is one of the shell's options, or the
// "--" that ends them: taken as an option's value it would leave that
// option without its own.
bool IsOptionWord(const std::string& word) {
  // "--" itself counts (size 2), as does any "--word". Of the short forms only -i and -h count, so
  // a word such as "-3" can still be taken as a value or a command.
  return (word.size() >= 2 && word.rfind("--", 0) == 0) || word == "-i" || word == "-h";
}

// The bank's name of a transaction the user named in any case; "" when the
// bank has no such transaction.
std::string BankTransaction(const std::string& name) {
  // Compares in ASCII without regard to case and returns the spelling from TransactionNames(). The
  // first name that matches wins.
  for (const std::string& known : kst_client::zovuz::TransactionNames())
    if (kst::text::SameAsciiText(known, name)) return known;
  return "";
}

// Why a value of the command line cannot be taken: a control character in
// it (C0, DEL, or C1 written in UTF-8), which would reach the terminal, a
// file name or the bank as it is; "" when there is none.
std::string ControlCharacterOf(const std::string& value) {
  // The code point is printed as at least four upper-case hex digits, e.g. ESC gives "U+001B".
  const auto found = kst::text::FirstControlCharacter(value, true);
  if (!found) return "";
  char code[8];
  std::snprintf(code, sizeof code, "U+%04X", found->code);
  return std::string("it holds the control character ") + code;
}

// The bank's transaction names joined by ", " for error texts; "" when there are none.
std::string TransactionsInOneLine() {
  std::string list;
  for (const std::string& name : kst_client::zovuz::TransactionNames()) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace

// Stops at the first problem and returns its text with no options. A word is a flag, "--", a value
// option, or otherwise a command. The commands are checked only after every word has been read.
ParsedOptions ParseShellOptions(const std::vector<std::string>& args) {
  ShellOptions options;
  auto fail = [](std::string error) { return ParsedOptions{std::nullopt, std::move(error)}; };
  // The single-value options given so far, with their values: a second one
  // would silently replace the first.
  std::map<std::string, std::string> given;
  // The flags given so far, by the name they were given as: a second one
  // is a mistake the README asks to avoid (each is given once).
  std::map<std::string, std::string> flags;
  // An index rather than a range loop: a value option takes the next word by advancing i, and "--"
  // hands over every word after its own position.
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // "--name=value" is "--name value".
    std::optional<std::string> attached;
    // Only words beginning with "--" are split, and only at an '=' after position 2, so "--=x"
    // stays whole and later fails as an unknown option. The split is at the first '=', so
    // "--machine=/a=b" gives the value "/a=b". Short forms are never split: "-i=x" is an unknown
    // option.
    if (const std::size_t equals = arg.find('=');
        arg.rfind("--", 0) == 0 && equals != std::string::npos && equals > 2) {
      attached = arg.substr(equals + 1);
      arg.resize(equals);
    }
    // A flag given with "=" is refused even when the text after it is empty, as in "--help=".
    const bool flag = arg == "-h" || arg == "--help" || arg == "-i" || arg == "--interactive" || arg == "--read-log" ||
                      arg == "--reset-bank" || arg == "--restore-local-info";
    if (flag && attached) return fail(arg + " takes no value, not \"" + *attached + "\"");
    if (flag) {
      // The short and long spellings are recorded under the long one, so "-i --interactive" fails
      // as "--interactive is given twice (as -i before): give it once".
      const std::string name = arg == "-h" ? "--help" : arg == "-i" ? "--interactive" : arg;
      if (const auto first = flags.find(name); first != flags.end())
        return fail(arg + " is given twice" + (first->second == arg ? "" : " (as " + first->second + " before)") +
                    ": give it once");
      flags.emplace(name, arg);
    }
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      continue;
    }
    if (arg == "-i" || arg == "--interactive") {
      options.interactive = true;
      continue;
    }
    if (arg == "--read-log") {
      options.read_log = true;
      continue;
    }
    // Every word after "--" is a command, even one that looks like an option. Those words still go
    // through the command check after the loop.
    if (arg == "--") {
      options.commands.insert(options.commands.end(), args.begin() + i + 1, args.end());
      break;
    }
    if (arg == "--reset-bank") {
      options.reset_bank = true;
      continue;
    }
    if (arg == "--restore-local-info") {
      options.restore_local_info = true;
      continue;
    }
    // Points at the field that a single-value option fills. It stays null for --charset and for
    // the two repeatable options, which are handled by name below.
    std::string* target = nullptr;
    if (arg == "--profile") target = &options.profile;
    if (arg == "--user") target = &options.user;
    if (arg == "--machine") target = &options.machine;
    if (arg == "--module") target = &options.module;
    if (arg == "--script") target = &options.script;
    if (arg == "--clock") target = &options.clock;
    // These two may appear any number of times; their values are appended to vectors, not stored
    // in a single field.
    const bool repeatable = arg == "--fail-next" || arg == "--bank-query";
    // A word that is not one of the shell's options is a command, unless it was split at '=' or
    // starts with '-' followed by something other than a digit. "-3" and "-" become commands,
    // while "-x" and "--foo" fail as unknown options.
    if (!target && !repeatable && arg != "--charset") {
      if (attached || (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')))
        return fail("unknown option " + arg);
      options.commands.push_back(arg);
      continue;
    }
    // The option's value: attached, or the next word, which must not be an
    // option itself.
    std::string value;
    // The value is resolved in this order: an attached value, else the next word. Either is
    // refused when it is an option word, and so is "--".
    if (attached && IsOptionWord(*attached)) {
      return fail(arg + " needs a value (\"" + *attached + "\" given after = is " +
                  (*attached == "--" ? "the end of the options" : "an option of its own") + ")");
    } else if (attached) {
      value = *attached;
    } else if (i + 1 < args.size() && IsOptionWord(args[i + 1])) {
      return fail(arg + " needs a value (\"" + args[i + 1] + "\" that follows it is " +
                  (args[i + 1] == "--" ? "the end of the options" : "an option of its own") + ")");
    } else if (i + 1 < args.size()) {
      // The value's word is consumed here, so the loop does not read it again as an option or a
      // command.
      value = args[++i];
    }
    // Covers three cases alike: no word left after the option, an empty attached value
    // ("--user="), and an empty next word.
    if (value.empty()) return fail(arg + " needs a value");
    // Checked before the duplicate test, so a repeated option whose second value holds a control
    // character is reported for the character.
    if (const std::string control = ControlCharacterOf(value); !control.empty())
      return fail(arg + " \"" + value + "\": " + control + "; nothing was run");
    // --charset goes through this test too. The first value has already passed its checks, since
    // an earlier failure would have ended the parse, so the message quotes both values as they
    // were given.
    if (!repeatable) {
      if (const auto first = given.find(arg); first != given.end())
        return fail(arg + " is given twice, \"" + first->second + "\" and \"" + value +
                    "\": it takes one value; give it once");
      given.emplace(arg, value);
    }
    // Only the first colon splits: the name is checked against the bank case-insensitively, then
    // stored in the bank's spelling with ":KIND" kept as typed. For example "ntcurrat:empty" is
    // stored as "NTCURRAT:empty" if the bank's list holds "NTCURRAT".
    if (arg == "--fail-next") {
      if (!IsBankFailure(value))
        return fail("--fail-next takes FUNNAM:KIND, KIND one of " + std::string(kBankFailureKinds));
      const std::string funnam = value.substr(0, value.find(':'));
      const std::string known = BankTransaction(funnam);
      if (known.empty())
        return fail("--fail-next " + value + ": the bank has no transaction " + funnam + "; it answers " +
                    TransactionsInOneLine());
      // The substring from funnam.size() starts at the colon, so ":KIND" follows the bank's
      // spelling of the name.
      options.fail_next.push_back(known + value.substr(funnam.size()));
      continue;
    }
    if (arg == "--bank-query") {
      // The query is checked by IsBankQuery and, if it passes, stored exactly as given.
      if (!IsBankQuery(value)) return fail("--bank-query takes FUNNAM[:SECTION.FIELD=VALUE,...]");
      options.bank_queries.push_back(value);
      continue;
    }
    if (target == &options.machine && value.find('\\') != std::string::npos) {
      // The platform reads a backslash as a separator and this system does not:
      // the module would write into another folder than the one named.
      return fail("--machine takes a folder written with /, not \\: \"" + value + "\"");
    }
    // The error quotes the accepted years from server_years.h, so the message follows those
    // constants if they change.
    if (target == &options.clock && !IsClockTime(value))
      return fail("--clock takes the machine's local date and time as yyyymmddhhnnss (20270105104500), in the "
                  "years " + std::to_string(kFirstServerYear) + " to " + std::to_string(kLastServerYear) +
                  ", not \"" + value + "\"");
    // With no target, the repeatable options having already continued, only --charset reaches the
    // else branches. It takes these three exact strings, so "0936" or " 936" is refused.
    if (target) {
      *target = value;
    } else if (value == "936" || value == "950" || value == "437") {
      options.charset = std::stoi(value);
    } else {
      return fail("--charset takes 936, 950 or 437, not \"" + value + "\"");
    }
  }
  // Runs after every word is parsed, so a bad command is reported even when it came before an
  // option. A control character is named first, before CommandNumber's reason.
  for (const std::string& command : options.commands) {
    if (const std::string control = ControlCharacterOf(command); !control.empty())
      return fail("\"" + command + "\": no such command (" + control + "); nothing was run");
    std::string why;
    // Only the form of the number is checked here. Whether the module knows the command
    // (CommandIsKnown) is left to the caller.
    if (!CommandNumber(command, &why)) return fail("\"" + command + "\": no such command (" + why + "); nothing was run");
  }
  // With --read-log, only --profile, --machine and --charset may be given. --help is not among the
  // options tested, so it may be combined with --read-log.
  if (options.read_log && (!options.commands.empty() || options.interactive || !options.script.empty() ||
                           !options.user.empty() || !options.module.empty() || !options.clock.empty() || options.reset_bank ||
                           options.restore_local_info || !options.fail_next.empty() || !options.bank_queries.empty()))
    return fail("--read-log takes only --profile, --machine and --charset");
  // Never a folder anyone may make first (such as one in /tmp).
  if (!options.help && options.machine.empty() && kst::MachineFolder().empty())
    return fail("no machine folder: neither HOME nor XDG_DATA_HOME is set, so there is no folder of this user's own "
                "to keep it in; give one with --machine DIR");
  // Success is an engaged options value with an empty error.
  return ParsedOptions{options, ""};
}

// `digits` is the length of an optional leading minus sign, 0 or 1. After it there must be at
// least one character, and all must be decimal digits: "", "-", "+5", " 14" and "14abc" are
// refused.
std::optional<std::int32_t> CommandNumber(const std::string& text, std::string* why) {
  const std::size_t digits = text.size() > 1 && text[0] == '-' ? 1 : 0;
  if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos) {
    if (why) *why = "a command is a whole number, as quovan --help lists them";
    return std::nullopt;
  }
  // Leading zeros name the same number; a number beyond 32 bits would be cut
  // by the module to another one, or to none.
  const std::size_t first = std::min(text.find_first_not_of('0', digits), text.size());
  // More than 10 significant digits cannot fit in 32 bits. The value is then left at 0 and
  // std::stoll is never called, so even a very long number cannot make it throw.
  const bool long_number = text.size() - first > 10;
  const long long value = first == text.size() || long_number ? 0 : std::stoll(text.substr(first));
  // A negative number may reach one past INT32_MAX: "-2147483648" gives 2147483648, which is
  // allowed, and returns INT32_MIN, while "2147483648" without a sign is refused.
  if (long_number || value > INT32_MAX + (digits ? 1LL : 0LL)) {
    if (why) *why = "the number does not fit in 32 bits";
    return std::nullopt;
  }
  // The sign is put back after the range test, so the conversion never leaves the int32 range.
  return static_cast<std::int32_t>(digits ? -value : value);
}

// Numbers 9 and 10 are not in the table, and neither is anything above 17.
bool CommandIsKnown(int number) { return (number >= 1 && number <= 8) || (number >= 11 && number <= 17); }

// Tests only the range: 14 to 17 give false, and 9 and 10 give true although CommandIsKnown
// refuses them, so callers test known-ness first.
bool CommandOpensWindow(int number) { return number >= 1 && number <= 13; }

namespace {

// The bank's transactions, a few to a line under the options' texts.
std::string TransactionList() {
  // Each line starts with 19 blanks, lining up with the option texts, and is broken before a name
  // would take it past 78 characters. With eight-letter names, a line reaches 27, 36, 45, 54, 63
  // and 72 characters; a seventh name would make 81, so each line holds six names.
  std::string list, line;
  for (const std::string& name : kst_client::zovuz::TransactionNames()) {
    if (!line.empty() && line.size() + 1 + name.size() > 78) {
      list += line + "\n";
      line.clear();
    }
    line += (line.empty() ? std::string(19, ' ') : " ") + name;
  }
  // The last, unfinished line is added here. With no names at all the result is "", and the help
  // goes straight on to -i.
  return line.empty() ? list : list + line + "\n";
}

}  // namespace

// Two raw strings with TransactionList() between them, so the bank's transactions are listed under
// --bank-query, which names them. The list is read each time the help is built.
std::string HelpText() {
  return R"(Usage: quovan [OPTIONS] [COMMAND...]

The host shell of Kestrum. It plays the online-banking client's part:
  1. prepares the machine folder from the profile: creates the local folders,
     keeps the registry in <machine>/registry.txt (settings survive restarts)
     and adds the profile's registry values that are missing there, writes
     the enciphered parameter files and page templates into the property
     folder and the bank's logo into the image folder;
  2. registers the client's libraries (kv, txr, ZOVUZ, VUDivod, REVav, Tally,
     RIDuver, Outform, the Common module) and publishes their handles to the
     module as "SYS:BASEDLL:..." items; its main window answers the module
     manager's request to load another module (message 1227);
  3. loads libkestrum.so (its load hook runs), calls InitModule with the kv
     handle, then GetConfig, and prints the menu it gets (GBK shown as UTF-8);
  4. runs each COMMAND with CallFunc, frees the menu with FreeBuffer, and
     unloads the module (its unload hook runs), checking that it gave back
     the SDK and language libraries.
Message boxes, file dialogs, windows, the Common module's dialogs, shell and
help calls are printed as they happen (a print preview under the step that
made it). They are answered from the terminal, or, with --script, from a
file; an item with no answer left gets its default (a box its default
button, a dialog Cancel). A text typed that the code page cannot hold is
refused by its U+ codes and asked again (a password without naming its
characters). On the terminal, a save dialog takes PATH [TYPE], a type of
those it lists; without one, the type whose extension the name ends in,
or it asks for one (a name ending in one type's extension is never saved
as another: x.etxt is enciphered, never written in the clear). An answer
typed in a window ("answer yes") belongs to that window: dropped, and
told, when the window closes with no box having taken it; one that the
box cannot take is told as a mistake and the box is asked again. The end
of the input while a question or a window waits for an answer is no
answer: the question gets the choice that changes nothing, each window
still open closes without saving or sending, no later command runs, and
the run ends with exit status 5; at the command prompt, with nothing
open, it ends the run as an empty line does.

Commands this build can run:
   1  fixed deposits: the deposits of a payer account ("NTDPTINF"), a new
      deposit placed or a deposit's maturity instruction changed ("NTKSTOPR",
      TRSCOD "DPST"; the bank books it once it is approved), the rate of the
      principal and term ("NTINTRAT"), the interest-rate window and the
      account details ("NTHKAINF") from the window's buttons
   2  transfer within the bank
   3  overseas remittance
   4  remittance to the bank's mainland branches
   5  Hong Kong local remittance
      (one remittance window in four modes: choose the payer account, type
      the payee and the amount, submit ("NTKSTOPR"); an accepted
      instruction saves the payee and clears the window for the next one)
   6  payee book: add, amend and delete payees, number them automatically,
      print the list (the print library's preview is printed here) and
      save the book; the banks are picked from the bank's lists
      ("NTRTGLST" for Hong Kong banks, "NTDPTNBR" for its mainland
      branches) or typed. A saved book is read again at the next start.
   7  interest rates: pick a currency, press the query button; the bank's
      deposit rates by term and amount ("NTINTRAT"), saved to a text file
      on request
   8  exchange rates: the bank's current rates ("NTCURRAT"), asked once
      when the window has opened, saved to a text file or printed (the
      print library's preview is printed here) on request
  11  approvals: the requests waiting for a decision ("NTWAUKST"), by quick
      or advanced conditions; a request's detail ("NTWHKLST") and approval
      flow ("NTQBSHST") pages; approve or refuse the selected requests with
      an opinion ("NTGRTKST"; a cross-currency request asks for the rate of
      its pair, "NTCCYCUR"); print the detail, the flow or the list, save
      the list
  12  cancellations: the requests that may still be cancelled ("NTWCLKST");
      cancel the selected ones ("NTCCLKST")
  13  transaction query: every request, by state and result too ("NTKSTTRS")
  14  web page: terms of the fixed-deposit service  ("DEPOSIT")
  15  web page: terms of the remittance service     ("REMIT")
  16  web page: online banking agreement            ("NETBANK")
  17  web page: fees                                ("FEE")
The windows are printed as text pictures when they open; they start their
work 50 ms later ("advance 50"), the remittance window's receiver panel 50 ms
after that. Any other number runs nothing and ends the run with exit status
2 (a word that is no number likewise). Driven from a script, the clock
stands still but for its advances; from the terminal or standard input, it
keeps running, each advance adding its step.
A command the user's rights do not allow (one the user's menu does not
show) is refused by the module. A COMMAND is a whole decimal number: any
other text ("14abc", "0x0E") and a number beyond 32 bits are no command and
are not passed to the module (on the command line the shell then runs
nothing; at the prompt it asks again). When a web page command opens
nothing, the module's log says why (the shell names the quovan --read-log
command that shows this run's log).
With -i, or without COMMANDs and with a terminal, the shell asks for command
numbers after running the COMMANDs.

Options:
  --profile DIR    the profile folder (default: profiles/demo of the source tree)
  --user NAME      start the module for another user of the profile's company
                   (the folder users/NAME of the profile); the demo profile's
                   own user is an operator (operate and approve), its user
                   "approver" only approves. Both share the machine folder and
                   its bank, so what one run submits the other finds
  --machine DIR    the machine folder (default: $XDG_DATA_HOME/kestrum, or
                   ~/.local/share/kestrum; with neither HOME nor
                   XDG_DATA_HOME set, a run without --machine is refused)
  --module FILE    the module library (default: libkestrum.so beside quovan)
  --script FILE    answer from FILE instead of the terminal
  --charset CP     the language library's character set: 936 (simplified
                   Chinese), 950 (traditional Chinese) or 437 (English);
                   default: the profile's. A machine folder keeps the code
                   page of its first run's texts (<machine>/codepage.txt:
                   936 for 936 and 437, 950 for 950) and refuses another
  --clock TIME     this machine's clock stands at TIME, its local date and
                   time yyyymmddhhnnss, when the run starts, and moves only
                   by the steps' advances: runs started together on one
                   machine folder then share a second, whatever the time it
                   takes to start them. A machine folder keeps the kind of
                   clock of its first run (<machine>/clock.txt): set with
                   --clock, or this machine's, and refuses a run of the
                   other kind. The bank keeps that clock alone; the
                   module's server clock is it plus the profile's offset
  --reset-bank     put the simulated bank back to the profile's bank data
                   (profile/bank/ledger.txt) before the run; otherwise the
                   bank keeps what earlier runs did (<machine>/bank/ledger.sqlite).
                   The requests it takes away are named, and the ledger as
                   it was is kept beside it (ledger-before-reset-...sqlite)
  --restore-local-info
                   when the local information file (<machine>/Data/localinfo.dat,
                   the payee book among others) cannot be read or is not
                   there, start from the backup the module writes after each
                   save (<machine>/SysData/info-bak.einf), written into the
                   file's place; an unreadable file is kept aside. A backup
                   that cannot be read stops the run, with nothing written.
                   A file that is not there is restored from a backup that
                   reads at any start, saying so
  --fail-next FUNNAM:KIND
                   the bank's next answer to transaction FUNNAM (one the
                   bank answers, listed below; in any case) fails; KIND is
                   transport, refusal, empty, malformed or truncated
                   (repeatable)
  --bank-query FUNNAM[:SECTION.FIELD=VALUE,...]
                   before the module starts, the shell itself asks the bank,
                   as the client's windows do, and prints the reply's records,
                   e.g. NTCURRAT or NTINTRAT:NTINTRATX.CCYNBR=21 (repeatable);
                   values are UTF-8 text the character set can carry:
                   another is refused, naming its field;
                   the bank answers these transactions (what each takes and
                   answers: client/zovuz/bank_host.h):
)" + TransactionList() +
         R"(  -i, --interactive  ask for command numbers on the terminal (or standard
                   input) until an empty line
  --read-log       print the module's log of the machine folder and go: each
                   line of the file is one entry in Base64, enciphered first
                   when the profile's log configuration ("SYS:BASE:LOGCFG")
                   has a PASSWORD; shown decoded, one entry a line (each
                   control character in it as an escape, "\x1B"), read in
                   the code page of the folder's texts (<machine>/codepage.txt)
                   whatever --charset says (a last entry the file ends
                   inside, without its line end, is named as cut short)
  -h, --help       this text

An option's value follows it as the next word or after "=" (--machine=DIR);
a value that is itself an option, or the "--" that ends them, is missing,
either way. Each option but --fail-next and --bank-query is given once
(-i twice is refused too). A value or a COMMAND holding a control
character is refused before anything is sent. Paths are taken as given,
relative to the current folder; --machine names its folder with "/" (a "\" is refused). The
profile (every part a run needs, each read as the run reads it: a part
missing, or lacking what the run needs of it, as the shell's own list names
it, is named with what it lacks, all in one refusal; its server clock offset,
"SYS:BASE:SERVERTIMEDIFFERENT", a whole number of milliseconds that keeps
the server's date within the years 1970 to 3000 and moves the module's
server clock only: the bank keeps the machine folder's time, this machine's
clock or the one --clock sets, so a wrong offset never moves the day its
waiting requests end by; its bank data read as the bank reads it), --module
(loaded once in a separate process: that it loads and has the four exports)
and --script are checked before the machine folder is touched. A module's log that cannot be written is told at the start.

Texts are printed in UTF-8: the module's bytes are converted from the
desktop's code page (Big5 under --charset 950, else GBK; under 437 the
language library's texts are ASCII), and what is typed or scripted is
converted into it.

Answer script: one answer per line, taken in order; blank lines and lines
starting with "#" are skipped.
  box ok|cancel|yes|no|abort|retry|ignore   press a message box button
  file PATH [FILTER-INDEX]                   choose a file in a file dialog
  cancel                                     cancel a file dialog
  text VALUE                                 type VALUE into a Common dialog
                                             (date picker: yyyymmddhh)
  text-cancel                                cancel a Common dialog
  window CLASS ... end                       steps for a window of CLASS as
                                             it opens, one per line (blocks
                                             of one class serve its windows
                                             in the order they open, the
                                             last every later one):
      type NAME TEXT     choose NAME ITEM|#N    tick NAME [on|off]
      select NAME ROW,ROW  click NAME   dblclick NAME
      key enter|esc|tab|CHAR            answer BUTTON      advance MS
      read NAME          picture        close
    (read prints what the control shows — a browser its page's text —,
    picture the whole window as it is then; a control of a panel docked
    into the window that shares its name with another is named through
    its panel: panelRemit.redReceiverNameAddr; in the TEXT of type, \n
    breaks the line of a multi-line field; words are parted by blanks or
    tabs, and a step given a word it does not take is refused)
The script is UTF-8: a line that is not (a script saved in GBK or Big5) is
refused by its line and byte, and so is a control character other than a
tab (C0, DEL, or C1: U+0080 to U+009F). A step that cannot be done is
told at once, with the script's file and line, while its window is still open: a window step that cannot be
done (a control the window lacks, one hidden or disabled, a row the list
does not have, a text the window's code page has no codes for, an advance
that would take the server's clock past the year 3000), a step before
which its window had closed, a "type" whose text the field cut at its
length (it says what the field took), or an answer the item in front of it
refuses: a button the box does not have, an answer of another kind (a
file dialog's for a box, a box's for a dialog: a box that comes between
two dialogs, even one with only OK, takes a "box ok" of its own), a text
the code page cannot hold (by its U+ codes). From there the run acts no
more: no later step of the run is done, in that window or any other (each
is named as not used), no later answer is taken and no later COMMAND runs
(each named as not run); each window still open is closed as cancelled,
each question it asks on the way out answered with the choice that
changes nothing (cancel where the box has it, else no), told as such, so nothing is saved or
sent (a window already closed is told so). An item that finds no answer
of the script left gets its default. At the end of the run the shell names what was not used: a
window block no window took (by its line: the run fails), answers left
over (by their lines), a --fail-next that no call of its transaction took.
A window is printed as a text picture when it opens; without a script the
terminal takes its steps (Enter closes it); with a script, a window without
steps, or whose steps ran out, is closed as cancelled: each question it
asks on the way out gets the choice that changes nothing (cancel where
the box has it, else no). An "answer" step's answer belongs to its window: when the window
closes with no box having taken it, it is named as not used, by its line.
A "file" answer to a save dialog without FILTER-INDEX takes the type whose
extension the name ends in (x.etxt: enciphered), else the type proposed.

Exit status: 0 when start-up succeeded, the run did what it was asked and
the module unloaded cleanly; 1 when InitModule failed; 2 when the shell
could not run (bad option, an option given twice, a value or COMMAND with
a control character, a COMMAND that is not a whole number, profile,
script, machine folder or module library) or a COMMAND number is unknown
or not in the user's menu; 3 when the unload left something behind; 4
when a step or an answer of the script could not be done, a window block
of it took no window, or a question that would act found no answer of the
script (it gets the choice that changes nothing, and the run stops there);
5 when the input ended while a question or a window waited for an answer;
6 when a window refused to send the instruction a step asked for ("click
btOperation" of the deposit or remittance window, or Enter on it,
answered with a balloon or a box, nothing sent, and nothing sent from
that window after); 7 when the bank did not book an instruction, an
approval, a refusal or a cancellation ("交易失败", the maker's own
request, an expired request, or the exchange failed); 8 when an import,
export or save wrote nothing (an error box, a password not given, the
file kept, a file dialog that found no answer, the payee book not saved,
a booked instruction's new payee not added to it);
9 when a --bank-query was answered with a RETCOD other than 0. Of
several, the lowest. A closing line tells each of 2 and 4 to 9 ("exit
status 7: ..."), and each request the bank booked ("the bank booked
request 0000100005"). A run stopped (4 or 5) also tells whether it had
saved the payee book before it stopped; it writes nothing after.
--read-log: 0, or 2 when the log
cannot be read, or 1 when a line of it is not an entry or its last entry is
cut short.
)";
}

}  // namespace quovan
