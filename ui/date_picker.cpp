#include "ui/date_picker.h"

#include <string>

#include "core/byte_text.h"
#include "core/string_util.h"
#include "host/common_module_calls.h"
#include "platform/qvctl/qv_edit.h"

namespace Common {
namespace {

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

void PickDateTime(TQVEdit* dateEdit, TQVEdit* hourEdit) {
  // The edits hold what the user typed: only a date and an hour made of
  // digits go into the request, so nothing typed can add to it.
  std::string date(ByteText::TrimControls(dateEdit->Text()));
  if (date.size() != 8 || !AllDigits(date)) date = "00000000";
  std::string hour = hourEdit ? std::string(ByteText::TrimControls(hourEdit->Text())) : std::string();
  hour = AllDigits(hour) ? StringUtil::PadString(hour, 2, '0', false) : "00";
  const std::string reply = CallDatePicker(date + hour + "0000", 0);
  if (reply.size() >= 8) dateEdit->SetText(reply.substr(0, 8));
  if (hourEdit && reply.size() >= 10) hourEdit->SetText(reply.substr(8, 2));
}

}  // namespace Common
