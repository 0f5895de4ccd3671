#include "platform/vcl/custom_edit.h"

KST_VCL_CLASS_INFO(TCustomEdit, TWinControl)
KST_VCL_CLASS_INFO(TEdit, TCustomEdit)

namespace {

// The longest prefix of at most limit bytes that does not end between the
// lead and trail byte of a double-byte character (lead bytes 0x81 .. 0xFE in
// both GBK and Big5).
std::string CutToLimit(const std::string& text, int limit) {
  const size_t max = static_cast<size_t>(limit);
  if (limit <= 0 || text.size() <= max) return text;
  size_t i = 0;
  while (i < max) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t width = (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) ? 2 : 1;
    if (i + width > max) break;
    i += width;
  }
  return text.substr(0, i);
}

}  // namespace

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  TabStop = true;
  SetBounds(0, 0, 121, 21);
}

std::string TCustomEdit::KeptOfTyped(const std::string& text) const { return CutToLimit(text, MaxLength); }

void TCustomEdit::UserType(const std::string& text) {
  if (ReadOnly || !Enabled()) return;
  SetText(KeptOfTyped(text));
  SelStart = static_cast<int>(Text().size());
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}
