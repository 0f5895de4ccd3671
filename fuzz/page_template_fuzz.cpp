// Fuzz target: the page language (IE::BuildMultiRowPage) over any template.
// Whatever the template, a value's "<" never reaches the page unescaped, and
// what a row inserts is never read as the page language.
#include <cstdint>
#include <string>

#include "documents/ie_page_template.h"
#include "fuzz/fuzz_support.h"
#include "tests/host_services_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (kst_test::BindHostServicesAndLanguage(), true);
  (void)ready;
  const std::string source(reinterpret_cast<const char*>(data), size);
  const std::string hostile = "\x01<\x02";
  const QVProperty header{{"_format", source}, {"H", hostile}, {"G", "\x03"}};
  const QVPropertyVector rows{QVProperty{{"N", hostile}, {"M", "$H${X}$G$"}}, QVProperty{{"N", "\n"}}};
  const std::string page = IE::BuildMultiRowPage(header, rows);
  // The value's first byte comes only from a value; the page's own markup
  // may follow a "\x01" of the template itself.
  if (source.find('\x01') == std::string::npos) FUZZ_CHECK(page.find("\x01<") == std::string::npos);
  // A template that never names G shows G's value only when a row's "$G$"
  // was read as the page language.
  if (!source.empty() && source.find_first_of("G\x03") == std::string::npos)
    FUZZ_CHECK(page.find('\x03') == std::string::npos);
  IE::ExpandTemplate(source, header);
  return 0;
}
