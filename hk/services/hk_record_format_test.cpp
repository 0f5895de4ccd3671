/*
 * Checks FormatRecord against one golden record per step, then runs the same cases through one
 * RecordFormatter twice. It also checks that the formatter asks the bank tables once per code, and
 * that a second pass changes only the rate it trims again. The last tests cover what a lookup
 * failing mid-list, or a display amount that is no number, leaves behind. SetUp binds the host
 * services and fills the three parameter sources the steps read: currency names, branches, bank
 * types with bank-line currencies, and the host code sections.
 */
#include "hk/services/hk_record_format.h"

#include <gtest/gtest.h>

#include "client/kv/kv.h"
#include "core/chinese_literal.h"
#include "core/t_exception.h"
#include "platform/desktop/desktop.h"
#include "tests/host_services_support.h"

namespace {

using kst_client::kv::Data;

class FormatRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_test::BindHostServicesAndLanguage();
    // 65 is the currency that the yen cases show in whole units; 10 is left out, so its case reads
    // as an unknown currency.
    Data().SetIni("SYS:PROP:NEWHOSTPARAM", "[SYCCYNBR]\r\n21=" + GBK("港币") + "\r\n32=USD\r\n65=JPY\r\n");
    // PBCCYNBR is the bank line's own currency table for steps 8 and 9, and it lacks 65 and 99.
    // BANKNO gives the branch name that step 4 shows for 81.
    Data().SetIni("SYS:PROP:SYSPARAM",
                  "[BANKNO]\r\n81=HONG KONG\r\n"
                  "[BANKTYPE]\r\n0=LOCAL\r\n1=OVERSEAS\r\n"
                  "[PBCCYNBR]\r\n21=" + GBK("港币") + "\r\n32=USD\r\n");
    Data().SetIni("SYS:PROP:HOSTPARAM",
                  "[NCREQSTA]\r\nAUT=AWAITING\r\n[NCKSTCOD]\r\nTRSF=TRANSFER\r\n[NCDPSTXT]\r\nM01=1 MONTH\r\n"
                  "[NCRTNFLG]\r\nR=REFUSED\r\n[NCCHGTYP]\r\nOUR=OURS\r\n[NCBUSCOD]\r\nN20010=HK\r\n");
  }
};

// One case holds its name for failure messages, the record fed in, and the whole record expected
// back, so any extra field fails the case.
struct Golden {
  const char* name;
  QVProperty input;
  QVProperty expected;
};

TEST_F(FormatRecordTest, EachStepAsItsGoldenRecord) {
  // Worked traces: APPAMT 1234.5 overwrites the stale display 9 with 1,234.50, and that display
  // writes APPAMT back as 1234.50. INTAMT 1234567.49 in yen is cut, not rounded, to 1,234,567. A
  // yen display typed with no host amount keeps 1,000. An empty INTRAT becomes 0.00. RTNFLG X is
  // missing from NCRTNFLG, so it stores an empty display. When both bank lines are present,
  // neither is touched.
  const Golden cases[] = {
      {"nothing to format", {{"REQNBR", "1"}, {"M_ACCNBR", "x"}}, {{"REQNBR", "1"}, {"M_ACCNBR", "x"}}},
      {"1 amount written back in normal form",
       {{"APPAMT", "1234.5"}, {"C_APPAMT", "9"}},
       {{"APPAMT", "1234.50"}, {"C_APPAMT", "1,234.50"}}},
      {"1 amount from its display", {{"CRTAMT", ""}, {"C_CRTAMT", "1,000"}}, {{"CRTAMT", "1000.00"}, {"C_CRTAMT", "1,000"}}},
      {"1 a host amount cut after two decimals",
       {{"AMTAMT", "100000.019"}},
       {{"AMTAMT", "100000.01"}, {"C_AMTAMT", "100,000.01"}}},
      {"3 a host amount in yen shows whole yen",
       {{"APPAMT", "1.00"}, {"CCYNBR", "65"}, {"INTAMT", "1234567.49"}},
       {{"APPAMT", "1.00"}, {"C_APPAMT", "1"}, {"CCYNBR", "65"}, {"C_CCYNBR", "JPY"}, {"INTAMT", "1234567.49"},
        {"C_INTAMT", "1,234,567"}}},
      {"3 a receiving amount in yen by its currency's name",
       {{"CRTAMT", "100000.00"}, {"C_CRTCCY", "JPY"}, {"ONLBLV", "-5.00"}, {"CCYNBR", "21"}},
       {{"CRTAMT", "100000.00"}, {"C_CRTAMT", "100,000"}, {"CRTCCY", "65"}, {"C_CRTCCY", "JPY"}, {"ONLBLV", "-5.00"},
        {"C_ONLBLV", "-5.00"}, {"CCYNBR", "21"}, {"C_CCYNBR", GBK("港币")}}},
      {"3 a yen amount typed stays as typed",
       {{"C_APPAMT", "1,000"}, {"CCYNBR", "65"}},
       {{"APPAMT", "1000.00"}, {"C_APPAMT", "1,000"}, {"CCYNBR", "65"}, {"C_CCYNBR", "JPY"}}},
      {"2 rates display only",
       {{"BUYRAT", "7.7500000"}, {"SELRAT", ""}, {"C_CURRAT", "7.8"}},
       {{"BUYRAT", "7.7500000"}, {"C_BUYRAT", "7.7500000"}, {"SELRAT", ""}, {"C_CURRAT", "7.8"}}},
      {"3 currency name", {{"CCYNBR", "21"}}, {{"CCYNBR", "21"}, {"C_CCYNBR", GBK("港币")}}},
      {"3 unknown currency by its code",
       {{"CRTCCY", "99"}},
       {{"CRTCCY", "99"}, {"C_CRTCCY", "99 (unknown currency)"}}},
      {"3 renminbi's code unknown too",
       {{"CCYNBR", "10"}},
       {{"CCYNBR", "10"}, {"C_CCYNBR", "10 (unknown currency)"}}},
      {"3 number from the name", {{"APPCCY", ""}, {"C_APPCCY", "USD"}}, {{"APPCCY", "32"}, {"C_APPCCY", "USD"}}},
      {"4 branch", {{"ACCBBK", "81"}}, {{"ACCBBK", "81"}, {"C_ACCBBK", "HONG KONG"}}},
      {"5 empty rate", {{"INTRAT", ""}}, {{"INTRAT", "0.00"}, {"C_INTRAT", "0.00%"}}},
      {"5 rate trimmed", {{"INTRAT", "1.3500"}}, {{"INTRAT", "1.35"}, {"C_INTRAT", "1.35%"}}},
      {"5 display alone untouched", {{"C_INTRAT", "2%"}}, {{"C_INTRAT", "2%"}}},
      {"6 host codes one way",
       {{"REQSTS", "AUT"}, {"TRSCOD", ""}, {"C_TRSCOD", "TRANSFER"}, {"RTNFLG", "X"}},
       {{"REQSTS", "AUT"}, {"C_REQSTS", "AWAITING"}, {"TRSCOD", "TRSF"}, {"C_TRSCOD", "TRANSFER"}, {"RTNFLG", "X"},
        {"C_RTNFLG", ""}}},
      {"6 a code from its display alone", {{"C_TRSCOD", "TRANSFER"}}, {{"TRSCOD", "TRSF"}, {"C_TRSCOD", "TRANSFER"}}},
      {"3 a currency from its display alone", {{"C_CRTCCY", "USD"}}, {{"CRTCCY", "32"}, {"C_CRTCCY", "USD"}}},
      {"7 bank type text", {{"BNKTYP", "1"}}, {{"BNKTYP", "1"}, {"C_BNKTYP", "OVERSEAS"}}},
      {"7 a code the table lacks is kept", {{"BNKTYP", "7"}}, {{"BNKTYP", "7"}, {"C_BNKTYP", ""}}},
      {"7 code from the text", {{"C_BNKTYP", "LOCAL"}}, {{"BNKTYP", "0"}, {"C_BNKTYP", "LOCAL"}}},
      {"8 coded bank line",
       {{"BNKNDR", "HSBC, " + GBK("港币")}},
       {{"BNKNDR", "HSBC, " + GBK("港币")}, {"C_BNKNDR", "HSBC, 21"}}},
      {"8 a free-text bank is kept", {{"BNKNDR", "BANK OF CHINA"}}, {{"BNKNDR", "BANK OF CHINA"}, {"C_BNKNDR", "BANK OF CHINA"}}},
      {"8 no separator", {{"BNKNDR", "HSBC"}}, {{"BNKNDR", "HSBC"}, {"C_BNKNDR", "HSBC"}}},
      {"8 empty line", {{"BNKNDR", ""}}, {{"BNKNDR", ""}, {"C_BNKNDR", ""}}},
      {"9 readable bank line", {{"C_BNKNDR", "HSBC,32"}}, {{"BNKNDR", "HSBC,USD"}, {"C_BNKNDR", "HSBC,32"}}},
      {"9 unknown code kept", {{"C_BNKNDR", "HSBC 99"}}, {{"BNKNDR", "HSBC 99"}, {"C_BNKNDR", "HSBC 99"}}},
      {"8 and 9 with both present", {{"BNKNDR", "A, USD"}, {"C_BNKNDR", "B"}}, {{"BNKNDR", "A, USD"}, {"C_BNKNDR", "B"}}},
  };
  // Each case formats its own copy, so no case sees another case's output.
  for (const Golden& c : cases) {
    QVProperty record = c.input;
    HKCommon::FormatRecord(record);
    EXPECT_EQ(record, c.expected) << c.name;
  }
  // The same records through one formatter, twice over: what it kept of
  // one record's lookups gives every later record what the tables give.
  HKCommon::RecordFormatter formatter;
  // The second pass is answered from what the first pass kept, across cases with different codes,
  // and it must still match each golden record.
  for (int pass = 0; pass < 2; ++pass)
    for (const Golden& c : cases) {
      QVProperty record = c.input;
      formatter.Format(record);
      EXPECT_EQ(record, c.expected) << c.name << ", pass " << pass;
    }
  // None of the lookups above shows a box.
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
}

// The rows of a file repeat their bank types and banks: one formatter asks
// the tables once for each code or text, however many rows hold it.
TEST_F(FormatRecordTest, AFormatterAsksTheTablesOncePerCode) {
  QVPropertyVector records;
  // Six hundred records alternate between the two directions of steps 7 to 9, so every row repeats
  // the same four lookups.
  for (int i = 0; i < 300; ++i) {
    records.push_back(QVProperty{{"BNKTYP", "1"}, {"BNKNDR", "HSBC, USD"}});
    records.push_back(QVProperty{{"C_BNKTYP", "LOCAL"}, {"C_BNKNDR", "HSBC, 21"}});
  }
  kst_client::kv::ClearCalls();
  HKCommon::RecordFormatter formatter;
  for (QVProperty& record : records) formatter.Format(record);
  // The type text of "1", the type code of "LOCAL", the currency code of
  // "USD", the currency name of "21".
  EXPECT_EQ(kst_client::kv::CallsOf(308).size() + kst_client::kv::CallsOf(309).size(), 4u);
  // Records 598 and 599 are the last of each kind and are formatted from cached answers. The line
  // keeps its bank and separator and swaps only the last word.
  EXPECT_EQ(records[598], (QVProperty{{"BNKTYP", "1"}, {"C_BNKTYP", "OVERSEAS"}, {"BNKNDR", "HSBC, USD"},
                                      {"C_BNKNDR", "HSBC, 32"}}));
  EXPECT_EQ(records[599], (QVProperty{{"BNKTYP", "0"}, {"C_BNKTYP", "LOCAL"}, {"BNKNDR", "HSBC, " + GBK("港币")},
                                      {"C_BNKNDR", "HSBC, 21"}}));
}

TEST_F(FormatRecordTest, ASecondPassChangesOnlyTheRateItTrimsAgain) {
  QVProperty record{{"APPAMT", "12"}, {"CCYNBR", "21"}, {"INTRAT", ""}, {"BNKTYP", "0"}, {"BNKNDR", "HSBC, USD"},
                    {"TRSCOD", "TRSF"}};
  // The first pass turns the empty rate into 0.00 and fills every display field. The second pass
  // sees each field with its display and rewrites the same values, except that trimming 0.00 again
  // gives 0.0.
  HKCommon::FormatRecord(record);
  QVProperty again = record;
  HKCommon::FormatRecord(again);
  EXPECT_EQ(again["INTRAT"], "0.0");
  EXPECT_EQ(again["C_INTRAT"], "0.0%");
  // With the two rate fields put back, the records must be equal.
  again["INTRAT"] = record["INTRAT"];
  again["C_INTRAT"] = record["C_INTRAT"];
  EXPECT_EQ(again, record);
}

TEST_F(FormatRecordTest, ALookupFailingOnTheThirdRecordStopsThere) {
  // Records 1, 2, 4 and 5 only read names; record 3 needs a branch number
  // back from its name, the lookup that fails.
  QVPropertyVector records(5, QVProperty{{"CCYNBR", "21"}});
  records[2] = QVProperty{{"CCYNBR", "32"}, {"ACCBBK", ""}, {"C_ACCBBK", "HONG KONG"}, {"REQSTS", "AUT"}};
  kst_client::kv::FailOrdinal(309, std::string("table unreadable"));
  // Records 0 and 1 are done. Record 2 has its currency name from step 3 but no C_REQSTS, because
  // step 6 never runs after step 4 throws. Records 3 and 4 are never reached.
  EXPECT_THROW(HKCommon::FormatRecords(records), TException);
  for (int i : {0, 1}) EXPECT_EQ(records[i]["C_CCYNBR"], GBK("港币")) << i;
  EXPECT_EQ(records[2], (QVProperty{{"CCYNBR", "32"}, {"C_CCYNBR", "USD"}, {"ACCBBK", ""}, {"C_ACCBBK", "HONG KONG"},
                                    {"REQSTS", "AUT"}}));
  for (int i : {3, 4}) EXPECT_EQ(records[i], (QVProperty{{"CCYNBR", "21"}})) << i;
}

TEST_F(FormatRecordTest, ADisplayAmountThatIsNoNumberIsRefused) {
  QVProperty record{{"APPAMT", ""}, {"C_APPAMT", "12a"}};
  // Step 1 hands FormatAmount the display 12a, which it refuses with one box and a TException.
  EXPECT_THROW(HKCommon::FormatRecord(record), TException);
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
}

TEST_F(FormatRecordTest, AnOddPairListSkipsItsLastName) {
  QVProperty record{{"REQSTS", "AUT"}, {"TRSCOD", "TRSF"}};
  // TRSCOD has no section after it, so only REQSTS is converted and no C_TRSCOD appears.
  DataHandler::FormatCodes(record, "REQSTS; NCREQSTA; TRSCOD");
  EXPECT_EQ(record, (QVProperty{{"REQSTS", "AUT"}, {"C_REQSTS", "AWAITING"}, {"TRSCOD", "TRSF"}}));
}

}  // namespace
