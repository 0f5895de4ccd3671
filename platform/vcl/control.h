// Stand-in for the class library's TControl: a component shown on the
// desktop, inside a parent window control.
//
// Parent: SetParent moves the control into the new parent's Controls (last)
// and out of the old one's; a control deleted leaves its parent. Deleting a
// parent deletes the controls it holds, whoever owns them (see
// win_control.h). A control cannot be its own parent nor the parent of one of
// its parents: EInvalidOperation, and nothing changes.
//
// Caption and Text are one text: the label of a button or form, the content
// of an edit or combo box. The base stores it; what a change fires is each
// control's rule (TCustomEdit, TCustomComboBox).
//
// Visible and Enabled default to true and are the control's own flags; a
// hidden or disabled parent does not change them. Bounds are plain numbers
// (nothing is laid out); ClientToScreen adds the offsets of the control and
// of every parent, the form's position included. Font is the control's own,
// owned by it; ParentFont true copies the parent's font into it (now, and
// whenever the control is put into a parent), so a later change of the
// control's font changes its copy only.
//
// UserClick is a user's click: nothing on a disabled or hidden control,
// otherwise OnMouseDown then OnClick (what each control adds to a click, a
// button its ModalResult, a check box its state, is its own Click).
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/component.h"
#include "platform/vcl/font.h"
#include "platform/vcl/notify_event.h"

class TWinControl;

struct TPoint {
  int x = 0;
  int y = 0;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TControl : public TComponent {
  KST_VCL_CLASS(TControl)

  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
  void SetTop(int value) { SetBounds(left_, value, width_, height_); }
  void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
  void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
  virtual void SetBounds(int left, int top, int width, int height);

  virtual std::string Text() const { return text_; }
  virtual void SetText(const std::string& text);
  std::string Caption() const { return Text(); }
  void SetCaption(const std::string& caption) { SetText(caption); }

  TPoint ClientToScreen(TPoint point) const;

  TFont* Font() const { return font_.get(); }
  void SetFont(const TFont& font) { font_->Assign(font); }
  bool ParentFont() const { return parent_font_; }
  void SetParentFont(bool value);

  void SetHelpKeyword(const std::string& keyword) { HelpKeyword = keyword; }

  void UserClick();
  void UserDoubleClick();

  std::string Hint;
  std::string HelpKeyword;
  int HelpContext = 0;
  TAlign Align = alNone;
  TColor Color = clWindow;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;

 protected:
  // Called after the text has changed (not when set to what it was).
  virtual void TextChanged() {}
  // Fires OnClick.
  virtual void Click();

 private:
  friend class TWinControl;

  TWinControl* parent_ = nullptr;
  bool parent_font_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::string text_;
  std::unique_ptr<TFont> font_;
};
