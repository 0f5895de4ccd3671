#include "apps/quovan/terminal_desktop.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/chinese_literal.h"
#include "platform/win32/message_box.h"

namespace quovan {
namespace {

std::string Utf8(const std::string& gbk) {
  const std::u8string text = kst::literal::ToUtf8(936, gbk);
  return std::string(text.begin(), text.end());
}

TEST(TerminalDesktop, BoxIsShownInUtf8AndAnsweredByButtonName) {
  std::istringstream in("maybe\nno\n");
  std::ostringstream out;
  TerminalAnswerer answerer(in, out, 936, false);
  answerer.Install();
  EXPECT_EQ(MessageBoxA(nullptr, GBK("确认删除?").c_str(), GBK("提示").c_str(), MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_NE(out.str().find("[question box] " + Utf8(GBK("提示"))), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(Utf8(GBK("确认删除?"))), std::string::npos);
  EXPECT_NE(out.str().find("not a button of this box"), std::string::npos);
  // The end of the input is no answer: the box gets the choice that changes
  // nothing, never its default yes, and the run stops there.
  EXPECT_FALSE(answerer.InputEnded());
  EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_YESNO), IDNO);
  EXPECT_EQ(kst::desktop::MessageBoxes().back().answered_by, kst::desktop::AnsweredBy::RunStopped);
  EXPECT_TRUE(answerer.InputEnded());
  EXPECT_TRUE(kst::desktop::RunStopped());
  EXPECT_NE(out.str().find("  the input ended: no answer."), std::string::npos) << out.str();
}

// The terminal's save dialog takes PATH [TYPE]; without a type, the one the
// name's extension names, else it asks; a type the name gainsays, or one
// the dialog does not list, is told and asked again.
TEST(TerminalDesktop, ASaveDialogTakesAPathAndAType) {
  std::string filter = "Workbook (*.xlsx)|*.xlsx|Enciphered text (*.etxt)|*.etxt|";
  for (char& c : filter)
    if (c == '|') c = '\0';
  const struct {
    const char* name;
    std::string input;
    std::string file;
    DWORD type;
    std::string told = "";
  } rows[] = {
      {"the extension names the type", "/tmp/x.etxt\n", "/tmp/x.etxt", 2},
      {"a path of blanks and its type", "/tmp/y z.etxt 2\n", "/tmp/y z.etxt", 2},
      {"a type the name gainsays", "/tmp/x.etxt 1\n/tmp/x.etxt\n", "/tmp/x.etxt", 2,
       "  /tmp/x.etxt ends in the extension of type 2 (Enciphered text (*.etxt)), not of type 1"},
      {"a type not listed", "/tmp/x 3\n/tmp/x 2\n", "/tmp/x", 2, "  no type 3: the types are 1 to 2\n"},
      {"no extension: asked", "/tmp/x\n2\n", "/tmp/x", 2, "  type of /tmp/x (1 to 2, Enter for 1)> "},
      {"no extension: Enter takes the proposed", "/tmp/x\n\n", "/tmp/x", 1},
  };
  for (const auto& row : rows) {
    kst::desktop::Reset();
    std::istringstream in(row.input);
    std::ostringstream out;
    TerminalAnswerer answerer(in, out, 936, false);
    answerer.Install();
    kst::desktop::FileDialogShown dialog;
    dialog.save = true;
    dialog.filter = filter;
    dialog.filter_index = 1;
    const kst::desktop::FileDialogShown shown = kst::desktop::ShowFileDialog(dialog);
    EXPECT_TRUE(shown.chosen) << row.name << "\n" << out.str();
    EXPECT_EQ(shown.result, row.file) << row.name;
    EXPECT_EQ(shown.result_filter_index, row.type) << row.name;
    EXPECT_NE(out.str().find(row.told), std::string::npos) << row.name << "\n" << out.str();
  }
}

// What the shell prints goes through one escaping, whatever pieces it is
// written in: a C1 control or a CR LF split between two writes, a byte
// that is no UTF-8.
TEST(TerminalDesktop, TheShellsOutputIsEscapedWhateverItsPieces) {
  std::ostringstream target;
  {
    VisibleOutput out(target);
    out << "a\xC2" << std::flush << "\x9B" "2J\r" << std::flush << "\nb\x1B\x9B\xFF\t\xE4\xBD\xA0\n";
  }
  EXPECT_EQ(target.str(), "a\\u009B2J\r\nb\\x1B\\x9B\\xFF\t\xE4\xBD\xA0\n");
  EXPECT_EQ(Visible("\xE4\xBD" "x", false), "\\xE4\\xBDx") << "a character cut short";
}

TEST(TerminalDesktop, AReadOfSeveralLinesIsPrintedOneIndentedLineEach) {
  const kst::desktop::WindowStep read{"read", "panel.redName", "", ""};
  EXPECT_EQ(DescribeStepOutput("TForm", read, "ONE", 437), "  read panel.redName: \"ONE\"\n");
  EXPECT_EQ(DescribeStepOutput("TForm", read, "ONE\r\n\r\nTWO\r\n", 437),
            "  read panel.redName:\n    ONE\n    \n    TWO\n");
}

// A typed text the window's code page cannot hold whole is refused, naming
// each piece it cannot hold: a character by its number, bytes that are no
// UTF-8 by their values, and the text after them read as it is.
TEST(TerminalDesktop, ATextTheCodePageCannotHoldNamesEachPiece) {
  const std::string jian = "\xE7\xAE\x80";  // 简: no Big5 code
  const struct {
    const char* name;
    std::string typed;
    int charset;
    std::string named;  // "" when the text is taken
  } rows[] = {
      {"a simplified character under 950", jian + " CO", 950, "character U+7B80 of the text: the window would get "
                                                              "\"?\" in its place"},
      {"the same under 936", jian + " CO", 936, ""},
      {"a lead byte before letters", "\xE4" "AB" + jian, 950,
       "characters the byte 0xE4, which is no UTF-8 and U+7B80 of the text: the window would get \"?\" in their "
       "place"},
  };
  for (const auto& row : rows) {
    std::string why;
    const std::optional<std::string> bytes = FromTerminalWhole(row.typed, row.charset, &why);
    EXPECT_EQ(bytes.has_value(), row.named.empty()) << row.name;
    if (!row.named.empty()) {
      EXPECT_EQ(why, std::string("the window's code page 950 (Big5) has no code for the ") + row.named) << row.name;
    }
  }
}

// Nothing the module shows drives the terminal: each control character but
// a tab (and a line break, where the text keeps its lines) is shown as an
// escape.
TEST(TerminalDesktop, ControlCharactersAreShownAsEscapes) {
  const struct {
    const char* name;
    std::string text;
    bool line_breaks;
    std::string shown;
  } rows[] = {
      {"an escape sequence", "ok\x1B[2Jx", true, "ok\\x1B[2Jx"},
      {"a tab and CR LF kept", "a\tb\r\nc\n", true, "a\tb\r\nc\n"},
      {"a CR alone", "abc\rX", true, "abc\\x0DX"},
      {"line breaks of a log entry", "a\r\nb", false, "a\\x0D\\x0Ab"},
      {"a delete and a C1 control", "a\x7F\xC2\x9B" "b", true, "a\\x7F\\u009Bb"},
      // Both ends of each range, and the characters just outside them.
      {"U+0000 and U+001F, the ends of C0", std::string("a\0b\x1F" "c", 5), true, "a\\x00b\\x1Fc"},
      {"U+0020 and U+007E, outside", " ~", true, " ~"},
      {"U+0080 and U+009F, the ends of C1", "a\xC2\x80" "b\xC2\x9F" "c", true, "a\\u0080b\\u009Fc"},
      {"U+00A0, after C1", "a\xC2\xA0" "b", true, "a\xC2\xA0" "b"},
      {"Chinese untouched", "\xE4\xBD\xA0\xE5\xA5\xBD", true, "\xE4\xBD\xA0\xE5\xA5\xBD"},
  };
  for (const auto& row : rows) EXPECT_EQ(Visible(row.text, row.line_breaks), row.shown) << row.name;
  EXPECT_EQ(ForTerminal("ok\x1B[2Jx", 936), "ok\\x1B[2Jx");
}

// A password typed that the code page cannot hold would be changed in
// silence: it is refused, without naming the character (which would show
// a piece of the password), and asked again.
TEST(TerminalDesktop, APasswordTheCodePageCannotHoldIsAskedAgain) {
  std::istringstream in("pw\xF0\x9F\x98\x80x\ns3cret-Pw\n");
  std::ostringstream out;
  TerminalAnswerer answerer(in, out, 936, false);
  answerer.Install();
  kst::desktop::TextDialogShown dialog;
  dialog.dialog = "InputPassword";
  EXPECT_EQ(kst::desktop::ShowTextDialog(dialog), "s3cret-Pw");
  EXPECT_NE(out.str().find("has no code for a character of the text (not named: it may be a password)"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(out.str().find("1F600"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("pw"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("s3cret"), std::string::npos) << out.str();
}

// A button typed ahead in a window that a password dialog meets is told as
// a mistake there, and the password is asked all the same.
TEST(TerminalDesktop, AButtonTypedAheadIsToldAtTheDialogItDoesNotFit) {
  std::istringstream in("s3cret-Pw\n");
  std::ostringstream out;
  TerminalAnswerer answerer(in, out, 936, false);
  answerer.Install();
  kst::desktop::PushAnswer(kst::desktop::BoxAnswer{IDYES}, {kst::desktop::AnsweredBy::Answerer});
  kst::desktop::TextDialogShown dialog;
  dialog.dialog = "InputPassword";
  EXPECT_EQ(kst::desktop::ShowTextDialog(dialog), "s3cret-Pw");
  EXPECT_NE(out.str().find("    typed ahead, not taken: the button yes: it takes a text or a cancel, not the button "
                           "yes; answer it here\n  password (Enter to cancel)> "),
            std::string::npos)
      << out.str();
  EXPECT_FALSE(kst::desktop::RunStopped());
}

TEST(TerminalDesktop, PasswordReachesTheCallerAndIsNeverPrinted) {
  std::istringstream in("s3cret-Pw\n");
  std::ostringstream out;
  TerminalAnswerer answerer(in, out, 936, false);
  answerer.Install();
  RecordPrinter printer(936, &answerer);
  kst::desktop::TextDialogShown dialog;
  dialog.dialog = "InputPassword";
  dialog.fields = {{"Caption", "file"}, {"NeedCheck", "false"}};
  EXPECT_EQ(kst::desktop::ShowTextDialog(dialog), "s3cret-Pw");
  printer.PrintNew(out);
  EXPECT_NE(out.str().find("InputPassword dialog"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("s3cret"), std::string::npos) << out.str();
}

TEST(TerminalDesktop, PrinterShowsWhatTheTerminalDidNotAnswerOnce) {
  std::istringstream in("ok\n");
  std::ostringstream asked;
  TerminalAnswerer answerer(in, asked, 936, false);
  answerer.Install();
  MessageBoxA(nullptr, "asked here", "c", MB_OK);
  kst::desktop::AnswerBox(IDCANCEL);
  MessageBoxA(nullptr, "scripted", "c", MB_OKCANCEL);
  kst::desktop::ShellCallShown call;
  call.verb = "open";
  call.file = "https://www.example.com/fee.html";
  call.show = 1;
  kst::desktop::ShellExecute(call);
  MessageBoxA(nullptr, "asked, input at its end", "c", MB_OK);

  RecordPrinter printer(936, &answerer);
  std::ostringstream out;
  printer.PrintNew(out);
  const std::string first = out.str();
  EXPECT_EQ(first.find("asked here"), std::string::npos) << first;
  EXPECT_NE(first.find("scripted"), std::string::npos) << first;
  EXPECT_NE(first.find("-> cancel (script)"), std::string::npos) << first;
  EXPECT_NE(first.find("[shell] open https://www.example.com/fee.html  (show 1, result 42)"), std::string::npos)
      << first;
  // Asked, and the input ended: only the answer is added, the choice that
  // changes nothing.
  EXPECT_EQ(first.find("input at its end"), std::string::npos) << first;
  EXPECT_TRUE(first.ends_with("    -> ok (the run had stopped: the choice that changes nothing)\n")) << first;
  printer.PrintNew(out);
  EXPECT_EQ(out.str(), first);
}

}  // namespace
}  // namespace quovan
