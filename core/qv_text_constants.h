// The maker's shared text constants: the separators of account texts and of
// record texts, the empty text, and the two line-break escapes of the record
// texts. Compile-time constants, so they exist before any code of the module
// runs and never change.
#pragma once

#include <string_view>

namespace QVUtil {

inline constexpr std::string_view kListSeparator = ", ";      // bank name, account, currency name
inline constexpr std::string_view kFieldSeparator = " ;";     // after each field of a record line
inline constexpr std::string_view kRecordSeparator = "\r\n";  // after each record line
inline constexpr std::string_view kEmptyText = "";
inline constexpr std::string_view kCrLfEscape = "<+Rx7Ytsc/>";  // stands for CR LF inside a value
inline constexpr std::string_view kLfEscape = "<+Nx7Ytsc/>";    // stands for a lone LF

}  // namespace QVUtil
