/*
 * Registers each plain control's class info with its base, and gives the radio group and the list
 * box item lists that they own. The item index is stored as it is set and is clipped only when
 * read, so shrinking Items needs no update here.
 */
#include "platform/vcl/std_controls.h"

KST_VCL_CLASS_INFO(TGraphicControl, TControl)
KST_VCL_CLASS_INFO(TCustomLabel, TGraphicControl)
KST_VCL_CLASS_INFO(TLabel, TCustomLabel)
KST_VCL_CLASS_INFO(TGroupBox, TWinControl)
KST_VCL_CLASS_INFO(TRadioGroup, TGroupBox)
KST_VCL_CLASS_INFO(TPanel, TWinControl)
KST_VCL_CLASS_INFO(TStaticText, TWinControl)
KST_VCL_CLASS_INFO(TCustomListBox, TWinControl)
KST_VCL_CLASS_INFO(TListBox, TCustomListBox)
KST_VCL_CLASS_INFO(TCheckListBox, TCustomListBox)
KST_VCL_CLASS_INFO(TBevel, TGraphicControl)
KST_VCL_CLASS_INFO(TImage, TGraphicControl)
KST_VCL_CLASS_INFO(TShape, TGraphicControl)
KST_VCL_CLASS_INFO(TPaintBox, TGraphicControl)
KST_VCL_CLASS_INFO(TSplitter, TGraphicControl)
KST_VCL_CLASS_INFO(TScrollBox, TWinControl)
KST_VCL_CLASS_INFO(TScrollBar, TWinControl)
KST_VCL_CLASS_INFO(TControlBar, TWinControl)
KST_VCL_CLASS_INFO(TTrackBar, TWinControl)
KST_VCL_CLASS_INFO(TProgressBar, TWinControl)
KST_VCL_CLASS_INFO(TUpDown, TWinControl)
KST_VCL_CLASS_INFO(TStringGrid, TWinControl)
KST_VCL_CLASS_INFO(TDrawGrid, TWinControl)
KST_VCL_CLASS_INFO(TTreeView, TWinControl)
KST_VCL_CLASS_INFO(TTabControl, TWinControl)
KST_VCL_CLASS_INFO(TPageScroller, TWinControl)
KST_VCL_CLASS_INFO(TMonthCalendar, TWinControl)
KST_VCL_CLASS_INFO(TDateTimePicker, TWinControl)

TRadioGroup::TRadioGroup(TComponent* AOwner) : TGroupBox(AOwner), items_(std::make_unique<TStrings>()) {}
TRadioGroup::~TRadioGroup() = default;

// Example: index 3 with two items reads -1; once two more items are added, 3 reads back without
// being set again.
int TRadioGroup::ItemIndex() const { return item_index_ < items_->Count() ? item_index_ : -1; }

void TRadioGroup::UserSelect(int index) {
  items_->Strings(index);  // EListError for an index outside the list
  // The lookup above has already thrown for a bad index, so a bad index changes the current item
  // and fires no OnClick.
  item_index_ = index;
  Click();
}

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner), items_(std::make_unique<TStrings>()) {
  // Unlike the radio group, the list box is a tab stop.
  TabStop = true;
}
TCustomListBox::~TCustomListBox() = default;

int TCustomListBox::ItemIndex() const { return item_index_ < items_->Count() ? item_index_ : -1; }
