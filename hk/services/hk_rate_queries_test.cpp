/*
 * Drives the rate queries through the query fixture's replies and checks what reaches a list view
 * or the rows: the exchange-rate view, the interest matrix of terms by tiers, a currency pair's
 * rate, and what a failed query leaves. SetUp writes the code tables and caption texts that the
 * formatter and the matrix read, and it creates one list view on a form that each test draws into.
 * Captions and Cells read that view back as plain strings.
 */
#include "hk/services/hk_rate_queries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/txr/txr.h"
#include "comm/query_fixture_test.h"
#include "hk/services/hk_record_format.h"
#include "platform/desktop/desktop.h"
#include "platform/vcl/forms.h"

namespace {

namespace zovuz = kst_client::zovuz;

class RateQueries : public kst_test::QueryRoad {
 protected:
  void SetUp() override {
    QueryRoad::SetUp();
    auto& kv = kst_client::kv::Data();
    // These are the currency numbers for the reply's CCYNBR fields, the term names the matrix rows
    // show, and the one rate type the table knows, so a type of 1 stays as the bank's code.
    kv.SetIni("SYS:PROP:NEWHOSTPARAM", "[SYCCYNBR]\r\n21=HKD\r\n32=USD\r\n35=EUR\r\n43=GBP\r\n65=JPY\r\n10=CNY\r\n");
    kv.SetIni("SYS:PROP:HOSTPARAM",
              "[NCDPSTXT]\r\nD07=7 DAYS\r\nM01=1 MONTH\r\nM03=3 MONTHS\r\nY01=1 YEAR\r\n[NCMRKTYP]\r\n0=NOTES\r\n");
    // The caption pieces the matrix joins: the first column's title, the text between a tier's
    // lower and upper amount, and the ending of the open top tier.
    for (const auto& [code, text] : {std::pair{"KST0110", "TERM"}, {"KST0111", " TO "}, {"KST0112", " AND ABOVE"}})
      kst_client::txr::SetMessage(936, code, text);
    view_ = new TQVListView(&form_);
  }

  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < view_->Columns()->GetCount(); ++i) captions.push_back(view_->Columns()->Items(i)->Caption());
    return captions;
  }
  // Each row is read as wide as the column count, so a cell the matrix leaves empty compares as an
  // empty string.
  std::vector<std::vector<std::string>> Cells() const {
    std::vector<std::vector<std::string>> cells(view_->Items()->Count());
    for (int row = 0; row < view_->Items()->Count(); ++row)
      for (int col = 0; col < view_->Columns()->GetCount(); ++col) cells[row].push_back(view_->Cell(row, col));
    return cells;
  }

  TForm form_{nullptr};
  TQVListView* view_ = nullptr;
};

// A raw reply row; FormatRecords later adds C_DPSTXT from NCDPSTXT, a grouped C_AMTAMT and a
// C_INTRAT with its percent sign.
QVProperty Tier(const char* term, const char* bound, const char* rate) {
  return QVProperty{{"DPSTXT", term}, {"AMTAMT", bound}, {"INTRAT", rate}};
}

// The rate type in the words of its code table; one the table does not
// name as the bank sent it.
TEST_F(RateQueries, ExchangeRatesWithoutTrailingZeros) {
  view_->SetColumns("Currency:80:L; Type:40:L; Buying:80:R; Selling:80:R");
  ASSERT_TRUE(HKCommon::QueryFxRates(*view_));
  const auto cells = Cells();
  // The fixture's exchange reply holds eleven rates. Row 0's type 0 reads NOTES from NCMRKTYP, row
  // 1's type 1 has no entry and stays 1, and the rates lose their trailing zeros.
  ASSERT_EQ(cells.size(), 11u);
  EXPECT_EQ(cells[0], (std::vector<std::string>{"CNY", "NOTES", "1.065", "1.095"}));
  EXPECT_EQ(cells[1], (std::vector<std::string>{"CNY", "1", "1.072", "1.088"}));
  EXPECT_EQ(cells[3], (std::vector<std::string>{"USD", "NOTES", "7.75", "7.83"}));
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());

  // A failed query adds nothing and returns false after its one box.
  const int before = view_->Items()->Count();
  // Makes the next NTCURRAT call a refusal, which the query road shows as the one box counted
  // below.
  zovuz::FailNext("NTCURRAT", {zovuz::Fault::kRefusal, 0, "E001", "down"});
  EXPECT_FALSE(HKCommon::QueryFxRates(*view_));
  EXPECT_EQ(view_->Items()->Count(), before);
  EXPECT_EQ(kst::desktop::MessageBoxes().size(), 1u);
}

TEST_F(RateQueries, InterestRatesAsTermsByTiers) {
  QVPropertyVector rows;
  ASSERT_TRUE(HKCommon::QueryInterestRates(QVProperty{{"CCYNBR", "21"}}, rows));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0]["C_AMTAMT"], "100,000.00");
  EXPECT_EQ(rows[0]["C_INTRAT"], "0.25%");
  EXPECT_EQ(rows[0]["C_DPSTXT"], "7 DAYS");

  // The demo bank's last term has one tier, for every amount, where the
  // others have two.
  HKCommon::ShowInterestRateTable(rows, *view_);
  // The first tier runs from 0 to 100,000.00. The top bound 9999999999999.99 makes the second
  // caption a cent above the first bound followed by AND ABOVE.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"       TERM", "0 TO 100,000.00     ", "100,000.01 AND ABOVE     "}));
  const auto cells = Cells();
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0], (std::vector<std::string>{"7 DAYS", "0.25%", "0.3%"}));
  // The one-year term names only the open tier, which is its lowest tier reaching either column's
  // bound, so both cells hold 2.8%.
  EXPECT_EQ(cells[3], (std::vector<std::string>{"1 YEAR", "2.8%", "2.8%"}));
  // 100,000.00 itself earns the rate of the column whose caption ends at
  // it, as the bank books it; a cent more, that of the column from it.
  EXPECT_EQ(HKCommon::InterestRateFor(rows, "D07", "100000.00"), "0.25%");
  EXPECT_EQ(HKCommon::InterestRateFor(rows, "D07", "100000.01"), "0.3%");
}

TEST_F(RateQueries, TheMatrixPlacesEachRateByItsTermAndTier) {
  QVPropertyVector rows{Tier("M01", "100000.00", "1.2"), Tier("M01", "500000.00", "1.3"),
                        Tier("M01", "9999999999999.99", "1.4"), Tier("M03", "100000.00", "2.1"),
                        Tier("M03", "500000.00", "2.2"), Tier("M03", "9999999999999.99", "2.3")};
  HKCommon::FormatRecords(rows);
  // A leftover row shows that the table replaces what the view held: only the two terms remain.
  view_->Add(QVPropertyVector{QVProperty{{"C_DPSTXT", "old"}}}, "C_DPSTXT");
  HKCommon::ShowInterestRateTable(rows, *view_);
  const std::vector<std::string> three_tiers{"       TERM", "0 TO 100,000.00     ", "100,000.01 TO 500,000.00  ",
                                             "500,000.01 AND ABOVE     "};
  EXPECT_EQ(Captions(), three_tiers);
  EXPECT_EQ(Cells(), (std::vector<std::vector<std::string>>{{"1 MONTH", "1.2%", "1.3%", "1.4%"},
                                                            {"3 MONTHS", "2.1%", "2.2%", "2.3%"}}));

  // Terms that name different tiers: a cell holds the rate an amount of its
  // column earns (the term's lowest tier reaching it), empty when no tier
  // of the term reaches it.
  const struct {
    const char* name;
    QVPropertyVector rows;
    std::vector<std::string> captions;
    std::vector<std::vector<std::string>> cells;
  } ragged[] = {
      {"one term, one tier",
       {Tier("M01", "9999999999999.99", "1")},
       {"       TERM", "0 TO 9,999,999,999,999.99     "},
       {{"1 MONTH", "1%"}}},
      {"a tier missing in the first, a middle and the last term",
       {Tier("M01", "100000.00", "1.1"), Tier("M01", "9999999999999.99", "1.3"), Tier("M03", "100000.00", "2.1"),
        Tier("M03", "500000.00", "2.2"), Tier("M03", "9999999999999.99", "2.3"), Tier("D07", "500000.00", "3.2"),
        Tier("D07", "9999999999999.99", "3.3"), Tier("Y01", "100000.00", "4.1"), Tier("Y01", "500000.00", "4.2")},
       three_tiers,
       {{"1 MONTH", "1.1%", "1.3%", "1.3%"},
        {"3 MONTHS", "2.1%", "2.2%", "2.3%"},
        {"7 DAYS", "3.2%", "3.2%", "3.3%"},
        {"1 YEAR", "4.1%", "4.2%", ""}}},
      {"the first term with the fewest tiers",
       {Tier("M01", "9999999999999.99", "1"), Tier("M03", "100000.00", "2"), Tier("M03", "9999999999999.99", "3")},
       {"       TERM", "0 TO 100,000.00     ", "100,000.01 AND ABOVE     "},
       {{"1 MONTH", "1%", "1%"}, {"3 MONTHS", "2%", "3%"}}},
      {"rows not grouped by term",
       {Tier("M01", "100000.00", "1"), Tier("M03", "100000.00", "2"), Tier("M01", "9999999999999.99", "3")},
       {"       TERM", "0 TO 100,000.00     ", "100,000.01 AND ABOVE     "},
       {{"1 MONTH", "1%", "3%"}, {"3 MONTHS", "2%", ""}}},
  };
  // Each case redraws the same view, so the previous case's columns and rows must not survive. In
  // the second case, the 500,000.00 column of 1 MONTH takes 1.3%, its lowest tier reaching that
  // bound, while 1 YEAR has no open tier and leaves the last cell empty. In the last case, terms
  // keep the order of their first row.
  for (auto c : ragged) {
    HKCommon::FormatRecords(c.rows);
    HKCommon::ShowInterestRateTable(c.rows, *view_);
    EXPECT_EQ(Captions(), c.captions) << c.name;
    EXPECT_EQ(Cells(), c.cells) << c.name;
  }

  // No rows: the view keeps what it shows.
  HKCommon::ShowInterestRateTable(QVPropertyVector(), *view_);
  // The two rows are the ones the last ragged case drew.
  EXPECT_EQ(Cells().size(), 2u);
}

TEST_F(RateQueries, ACurrencyPairRate) {
  QVProperty out;
  ASSERT_TRUE(HKCommon::QueryCurrencyRate(QVProperty{{"APPCCY", "32"}, {"CRTCCY", "21"}}, out));
  // The host's rate stays as sent, and its display copy has the same text with seven decimals,
  // because step 2 only fills the display.
  EXPECT_EQ(out["CURRAT"], "7.7650000");
  EXPECT_EQ(out["C_CURRAT"], "7.7650000");

  QVProperty failed;
  // A transport fault on NTCCYCUR gives false, and the record the caller passed stays empty.
  zovuz::FailNext("NTCCYCUR", {zovuz::Fault::kTransport, -2, "", "no line"});
  EXPECT_FALSE(HKCommon::QueryCurrencyRate(QVProperty{{"APPCCY", "32"}, {"CRTCCY", "21"}}, failed));
  EXPECT_EQ(failed, QVProperty());
}

}  // namespace
