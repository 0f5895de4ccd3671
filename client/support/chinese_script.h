// The stand-ins' simplified <-> traditional Chinese conversion, on UTF-8
// text, through OpenCC's conversions (phrases first, then characters). A
// character both scripts write alike has nothing to become and stays as it
// is. Throws std::runtime_error when OpenCC's configuration is missing.
#pragma once

#include <string>
#include <string_view>

namespace kst_client::support {

std::string ToTraditionalUtf8(std::string_view utf8);
std::string ToSimplifiedUtf8(std::string_view utf8);

}  // namespace kst_client::support
