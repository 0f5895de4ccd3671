// Common::ToAnsiString / ToStdString: the module's strings to and from the
// class library's own string, byte for byte. Zero bytes inside a text are
// kept: the conversions go by the stored length, never by a terminating
// NUL. A null class-library string (one never assigned) gives "".
#pragma once

#include <string>

#include "platform/vcl/ansi_string.h"

namespace Common {

AnsiString ToAnsiString(const std::string& text);
std::string ToStdString(const AnsiString& text);

}  // namespace Common
