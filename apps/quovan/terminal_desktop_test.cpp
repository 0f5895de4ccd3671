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
  // At the end of the input the box takes its default button.
  EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(kst::desktop::MessageBoxes().back().answered_by, kst::desktop::AnsweredBy::Default);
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
      {"Chinese untouched", "\xE4\xBD\xA0\xE5\xA5\xBD", true, "\xE4\xBD\xA0\xE5\xA5\xBD"},
  };
  for (const auto& row : rows) EXPECT_EQ(Visible(row.text, row.line_breaks), row.shown) << row.name;
  EXPECT_EQ(ForTerminal("ok\x1B[2Jx", 936), "ok\\x1B[2Jx");
}

// A password typed that the code page cannot hold would be changed in
// silence: it is refused, naming the character, and asked again.
TEST(TerminalDesktop, APasswordTheCodePageCannotHoldIsAskedAgain) {
  std::istringstream in("pw\xF0\x9F\x98\x80x\ns3cret-Pw\n");
  std::ostringstream out;
  TerminalAnswerer answerer(in, out, 936, false);
  answerer.Install();
  kst::desktop::TextDialogShown dialog;
  dialog.dialog = "InputPassword";
  EXPECT_EQ(kst::desktop::ShowTextDialog(dialog), "s3cret-Pw");
  EXPECT_NE(out.str().find("has no code for the character U+1F600 of the text"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("pw"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("s3cret"), std::string::npos) << out.str();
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
  // Asked but left to its default: only the answer is added.
  EXPECT_EQ(first.find("input at its end"), std::string::npos) << first;
  EXPECT_EQ(first.substr(first.size() - 20), "    -> ok (default)\n") << first;
  printer.PrintNew(out);
  EXPECT_EQ(out.str(), first);
}

}  // namespace
}  // namespace quovan
