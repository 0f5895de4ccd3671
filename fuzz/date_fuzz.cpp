// Date and time stamps, and the validators of typed and imported texts
// (dates, times, amounts, mail addresses, provinces, cities).
// Input: first byte (bits 0-2: the three layout flags; bit 7: the system's
// code page is 950), then the text.
#include <string>

#include "core/utility_date.h"
#include "core/utility_validators.h"
#include "fuzz/fuzz_support.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/process_state.h"

namespace {

bool AllDigits(const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst::ResetProcessState();
  kst_fuzz::Input in(data, size);
  const std::uint8_t choice = in.Byte();
  if (choice & 0x80) kst::desktop::CurrentSettings().ansi_code_page = 950;
  const std::string text = in.Rest();

  const std::string formatted = Utility::FormatDateTime(text, choice & 1, choice & 2, choice & 4);
  FUZZ_CHECK(!formatted.empty());
  Utility::BytesToHex(text);
  FUZZ_CHECK(Utility::BytesToHex(text).size() == 2 * text.size());

  if (Utility::IsDate(text)) {
    FUZZ_CHECK(text.size() == 8 && AllDigits(text));
    FUZZ_CHECK(Utility::IsValidDate(std::stoi(text.substr(0, 4)), std::stoi(text.substr(4, 2)),
                                    std::stoi(text.substr(6, 2))));
  }
  if (Utility::IsTime(text)) FUZZ_CHECK(text.size() == 6 && AllDigits(text));
  if (Utility::IsDigits(text)) FUZZ_CHECK(AllDigits(text));
  Utility::IsAmount(text);
  if (Utility::IsEmail(text)) FUZZ_CHECK(text.size() <= 35 && text.find('@') != std::string::npos);
  if (Utility::IsProvince(text)) FUZZ_CHECK(text.size() <= 20);
  if (Utility::IsCityOrCounty(text)) FUZZ_CHECK(!text.empty() && text.size() <= 21);
  return 0;
}
