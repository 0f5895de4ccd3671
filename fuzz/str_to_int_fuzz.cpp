// Numbers in text (command numbers, counts and codes from host items and
// replies): the two doors of the one StrToInt read every text alike.
#include <string>

#include "core/qv_util.h"
#include "core/string_util.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::int32_t value = StringUtil::StrToInt(text);
  FUZZ_CHECK(QVUtil::StrToInt(text) == value);
  FUZZ_CHECK(StringUtil::StrToInt(StringUtil::IntToStr(value)) == value);
  return 0;
}
