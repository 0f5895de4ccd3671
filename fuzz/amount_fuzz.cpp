// Amount texts as the user types them and the bank's host sends them:
// FormatAmount, grouping, reading, and the amount in capital words.
// A text FormatAmount accepts comes out as plain digits with two decimals,
// which it accepts again unchanged, also grouped by thousands; anything else
// is refused with an exception (and an error box), never a crash. The judge
// of the amount fields (AmountRefusal) agrees with it.
// Input: first byte (currency choice; bit 7: the system's code page is 950),
// then the amount text.
#include <string>

#include "core/t_exception.h"
#include "core/utility_amount.h"
#include "core/utility_validators.h"
#include "fuzz/fuzz_support.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/process_state.h"

namespace {

bool PlainAmount(const std::string& text) {
  std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos || dot == i || text.size() - dot != 3) return false;
  for (; i < text.size(); ++i)
    if (i != dot && (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst::ResetProcessState();
  kst_fuzz::Input in(data, size);
  const std::uint8_t choice = in.Byte();
  static const char* const currencies[] = {"10", "", "35", "43", "65", "85", "88", "87", "01", "x"};
  const std::string currency = currencies[(choice & 0x7F) % std::size(currencies)];
  if (choice & 0x80) kst::desktop::CurrentSettings().ansi_code_page = 950;
  const std::string text = in.Rest();

  try {
    const std::string formatted = Utility::FormatAmount(text);
    FUZZ_CHECK(PlainAmount(formatted));
    FUZZ_CHECK(Utility::FormatAmount(formatted) == formatted);
    // The module's own grouping reads back as the same amount.
    FUZZ_CHECK(Utility::FormatAmount(Utility::FormatThousands(formatted)) == formatted);
    Utility::AmountToFloat(text);
    // An amount cut short while typed is never one as it stands.
    FUZZ_CHECK(!Utility::AmountBeingTyped(text));
    // The amount fields' judge takes what FormatAmount takes, above zero
    // only what is, and what its capital words can say.
    FUZZ_CHECK(Utility::AmountRefusal(text, false).empty());
    FUZZ_CHECK(Utility::AmountRefusal(text, true).empty() ==
               (formatted[0] != '-' && formatted != "0.00" && Utility::IsAmount(formatted)));
  } catch (const TException&) {
    // ... and refuses what it refuses, saying so.
    FUZZ_CHECK(!Utility::AmountRefusal(text, false).empty());
    FUZZ_CHECK(!Utility::AmountRefusal(text, true).empty());
  }
  // A host's amount: only extra decimals are forgiven, and what comes out is
  // a plain amount all the same.
  try {
    const std::string cut = Utility::FormatAmount(text, Utility::ExtraDecimals::Cut);
    FUZZ_CHECK(PlainAmount(cut));
    FUZZ_CHECK(Utility::FormatAmount(cut) == cut);
  } catch (const TException&) {
  }
  Utility::FormatThousands(text);
  Utility::StrToFloat(text);
  Utility::AmountInWords(text, currency);
  Utility::DigitsToWords(text, currency);
  if (Utility::IsAmount(text)) FUZZ_CHECK(Utility::ToCents15(text).size() == 15);
  for (char c : text) Utility::DigitToChinese(c);
  return 0;
}
