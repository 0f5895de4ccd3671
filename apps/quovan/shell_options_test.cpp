/*
 * Exercises the shell's command-line parsing by giving ParseShellOptions literal argument lists
 * and checking either the filled ShellOptions or the exact refusal text, so a change to any
 * message's wording must change these strings too. CommandNumber is tested on its own for which
 * texts count as a command number. The help text is tested for the commands it lists and for the
 * layout of the bank's transaction list. The last test unsets HOME and XDG_DATA_HOME around its
 * parses, resetting process state on each side, and puts back every value it removed.
 */
#include "apps/quovan/shell_options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process_state.h"

namespace quovan {
namespace {

// Options, their values and bare command texts are mixed freely: "-3" counts as a command text
// while "-i" is an option, and "16" after "--" joins the commands behind the earlier ones in their
// order.
TEST(ShellOptions, OptionsAndCommandsInAnyOrder) {
  auto parsed = ParseShellOptions({"--profile", "p", "--user", "approver", "14", "--machine", "m", "015", "--module", "lib.so", "--script",
                                   "s.txt", "--charset", "950", "--clock", "20270105104500", "-3", "--reset-bank", "--fail-next", "NTCURRAT:empty", "--bank-query",
                                   "NTINTRAT:NTINTRATX.CCYNBR=21", "--",
                                   "16"});
  // ASSERT ends the test on a refusal, so the dereference below never meets empty options; the
  // streamed error shows why parsing failed.
  ASSERT_TRUE(parsed.options) << parsed.error;
  const ShellOptions& o = *parsed.options;
  EXPECT_EQ(o.profile, "p");
  EXPECT_EQ(o.user, "approver");
  EXPECT_EQ(o.machine, "m");
  EXPECT_EQ(o.module, "lib.so");
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.charset, 950);
  EXPECT_EQ(o.clock, "20270105104500");
  EXPECT_TRUE(o.reset_bank);
  EXPECT_EQ(o.fail_next, (std::vector<std::string>{"NTCURRAT:empty"}));
  EXPECT_EQ(o.bank_queries, (std::vector<std::string>{"NTINTRAT:NTINTRATX.CCYNBR=21"}));
  // Command texts go to the module as given.
  EXPECT_EQ(o.commands, (std::vector<std::string>{"14", "015", "-3", "16"}));
  EXPECT_FALSE(o.help);
  EXPECT_FALSE(o.interactive);
  // -i is taken after a command as well as before one.
  EXPECT_TRUE(ParseShellOptions({"15", "-i"}).options->interactive);
}

// Each argument list carries a single thing wrong, so the message it must produce is known
// exactly.
TEST(ShellOptions, RefusedCommandLines) {
  // name only labels a failing case in the output; error is the whole expected message, or just
  // its beginning when it ends in a space.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {"value missing at the end", {"14", "--profile"}, "--profile needs a value"},
      {"empty value", {"--script", ""}, "--script needs a value"},
      {"character set not one of the three", {"--charset", "1252"}, "--charset takes 936, 950 or 437, not \"1252\""},
      {"unknown option", {"--verbose"}, "unknown option --verbose"},
      {"unknown bank failure", {"--fail-next", "NTCURRAT:late"},
       "--fail-next takes FUNNAM:KIND, KIND one of transport, refusal, empty, malformed, truncated"},
      {"bank failure without transaction", {"--fail-next", ":empty"},
       "--fail-next takes FUNNAM:KIND, KIND one of transport, refusal, empty, malformed, truncated"},
      {"bank query field without section", {"--bank-query", "NTINTRAT:CCYNBR=21"},
       "--bank-query takes FUNNAM[:SECTION.FIELD=VALUE,...]"},
      {"machine folder with a backslash", {"--machine", "a\\b"}, "--machine takes a folder written with /, not \\: \"a\\b\""},
      {"read-log with commands", {"--read-log", "14"}, "--read-log takes only --profile, --machine and --charset"},
      {"read-log for a user", {"--read-log", "--user", "approver"},
       "--read-log takes only --profile, --machine and --charset"},
      {"read-log restoring the local information", {"--read-log", "--restore-local-info"},
       "--read-log takes only --profile, --machine and --charset"},
      {"a command with letters after its number", {"14abc"},
       "\"14abc\": no such command (a command is a whole number, as quovan --help lists them); nothing was run"},
      {"two numbers in one command", {"14", "14 15"},
       "\"14 15\": no such command (a command is a whole number, as quovan --help lists them); nothing was run"},
      {"a hexadecimal command", {"0x0E"},
       "\"0x0E\": no such command (a command is a whole number, as quovan --help lists them); nothing was run"},
      {"an option after \"--\"", {"--", "--help"},
       "\"--help\": no such command (a command is a whole number, as quovan --help lists them); nothing was run"},
      {"a number beyond 32 bits", {"4294967310"},
       "\"4294967310\": no such command (the number does not fit in 32 bits); nothing was run"},
      {"a single-value option twice", {"--script", "s1", "14", "--script", "s2"},
       "--script is given twice, \"s1\" and \"s2\": it takes one value; give it once"},
      {"the same option twice, once with \"=\"", {"--charset=950", "--charset", "950"},
       "--charset is given twice, \"950\" and \"950\": it takes one value; give it once"},
      {"an option where the value goes", {"--profile", "--machine", "X", "14"},
       "--profile needs a value (\"--machine\" that follows it is an option of its own)"},
      {"-i where the value goes", {"--user", "-i"}, "--user needs a value (\"-i\" that follows it is an option of its own)"},
      {"an empty value after \"=\"", {"--machine="}, "--machine needs a value"},
      {"an option after \"=\"", {"--machine=--reset-bank", "14"},
       "--machine needs a value (\"--reset-bank\" given after = is an option of its own)"},
      {"the end of the options where the value goes", {"--machine", "--", "14"},
       "--machine needs a value (\"--\" that follows it is the end of the options)"},
      {"a flag with a value", {"--reset-bank=yes"}, "--reset-bank takes no value, not \"yes\""},
      {"an unknown option with a value", {"--verbose=1"}, "unknown option --verbose"},
      {"a clock on no day", {"--clock", "20270230104500"},
       "--clock takes the machine's local date and time as yyyymmddhhnnss (20270105104500), in the years 1970 to "
       "3000, not \"20270230104500\""},
      {"a clock without its seconds", {"--clock", "202701051045"},
       "--clock takes the machine's local date and time as yyyymmddhhnnss (20270105104500), in the years 1970 to "
       "3000, not \"202701051045\""},
      {"a clock at no hour", {"--clock", "20270105244500"},
       "--clock takes the machine's local date and time as yyyymmddhhnnss (20270105104500), in the years 1970 to "
       "3000, not \"20270105244500\""},
      {"a clock beyond the years a date shows", {"--clock", "30010101000000"},
       "--clock takes the machine's local date and time as yyyymmddhhnnss (20270105104500), in the years 1970 to "
       "3000, not \"30010101000000\""},
      {"read-log at a clock", {"--read-log", "--clock", "20270105104500"},
       "--read-log takes only --profile, --machine and --charset"},
      {"a failure of a transaction the bank does not have", {"--fail-next", "FOO:malformed"},
       "--fail-next FOO:malformed: the bank has no transaction FOO; it answers "},

      {"-i twice", {"-i", "-i"}, "-i is given twice: give it once"},
      {"-i and --interactive", {"-i", "14", "--interactive"}, "--interactive is given twice (as -i before): give it once"},
      {"--reset-bank twice", {"--reset-bank", "--reset-bank"}, "--reset-bank is given twice: give it once"},
      // A control character would reach the terminal, a folder's name or the
      // bank as it is.
      {"an escape in --machine", {"--machine", "m\x1B[2J"}, "--machine \"m\x1B[2J\": it holds the control character "
                                                           "U+001B; nothing was run"},
      {"an escape in --bank-query", {"--bank-query", "NTINTRAT:NTINTRATX.CCYNBR=2\x1B[2J1"},
       "--bank-query \"NTINTRAT:NTINTRATX.CCYNBR=2\x1B[2J1\": it holds the control character U+001B; nothing was run"},
      {"a C1 control in a command", {"\xC2\x9B" "2J"}, "\"\xC2\x9B" "2J\": no such command (it holds the control character "
                                                    "U+009B); nothing was run"},
      {"an escape in a command", {"\x1B[2J"}, "\"\x1B[2J\": no such command (it holds the control character U+001B); "
                                             "nothing was run"},
  };
  // Every case must both leave options empty and give its error; EXPECT rather than ASSERT lets
  // one run report every failing case.
  for (const auto& c : cases) {
    auto parsed = ParseShellOptions(c.args);
    EXPECT_FALSE(parsed.options) << c.name;
    // A refusal that names a list (the bank's transactions) is checked up to it.
    const std::string error = std::string(c.error).ends_with(" ") ? parsed.error.substr(0, std::strlen(c.error))
                                                                  : parsed.error;
    // For the FOO case the expected text ends in "it answers ", so only that many leading
    // characters of the actual error are compared, leaving the bank's list that follows to the
    // check below.
    EXPECT_EQ(error, c.error) << c.name;
  }
  // The part cut off above must name the bank's transactions, NTCURRAT among them and followed by
  // a comma.
  EXPECT_NE(ParseShellOptions({"--fail-next", "FOO:malformed"}).error.find(" NTCURRAT, "), std::string::npos);
}

// "--name=value" is "--name value"; repeatable options take each; the
// bank's transaction is named as the bank names it, whatever its case.
TEST(ShellOptions, ValuesAfterAnEqualsSignAndTransactionsInAnyCase) {
  // "--machine=m=1" splits at the first "=" only, so the value keeps its own "="; the "=" and the
  // separate forms of --fail-next add to one list in the order given.
  auto parsed = ParseShellOptions({"--machine=m=1", "--charset=437", "--fail-next=ntcurrat:empty",
                                   "--fail-next", "NtIntRat:transport", "--bank-query=NTCURRAT", "14"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->machine, "m=1");
  EXPECT_EQ(parsed.options->charset, 437);
  // The transaction name comes back upper-cased ("ntcurrat" and "NtIntRat" become NTCURRAT and
  // NTINTRAT) while the kind after the colon is kept as given.
  EXPECT_EQ(parsed.options->fail_next, (std::vector<std::string>{"NTCURRAT:empty", "NTINTRAT:transport"}));
  EXPECT_EQ(parsed.options->bank_queries, (std::vector<std::string>{"NTCURRAT"}));
  EXPECT_EQ(parsed.options->commands, (std::vector<std::string>{"14"}));
}

// Only a whole decimal number within 32 bits is a command number: the
// module would read a leading number out of any other text and run it.
TEST(ShellOptions, ACommandNumberIsAWholeNumberWithin32Bits) {
  // An empty number marks a text that must be refused.
  const struct {
    const char* text;
    std::optional<std::int32_t> number;
  } cases[] = {
      {"14", 14},      {"014", 14},           {"-3", -3},          {"0", 0},
      {"2147483647", 2147483647},             {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},           {"00000000000000000017", 17},
      {"14abc", std::nullopt}, {"14 15", std::nullopt}, {"0x0E", std::nullopt}, {" 14", std::nullopt},
      {"+14", std::nullopt},   {"-", std::nullopt},     {"", std::nullopt},     {"abc", std::nullopt},
  };
  // Length alone does not refuse a number: twenty digits with leading zeros give 17, while
  // 2147483648, one past INT32_MAX, is refused; a sign is allowed only as a leading "-", and no
  // blank is trimmed.
  for (const auto& c : cases) EXPECT_EQ(CommandNumber(c.text), c.number) << "\"" << c.text << "\"";
}

// -h sets help; most command entries are matched with their leading padding, so a change to the
// column width of the numbers fails them.
TEST(ShellOptions, HelpNamesTheCommandsThisBuildRuns) {
  EXPECT_TRUE(ParseShellOptions({"-h"}).options->help);
  const std::string help = HelpText();
  for (const char* line : {"   1  fixed deposits", "   2  transfer within the bank", "   5  Hong Kong local remittance",
                           "   6  payee book", "   7  interest rates", "   8  exchange rates", "  11  approvals",
                           "  12  cancellations", "  13  transaction query", "14  web page", "15  web page", "16  web page",
                           "17  web page", "--script FILE"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
  // The bank's transactions, indented under the option and wrapped to the
  // terminal's width.
  const std::string heading = "client/zovuz/bank_host.h):\n";
  const std::size_t from = help.find(heading);
  ASSERT_NE(from, std::string::npos);
  // The list runs from just after the heading to the "-i, --interactive" line; were that line
  // missing, find gives npos and the substring runs to the end of the help.
  const std::string list = help.substr(from + heading.size(), help.find("  -i, --interactive") - from - heading.size());
  EXPECT_NE(list.find(" NTCURRAT"), std::string::npos) << list;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 78u) << line;
    // Every line of the list must start with exactly 19 spaces and be at most 78 characters; a
    // blank line fails because it lacks the spaces, and the && keeps line[19] from being read on a
    // shorter line.
    EXPECT_TRUE(line.starts_with(std::string(19, ' ')) && line[19] != ' ') << line;
  }
  // Commands 1, 7, 8 and 13 must open a window; 14 and 17, though known, must not, nor 0 and 99.
  for (int n : {1, 7, 8, 13}) EXPECT_TRUE(CommandOpensWindow(n)) << n;
  for (int n : {0, 14, 17, 99}) EXPECT_FALSE(CommandOpensWindow(n)) << n;
  // 17 is known but 9, 10 and 18 are not, so the known commands are not one unbroken range.
  for (int n : {1, 8, 11, 17}) EXPECT_TRUE(CommandIsKnown(n)) << n;
  for (int n : {0, 9, 10, 18}) EXPECT_FALSE(CommandIsKnown(n)) << n;
}

}  // namespace
}  // namespace quovan

// With neither HOME nor XDG_DATA_HOME there is no folder of the user's own
// for the machine folder: a run without --machine is refused, asking for
// one, never put in a folder anyone may make first; --help still answers.
TEST(ShellOptions, NoHomeAndNoMachineFolderIsRefused) {
  // Each value is copied before unsetenv, since the pointer getenv returns need not stay valid
  // once its variable is removed.
  const char* const names[] = {"HOME", "XDG_DATA_HOME"};
  std::vector<std::optional<std::string>> kept;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // An unset variable is kept as nullopt, so the restore below sets only the ones that had a
    // value and leaves the rest unset, as they were.
    kept.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    ::unsetenv(name);
  }
  // Process state is reset here, after the variables are removed, and again at the end, after they
  // are put back.
  kst::ResetProcessState();
  // Called as quovan:: because this test sits outside that namespace.
  const auto refused = quovan::ParseShellOptions({"14"});
  EXPECT_FALSE(refused.options);
  EXPECT_EQ(refused.error,
            "no machine folder: neither HOME nor XDG_DATA_HOME is set, so there is no folder of this user's own to keep "
            "it in; give one with --machine DIR");
  // Naming the folder with --machine gets past the missing home, and --help is answered without
  // any folder.
  EXPECT_TRUE(quovan::ParseShellOptions({"--machine", "m", "14"}).options);
  EXPECT_TRUE(quovan::ParseShellOptions({"--help"}).options);
  // The third argument 1 overwrites whatever value the variable has by then.
  for (size_t i = 0; i < kept.size(); ++i)
    if (kept[i]) ::setenv(names[i], kept[i]->c_str(), 1);
  kst::ResetProcessState();
}
