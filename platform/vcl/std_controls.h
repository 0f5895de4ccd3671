// Stand-in for the class library's plain controls that hold a text or a few
// values and have no behaviour of their own headless: labels, group boxes,
// radio groups, panels, list boxes, date pickers, and the drawn or scrolling
// controls the windows place (bevels, images, splitters, grids ...).
//
// Values set from code fire nothing. TRadioGroup's ItemIndex (-1 none) and
// TListBox's ItemIndex follow their Items as a combo box's does not: they are
// plain numbers, clipped to -1 when outside the list when read.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/strings.h"
#include "platform/vcl/win_control.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A control that paints only: not a window control, never focused.
class TGraphicControl : public TControl {
  KST_VCL_CLASS(TGraphicControl)
  explicit TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}
};

class TCustomLabel : public TGraphicControl {
  KST_VCL_CLASS(TCustomLabel)
  explicit TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 65, 13); }

  bool AutoSize = true;
  TAlignment Alignment = taLeftJustify;
  bool WordWrap = false;
  bool Transparent = false;
  TWinControl* FocusControl = nullptr;
};

class TLabel : public TCustomLabel {
  KST_VCL_CLASS(TLabel)
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

class TGroupBox : public TWinControl {
  KST_VCL_CLASS(TGroupBox)
  explicit TGroupBox(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 105); }
};

// A group box of radio buttons made from Items.
class TRadioGroup : public TGroupBox {
  KST_VCL_CLASS(TRadioGroup)
  explicit TRadioGroup(TComponent* AOwner);
  ~TRadioGroup() override;

  TStrings* Items() const { return items_.get(); }
  int ItemIndex() const;
  void SetItemIndex(int index) { item_index_ = index; }
  // A user picks an item: it becomes current, then OnClick.
  void UserSelect(int index);

 private:
  std::unique_ptr<TStrings> items_;
  int item_index_ = -1;
};

class TPanel : public TWinControl {
  KST_VCL_CLASS(TPanel)
  explicit TPanel(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 41); }

  TBevelCut BevelOuter = bvRaised;
  TBevelCut BevelInner = bvNone;
};

class TStaticText : public TWinControl {
  KST_VCL_CLASS(TStaticText)
  explicit TStaticText(TComponent* AOwner) : TWinControl(AOwner) {}
};

class TCustomListBox : public TWinControl {
  KST_VCL_CLASS(TCustomListBox)
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;

  TStrings* Items() const { return items_.get(); }
  int ItemIndex() const;
  void SetItemIndex(int index) { item_index_ = index; }

 private:
  std::unique_ptr<TStrings> items_;
  int item_index_ = -1;
};

class TListBox : public TCustomListBox {
  KST_VCL_CLASS(TListBox)
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

class TCheckListBox : public TCustomListBox {
  KST_VCL_CLASS(TCheckListBox)
  explicit TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

// Controls placed on forms with nothing to do headless.
#define KST_VCL_PLAIN_CONTROL(Class, Base)                     \
  class Class : public Base {                                  \
    KST_VCL_CLASS(Class)                                       \
    explicit Class(TComponent* AOwner) : Base(AOwner) {}       \
  };

KST_VCL_PLAIN_CONTROL(TBevel, TGraphicControl)
KST_VCL_PLAIN_CONTROL(TImage, TGraphicControl)
KST_VCL_PLAIN_CONTROL(TShape, TGraphicControl)
KST_VCL_PLAIN_CONTROL(TPaintBox, TGraphicControl)
KST_VCL_PLAIN_CONTROL(TSplitter, TGraphicControl)
KST_VCL_PLAIN_CONTROL(TScrollBox, TWinControl)
KST_VCL_PLAIN_CONTROL(TScrollBar, TWinControl)
KST_VCL_PLAIN_CONTROL(TControlBar, TWinControl)
KST_VCL_PLAIN_CONTROL(TTrackBar, TWinControl)
KST_VCL_PLAIN_CONTROL(TProgressBar, TWinControl)
KST_VCL_PLAIN_CONTROL(TUpDown, TWinControl)
KST_VCL_PLAIN_CONTROL(TStringGrid, TWinControl)
KST_VCL_PLAIN_CONTROL(TDrawGrid, TWinControl)
KST_VCL_PLAIN_CONTROL(TTreeView, TWinControl)
KST_VCL_PLAIN_CONTROL(TTabControl, TWinControl)
KST_VCL_PLAIN_CONTROL(TPageScroller, TWinControl)
KST_VCL_PLAIN_CONTROL(TMonthCalendar, TWinControl)

// The date picker: a date as "yyyymmdd" digits ("" none); no check here.
class TDateTimePicker : public TWinControl {
  KST_VCL_CLASS(TDateTimePicker)
  explicit TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner) { TabStop = true; }

  std::string Date;
  TNotifyEvent OnChange;
  // A user picks a date: it is shown, then OnChange.
  void UserPick(const std::string& yyyymmdd) {
    Date = yyyymmdd;
    if (OnChange) OnChange(this);
  }
};
