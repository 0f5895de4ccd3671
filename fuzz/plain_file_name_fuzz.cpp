// File names from the bank's host (attachments) and template names: the
// reduced name is one path component, never "." or "..", without control
// characters, and reducing it again changes nothing.
#include <string>

#include "core/utility_charset.h"
#include "fuzz/fuzz_support.h"
#include "host/common_format_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string plain = Common::PlainFileName(name);
  FUZZ_CHECK(plain != "." && plain != "..");
  FUZZ_CHECK(plain.find('/') == std::string::npos && plain.find(':') == std::string::npos);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const auto c = static_cast<unsigned char>(plain[i]);
    // Every lead byte is followed by a byte that can be its second.
    if (c >= 0x81 && c <= 0xFE) {
      FUZZ_CHECK(i + 1 < plain.size() && Utility::IsGBKPair(c, static_cast<unsigned char>(plain[i + 1])));
      ++i;
      continue;
    }
    FUZZ_CHECK(c >= 0x20 && c != 0x7F && c != '\\');
  }
  FUZZ_CHECK(Common::PlainFileName(plain) == plain);
  return 0;
}
