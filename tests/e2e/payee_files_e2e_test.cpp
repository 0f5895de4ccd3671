// Payee files as other programs write them, added to the payee book through
// the shell: what a row holds reaches the book exactly, or the row is
// refused in the review with its field named.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

std::string U(const char* utf8) { return utf8; }

// Writes a workbook with openpyxl (Debian's python3-openpyxl, scripts/setup):
// `rows` is a Python list of rows, each a list of texts and numbers, as
// UTF-8 source.
void WriteWorkbook(const fs::path& workbook, const std::string& rows) {
  const fs::path script = workbook.parent_path() / "write.py";
  WriteAll(script, "import sys, openpyxl\nbook = openpyxl.Workbook()\nfor row in " + rows +
                       ":\n    book.active.append(row)\nbook.save(sys.argv[1])\n");
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + script.string() + "' '" + workbook.string() + "'").c_str()), 0)
      << "openpyxl could not write the file (is python3-openpyxl installed?)";
}

// The editor's steps that add the payees of a file, read what the review
// refused and leave it, read the book and close without saving.
std::string AddFileAndLeave(const fs::path& file) {
  return "window TReceiveInfoEditFrm\n  advance 50\n  click btnLoad\n  read lvRecvInfo\n  answer no\n  click "
         "btnExit\nend\nwindow TImportRecvResultFrm\n  advance 50\n  read lvRecvInfo\n  click btnExit\nend\nfile " +
         file.string() + "\n";
}

// A text file whose row holds a NUL byte in its name: the row goes to the
// review naming the field, and after Save the next start-up lists every
// payee the book held and the clean row after it.
TEST_F(QuovanRun, APayeeFileRowHoldingANulIsRefusedAndEveryOtherPayeeIsKept) {
  const std::string other = GBK("其他银行");
  WriteAll(root_ / "payees.txt", PayeeFileTitles() + "N01,A01,NA" + std::string(1, '\0') + "ME,BANK,," + other +
                                     "\r\nN02,A02,CLEAN TWO,BANK,," + other + "\r\n");
  ShellRun before = QuovanScript(kReadPayeeBook, "6");
  ASSERT_EQ(before.status, 0) << before.output;
  ShellRun run = QuovanScript(
      "window TReceiveInfoEditFrm\n  advance 50\n  click btnLoad\n  click btnSave\n  click btnExit\nend\n"
      "window TImportRecvResultFrm\n  advance 50\n  read lvRecvInfo\n  click btnExit\nend\n"
      "file " +
          (root_ / "payees.txt").string() + "\n",
      "6");
  EXPECT_EQ(run.status, 0) << run.output;
  // The NUL is shown as an escape, never raw.
  EXPECT_EQ(ReadOf(run.output, "lvRecvInfo"),
            "N01|A01|NA\\x00ME|BANK||" + U("其他银行|") +
                U("收方信息无法按原样保存收款人名称及地址：其中含有空格后接分号、空字符（NUL），或收方信息自用的文字。请修改。"))
      << run.output;
  EXPECT_TRUE(Has(run.output, U("收方信息已保存。"))) << run.output;

  ShellRun next = QuovanScript(kReadPayeeBook, "6");
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(ReadOf(next.output, "lvRecvInfo"),
            ReadOf(before.output, "lvRecvInfo") + "    N02|A02|CLEAN TWO|BANK||" + U("其他银行|") + "\n");
}

// Workbook cells are Unicode and numbers: a text this language setting
// cannot keep (an emoji and U+223C under 936, a simplified-only character
// under 950) and an account typed as a number of more than 15 digits are
// refused in the review, naming the field; an account typed as a whole
// number is taken as its digits; a workbook titled in traditional Chinese
// is read under 950.
TEST_F(QuovanRun, WorkbookCellsThatDoNotReadAsTheyAreAreRefusedInTheReview) {
  const std::string titles =
      U("['收款人编号', '收款人帐号', '收款人名称及地址', '收款行名称及地址', '收款行代理行名称及地址', '收款行类型']");
  WriteWorkbook(root_ / "cp936.xlsx",
                "[" + titles +
                    U(",\n"
                      " ['W01', 'GB01', 'EMOJI \\U0001F600 NAME', 'BANK', '', '其他银行'],\n"
                      " ['W02', 'GB02', 'TILDE \\u223c NAME', 'BANK', '', '其他银行'],\n"
                      " ['W03', 81234567, 'WHOLE NUMBER', 'BANK', '', '其他银行'],\n"
                      " ['W04', 6222020200112233445, 'NINETEEN DIGITS', 'BANK', '', '其他银行'],\n"
                      " ['W05', 12345678901234567890, 'TWENTY DIGITS', 'BANK', '', '其他银行'],\n"
                      " ['W06', 'GB06', 'CLEAN SIX', 'BANK', '', '其他银行']]"));
  ShellRun run = QuovanScript(AddFileAndLeave(root_ / "cp936.xlsx"), "6");
  EXPECT_EQ(run.status, 0) << run.output;
  // The character is named by its place in the text and its code.
  const auto text = [](const std::string& code) {
    return U("收款人名称及地址中的第7个字符（") + code +
           U("）是当前语言设置无法保存的字符。请在此修改，或在文件中修改后重新导入。");
  };
  const std::string number =
      U("收款人帐号是超过15位的数字，工作簿无法准确保存，第15位之后的数字可能已不是输入的数字。请在工作簿中将该列设置为"
        "文本格式，重新输入后再导入。");
  EXPECT_EQ(ReadOf(run.output, "lvRecvInfo"),
            "    W01|GB01|EMOJI ? NAME|BANK||" + U("其他银行|") + text("U+1F600") + "\n    W02|GB02|TILDE " +
                U("～") + " NAME|BANK||" + U("其他银行|") + text("U+223C") +
                "\n    W04|6.22202020011223E+18|NINETEEN "
                "DIGITS|BANK||" +
                U("其他银行|") + number + "\n    W05|1.23456789012346E+19|TWENTY DIGITS|BANK||" + U("其他银行|") +
                number + "\n")
      << run.output;
  const std::string book = ReadOf(run.output, "lvRecvInfo", 1);
  EXPECT_TRUE(Has(book, "\n    W03|81234567|WHOLE NUMBER|BANK||" + U("其他银行|") + "\n    W06|GB06|CLEAN SIX|"))
      << book;

  NewRoot("cp950");
  WriteWorkbook(root_ / "cp950.xlsx",
                U("[['收款人編號', '收款人帳號', '收款人名稱及地址', '收款行名稱及地址', '收款行代理行名稱及地址', "
                  "'收款行類型'],\n"
                  " ['W11', 'GB11', '简体们', 'BANK', '', '其他銀行'],\n"
                  " ['W12', 'GB12', '繁體名稱', 'BANK', '', '其他銀行']]"));
  run = QuovanScript(AddFileAndLeave(root_ / "cp950.xlsx"), "--charset 950 6");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadOf(run.output, "lvRecvInfo"),
            "W11|GB11|?" + U("体") + "?|BANK||" + U("其他銀行|") +
                U("收款人名稱及地址中的第1個字元（U+7B80）是目前語言設定無法儲存的字元。請在此修改，或在檔案中修改後重新匯入。"))
      << run.output;
  EXPECT_TRUE(Has(ReadOf(run.output, "lvRecvInfo", 1), "\n    W12|GB12|" + U("繁體名稱|BANK||其他銀行|") + "\n"))
      << run.output;
}

// Under 950 the payee files are titled in traditional Chinese, as the list
// is: the text export's first line reads so in Big5, and so do the
// workbook's titles; a text file titled in simplified Chinese in GBK over
// rows in Big5, as every earlier export under 950 wrote it, is still
// imported, its names as written.
TEST_F(QuovanRun, UnderBig5ThePayeeFilesAreTitledInTraditionalChinese) {
  WriteAll(root_ / "simplified.txt", PayeeFileTitles() + BIG5("S01,GB21,鄭國華,BANK,,其他銀行\r\n") +
                                         BIG5("S02,GB22,周杰,BANK,,其他銀行\r\nS03,GB23,胡靜,BANK,,其他銀行\r\n") +
                                         BIG5("S04,GB24,李小明,BANK,,其他銀行\r\n"));
  ShellRun run = QuovanScript(
      "window TReceiveInfoEditFrm\n  advance 50\n  click btnSaveAs\n  click btnSaveAs\n  click btnLoad\n  read "
      "lvRecvInfo\n  answer no\n  click btnExit\nend\nfile " +
          (root_ / "book.txt").string() + " 2\nbox ok\nfile " + (root_ / "book.xlsx").string() + " 1\nbox ok\nfile " +
          (root_ / "simplified.txt").string() + "\n",
      "--charset 950 6");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string text = ReadAll(root_ / "book.txt");
  const std::string titles =
      BIG5("收款人編號,收款人帳號,收款人名稱及地址,收款行名稱及地址,收款行代理行名稱及地址,收款行類型");
  EXPECT_EQ(text.substr(0, text.find("\r\n")), titles);
  EXPECT_TRUE(Has(ReadOf(run.output, "lvRecvInfo"),
                  U("\n    S01|GB21|鄭國華|BANK||其他銀行|\n    S02|GB22|周杰|BANK||其他銀行|\n    S03|GB23|胡靜|BANK||其他銀行|\n"
                    "    S04|GB24|李小明|BANK||其他銀行|\n")))
      << run.output;
  EXPECT_FALSE(Has(run.output, "window script:")) << run.output;

  // The workbook's title row, as openpyxl reads it.
  const fs::path script = root_ / "titles.py";
  WriteAll(script,
           "import sys, openpyxl\nfor row in openpyxl.load_workbook(sys.argv[1]).worksheets[0].iter_rows():\n"
           "    cells = [str(c.value) for c in row if c.value is not None]\n"
           "    if cells:\n        print('|'.join(cells))\n        break\n");
  FILE* out =
      ::popen(("/usr/bin/python3 '" + script.string() + "' '" + (root_ / "book.xlsx").string() + "'").c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string first;
  for (int c; (c = std::fgetc(out)) != EOF && c != '\n';) first += static_cast<char>(c);
  EXPECT_EQ(::pclose(out), 0);
  EXPECT_EQ(first, U("收款人編號|收款人帳號|收款人名稱及地址|收款行名稱及地址|收款行代理行名稱及地址|收款行類型"));
}

}  // namespace
