/*
 * Keeps a multi-line edit's Lines list and its Text as one content. Changes to the list reach the
 * edit through TMemoStrings hooks that call LinesChanged, which rebuilds the text. SetText goes
 * the other way: it splits the text into the list while syncing_ stops the hooks from writing the
 * text back.
 */
#include "platform/vcl/memo.h"

KST_VCL_CLASS_INFO(TCustomMemo, TCustomEdit)
KST_VCL_CLASS_INFO(TMemo, TCustomMemo)
KST_VCL_CLASS_INFO(TRichEdit, TCustomMemo)

class TCustomMemo::TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TCustomMemo& memo) : memo_(memo) {}

 protected:
  void Inserted(int) override { Tell(); }
  void Deleted(int) override { Tell(); }
  void Cleared() override { Tell(); }
  void Replaced(int) override { Tell(); }
  void Updated() override { Tell(); }

 private:
  // A batch (SetText, Assign) tells once, at its end.
  void Tell() {
    // While a batch is open UpdateCount is above zero, so only the final Updated at zero rebuilds
    // the text.
    if (UpdateCount() == 0) memo_.LinesChanged();
  }

 private:
  TCustomMemo& memo_;
};

TCustomMemo::TCustomMemo(TComponent* AOwner)
    : TCustomEdit(AOwner), lines_(std::make_unique<TMemoStrings>(*this)) {
  SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() = default;

TStrings* TCustomMemo::Lines() const { return lines_.get(); }

void TCustomMemo::LinesChanged() {
  if (syncing_) return;
  std::string text;
  // Puts CR LF only between lines: lines "a" and "b" give "a\r\nb", and an empty list gives "".
  for (int i = 0; i < lines_->Count(); ++i) text += (i ? "\r\n" : "") + lines_->Strings(i);
  TCustomEdit::SetText(text);
}

void TCustomMemo::SetText(const std::string& text) {
  // The flag must stay set until the list holds the new lines, or each inserted line would push a
  // partial text into the edit.
  syncing_ = true;
  lines_->SetText(text);
  syncing_ = false;
  TCustomEdit::SetText(text);
}
