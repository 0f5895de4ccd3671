/*
 * Pins down each converter's edge cases with tables of input and expected text, printing the input
 * on failure. The tables cover length-only dates and times, the point that is always written,
 * trimming that needs a point, the fixed-point text and its refusals, and whole-record passes. The
 * last test runs branches both ways through an ini text set in the kv store, then makes the lookup
 * fail.
 */
#include "hk/services/hk_display_conversions.h"

#include <gtest/gtest.h>

#include "client/kv/kv.h"
#include "core/t_exception.h"
#include "tests/host_services_support.h"

namespace {

struct Case {
  const char* input;
  const char* expected;
};

TEST(DisplayConversions, DatesAndTimesByLengthOnly) {
  const Case dates[] = {
      {"20060925", "2006-09-25"}, {"2006925", ""}, {"200609250", ""}, {"", ""}, {"abcdefgh", "abcd-ef-gh"},
  };
  for (const Case& c : dates) EXPECT_EQ(HKCommon::FormatDate(c.input), c.expected) << c.input;
  const Case times[] = {{"160000", "16:00:00"}, {"1600", ""}, {"", ""}};
  for (const Case& c : times) EXPECT_EQ(HKCommon::FormatTime(c.input), c.expected) << c.input;
}

TEST(DisplayConversions, GroupDigitsAlwaysWritesThePoint) {
  const Case cases[] = {
      {"1234567.89", "1,234,567.89"}, {"-1234.5", "-1,234.5"}, {"+1234.5", "1,234.5"}, {"123456", "123,456."},
      {"7.7500000", "7.7500000"},     {".5", "0.5"},           {"", "0."},            {"123", "123."},
  };
  for (const Case& c : cases) EXPECT_EQ(HKCommon::GroupDigits(c.input), c.expected) << c.input;
}

TEST(DisplayConversions, TrimRateZerosCutsOnlyAFraction) {
  const Case cases[] = {
      {"7.7500000", "7.75"}, {"2.0000000", "2.0"},   {"0.0000000", "0.0"}, {"", "0.00"},
      {"000", "0.00"},       {"1,234.5600", "1,234.56"},
      {"100", "100"},  // a whole number keeps its zeros
      {"0.00", "0.0"},  // a second pass trims again
  };
  for (const Case& c : cases) EXPECT_EQ(HKCommon::TrimRateZeros(c.input), c.expected) << c.input;
}

TEST(DisplayConversions, FixedPointUnderElevenDSeven) {
  const Case cases[] = {
      {"2.25", "00022500000"},        {"-2.25", "-0022500000"}, {"7.75%", "00077500000"}, {"12", "00120000000"},
      {"0.5", "00005000000"},         {"1.123456789", "00011234567"}, {" 3.5 ", "00035000000"},
      {"", "00000000000"},            {"0", "00000000000"},     {"-0", "00000000000"},  {"000", "00000000000"},
      {"9999.9999999", "99999999999"}, {"-999.5", "-9995000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(DataHandler::FormatFixedPoint(c.input, "11D7"), c.expected) << c.input;
}

TEST(DisplayConversions, FixedPointRefusesWhatTheFormatCannotHold) {
  const struct {
    const char* input;
    const char* format;
  } refused[] = {
      {"12345", "11D7"},  // five integer digits where four fit
      {"-1000", "11D7"},  // the sign takes one of the four
      {"1.5", "117"},     // no "D"
      {"1.5", "7D7"},     // no room for an integer part
      {"0.5", "7D7"},     // none needed, but a format of decimals alone is none
  };
  for (const auto& c : refused) {
    try {
      DataHandler::FormatFixedPoint(c.input, c.format);
      // Reaching this line means no exception was thrown, which counts as a failure.
      ADD_FAILURE() << c.input << " under " << c.format << " was accepted";
    } catch (const TException& e) {
      // Checks which refusal was given, not just that one was.
      EXPECT_EQ(e.Message, DataHandler::kFixedPointOverflow) << c.input;
    }
  }
}

TEST(DisplayConversions, RecordPasses) {
  QVProperty dates{{"EPTDAT", "20060925"}};
  HKCommon::FormatDateFields(dates, "EPTDAT; VALDAT; FINDAT", "; ");
  // VALDAT and FINDAT were missing, and the date pass adds them empty along with empty display
  // fields.
  EXPECT_EQ(dates, (QVProperty{{"EPTDAT", "20060925"}, {"C_EPTDAT", "2006-09-25"}, {"VALDAT", ""}, {"C_VALDAT", ""},
                               {"FINDAT", ""}, {"C_FINDAT", ""}}));
  QVProperty times{{"EPTTIM", "100000"}};
  HKCommon::FormatTimeFields(times, "EPTTIM", "; ");
  EXPECT_EQ(times["C_EPTTIM"], "10:00:00");

  QVProperty rates{{"BUYRAT", ""}, {"C_SELRAT", "7.8"}, {"CURRAT", "1234.5"}};
  // The trailing "; " makes an empty piece, which is dropped. Empty BUYRAT gets no C_BUYRAT, and
  // C_SELRAT is not turned back.
  HKCommon::FormatRates(rates, "BUYRAT; SELRAT; CURRAT; ");
  EXPECT_EQ(rates, (QVProperty{{"BUYRAT", ""}, {"C_SELRAT", "7.8"}, {"CURRAT", "1234.5"}, {"C_CURRAT", "1,234.5"}}));

  const struct {
    const char* name;
    QVProperty record;
    QVProperty expected;
  } percents[] = {
      {"forward", {{"INTRAT", "2.25"}}, {{"INTRAT", "2.25"}, {"C_INTRAT", "2.25%"}}},
      {"back", {{"INTRAT", ""}, {"C_INTRAT", "2.25%"}}, {{"INTRAT", "00022500000"}, {"C_INTRAT", "2.25%"}}},
      {"both filled", {{"INTRAT", "2.25"}, {"C_INTRAT", "9%"}}, {{"INTRAT", "2.25"}, {"C_INTRAT", "2.25%"}}},
      {"neither", {{"OTHER", "1"}}, {{"OTHER", "1"}}},
  };
  // Taken by value because the table is const and each pass changes its record.
  for (auto c : percents) {
    DataHandler::FormatPercent(c.record, "INTRAT", "11D7");
    EXPECT_EQ(c.record, c.expected) << c.name;
  }
}

TEST(DisplayConversions, BranchesBothWaysThroughTheBranchTable) {
  kst_test::BindHostServicesAndLanguage();
  // Section BANKNO maps 81 and 82 to names, and GetIniKey reverses that for the name case.
  kst_client::kv::Data().SetIni("SYS:PROP:SYSPARAM", "[BANKNO]\r\n81=HONG KONG\r\n82=KOWLOON\r\n");
  const struct {
    const char* name;
    QVProperty record;
    QVProperty expected;
  } cases[] = {
      {"number overrides the name", {{"ACCBBK", "81"}, {"C_ACCBBK", "KOWLOON"}},
       {{"ACCBBK", "81"}, {"C_ACCBBK", "HONG KONG"}}},
      {"name gives the number", {{"CRTBBK", ""}, {"C_CRTBBK", "KOWLOON"}}, {{"CRTBBK", "82"}, {"C_CRTBBK", "KOWLOON"}}},
      {"both empty", {{"ACCBBK", ""}, {"C_ACCBBK", ""}}, {{"ACCBBK", ""}, {"C_ACCBBK", ""}}},
      {"unknown number", {{"ACCBBK", "99"}}, {{"ACCBBK", "99"}, {"C_ACCBBK", ""}}},
  };
  for (auto c : cases) {
    HKCommon::FormatBranches(c.record, "ACCBBK; CRTBBK");
    EXPECT_EQ(c.record, c.expected) << c.name;
  }
  // From here the table lookup fails, and the TException must come out of FormatBranches.
  kst_client::kv::FailOrdinal(308, std::string("table unreadable"));
  QVProperty record{{"ACCBBK", "81"}};
  EXPECT_THROW(HKCommon::FormatBranches(record, "ACCBBK"), TException);
}

}  // namespace
