/*
 * Copies the text byte by byte into a buffer, replacing each line break with the matching escape
 * text; an empty text returns at once.
 */
#include "core/utility_line_breaks.h"

#include "core/t_string_buffer.h"

namespace Utility {

std::string EscapeLineBreaks(const std::string& text, const std::string& crlf_escape, const std::string& lf_escape) {
  if (text.empty()) return std::string();
  TStringBuffer buffer(5120, 3072);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      // Skipping the LF makes CR LF a single escape.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      buffer.AppendText(crlf_escape);
    } else if (c == '\n') {
      buffer.AppendText(lf_escape);
    } else {
      buffer.AppendChar(c);
    }
  }
  return buffer.ToString();
}

}  // namespace Utility
