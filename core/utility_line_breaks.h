// Utility::EscapeLineBreaks: writes the line breaks of a value as escape
// texts, so the value can travel inside one line of a record text.
//
// CR LF and a lone CR become crlf_escape, a lone LF becomes lf_escape; every
// other byte is copied. TIniPlus passes "<+Rx7Ytsc/>" and "<+Nx7Ytsc/>".
// Never throws TException.
#pragma once

#include <string>

namespace Utility {

std::string EscapeLineBreaks(const std::string& text, const std::string& crlf_escape, const std::string& lf_escape);

}  // namespace Utility
