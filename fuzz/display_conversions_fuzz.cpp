// The display conversions of host values (dates, times, rates and the host's
// fixed-point rates): any text gives a result of the promised shape, and a
// fixed-point value is either exactly N characters or refused with its code.
#include <string>

#include "core/t_exception.h"
#include "fuzz/fuzz_support.h"
#include "hk/services/hk_display_conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const QVString date = HKCommon::FormatDate(text);
  FUZZ_CHECK(date.empty() || date.size() == 10);
  const QVString time = HKCommon::FormatTime(text);
  FUZZ_CHECK(time.empty() || time.size() == 8);
  FUZZ_CHECK(HKCommon::GroupDigits(text).find('.') != std::string::npos);
  const QVString trimmed = HKCommon::TrimRateZeros(text);
  FUZZ_CHECK(!trimmed.empty());
  FUZZ_CHECK(HKCommon::TrimRateZeros(trimmed).size() <= trimmed.size());
  try {
    FUZZ_CHECK(DataHandler::FormatFixedPoint(text, "11D7").size() == 11);
  } catch (const TException& e) {
    FUZZ_CHECK(e.Message == DataHandler::kFixedPointOverflow);
  }
  return 0;
}
