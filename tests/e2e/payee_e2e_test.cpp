// Command 6, the payee book, through the shell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

// What a "read NAME" step printed: the lines after its heading, up to the
// next line indented less.
std::string ReadOf(const std::string& output, const std::string& control) {
  const std::string heading = "  read " + control + ":";
  size_t at = output.find("\n" + heading);
  if (at == std::string::npos) return "<no read of " + control + ">";
  at = output.find('\n', at + 1) + 1;
  std::string lines;
  for (size_t end; at < output.size() && output.compare(at, 4, "    ") == 0; at = end + 1) {
    end = output.find('\n', at);
    lines += output.substr(at, end - at) + "\n";
  }
  return lines;
}

std::string U(const char* utf8) { return utf8; }

// Payees of each bank type added (the mainland picker asks for the
// branches, the local one for the RTGS banks), one amended in its agent
// bank only, one deleted, the list printed and saved: the next start-up
// shows the same book.
TEST_F(QuovanRun, TheBookKeepsWhatCommandSixDidAcrossStartUps) {
  const std::string hsbc_usd = "THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED, " + U("美元");
  WriteAll(root_ / "edit.txt",
           "window TReceiveInfoEditFrm\n"
           "  advance 50\n"
           "  click btnAdd\n"
           "  click btAutoMake\n"
           "  type edReceiveAccount 024-111-222\n"
           "  type redReceiverNameAddr WONG KA MING\n"
           "  choose cbxRecBank " +
               hsbc_usd +
               "\n"
               "  click btnOK\n"
               "  click btnAdd\n"
               "  type CrtSqnEd M000000001\n"
               "  type edReceiveAccount 1080123\n"
               "  type redReceiverNameAddr GUANGZHOU TRADING\n"
               "  choose cbxNameType " +
               U("本行内地分行") +
               "\n"
               "  choose cbxBankBranch " +
               U("广州分行") +
               "\n"
               "  click btnOK\n"
               "  click btnAdd\n"
               "  type CrtSqnEd O000000001\n"
               "  type edReceiveAccount GB29NWBK60161331926819\n"
               "  type redReceiverNameAddr ISLAND PARTS LTD\n"
               "  choose cbxNameType " +
               U("其他银行") +
               "\n"
               "  type redRecBankNameAddr BANK OF X, LONDON\n"
               "  click btnOK\n"
               "  select lvRecvInfo 5\n"
               "  click btnAmend\n"
               "  type redCopreBankNameAddr CITIBANK NEW YORK\n"
               "  click btnOK\n"
               "  select lvRecvInfo 0\n"
               "  click btnDelete\n"
               "  click btnPrintCurrent\n"
               "  click btnSave\n"
               "  read lvRecvInfo\n"
               "  click btnExit\n"
               "end\n");
  ShellRun first = Quovan("--reset-bank --script '" + (root_ / "edit.txt").string() + "' 6");
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(Count(first.output, "bank: NTRTGLST"), 1u) << first.output;
  EXPECT_EQ(Count(first.output, "bank: NTDPTNBR"), 1u) << first.output;
  const std::string book = ReadOf(first.output, "lvRecvInfo");
  for (const std::string& row :
       {"ZRK0000006|024-111-222|WONG KA MING|" + hsbc_usd + "||" + U("香港本地银行") + "|",
        "M000000001|1080123|GUANGZHOU TRADING|" + U("广州分行") + "||" + U("本行内地分行") + "|",
        "O000000001|GB29NWBK60161331926819|ISLAND PARTS LTD|BANK OF X, LONDON||" + U("其他银行") + "|",
        "40212 DUESSELDORF|CITIBANK NEW YORK|" + U("其他银行") + "|"})
    EXPECT_TRUE(ShowsLine(book, row)) << row << "\n" << book;
  EXPECT_FALSE(Has(book, "ZRK0000001")) << "deleted";
  EXPECT_TRUE(ShowsLine(first.output, "[print] preview, template \"VIDOZE_RECVINFO\", 9 rows")) << first.output;
  EXPECT_TRUE(ShowsLine(first.output,
                        "AGNNDR= ;BNKNDR=BANK OF X, LONDON ;CRTACC=GB29NWBK60161331926819 ;CRTNDR=ISLAND "
                        "PARTS LTD ;CRTSQN=O000000001 ;C_BNKTYP=" +
                            U("其他银行")))
      << first.output;
  EXPECT_TRUE(Has(first.output, U("收方信息已保存。")));
  EXPECT_FALSE(Has(first.output, "window script:")) << first.output;

  WriteAll(root_ / "look.txt", "window TReceiveInfoEditFrm\n  advance 50\n  read lvRecvInfo\n  click btnExit\nend\n");
  ShellRun second = Quovan("--script '" + (root_ / "look.txt").string() + "' 6");
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_TRUE(Has(second.output, "local information: read from ")) << second.output;
  EXPECT_EQ(ReadOf(second.output, "lvRecvInfo"), book);
}

// A bank type without a picker, a save that fails, and a local information
// file that cannot be read: each is told, and nothing is lost.
TEST_F(QuovanRun, RefusalsOfThePayeeBookAreToldAndLoseNothing) {
  const fs::path profile = CopyOfDemoProfile();
  // No password for the local information file: every save fails.
  ReplaceLine(profile / "registry.txt", "LocalInfoPassword", "");
  const fs::path tables = profile / "kv" / "tables" / "SYS.PROP.SYSPARAM.ini";
  ReplaceLine(tables, "2=" + U("其他银行"), "2=" + U("其他银行") + "\n3=" + U("境外银行"));
  WriteAll(root_ / "refused.txt",
           "window TReceiveInfoEditFrm\n"
           "  advance 50\n"
           "  click btnAdd\n"
           "  type CrtSqnEd X1\n"
           "  type edReceiveAccount 1\n"
           "  type redReceiverNameAddr NOBODY\n"
           "  choose cbxNameType " +
               U("境外银行") +
               "\n"
               "  click btnOK\n"
               "  click btnCancel\n"
               "  select lvRecvInfo 6\n"
               "  click btnDelete\n"
               "  answer yes\n"
               "  close\n"
               "  read lvRecvInfo\n"
               "  answer no\n"
               "  close\n"
               "end\n");
  ShellRun run = Quovan("--profile '" + profile.string() + "' --script '" + (root_ / "refused.txt").string() + "' 6");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output,
                  "balloon at ReceiveInfoEditFrm.cbxNameType: " + U("该收款行类型没有收款行可选，请选择收款行类型。")))
      << run.output;
  EXPECT_EQ(Count(run.output, U("收方信息已修改，是否保存？")), 2u) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, "[error box]")) << run.output;
  EXPECT_TRUE(Has(run.output, "LocalInfoPassword")) << "the reason of the failed save";
  EXPECT_TRUE(Has(ReadOf(run.output, "lvRecvInfo"), "ZRK0000007")) << "the editor stayed open";
  EXPECT_FALSE(Has(ReadOf(run.output, "lvRecvInfo"), "ZRK0000008"));
  EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
  EXPECT_FALSE(fs::exists(machine_ / "Data" / "localinfo.dat"));

  // A damaged local information file: the shell names it and starts nothing.
  WriteAll(machine_ / "Data" / "localinfo.dat", "not the finance library's file");
  ShellRun damaged = Quovan("6");
  EXPECT_EQ(damaged.status, 2) << damaged.output;
  EXPECT_TRUE(Has(damaged.output, (machine_ / "Data" / "localinfo.dat").string() + " cannot be read"))
      << damaged.output;
  EXPECT_FALSE(Has(damaged.output, "InitModule")) << damaged.output;
}

// The editor and its three pickers in traditional Chinese and in English;
// a book saved under 950 comes back as it was, its Hong Kong local payees
// and its free-text banks unchanged.
TEST_F(QuovanRun, ThePayeeBookInTraditionalChineseAndEnglish) {
  struct Row {
    const char* charset;
    std::vector<std::string> shown;
  } rows[] = {
      {"950",
       {"TReceiveInfoEditFrm ReceiveInfoEditFrm \"" + U("收方資訊編輯") + "\"",
        "TQVLabel Label16 \"" + U("收款行(香港本地銀行):") + "\"",
        "TQVLabel Label16 \"" + U("收款行(內地泓瀾銀行):") + "\"", "TQVLabel Label6 \"" + U("收款行名稱及地址:") + "\"",
        "TQVBitBtn btnSaveAs <" + U("另存[&V]") + ">"}},
      {"437",
       {"TReceiveInfoEditFrm ReceiveInfoEditFrm \"Payee Book\"", "TQVLabel Label16 \"Receiving bank (Hong Kong):\"",
        "TQVLabel Label16 \"Receiving bank (our mainland branch):\"",
        "TQVLabel Label6 \"Receiving bank, name and address:\""}},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.charset);
    NewRoot("cp" + std::to_string(index++));
    WriteAll(root_ / "pickers.txt",
             "window TReceiveInfoEditFrm\n"
             "  advance 50\n"
             "  click btnAdd\n"
             "  choose cbxNameType #1\n"
             "  picture\n"
             "  choose cbxNameType #2\n"
             "  picture\n"
             "  click btnCancel\n"
             "  select lvRecvInfo 4\n"
             "  click btnDelete\n"
             "  click btnSave\n"
             "  read lvRecvInfo\n"
             "  click btnExit\n"
             "end\n");
    const std::string charset = std::string("--charset ") + row.charset + " ";
    ShellRun run = Quovan(charset + "--script '" + (root_ / "pickers.txt").string() + "' 6");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string& line : row.shown) EXPECT_TRUE(ShowsLine(run.output, line)) << line << "\n" << run.output;
    EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
    EXPECT_FALSE(LogHas("SetComponetsStrings() failed"));

    WriteAll(root_ / "look.txt", "window TReceiveInfoEditFrm\n  advance 50\n  read lvRecvInfo\n  click btnExit\nend\n");
    ShellRun again = Quovan(charset + "--script '" + (root_ / "look.txt").string() + "' 6");
    const std::string book = ReadOf(again.output, "lvRecvInfo");
    EXPECT_EQ(book, ReadOf(run.output, "lvRecvInfo"));
    EXPECT_EQ(Count(book, "ZRK"), 6u) << book;
    EXPECT_TRUE(Has(book, "ZRK0000001|012-875-0-123456|")) << book;
    EXPECT_TRUE(Has(book, "40212 DUESSELDORF|DEUTSCHE BANK TRUST CO AMERICAS")) << book;
  }
}

}  // namespace
