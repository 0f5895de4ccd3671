// Stand-in for the class library's single-line edits, TCustomEdit and TEdit.
//
// Events, as on the home platform:
// - SetText from code fires OnChange only when the text changes; setting the
//   text it already has fires nothing;
// - UserType, a user's typing, replaces the text as typed and then follows
//   the same rule; a ReadOnly edit takes nothing, and a MaxLength above 0
//   cuts what is typed to that many bytes, never inside a double-byte
//   (GBK or Big5) character. Text set from code is not cut.
#pragma once

#include <string>

#include "platform/vcl/notify_event.h"
#include "platform/vcl/win_control.h"

class TCustomEdit : public TWinControl {
  KST_VCL_CLASS(TCustomEdit)

  explicit TCustomEdit(TComponent* AOwner);

  void UserType(const std::string& text);
  // What the edit keeps of a text a user types into it: the text cut at
  // MaxLength as UserType cuts it.
  std::string KeptOfTyped(const std::string& text) const;

  int MaxLength = 0;  // 0: no limit
  bool ReadOnly = false;
  int SelStart = 0;  // the caret; after what a user typed, at its end

  TNotifyEvent OnChange;

 protected:
  void TextChanged() override { Change(); }
  // Fires OnChange.
  virtual void Change();
};

class TEdit : public TCustomEdit {
  KST_VCL_CLASS(TEdit)

  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};
