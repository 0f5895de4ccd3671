#include "client/support/chinese_script.h"

#include <opencc/opencc.h>

#include <stdexcept>

namespace kst_client::support {
namespace {

// The converters live for the process: they hold no state of a call.
std::string Convert(bool to_traditional, std::string_view utf8) {
  static const opencc_t hant = opencc_open(KST_OPENCC_DATA "/s2t.json");
  static const opencc_t hans = opencc_open(KST_OPENCC_DATA "/t2s.json");
  const opencc_t converter = to_traditional ? hant : hans;
  if (converter == reinterpret_cast<opencc_t>(-1)) throw std::runtime_error("no OpenCC configuration");
  char* converted = opencc_convert_utf8(converter, utf8.data(), utf8.size());
  if (!converted) throw std::runtime_error("OpenCC conversion failed");
  std::string out(converted);
  opencc_convert_utf8_free(converted);
  return out;
}

}  // namespace

std::string ToTraditionalUtf8(std::string_view utf8) { return Convert(true, utf8); }
std::string ToSimplifiedUtf8(std::string_view utf8) { return Convert(false, utf8); }

}  // namespace kst_client::support
