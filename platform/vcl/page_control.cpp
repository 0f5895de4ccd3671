/*
 * Keeps a page control's sheet list and active sheet in step with each sheet's back pointer.
 * SetPageControl is the only path in and out of the list, and the control's destructor only clears
 * the back pointers of the sheets it still lists.
 */
#include "platform/vcl/page_control.h"

#include <algorithm>

#include "platform/vcl/exceptions.h"

KST_VCL_CLASS_INFO(TTabSheet, TWinControl)
KST_VCL_CLASS_INFO(TPageControl, TWinControl)

TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* control) {
  // Joining the same control again returns here, so a sheet is never listed twice.
  if (control == page_control_) return;
  if (page_control_ != nullptr) {
    auto& pages = page_control_->pages_;
    pages.erase(std::find(pages.begin(), pages.end(), this));
    // Example: pages A, B, C with B active; B leaves and A becomes active; when the last sheet
    // leaves, no page is active.
    if (page_control_->active_ == this) page_control_->active_ = pages.empty() ? nullptr : pages.front();
  }
  page_control_ = control;
  if (control != nullptr) {
    control->pages_.push_back(this);
    if (control->active_ == nullptr) control->active_ = this;
  }
  SetParent(control);
}

int TTabSheet::PageIndex() const {
  if (page_control_ == nullptr) return -1;
  auto& pages = page_control_->pages_;
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) { TabStop = true; }

TPageControl::~TPageControl() {
  for (TTabSheet* page : pages_) page->page_control_ = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) throw EListError::OutOfBounds(index);
  return pages_[static_cast<size_t>(index)];
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A sheet listed by another control is ignored; null clears the active page.
  if (page != nullptr && page->page_control_ != this) return;
  active_ = page;
}

void TPageControl::UserSelectPage(int index) {
  TTabSheet* page = Pages(index);
  if (!page->TabVisible || page == active_) return;
  active_ = page;
  if (OnChange) OnChange(this);
}
