// Stand-in for the class library's multi-line edits: TCustomMemo, TMemo and
// TRichEdit (headless: no formatting, no word wrapping).
//
// Lines and Text are one content: Text is the lines joined by CR LF (no
// break after the last); setting Text splits it at CR LF or LF. Every change
// of the content, from code (Text, or any change of Lines: Add, Delete, Put,
// Clear) or typed by a user, fires OnChange when the text differs from what
// it was; OnChange may change Lines again (the change fires anew). MaxLength
// limits what a user types, counted in bytes; code is not limited.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/custom_edit.h"
#include "platform/vcl/strings.h"

class TCustomMemo : public TCustomEdit {
  KST_VCL_CLASS(TCustomMemo)

  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;

  TStrings* Lines() const;
  void SetText(const std::string& text) override;

 private:
  class TMemoStrings;
  void LinesChanged();

  std::unique_ptr<TMemoStrings> lines_;
  bool syncing_ = false;
};

class TMemo : public TCustomMemo {
  KST_VCL_CLASS(TMemo)
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

class TRichEdit : public TCustomMemo {
  KST_VCL_CLASS(TRichEdit)
  explicit TRichEdit(TComponent* AOwner) : TCustomMemo(AOwner) {}
};
