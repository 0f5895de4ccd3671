/*
 * Checks FloatToStr on fixed and scientific cases, on NaN and infinities, and under a changed
 * decimal separator. It also checks that resetting process state restores the default settings.
 */
#include "platform/vcl/format_settings.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/process_state.h"

namespace {

// One expectation: a label for failure messages, the input and the text FloatToStr must give.
struct Case {
  const char* name;
  double value;
  const char* text;
};

TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
  // 999999999999999.9 rounds at fifteen digits to 1.00000000000000e+15, so exponent 15 sends it to
  // scientific form.
  const Case cases[] = {
      {"integer", 1234567, "1234567"},
      {"fraction", 1234.5, "1234.5"},
      {"negative", -0.25, "-0.25"},
      {"zero", 0.0, "0"},
      {"negative zero", -0.0, "0"},
      {"binary noise rounded away", 0.1 + 0.2, "0.3"},
      {"fifteen integer digits stay fixed", 999999999999999.0, "999999999999999"},
      {"sixteen integer digits go scientific", 1e15, "1E15"},
      {"rounding carries into the exponent", 999999999999999.9, "1E15"},
      {"large", 1e20, "1E20"},
      {"large with fraction digits", 1.5e20, "1.5E20"},
      {"fifteen digits kept", 1234567890.12345, "1234567890.12345"},
      {"sixteenth digit rounds", 0.1234567890123456, "0.123456789012346"},
      {"smallest fixed", 0.0001, "0.0001"},
      {"fixed with leading zeros", 0.00015, "0.00015"},
      {"below 1E-4 goes scientific", 1.5e-5, "1.5E-5"},
      {"tiny negative", -1e-10, "-1E-10"},
      {"upper limit of the amounts", 9999999999999.99, "9999999999999.99"},
  };
  // Each failure message names its case.
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.name;
}

TEST(FloatToStr, SpecialValues) {
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST(FloatToStr, FollowsTheProcessWideDecimalSeparator) {
  // Writes the process-wide record, so every later FloatToStr in the process sees the comma until
  // something restores it.
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(1234.5), "1234,5");
  // The separator also appears in scientific form.
  EXPECT_EQ(FloatToStr(1.5e-5), "1,5E-5");
}

TEST(FormatSettings, ResetRestoresTheDefaults) {
  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ShortDateFormat = "yyyy-mm-dd";
  // The reset registered for the format settings puts back '.' and "yyyy-M-d".
  kst::ResetProcessState();
  EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
  EXPECT_EQ(FormatSettings().ShortDateFormat, "yyyy-M-d");
}

}  // namespace
