// Stand-in for the class library's page control (TPageControl) and its tab
// sheets (TTabSheet).
//
// A sheet joins a page control through SetPageControl (it becomes the
// sheet's parent); the first sheet becomes the active page. SetActivePage
// from code fires nothing; a user's choice of a tab (UserSelectPage) makes
// the sheet active and fires OnChange. A sheet whose TabVisible is false
// shows no tab and cannot be chosen by a user.
#pragma once

#include <vector>

#include "platform/vcl/win_control.h"

class TPageControl;

class TTabSheet : public TWinControl {
  KST_VCL_CLASS(TTabSheet)
  explicit TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {}
  ~TTabSheet() override;

  TPageControl* PageControl() const { return page_control_; }
  void SetPageControl(TPageControl* control);
  int PageIndex() const;

  bool TabVisible = true;

 private:
  friend class TPageControl;
  TPageControl* page_control_ = nullptr;
};

class TPageControl : public TWinControl {
  KST_VCL_CLASS(TPageControl)
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // EListError outside the list.
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const { return active_; }
  void SetActivePage(TTabSheet* page);
  // EListError outside the list; nothing for a sheet without its tab.
  void UserSelectPage(int index);

  TNotifyEvent OnChange;

 private:
  friend class TTabSheet;
  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
};
