// TTemplateDemoFrm: the smallest business window, a test window that shows
// the window frame at work until the module's business windows arrive. It
// holds one control of each kind the templates localise most: a label, an
// edit with its field name, an extended combo box, a check box, a list view
// with columns, two buttons and the status line; its texts come from the
// profile's form strings ("[Kestrum:TTemplateDemoFrm]"). It is sizeable, so
// it keeps its placement, and fills its rate list in InitData, 50 ms after
// it is shown.
//
// OpenTemplateDemoForm creates it owned by the application, shows it
// modally and frees it.
#pragma once

#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_view.h"
#include "ui/template_frm.h"

class TTemplateDemoFrm : public TTemplateFrm {
  KST_VCL_CLASS(TTemplateDemoFrm)

  explicit TTemplateDemoFrm(TComponent* AOwner);

  TQVLabel* lbName = Designed<TQVLabel>("lbName");
  TQVEdit* edName = Designed<TQVEdit>("edName");
  TQVComboBoxEx* cbxCurrency = Designed<TQVComboBoxEx>("cbxCurrency");
  TQVCheckBox* cbSave = Designed<TQVCheckBox>("cbSave");
  TQVListView* lvRates = Designed<TQVListView>("lvRates");
  TQVButton* btnOK = Designed<TQVButton>("btnOK");
  TQVButton* btnCancel = Designed<TQVButton>("btnCancel");

  void InitData() override;

 private:
  static void Design(TCustomForm& form);
};

// Shows the window modally; the result of ShowModal.
int OpenTemplateDemoForm();
