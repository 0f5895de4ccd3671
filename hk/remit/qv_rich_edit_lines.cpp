// TQVRichEdit::GetStrByLines, the member of the control package's rich edit
// that the module itself defines and exports (platform/qvctl/qv_edit.h).
#include "core/qv_string_buffer.h"
#include "platform/qvctl/qv_edit.h"

std::string TQVRichEdit::GetStrByLines() const {
  QVStringBuffer buffer(20480, 10240);
  TStrings* lines = Lines();
  for (int i = 0; i < lines->Count(); ++i) {
    if (i > 0) buffer.Append("\r\n");
    buffer.Append(lines->Strings(i));
  }
  return buffer.ToString();
}
