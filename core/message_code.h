// Message codes: the texts that the language library looks up ("QVFR036",
// or "QVFR011 200" with its arguments) rather than shows as they are.
#pragma once

#include <string_view>

// A text of exactly seven bytes, or a longer one whose eighth byte is a blank
// (the code followed by its arguments).
inline bool IsMessageCode(std::string_view text) { return text.size() == 7 || (text.size() > 7 && text[7] == ' '); }
