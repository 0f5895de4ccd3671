#include "hk/services/hk_payee_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "core/record_table.h"
#include "core/t_exception.h"
#include "hk/services/hk_record_format.h"
#include "host/sys_info.h"
#include "platform/desktop/desktop.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/vcl/forms.h"
#include "tests/host_services_support.h"
#include "ui/controls_binding.h"

namespace {

QVProperty Payee(const char* number, const char* account, const char* name, const char* bank, const char* type) {
  return QVProperty{{"CRTSQN", number}, {"CRTACC", account}, {"CRTNDR", name}, {"C_BNKNDR", bank}, {"BNKTYP", type}};
}

class PayeeRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_test::BindHostServicesAndLanguage();
    auto& kv = kst_client::kv::Data();
    kv.SetIni("SYS:PROP:SYSPARAM",
              "[BANKTYPE]\r\n0=LOCAL\r\n1=MAINLAND\r\n2=OTHER\r\n[PBCCYNBR]\r\n21=HKD\r\n32=USD\r\n");
    kv.SetIni("SYS:PROP:NEWHOSTPARAM", "[SYCCYNBR]\r\n21=HKD\r\n32=USD\r\n");
    kv.SetIni("SYS:PROP:HOSTPARAM", "[NCCRTCCY]\r\n21=HKD\r\n32=USD\r\n");
    for (const auto& [code, text] : {std::pair{"KST0098", "Number taken"},
                                     {"QVPY131", "Repeated number"},
                                     {"QVPY132", "Same payee as %1"},
                                     {"KSTP002", "Unknown bank type"},
                                     {"KST0087", "Account"},
                                     {"KST0088", "No."},
                                     {"KST0089", "Name"},
                                     {"KST0090", "Bank"},
                                     {"KST0092", "Agent"},
                                     {"QVPY140", "Not kept: %1"},
                                     {"QVPY141", "Not added: %1"},
                                     {"QVPY192", "Unsendable: %1, %2"},
                                     {"KSTR001", "At most %1 bytes"},
                                     {"KSTR002", "A control character"},
                                     {"KSTR003", "Empty"},
                                     {"KSTR004", "Exponent form"},
                                     {"KSTR005", "Not a currency the window offers (%1)"},
                                     {"KSTR006", "No bank"},
                                     {"KST0064", "Only the basic characters"},
                                     {"KST0099", "Four lines at most"},
                                     {"KST0100", "35 bytes a line"},
                                     {"KST0105", "Only letters and digits"},
                                     {"KST0109", "28 Chinese characters at most"}})
      kst_client::txr::SetMessage(936, code, text);
    WriteBook(DemoBook());
  }

  static QVPropertyVector DemoBook() {
    return {Payee("ZRK0000001", "111", "ALPHA", "HSBC, 21", "0"), Payee("ZRK0000002", "222", "BETA", "HSBC, 32", "0"),
            Payee("ZRK0000003", "333", "GAMMA", "BOC SHENZHEN", "1"),
            Payee("ZRK0000004", "444", "DELTA, LTD", "HSBC HKD", "0")};
  }

  static void WriteBook(const QVPropertyVector& book) { TLocalInfo().SetSection("HKRECVINFO", book); }
  static QVPropertyVector Book() {
    QVPropertyVector book;
    TLocalInfo().GetSection("HKRECVINFO", book);
    return book;
  }
  static std::vector<std::string> Field(const QVPropertyVector& rows, const char* field) {
    std::vector<std::string> out;
    for (const QVProperty& row : rows) out.push_back(row.GetValue(field));
    return out;
  }

  TForm form_{nullptr};
};

TEST_F(PayeeRecords, NextNumberIsTheFirstGap) {
  const struct {
    std::vector<const char*> numbers;
    const char* next;
  } cases[] = {
      {{}, "ZRK0000001"},
      {{"ZRK000001", "zrk0000001", "ZRK00000001", "ABC0000001"}, "ZRK0000001"},
      {{"ZRK0000003", "ZRK0000001"}, "ZRK0000002"},
      {{"ZRK0000001", "ZRK0000002"}, "ZRK0000003"},
      {{"ZRK0000002"}, "ZRK0000001"},
      {{"ZRK0000001", "ZRK0000002", "ZRK0000004"}, "ZRK0000003"},
      {{"ZRK0000001", "ZRK00000x2"}, "ZRK0000002"},
      {{"ZRK0000001", ""}, "ZRK0000002"},
      {{"ZRK9999998", "ZRK0000001"}, "ZRK0000002"},
  };
  for (const auto& c : cases) {
    QVPropertyVector payees;
    for (const char* number : c.numbers) payees.push_back(QVProperty{{"CRTSQN", number}});
    payees.push_back(QVProperty{{"CRTACC", "no number"}});
    EXPECT_EQ(Common::GetNextPayeeNumber(payees), c.next) << c.numbers.size();
  }

  // The number after one in the walk, read as far as its digits go; after
  // the last number the book is full rather than given an eleventh character.
  const std::pair<const char*, const char*> after[] = {{"ZRK0000001", "ZRK0000002"},
                                                       {"ZRK9999998", "ZRK9999999"},
                                                       {"ZRK00000x2", "ZRK0000001"},
                                                       {"ZRK 000041", "ZRK0000042"},
                                                       {"ZRKABCDEFG", "ZRK0000001"},
                                                       // a sign, then at least seven digits
                                                       {"ZRK-000005", "ZRK-0000004"},
                                                       {"ZRK-000001", "ZRK0000000"}};
  for (const auto& [number, next] : after) EXPECT_EQ(Common::NextPayeeNumberAfter(number), next) << number;
  try {
    Common::NextPayeeNumberAfter("ZRK9999999");
    ADD_FAILURE() << "a number past the last";
  } catch (const TException& e) {
    EXPECT_EQ(e.GetMessage(), "KST0396");
  }
}

TEST_F(PayeeRecords, SavingAndCheckingANewPayee) {
  // A known number with another agent bank: the stored payee stays, and
  // nothing is written (the store keeps even the display field a rewrite
  // of the book would drop).
  QVProperty known = Payee("ZRK0000002", "222", "BETA", "HSBC, 32", "0");
  known["AGNNDR"] = "NEW AGENT";
  EXPECT_TRUE(HKCommon::CheckNewPayee(known));
  const std::string stored = "[HKRECVINFO]\r\nCRTSQN=ZRK0000002 ;CRTACC=222 ;BNKNDR=OLD LINE\r\n";
  kst_client::kv::Data().SetText("SYS:LOCALFILE:LOCALINFODATA", stored);
  EXPECT_FALSE(HKCommon::SavePayee(known));
  EXPECT_EQ(kst_client::kv::Data().Text("SYS:LOCALFILE:LOCALINFODATA").value(), stored);
  EXPECT_EQ(Book().size(), 1u);
  EXPECT_EQ(Book()[0].GetValue("AGNNDR"), "");
  EXPECT_EQ(Book()[0].GetValue("CRTNDR"), "");
  WriteBook(DemoBook());

  const struct {
    const char* name;
    QVProperty payee;
    bool accepted;
    const char* box;
  } cases[] = {
      {"known number, same payee", Payee("ZRK0000001", "111", "ALPHA", "HSBC, 21", "0"), true, nullptr},
      {"known number, another account", Payee("ZRK0000001", "119", "ALPHA", "HSBC, 21", "0"), false, "Number taken"},
      {"known number, another bank type", Payee("ZRK0000001", "111", "ALPHA", "HSBC, 21", "2"), false, "Number taken"},
      {"new number, stored payee", Payee("MINE-7", "333", "GAMMA", "BOC SHENZHEN", "1"), false,
       "Same payee as ZRK0000003"},
      {"new number, same account and name at another bank", Payee("MINE-7", "333", "GAMMA", "BOC BEIJING", "1"), true,
       nullptr},
      // A payee that lacks one of the four is no payee to store, whatever its number.
      {"no account", Payee("MINE-8", "", "IOTA", "BOC BEIJING", "1"), false, "Number taken"},
      {"no name", Payee("MINE-8", "888", "", "BOC BEIJING", "1"), false, "Number taken"},
      {"no bank", Payee("MINE-8", "888", "IOTA", "", "1"), false, "Number taken"},
      {"a Hong Kong local payee without bank", Payee("MINE-8", "888", "IOTA", "", "0"), false, "Number taken"},
      // A payee within the bank has no bank line; it shares its bank type with the overseas payees.
      {"a payee within the bank", Payee("MINE-9", "88888888", "IOTA", "", "2"), true, nullptr},
      {"no bank type", Payee("MINE-8", "888", "IOTA", "BOC BEIJING", ""), false, "Number taken"},
      {"a stored payee's number, no bank either", Payee("ZRK0000003", "333", "GAMMA", "", "1"), false, "Number taken"},
      {"nothing but a number", QVProperty{{"CRTSQN", "MINE-8"}}, false, "Number taken"},
      // A bank's name from the bank's list that the book would read back as
      // other fields: the account would become "1, 21".
      {"a bank line holding the book's separator", Payee("MINE-8", "888", "IOTA", "BOC ;CRTACC=1, 21", "0"), false,
       "Not added: Bank"},
      {"a number holding it", Payee("MINE-8 ;CRTNDR=", "888", "IOTA", "BOC, 21", "0"), false, "Not added: No."},
  };
  for (const auto& c : cases) {
    kst::desktop::ClearRecord();
    EXPECT_EQ(HKCommon::CheckNewPayee(c.payee), c.accepted) << c.name;
    EXPECT_EQ(kst::desktop::MessageBoxTexts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{})
        << c.name;
  }

  const QVProperty fresh = Payee("ZRK0000005", "555", "EPSILON", "HSBC, 21", "0");
  EXPECT_TRUE(HKCommon::SavePayee(fresh));
  const QVPropertyVector book = Book();
  ASSERT_EQ(book.size(), 5u);
  EXPECT_EQ(book[4], fresh);
}

TEST_F(PayeeRecords, ImportChecksMarkRepeatedNumbersAndPayees) {
  QVPropertyVector rows;
  for (const char* account : {"1", "2", "3"}) rows.push_back(QVProperty{{"CRTSQN", "P1"}, {"CRTACC", account}});
  rows.push_back(QVProperty{{"CRTACC", "4"}});
  rows.push_back(QVProperty{{"CRTACC", "5"}, {"ERRMSG", "earlier"}});
  HKCommon::CheckImportedPayeeNumbers(rows);
  EXPECT_EQ(Field(rows, "ERRMSG"),
            (std::vector<std::string>{"", "Repeated number", "Repeated number", "", "Repeated number"}));

  auto row = [](const char* number, const char* account, const char* bank) {
    return QVProperty{{"CRTSQN", number}, {"CRTACC", account}, {"CRTNDR", "N"}, {"BNKNDR", bank}, {"C_BNKTYP", "T"}};
  };
  QVPropertyVector import{row("A", "1", "X"),  row("B", "2", "X"),  row("A2", "1", "X"),
                          row("B2", "2", "X"), row("A3", "1", "X"), row("C", "1", "Y")};
  import.push_back(QVProperty{{ "CRTSQN", "E1" }});
  import.push_back(QVProperty{{"CRTSQN", "E2"}, { "CRTACC", "" }});
  import.push_back(QVProperty());
  import.push_back(QVProperty());
  HKCommon::CheckImportedPayeeDuplicates(import);
  EXPECT_EQ(Field(import, "ERRMSG"), (std::vector<std::string>{"", "", "Same payee as A", "Same payee as B",
                                                               "Same payee as A", "", "", "Same payee as E1", "", ""}));

  // Values that differ only where one field ends and the next begins.
  QVPropertyVector boundary{QVProperty{{"CRTSQN", "F"}, {"CRTACC", "12"}, {"CRTNDR", "3"}},
                            QVProperty{{"CRTSQN", "G"}, {"CRTACC", "1"}, {"CRTNDR", "23"}},
                            QVProperty{{"CRTSQN", "H"}, {"CRTACC", "1:"}},
                            QVProperty{{"CRTSQN", "I"}, {"CRTACC", "1"}, {"CRTNDR", ":"}}};
  HKCommon::CheckImportedPayeeDuplicates(boundary);
  EXPECT_EQ(Field(boundary, "ERRMSG"), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(PayeeRecords, TheImportCheckFindsWhatTheWalkOfAcceptedRowsFinds) {
  // Rows over a small alphabet, some fields absent, against the plain walk.
  QVPropertyVector rows;
  const char* const fields[] = {"CRTACC", "CRTNDR", "BNKNDR", "C_BNKTYP"};
  for (int i = 0; i < 400; ++i) {
    QVProperty r{{"CRTSQN", "S" + std::to_string(i)}};
    for (int f = 0; f < 4; ++f) {
      const int v = (i * 7 + f * 13 + i / 5) % 3;
      if (v) r[fields[f]] = std::string(v == 1 ? "a" : "a:1");
    }
    rows.push_back(r);
  }
  QVPropertyVector expected = rows, accepted;
  for (QVProperty& r : expected) {
    const std::int32_t at = accepted.FindByFields("CRTACC,CRTNDR,BNKNDR,C_BNKTYP", r);
    if (at >= 0)
      r["ERRMSG"] = "Same payee as " + accepted[at].GetValue("CRTSQN");
    else
      accepted.push_back(r);
  }
  HKCommon::CheckImportedPayeeDuplicates(rows);
  EXPECT_EQ(Field(rows, "ERRMSG"), Field(expected, "ERRMSG"));
}

// The rows of a payee file, as its columns name them.
QVProperty FileRow(const char* number, const char* account, const char* name, const char* bank, const char* type) {
  return QVProperty{{"CRTSQN", number}, {"CRTACC", account}, {"CRTNDR", name}, {"BNKNDR", bank}, {"C_BNKTYP", type}};
}

TEST_F(PayeeRecords, AnImportIsMergedUnderTheBooksRules) {
  QVPropertyVector book = DemoBook();
  const QVPropertyVector rows{
      FileRow("N1", "555", "EPSILON", "HSBC, USD", "LOCAL"),         // accepted, its bank line coded
      FileRow("ZRK0000002", "999", "OMEGA", "X", "OTHER"),           // a number of the book
      FileRow("N1", "556", "ZETA", "Y", "OTHER"),                    // a number taken earlier in the file
      FileRow("N2", "111", "ALPHA", "HSBC, HKD", "LOCAL"),           // a payee of the book
      FileRow("N2", "777", "ETA", "Z", "OTHER"),                     // N2 stays taken by the repeat
      FileRow("N3", "555", "EPSILON", "HSBC, USD", "LOCAL"),         // a payee accepted before it
      FileRow("N4", "888", "THETA", "BANK OF X, LONDON", "ABROAD"),  // no such bank type
      FileRow("N5", "888", "THETA", "BANK OF X, LONDON", "OTHER"),   // a free-text bank kept as it is
      FileRow("N4", "889", "IOTA", "Q", "OTHER"),                    // N4 stays taken by the unknown type
      FileRow("N1", "890", "KAPPA", "Q", "ABROAD"),                  // the number is looked at first
      // a cell the file tool did not read as it is
      [] {
        QVProperty row = FileRow("N6", "6.22202020011223E+18", "LAMBDA", "Q", "ABROAD");
        row["ERRMSG"] = "Account not read as it is";
        return row;
      }(),
      FileRow("N6", "891", "MU", "Q", "OTHER"),  // N6 stays taken by it
  };
  QVPropertyVector rejected{QVProperty{{"CRTSQN", "stale"}}};
  HKCommon::MergeImportedPayees(book, rows, rejected);
  ASSERT_EQ(book.size(), 6u);
  EXPECT_EQ(
      book[4],
      (QVProperty{
          {"CRTSQN", "N1"}, {"CRTACC", "555"}, {"CRTNDR", "EPSILON"}, {"C_BNKNDR", "HSBC, 32"}, {"BNKTYP", "0"}}));
  EXPECT_EQ(book[5], (QVProperty{{"CRTSQN", "N5"},
                                 {"CRTACC", "888"},
                                 {"CRTNDR", "THETA"},
                                 {"C_BNKNDR", "BANK OF X, LONDON"},
                                 {"BNKTYP", "2"}}));
  EXPECT_EQ(Field(rejected, "CRTSQN"),
            (std::vector<std::string>{"ZRK0000002", "N1", "N2", "N2", "N3", "N4", "N4", "N1", "N6", "N6"}));
  EXPECT_EQ(Field(rejected, "ERRMSG"),
            (std::vector<std::string>{"Repeated number", "Repeated number", "Same payee as ZRK0000001",
                                      "Repeated number", "Same payee as N1", "Unknown bank type", "Repeated number",
                                      "Repeated number", "Account not read as it is", "Repeated number"}));
  EXPECT_EQ(rejected[8]["CRTACC"], "6.22202020011223E+18") << "as the file tool read it";
  EXPECT_EQ(rejected[5]["C_BNKTYP"], "ABROAD") << "the text the user has to mend";
  EXPECT_EQ(rejected[0].count("BNKNDR"), 0u) << "stored payees, plus their reason";
}

// A payee file's rows merged as its table (each row's record made as it is
// merged, its reason beside it) give the book and the review the rows made
// records first give: titles mapped to fields, a field's own column, a
// title given twice (its later cell), short rows, a column named ERRMSG,
// and rows refused for each of the merge's reasons.
TEST_F(PayeeRecords, AFilesRowsMergedAsATableGiveTheBookAndReviewOfItsRecords) {
  const QVStringVector2D mappings(
      "CRTSQN|No.|Number,CRTACC|Account,CRTNDR|Name,BNKNDR|Bank,AGNNDR|Agent,C_BNKTYP|Type", "|", ",", false);
  const QVStringVector2D table{
      {"No.", "Account", "Name", "Bank", "Agent", "Type", "ERRMSG", "Name", "CRTACC"},
      {"N1", "555", "EPSILON", "HSBC, USD", "", "LOCAL", "", "EPSILON 2", ""},   // the later name, accepted
      {"N2", "556", "ZETA", "X BANK", "AG", "OTHER", "from the file", "ZETA", ""},  // accepted, the file's ERRMSG not a reason
      {"ZRK0000002", "999", "OMEGA", "X", "", "OTHER"},                        // a number of the book
      {"N1", "557", "ETA", "Y", "", "OTHER"},                                  // a number taken earlier
      {"N3", "111", "ALPHA", "HSBC, HKD", "", "LOCAL", "", "ALPHA", ""},       // a payee of the book
      {"N4", "888", "THETA", "BANK OF X, LONDON", "", "ABROAD"},                // no such bank type
      {"N5", "123", "IOTA"},                                                   // short: no bank, no type
      {"N6", "", "KAPPA", "Q", "", "OTHER", "", "KAPPA", "62000"},             // the account from its own column
      {"N7", "777", "LAMBDA", "Q", "", "OTHER"},                               // refused by the file tool
      {"N8", "778", "MU", "Q", "", "OTHER", "", "MU", ""},                     // accepted
      {"N9", "556", "ZETA", "X BANK", "", "OTHER", "", "ZETA", ""},            // the same payee as N2 (its later name)
      {"N10"},                                                                 // a number alone
  };
  const QVStringVector reasons{"", "", "", "", "", "", "", "", "Account not read as it is"};

  QVPropertyVector recordBook = DemoBook(), recordReview;
  QVPropertyVector records;
  RecordTable(QVStringVector2D(table), 0).MoveInto(records, mappings);
  for (std::size_t i = 0; i < records.size(); ++i) records[i]["ERRMSG"] = i < reasons.size() ? reasons[i] : "";
  HKCommon::MergeImportedPayees(recordBook, std::move(records), recordReview);

  QVPropertyVector tableBook = DemoBook(), tableReview{QVProperty{{"CRTSQN", "stale"}}};
  RecordRows rows(RecordTable(QVStringVector2D(table), 0), mappings);
  HKCommon::MergeImportedPayees(tableBook, std::move(rows), reasons, tableReview);
  EXPECT_TRUE(rows.empty());

  EXPECT_EQ(tableBook, recordBook);
  EXPECT_EQ(tableReview, recordReview);
  // Both roads did merge and refuse: the comparison is of something.
  EXPECT_EQ(Field(tableBook, "CRTSQN"),
            (std::vector<std::string>{"ZRK0000001", "ZRK0000002", "ZRK0000003", "ZRK0000004", "N1", "N2", "N6", "N8"}));
  EXPECT_EQ(tableBook[4].GetValue("CRTNDR"), "EPSILON 2");
  EXPECT_EQ(tableBook[6].GetValue("CRTACC"), "62000");
  EXPECT_EQ(Field(tableReview, "CRTSQN"),
            (std::vector<std::string>{"ZRK0000002", "N1", "N3", "N4", "N5", "N7", "N9", "N10"}));
  EXPECT_EQ(Field(tableReview, "ERRMSG"),
            (std::vector<std::string>{"Repeated number", "Repeated number", "Same payee as ZRK0000001",
                                      "Unknown bank type", "Unknown bank type", "Account not read as it is",
                                      "Same payee as N2", "Unknown bank type"}));

  // Into the book held packed (the payee window's), the same book and
  // review; and so for the review's rows merged again, each refused again
  // by the numbers and payees the packed book holds.
  RecordBook packedBook(DemoBook());
  QVPropertyVector packedReview{QVProperty{{"CRTSQN", "stale"}}};
  HKCommon::MergeImportedPayees(packedBook, RecordRows(RecordTable(QVStringVector2D(table), 0), mappings), reasons,
                                packedReview);
  EXPECT_TRUE(packedBook == recordBook);
  EXPECT_EQ(packedReview, recordReview);
  QVPropertyVector again = recordReview;
  again.push_back(
      QVProperty{{"CRTSQN", "N11"}, {"CRTACC", "12"}, {"CRTNDR", "NU"}, {"BNKNDR", "Q"}, {"C_BNKTYP", "OTHER"}});
  for (QVProperty& row : again) row.erase("ERRMSG");
  HKCommon::MergeImportedPayees(packedBook, again, packedReview);
  HKCommon::MergeImportedPayees(recordBook, again, recordReview);
  EXPECT_TRUE(packedBook == recordBook);
  EXPECT_EQ(packedReview, recordReview);
  // Without its reason N7 is taken, and so is the new N11; the rest are
  // refused again.
  EXPECT_EQ(Field(static_cast<QVPropertyVector>(packedBook), "CRTSQN"),
            (std::vector<std::string>{"ZRK0000001", "ZRK0000002", "ZRK0000003", "ZRK0000004", "N1", "N2", "N6", "N8",
                                      "N7", "N11"}));
  EXPECT_EQ(packedReview.size(), again.size() - 2);
}

// Every payee the merge accepts reads back from the store exactly as
// accepted: a field the book's record text cannot carry as given refuses
// its row, naming the field; blanks at a field's ends, which the store
// drops, are dropped at once. Rows that read back are taken as before.
TEST_F(PayeeRecords, EveryPayeeTheMergeAcceptsReadsBackFromTheStoreAsAccepted) {
  auto row = [](const char* number, const char* account, const std::string& name, const std::string& bank,
                const char* agent, const char* type) {
    return QVProperty{{"CRTSQN", number}, {"CRTACC", account}, {"CRTNDR", name},
                      {"BNKNDR", bank},   {"AGNNDR", agent},   {"C_BNKTYP", type}};
  };
  const struct {
    const char* name;
    QVProperty row;
    const char* refused;     // nullptr: accepted
    QVProperty stored = {};  // of an accepted row
  } cases[] = {
      {"the separator in the number", row("N1 ;CRTACC=9", "1", "ONE", "B", "", "OTHER"), "Not kept: No."},
      {"in the account", row("N2", "GB13 ;CRTNDR=X", "TWO", "B", "", "OTHER"), "Not kept: Account"},
      {"in the name, naming another payee's account", row("N3", "GB13", "ACME LTD ;CRTACC=999999999", "B", "", "OTHER"),
       "Not kept: Name"},
      {"in the bank, naming another payee's number",
       row("N4", "GB14", "FOUR", "BANK OF X ;CRTSQN=ZRK0000001", "", "OTHER"), "Not kept: Bank"},
      {"in a local bank line", row("N5", "GB15", "FIVE", "HSBC ;CRTACC=1, HKD", "", "LOCAL"), "Not kept: Bank"},
      {"in the agent bank", row("N6", "GB16", "SIX", "B", "AGENT ;UNIT 5", "OTHER"), "Not kept: Agent"},
      {"in the bank type's text", row("N7", "GB17", "SEVEN", "B", "", "OTHER ;BNKTYP=0"), "Unknown bank type"},
      {"an everyday name that would lose its end", row("N8", "GB18", "ACME LTD ; UNIT 5", "B", "", "OTHER"),
       "Not kept: Name"},
      {"the text the store writes for a line break", row("N9", "GB19", "A<+Nx7Ytsc/>B", "B", "", "OTHER"),
       "Not kept: Name"},
      // The store's file ends at a NUL: the payee and every later one would
      // be lost from it.
      {"a NUL in the name", row("N11", "GB21", std::string("NA\0ME", 5), "B", "", "OTHER"), "Not kept: Name"},
      {"a NUL in the bank", row("N12", "GB22", "TWELVE", std::string("B\0X", 3), "", "OTHER"), "Not kept: Bank"},
      {"a row the review passed on, still holding it",
       [&] {
         QVProperty passed = row("N10", "GB20", "TEN ;CRTNDR=", "B", "", "OTHER");
         passed["ERRMSG"] = "";
         return passed;
       }(),
       "Not kept: Name"},
      {"blanks at every field's ends", row(" B1 ", " 111 ", " BLANK NAME ", " BANK B, HKD ", " AGENT B ", " LOCAL "),
       nullptr,
       QVProperty{{"CRTSQN", "B1"},
                  {"CRTACC", "111"},
                  {"CRTNDR", "BLANK NAME"},
                  {"C_BNKNDR", "BANK B, 21"},
                  {"AGNNDR", "AGENT B"},
                  {"BNKTYP", "0"}}},
      {"a blank before a number of the book", row(" ZRK0000001", "1", "X", "B", "", "OTHER"), "Repeated number"},
      {"commas, brackets, Chinese text and a line break",
       row("C1", "12-3(4)", "WONG, A-B (HK)" + GBK("陈大文") + "\r\nLINE 2", "BANK (X), A-B.C", "", "OTHER"), nullptr,
       QVProperty{{"CRTSQN", "C1"},
                  {"CRTACC", "12-3(4)"},
                  {"CRTNDR", "WONG, A-B (HK)" + GBK("陈大文") + "\r\nLINE 2"},
                  {"C_BNKNDR", "BANK (X), A-B.C"},
                  {"AGNNDR", ""},
                  {"BNKTYP", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVPropertyVector book = DemoBook(), rejected;
    HKCommon::MergeImportedPayees(book, QVPropertyVector{c.row}, rejected);
    EXPECT_EQ(Field(rejected, "ERRMSG"), c.refused ? std::vector<std::string>{c.refused} : std::vector<std::string>{});
    ASSERT_EQ(book.size(), c.refused ? 4u : 5u);
    if (!c.refused) {
      EXPECT_EQ(book[4], c.stored);
    }
    WriteBook(book);
    EXPECT_EQ(Book(), book) << "the book reads back as merged";
    EXPECT_EQ(Book()[0], DemoBook()[0]) << "the book's own payee keeps its account";
  }
}

// An import takes only what a window sends: a row whose field breaks the
// remittance's rule for it goes to the review naming the field and the
// rule, the rule the editor holds typed text to.
TEST_F(PayeeRecords, ARowNoWindowCouldSendGoesToTheReviewNamingFieldAndRule) {
  auto row = [](const std::string& account, const std::string& name, const std::string& bank, const std::string& agent,
                const char* type) {
    return QVProperty{{"CRTSQN", "U1"}, {"CRTACC", account}, {"CRTNDR", name},
                      {"BNKNDR", bank}, {"AGNNDR", agent},  {"C_BNKTYP", type}};
  };
  const std::string fourLines = "L1\r\nL2\r\nL3\r\nL4";
  const std::string chinese28 = GBK("一二三四五六七八九十一二三四\r\n一二三四五六七八九十一二三四");
  const struct {
    const char* name;
    QVProperty row;
    const char* refused;  // nullptr: accepted
  } cases[] = {
      {"a fifth line", row("1", fourLines + "\r\nL5", "B", "", "OTHER"), "Unsendable: Name, Four lines at most"},
      {"four lines", row("1", fourLines, "B", "", "OTHER"), nullptr},
      {"29 Chinese characters", row("1", chinese28 + GBK("五"), "B", "", "OTHER"),
       "Unsendable: Name, 28 Chinese characters at most"},
      {"28 Chinese characters", row("1", chinese28, "B", "", "OTHER"), nullptr},
      // A mainland name and address on one line: 16 Chinese characters but
      // 37 bytes; split at a line break, as the editor wants it, it is sent.
      {"a name and address on one line of 37 bytes", row("1", GBK("陈大文 北京市朝阳区建国路八十八号") + " 8-9", "B", "", "OTHER"),
       "Unsendable: Name, 35 bytes a line"},
      {"the same split at a line break", row("1", GBK("陈大文\r\n北京市朝阳区建国路八十八号") + " 8-9", "B", "", "OTHER"),
       nullptr},
      {"a line of 36 bytes", row("1", "L1\r\n" + std::string(36, 'A'), "B", "", "OTHER"),
       "Unsendable: Name, 35 bytes a line"},
      {"a line of 35 bytes", row("1", "L1\r\n" + std::string(35, 'A'), "B", "", "OTHER"), nullptr},
      {"a bank line of 36 bytes", row("1", "NAME", std::string(36, 'B'), "", "OTHER"),
       "Unsendable: Bank, 35 bytes a line"},
      {"an agent line of 36 bytes", row("1", "NAME", "B", std::string(36, 'C'), "OTHER"),
       "Unsendable: Agent, 35 bytes a line"},
      {"a DEL", row("1", "NAME\x7F", "B", "", "OTHER"), "Unsendable: Name, Only the basic characters"},
      {"another control character", row("1", "NAME\r\nADDR\x01", "B", "", "OTHER"),
       "Unsendable: Name, Only the basic characters"},
      {"a tab in the bank", row("1", "NAME", "BANK\tX", "", "OTHER"), "Unsendable: Bank, Only the basic characters"},
      {"a fifth line in a local bank line, judged once its currency is cut",
       row("1", "NAME", "B\r\nB\r\nB\r\nB\r\nB, HKD", "", "LOCAL"), "Unsendable: Bank, Four lines at most"},
      {"a local bank line of four lines and its currency", row("1", "NAME", "B\r\nB\r\nB\r\nB, HKD", "", "LOCAL"),
       nullptr},
      {"a fifth line in the agent bank", row("1", "NAME", "B", fourLines + "\r\nL5", "OTHER"),
       "Unsendable: Agent, Four lines at most"},
      // Only the basic characters, CR, LF and Chinese characters go out in a
      // remittance's free text; an account takes the basic characters alone.
      {"a quote in the name", row("1", "ACME \"BEST\" LTD", "B", "", "OTHER"),
       "Unsendable: Name, Only the basic characters"},
      {"an equals sign and a semicolon in the name", row("1", "WONG, A=B (HK);X", "B", "", "OTHER"),
       "Unsendable: Name, Only the basic characters"},
      {"a slash in the bank", row("1", "NAME", "5/F BANK", "", "OTHER"), "Unsendable: Bank, Only the basic characters"},
      {"the euro sign, one byte, in the agent bank", row("1", "NAME", "B", "EUR\x80", "OTHER"),
       "Unsendable: Agent, Only the basic characters"},
      {"full-width brackets, Chinese characters", row("1", GBK("（香港）有限公司"), "B", "", "OTHER"), nullptr},
      {"every basic character", row("1", "AZ az 09 (+,-.)", "B", "", "OTHER"), nullptr},
      {"Chinese in the account", row(GBK("帐号") + "1", "NAME", "B", "", "OTHER"),
       "Unsendable: Account, Only letters and digits"},
      {"a hash in the account", row("004#512", "NAME", "B", "", "OTHER"), "Unsendable: Account, Only letters and digits"},
      {"the account's basic characters", row("GB-12 (3)+4,5.6", "NAME", "B", "", "OTHER"), nullptr},
      {"the account before the name", row("004#512", "A=B", "B", "", "OTHER"),
       "Unsendable: Account, Only letters and digits"},
      // The rule holds in every field, for every bank type.
      {"an empty name", row("1", "", "B", "", "OTHER"), "Unsendable: Name, Empty"},
      {"a lone CR in the name", row("1", "A\rB", "B", "", "OTHER"), "Unsendable: Name, A control character"},
      {"an account in a spreadsheet's exponent form", row("2.00001509200123E+017", "NAME", "B", "", "OTHER"),
       "Unsendable: Account, Exponent form"},
      {"an account of 141 bytes", row(std::string(141, '1'), "NAME", "B", "", "OTHER"),
       "Unsendable: Account, At most 140 bytes"},
      {"an account of 140 bytes", row(std::string(140, '1'), "NAME", "B", "", "OTHER"), nullptr},
      {"a local bank in a currency the window does not offer", row("1", "NAME", "HSBC, JPY", "", "LOCAL"),
       "Unsendable: Bank, Not a currency the window offers (HKD, USD)"},
      {"a local bank without its name", row("1", "NAME", "HKD", "", "LOCAL"), "Unsendable: Bank, Not a currency the window offers (HKD, USD)"},
      {"a local bank line of a quote, its currency cut", row("1", "NAME", "A\"B, HKD", "", "LOCAL"),
       "Unsendable: Bank, Only the basic characters"},
      {"a mainland branch left empty", row("1", "NAME", "", "", "MAINLAND"), "Unsendable: Bank, No bank"},
      {"a payee within the bank", row("60012345", "NAME", "", "", "OTHER"), nullptr},
      {"an overseas payee without its bank", row("GB29", "NAME", "", "", "OTHER"), "Unsendable: Bank, No bank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVPropertyVector book = DemoBook(), rejected;
    HKCommon::MergeImportedPayees(book, QVPropertyVector{c.row}, rejected);
    EXPECT_EQ(Field(rejected, "ERRMSG"), c.refused ? std::vector<std::string>{c.refused} : std::vector<std::string>{});
    EXPECT_EQ(book.size(), c.refused ? 4u : 5u);
    RecordProperty(c.name, rejected.empty() ? "taken" : rejected[0].GetValue("ERRMSG"));
  }
}

// Only a Hong Kong local payee's bank line ends in a currency: any other
// bank line keeps its last word, however it reads, wherever the payee goes.
TEST_F(PayeeRecords, OnlyALocalPayeesBankLineEndsInACurrency) {
  const struct {
    const char* name;
    QVProperty payee;
    const char* line;   // BNKNDR after formatting
    const char* coded;  // C_BNKNDR after formatting
  } cases[] = {
      {"stored, other bank", QVProperty{{"BNKTYP", "2"}, {"C_BNKNDR", "ETAGE 32"}}, "ETAGE 32", "ETAGE 32"},
      {"typed, other bank by its text", QVProperty{{"C_BNKTYP", "OTHER"}, {"BNKNDR", "FLOOR HKD"}}, "FLOOR HKD",
       "FLOOR HKD"},
      {"typed, mainland branch", QVProperty{{"BNKTYP", "1"}, {"BNKNDR", "BRANCH, USD"}}, "BRANCH, USD", "BRANCH, USD"},
      {"unknown bank type", QVProperty{{"C_BNKTYP", "ABROAD"}, {"BNKNDR", "X, USD"}}, "X, USD", "X, USD"},
      {"stored, local", QVProperty{{"BNKTYP", "0"}, {"C_BNKNDR", "HSBC, 21"}}, "HSBC, HKD", "HSBC, 21"},
      {"typed, local by its text", QVProperty{{"C_BNKTYP", "LOCAL"}, {"BNKNDR", "HSBC, USD"}}, "HSBC, USD", "HSBC, 32"},
  };
  for (const auto& c : cases) {
    QVProperty payee = c.payee;
    HKCommon::FormatPayee(payee);
    EXPECT_EQ(payee.GetValue("BNKNDR"), c.line) << c.name;
    EXPECT_EQ(payee.GetValue("C_BNKNDR"), c.coded) << c.name;
  }

  // The book's paths: listed (and so printed and exported), offered to a
  // window, imported.
  QVPropertyVector book = DemoBook();
  book.push_back(Payee("ZRK0000005", "555", "EPSILON", "ETAGE 32", "2"));
  WriteBook(book);
  TForm form(nullptr);
  auto* view = new TQVListView(&form);
  HKCommon::FillPayeeList(book, *view);
  EXPECT_EQ(view->Cell(4, 3), "ETAGE 32");
  QVPropertyVector read, offered;
  HKCommon::ReadOfferedPayees("2", "", read, offered);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].GetValue("BNKNDR"), "ETAGE 32");
  QVPropertyVector rejected;
  HKCommon::MergeImportedPayees(book, {FileRow("N1", "666", "ZETA", "ACME TOWER FLOOR HKD", "OTHER")}, rejected);
  EXPECT_TRUE(rejected.empty());
  EXPECT_EQ(book.back().GetValue("C_BNKNDR"), "ACME TOWER FLOOR HKD");
}

// Display fields a store still holds are not taken: the bank line and the
// bank type's text are derived again.
TEST_F(PayeeRecords, TheBookIsReadWithoutDisplayFields) {
  kst_client::kv::Data().SetText("SYS:LOCALFILE:LOCALINFODATA",
                                 "[HKRECVINFO]\r\nCRTSQN=ZRK0000001 ;CRTACC=111 ;CRTNDR=ALPHA ;BNKNDR=HSBC, STALE ;"
                                 "C_BNKNDR=HSBC, 21 ;BNKTYP=0 ;C_BNKTYP=OLD TEXT\r\n");
  const QVPropertyVector book = HKCommon::ReadPayeeBook();
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(book[0], Payee("ZRK0000001", "111", "ALPHA", "HSBC, 21", "0"));
  QVPropertyVector read, offered;
  HKCommon::ReadOfferedPayees("0", "21", read, offered);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].GetValue("BNKNDR"), "HSBC");
  EXPECT_EQ(offered[0].GetValue("C_BNKTYP"), "LOCAL");
}

TEST_F(PayeeRecords, TheMergeTakesAPayeeAsTheSameByAccountNameBankAndBankType) {
  // Against ZRK0000003 ("333", "GAMMA", "BOC SHENZHEN", mainland): each row
  // differs from it in one field.
  const struct {
    const char* name;
    QVProperty row;
    const char* refused;  // nullptr: accepted
  } cases[] = {
      {"all four the same, another agent bank",
       QVProperty{{"CRTSQN", "K1"},
                  {"CRTACC", "333"},
                  {"CRTNDR", "GAMMA"},
                  {"BNKNDR", "BOC SHENZHEN"},
                  {"AGNNDR", "AGENT"},
                  {"C_BNKTYP", "MAINLAND"}},
       "Same payee as ZRK0000003"},
      {"another account", FileRow("K2", "334", "GAMMA", "BOC SHENZHEN", "MAINLAND"), nullptr},
      {"another name", FileRow("K3", "333", "GAMMB", "BOC SHENZHEN", "MAINLAND"), nullptr},
      {"another bank", FileRow("K4", "333", "GAMMA", "BOC BEIJING", "MAINLAND"), nullptr},
      {"another bank type", FileRow("K5", "333", "GAMMA", "BOC SHENZHEN", "OTHER"), nullptr},
  };
  for (const auto& c : cases) {
    QVPropertyVector book = DemoBook(), rejected;
    HKCommon::MergeImportedPayees(book, QVPropertyVector{c.row}, rejected);
    EXPECT_EQ(book.size(), c.refused ? 4u : 5u) << c.name;
    EXPECT_EQ(Field(rejected, "ERRMSG"), c.refused ? std::vector<std::string>{c.refused} : std::vector<std::string>{})
        << c.name;
  }
}

// The list shows each payee as FormatPayee makes it, whichever payees
// share their bank fields (the list formats each set of them once), and a
// payee holding fields of its own beyond the book's is formatted whole.
TEST_F(PayeeRecords, TheListShowsEachPayeeAsItIsFormatted) {
  const QVPropertyVector payees = {
      QVProperty{{"CRTSQN", "1"}, {"BNKTYP", "0"}, {"C_BNKNDR", "HSBC, 21"}},
      QVProperty{{"CRTSQN", "2"}, {"BNKTYP", "0"}, {"BNKNDR", "HSBC, 21"}},
      QVProperty{{"CRTSQN", "3"}, {"BNKTYP", "0"}, {"C_BNKNDR", "HSBC, 21"}, {"CRTNDR", "A\r\nB"}},
      QVProperty{{"CRTSQN", "4"}, {"C_BNKTYP", "LOCAL"}, {"BNKNDR", "HSBC, USD"}, {"ERRMSG", "why"}},
      QVProperty{{"CRTSQN", "5"}, {"BNKTYP", "2"}, {"C_BNKNDR", "ETAGE 32"}, {"AGNNDR", "AGENT"}},
      QVProperty{{"CRTSQN", "6"}, {"BNKTYP", "2"}},
      QVProperty{{"CRTSQN", "7"}, {"BNKTYP", ""}, {"C_BNKNDR", "ETAGE 32"}},
      QVProperty{{"CRTSQN", "8"}, {"BNKTYP", "0"}, {"C_BNKNDR", "HSBC, 21"}, {"CCYNBR", "32"}, {"BNKNDR", "X"}},
      QVProperty{{"CRTSQN", "9"}, {"BNKTYP", "0"}, {"C_BNKNDR", "HSBC, 21"}},
      QVProperty{{"CRTSQN", "10"},
                 {"BNKTYP", "2"},
                 {"C_BNKNDR", "ETAGE 32"},
                 {"AGNNDR", "A"},
                 {"CRTACC", "1"},
                 {"CRTNDR", "N"},
                 {"ERRMSG", "many fields"},
                 {"X1", ""},
                 {"X2", "x"},
                 {"ZZ", "z"}},
  };
  // As records, and held packed as the payee window holds its book.
  for (const bool packed : {false, true}) {
    auto* view = new TQVListView(&form_);
    if (packed) {
      HKCommon::FillPayeeList(RecordBook(payees), *view);
    } else {
      HKCommon::FillPayeeList(payees, *view);
    }
    ASSERT_EQ(view->Items()->Count(), static_cast<int>(payees.size()));
    const std::vector<std::string> fields = kst::qvctl::SplitFieldList(HKCommon::kPayeeReviewFields);
    for (std::size_t r = 0; r < payees.size(); ++r) {
      QVProperty shown = payees[r];
      HKCommon::FormatPayee(shown);
      for (std::size_t c = 0; c < fields.size(); ++c)
        EXPECT_EQ(view->Cell(static_cast<int>(r), static_cast<int>(c)), shown.GetValue(fields[c]))
            << (packed ? "packed " : "") << "payee " << r + 1 << ", " << fields[c];
    }
  }
}

TEST_F(PayeeRecords, ListRemoveAndClear) {
  auto* view = new TQVListView(&form_);
  QVPropertyVector book = Book();
  book.push_back(Payee("ZRK0000001", "999", "TWIN", "X", "2"));
  HKCommon::FillPayeeList(book, *view);
  ASSERT_EQ(view->Items()->Count(), 5);
  EXPECT_EQ(view->Cell(0, 3), "HSBC, HKD");
  EXPECT_EQ(view->Cell(2, 5), "MAINLAND");
  EXPECT_EQ(book[0].GetValue("BNKNDR"), "");  // the caller's records are not formatted

  view->Items()->Item(0)->SetSelected(true);
  view->Items()->Item(2)->SetSelected(true);
  view->Items()->Item(4)->SetSelected(true);
  RecordBook packed(book);
  HKCommon::RemoveSelectedPayees(*view, packed, "CRTSQN", 0);
  // Two selected rows carry ZRK0000001: the first payee of it goes, then the second.
  EXPECT_EQ(Field(static_cast<QVPropertyVector>(packed), "CRTACC"), (std::vector<std::string>{"222", "444"}));

  auto* number = new TQVEdit(&form_);
  number->DataField = "CRTSQN";
  number->SetText("ZRK0000009");
  auto* bank = new TQVEdit(&form_);
  bank->DataField = "BNKNDR";
  bank->SetText("HSBC");
  HKCommon::ClearPayeeFields(&form_);
  EXPECT_EQ(number->Text(), "");
  EXPECT_EQ(bank->Text(), "HSBC");
}

TEST_F(PayeeRecords, TheDropDownOffersThePayeesOfTheTypeAndCurrency) {
  auto* edit = new TQVListEdit(&form_);
  edit->SetParent(&form_);
  edit->DataField = "CRTACC";
  form_.Show();

  // Not focused: the drop-down keeps what it holds.
  HKCommon::ShowPayeeDropDown(*edit, "0", "21");
  EXPECT_EQ(edit->RowCount(), 0);
  EXPECT_EQ(edit->Columns().Count(), 0);

  edit->SetFocus();
  const struct {
    const char* type;
    const char* currency;
    const char* text;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      // A line with a blank alone before its currency keeps the bank's whole name too.
      {"0", "21", "", {{"111", "ZRK0000001", "ALPHA", "HSBC", ""}, {"444", "ZRK0000004", "DELTA, LTD", "HSBC", ""}}},
      {"0", "32", "", {{"222", "ZRK0000002", "BETA", "HSBC", ""}}},
      {"0", "", "", {}},  // every local bank line ends in a known currency
      {"1", "", "", {{"333", "ZRK0000003", "GAMMA", "BOC SHENZHEN", ""}}},
      {"1", "21", "3", {{"333", "ZRK0000003", "GAMMA", "BOC SHENZHEN", ""}}},
      {"1", "21", "4", {}},
  };
  for (const auto& c : cases) {
    edit->SetText(c.text);
    HKCommon::ShowPayeeDropDown(*edit, c.type, c.currency);
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < edit->RowCount(); ++i) rows.push_back(edit->Row(i));
    EXPECT_EQ(rows, c.rows) << c.type << "/" << c.currency << "/" << c.text;
  }
  ASSERT_EQ(edit->Columns().Count(), 5);
  EXPECT_EQ(edit->Columns().Items(0)->Caption(), "Account");
  EXPECT_EQ(edit->Columns().Items(4)->Width, 180);

  // The local filter cuts the bank line just before its last separator:
  // ", ", a lone comma or a lone blank.
  QVPropertyVector out{QVProperty{{"CRTSQN", "kept"}}};
  HKCommon::FilterPayees(QVPropertyVector{QVProperty{{"BNKTYP", "0"}, {"BNKNDR", "WING LUNG BANK, USD"}},
                                          QVProperty{{"BNKTYP", "0"}, {"BNKNDR", "DAH SING BANK,USD"}},
                                          QVProperty{{"BNKTYP", "0"}, {"BNKNDR", "CHONG HING BANK USD"}},
                                          QVProperty{{"BNKTYP", "0"}, {"BNKNDR", " USD"}},
                                          QVProperty{{"BNKTYP", "0"}, {"BNKNDR", "NOSEPARATOR"}},
                                          QVProperty{{"BNKTYP", "1"}, {"BNKNDR", "X, USD"}}},
                         "0", "32", out);
  EXPECT_EQ(Field(out, "BNKNDR"),
            (std::vector<std::string>{"", "WING LUNG BANK", "DAH SING BANK", "CHONG HING BANK", "", "NOSEPARATOR"}));

  QVPropertyVector found{QVProperty{{"A", "old"}}};
  HKCommon::FilterRecordsByText(found, Book(), "CRTNDR", "A");
  EXPECT_EQ(Field(found, "CRTSQN"), (std::vector<std::string>{"ZRK0000001", "ZRK0000002", "ZRK0000003", "ZRK0000004"}));
  HKCommon::FilterRecordsByText(found, Book(), "CRTNDR", "a");
  EXPECT_TRUE(found.empty());
}

// The demo profile's book: payees of every bank type, the Hong Kong local
// ones in two currencies, stored as the windows store them (their stored
// fields only), one number free; each code page offers the same payees.
TEST(DemoPayeeBook, OffersPayeesOfEveryBankTypeAndFillsItsGap) {
  for (const int codePage : {936, 950, 437}) {
    SCOPED_TRACE(codePage);
    kst_test::BindHostServicesAndLanguage(codePage, true);
    QVPropertyVector stored;
    TLocalInfo().GetSection("HKRECVINFO", stored);
    for (const QVProperty& payee : stored)
      EXPECT_EQ(payee, HKCommon::StoredPayee(payee, true)) << payee.GetValue("CRTSQN");
    QVPropertyVector book = HKCommon::ReadPayeeBook();
    HKCommon::FormatPayees(book);
    const struct {
      const char* type;
      const char* currency;
      std::vector<std::string> numbers;
    } cases[] = {
        {"0", "21", {"ZRK0000001", "ZRK0000003"}},
        {"0", "32", {"ZRK0000002"}},
        {"1", "", {"ZRK0000004", "ZRK0000005"}},
        {"2", "", {"ZRK0000007", "ZRK0000008"}},
    };
    for (const auto& c : cases) {
      QVPropertyVector found;
      HKCommon::FilterPayees(book, c.type, c.currency, found);
      std::vector<std::string> numbers;
      for (const QVProperty& payee : found) {
        numbers.push_back(payee.GetValue("CRTSQN"));
        EXPECT_FALSE(payee.GetValue("CRTACC").empty() || payee.GetValue("CRTNDR").empty() ||
                     payee.GetValue("BNKNDR").empty());
        if (std::string(c.type) == "2") {
          EXPECT_FALSE(payee.GetValue("AGNNDR").empty());
        }
        // A local payee's bank line is cut to the bank's name.
        if (std::string(c.type) == "0") {
          const QVString coded = payee.GetValue("C_BNKNDR");
          EXPECT_EQ(payee.GetValue("BNKNDR"), coded.substr(0, coded.rfind(", ")));
        }
      }
      EXPECT_EQ(numbers, c.numbers) << c.type << "/" << c.currency;
    }
    EXPECT_EQ(Common::GetNextPayeeNumber(book), "ZRK0000006");
  }
}

}  // namespace
