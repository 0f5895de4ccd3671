// The stand-ins' simplified <-> traditional Chinese conversion, on UTF-8
// text, through OpenCC's tables (phrases first, then characters). A
// character both scripts write alike stays as it is: one the tables do not
// list, and 栗 and 托, which they list after another form (栗 stays 栗,
// though 慄 is listed first). Throws std::runtime_error when OpenCC's tables
// are missing.
#pragma once

#include <string>
#include <string_view>

namespace kst_client::support {

std::string ToTraditionalUtf8(std::string_view utf8);
std::string ToSimplifiedUtf8(std::string_view utf8);

}  // namespace kst_client::support
