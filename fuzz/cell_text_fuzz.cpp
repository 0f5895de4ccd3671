// A workbook's number and the number format it names (imported .xls /
// .xlsx files), as the import reads the cell: eight bytes are the number,
// the rest its format in UTF-8. Any format is read; a number taken as the
// workbook shows it is digits, with an exponent only in the general format
// below 1E-9, and in the general format reads back as the very number or
// one within two units of its last place (the workbook shows 15 digits).
// A format of no digit before the
// point ("#") shows a number below one half as nothing, and so does the
// import; a number that is none is refused. A padding after a format of
// one section that shows the digits ("0" and "0_ ") shows them alike.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "documents/excelapp.h"
#include "fuzz/fuzz_support.h"
#include "platform/excel/workbook_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return 0;
  double number = 0;
  std::memcpy(&number, data, sizeof number);
  const std::u16string format =
      kst::excel::FromUtf8(std::string(reinterpret_cast<const char*>(data) + sizeof number, size - sizeof number));
  std::optional<Excelapp::InexactCell::Why> why;
  const std::string text = Excelapp::CellText(Variant(number), format, why);
  if (why) {
    FUZZ_CHECK(*why != Excelapp::InexactCell::Why::kCodePage);
    return 0;
  }
  FUZZ_CHECK(std::isfinite(number));
  const bool general = format.empty() || format == u"General" || format == u"@";
  FUZZ_CHECK(text.find_first_not_of(general && std::fabs(number) < 1e-9 ? "-0123456789.E" : "-0123456789.,") ==
             std::string::npos);
  if (!general && format.find(u';') == std::u16string::npos) {
    std::optional<Excelapp::InexactCell::Why> padded;
    FUZZ_CHECK(Excelapp::CellText(Variant(number), format + u"_ ", padded) == text && !padded);
  }
  if (general) {
    FUZZ_CHECK(!text.empty());
    FUZZ_CHECK(text.find(',') == std::string::npos);
    const double back = std::strtod(text.c_str(), nullptr);
    const double unit = std::nextafter(std::fabs(number), HUGE_VAL) - std::fabs(number);
    FUZZ_CHECK(std::fabs(back - number) <= 2 * unit || (number == 0 && text == "0"));
  }
  return 0;
}
