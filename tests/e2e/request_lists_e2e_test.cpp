// The lists of requests through the shell, byte for byte: what the approval
// window lists (commands 11, 12 and 13, and an advanced query narrowed by
// amount and maker), saved with "保存列表" in the bytes the list holds, and
// its total, against the files beside this test, taken from the lists as
// the shell first showed them. The bank holds the demo's requests and a few
// whose texts test the road: the characters XML escapes, line breaks of
// either kind, simplified Chinese that Big5 writes in its traditional
// forms, and a character neither code page has.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

// Two waiting requests of the operator and a refused one, in the bank
// data's own form.
const char kRequests[] =
    "REQNBR=0000100011 ;TRSCOD=RMTO ;BUSMOD=00001 ;ACCNBR=812345678901 ;CCYNBR=21 ;AMOUNT=1234.56 "
    ";YURREF=G&<1>\"'x ;REQSTS=AUT ;OPRNBR=OPR001 ;EPTDAT=20261220\n"
    "REQNBR=0000100012 ;TRSCOD=TRSF ;BUSMOD=00001 ;ACCNBR=812345678902 ;CCYNBR=32 ;AMOUNT=99.50 "
    ";YURREF=20261214 ;REQSTS=AUT ;OPRNBR=OPR001 ;EPTDAT=20261221\n"
    "REQNBR=0000100013 ;TRSCOD=RMTL ;BUSMOD=00001 ;ACCNBR=812346000101 ;CCYNBR=21 ;AMOUNT=700000.00 "
    ";YURREF=20261215 ;REQSTS=FIN ;OPRNBR=OPR002 ;EPTDAT=20261222 ;RTNFLG=R\n";
const char kFields[] =
    "REQNBR=0000100011 ;NAME=CRTACC ;VALUE=A&B<C>D\n"
    "REQNBR=0000100011 ;NAME=CRTNDR ;VALUE=理发店 头发 & <公司>]]><+Rx7Ytsc/>第二行 \"引号\" 😀<+Nx7Ytsc/>第三行\n"
    "REQNBR=0000100011 ;NAME=CRTCCY ;VALUE=32\n"
    "REQNBR=0000100011 ;NAME=CRTAMT ;VALUE=158.27\n"
    "REQNBR=0000100012 ;NAME=CRTACC ;VALUE=812345678901\n"
    "REQNBR=0000100012 ;NAME=CRTNDR ;VALUE=环球贸易有限公司\n"
    "REQNBR=0000100013 ;NAME=CRTACC ;VALUE=012-345-6789\n"
    "REQNBR=0000100013 ;NAME=CRTNDR ;VALUE=发展银行<+Nx7Ytsc/>九龙\n"
    "REQNBR=0000100013 ;NAME=CRTCCY ;VALUE=21\n";
const char kSteps[] =
    "REQNBR=0000100011 ;SEQNBR=1 ;OPRNBR=OPR001 ;ACTION=SUBMIT ;STAMP=20261214090000 ;NOTE= ;CHANNEL=1\n"
    "REQNBR=0000100012 ;SEQNBR=1 ;OPRNBR=OPR001 ;ACTION=SUBMIT ;STAMP=20261214100000 ;NOTE= ;CHANNEL=1\n"
    "REQNBR=0000100013 ;SEQNBR=1 ;OPRNBR=OPR002 ;ACTION=SUBMIT ;STAMP=20261215090000 ;NOTE= ;CHANNEL=1\n"
    "REQNBR=0000100013 ;SEQNBR=2 ;OPRNBR=OPR001 ;ACTION=REFUSE ;STAMP=20261215100000 ;NOTE=& ;CHANNEL=1\n";

// Puts `lines` right under the table's header in the profile's bank data.
void AddRecords(const fs::path& profile, const std::string& table, const std::string& lines) {
  const fs::path file = profile / "bank" / "ledger.txt";
  std::string data = ReadAll(file);
  const std::string header = "[" + table + "]\n";
  const auto at = data.find(header);
  ASSERT_NE(at, std::string::npos) << table;
  data.insert(at + header.size(), lines);
  WriteAll(file, data);
}

class RequestLists : public QuovanRun {};

TEST_F(RequestLists, EveryListIsTheSameByteForByte) {
  // The quick query over every day of the requests, or the advanced one
  // narrowed to the operator's requests between 90 and 20,000 (its window's
  // steps run when the approval window opens it).
  const std::string quick = "  type edBgnDat 20260101\n  type edEndDat 20301231\n  click btnQuery\n";
  const std::string advanced = "  click btnQueryAdv\n";
  const std::string narrowed =
      "window THandleHighQuryFrm\n  advance 50\n  type edBgnDat 20260101\n  type edEndDat 20301231\n"
      "  type edOprLgn OPR001\n  type edMinAmt 90\n  type edMaxAmt 20000\n  click OkBtn\nend\n";
  const struct {
    const char* name;  // also the file of the list beside this test
    int charset;
    int command;
    std::string query, dialog;
    const char* total;
  } cases[] = {
      {"approve-936", 936, 11, quick, "", "6"},
      {"cancel-936", 936, 12, quick, "", "5"},
      {"query-936", 936, 13, quick, "", "7"},
      {"query-narrowed-936", 936, 13, advanced, narrowed, "5"},
      {"approve-950", 950, 11, quick, "", "6"},
      {"query-950", 950, 13, quick, "", "7"},
      {"query-narrowed-950", 950, 13, advanced, narrowed, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewRoot(c.name);
    // On the demo's day: every request still waits (one waiting past its
    // expected day expires).
    const fs::path profile = ProfileAt(2026, 12, 15, 10, 0);
    AddRecords(profile, "REQUEST", kRequests);
    AddRecords(profile, "REQFIELD", kFields);
    AddRecords(profile, "HISTORY", kSteps);
    const fs::path saved = root_ / "list.txt";
    const std::string script = "window THKHandleFrm\n  advance 50\n" + c.query +
                               "  click btnSelectAll\n  click btnSaveList\n  read lbTotal\n  click btnExit\nend\n" +
                               c.dialog + "file " + saved.string() + "\n";
    const ShellRun run = QuovanScript(script, "--profile '" + profile.string() + "' --charset " +
                                                  std::to_string(c.charset) + " " + std::to_string(c.command));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadOf(run.output, "lbTotal"), c.total) << run.output;
    const fs::path expected = fs::path(KST_SOURCE_DIR) / "tests" / "e2e" / "request_lists" / (std::string(c.name) + ".txt");
    EXPECT_EQ(ReadAll(saved), ReadAll(expected)) << run.output;
  }
}

}  // namespace
