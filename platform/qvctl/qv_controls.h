// Stand-in for the rest of the maker's control package: its versions of the
// class library's labels, buttons, check boxes, radio buttons, date picker,
// status bar, panels, menus, dialogs and the controls that only sit on a
// form. They behave as the class library's; what they add is below.
//
//   TQVLabel::Set(text)          the caption becomes the text
//   TQVCheckBox, TQVRadioButton  Get(rec): rec[DataField] = "1" or "0";
//                                Set(rec): checked when the field is "1"
//   TQVDateTimePicker            Get(rec): rec[DataField] = the date
//                                (yyyymmdd); Set(rec): the field's date when
//                                the record has the field
//
// The package's classes stand apart where the window texts need it:
// TQVBitBtn is no TQVButton, TQVTitle no TQVLabel, and the picture dialogs
// are no TQVOpenDialog or TQVSaveDialog.
#pragma once

#include <string>

#include "platform/qvctl/qv_data_aware.h"
#include "platform/vcl/bars.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/page_control.h"
#include "platform/vcl/std_controls.h"

#define KST_QV_CLASS(Class, Base)                          \
  class Class : public Base {                              \
    KST_VCL_CLASS(Class)                                   \
    explicit Class(TComponent* AOwner) : Base(AOwner) {}   \
  };

// A label may show a record field (DataField); it never checks anything.
class TQVLabel : public TLabel, public TQVDataAware {
  KST_VCL_CLASS(TQVLabel)
  explicit TQVLabel(TComponent* AOwner) : TLabel(AOwner) {}

  void Set(const std::string& text) { SetCaption(text); }
};

// A check box or radio button bound to a record field as "1" / "0".
template <class Base>
class TQVCheckControl : public Base, public TQVDataAware {
 public:
  explicit TQVCheckControl(TComponent* AOwner) : Base(AOwner) {}

  template <class Record>
  void Get(Record& record) const {
    if (!DataField.empty()) kst::qvctl::PutField(record, DataField, this->Checked() ? "1" : "0");
  }
  template <class Record>
  void Set(const Record& record) {
    if (!DataField.empty()) this->SetChecked(kst::qvctl::FieldOf(record, DataField) == "1");
  }
};

class TQVCheckBox : public TQVCheckControl<TCheckBox> {
  KST_VCL_CLASS(TQVCheckBox)
  explicit TQVCheckBox(TComponent* AOwner) : TQVCheckControl(AOwner) {}
};

class TQVRadioButton : public TQVCheckControl<TRadioButton> {
  KST_VCL_CLASS(TQVRadioButton)
  explicit TQVRadioButton(TComponent* AOwner) : TQVCheckControl(AOwner) {}
};

class TQVDateTimePicker : public TDateTimePicker, public TQVDataAware {
  KST_VCL_CLASS(TQVDateTimePicker)
  explicit TQVDateTimePicker(TComponent* AOwner) : TDateTimePicker(AOwner) {}

  template <class Record>
  void Get(Record& record) const {
    if (!DataField.empty()) kst::qvctl::PutField(record, DataField, Date);
  }
  template <class Record>
  void Set(const Record& record) {
    if (DataField.empty()) return;
    auto it = record.find(typename Record::key_type(DataField));
    if (it != record.end()) Date = std::string(it->second);
  }
};

class TQVStatusBar : public TStatusBar, public TQVDataAware {
  KST_VCL_CLASS(TQVStatusBar)
  explicit TQVStatusBar(TComponent* AOwner) : TStatusBar(AOwner) {}
};

KST_QV_CLASS(TQVTitle, TLabel)
KST_QV_CLASS(TQVButton, TButton)
KST_QV_CLASS(TQVBitBtn, TBitBtn)
KST_QV_CLASS(TQVSpeedButton, TSpeedButton)
KST_QV_CLASS(TQVGroupBox, TGroupBox)
KST_QV_CLASS(TQVRadioGroup, TRadioGroup)
KST_QV_CLASS(TQVPanel, TPanel)
KST_QV_CLASS(TQVStaticText, TStaticText)
KST_QV_CLASS(TQVListBox, TListBox)
KST_QV_CLASS(TQVCheckListBox, TCheckListBox)
KST_QV_CLASS(TQVScrollBar, TScrollBar)
KST_QV_CLASS(TQVImage, TImage)
KST_QV_CLASS(TQVShape, TShape)
KST_QV_CLASS(TQVBevel, TBevel)
KST_QV_CLASS(TQVScrollBox, TScrollBox)
KST_QV_CLASS(TQVControlBar, TControlBar)
KST_QV_CLASS(TQVPaintBox, TPaintBox)
KST_QV_CLASS(TQVSplitter, TSplitter)
KST_QV_CLASS(TQVStringGrid, TStringGrid)
KST_QV_CLASS(TQVDrawGrid, TDrawGrid)
KST_QV_CLASS(TQVTabControl, TTabControl)
KST_QV_CLASS(TQVPageControl, TPageControl)
KST_QV_CLASS(TQVTrackBar, TTrackBar)
KST_QV_CLASS(TQVProgressBar, TProgressBar)
KST_QV_CLASS(TQVUpDown, TUpDown)
KST_QV_CLASS(TQVMonthCalendar, TMonthCalendar)
KST_QV_CLASS(TQVTreeView, TTreeView)
KST_QV_CLASS(TQVPageScroller, TPageScroller)
KST_QV_CLASS(TQVToolBar, TToolBar)
KST_QV_CLASS(TQVMainMenu, TMainMenu)
KST_QV_CLASS(TQVPopupMenu, TPopupMenu)
KST_QV_CLASS(TQVActionList, TActionList)
KST_QV_CLASS(TQVOpenDialog, TOpenDialog)
KST_QV_CLASS(TQVSaveDialog, TSaveDialog)
KST_QV_CLASS(TQVOpenPictureDialog, TOpenPictureDialog)
KST_QV_CLASS(TQVSavePictureDialog, TSavePictureDialog)
