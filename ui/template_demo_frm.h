// TTemplateDemoFrm: the smallest window on the base form, a test window that
// shows the window string templates at work until the module's business
// windows arrive. It holds one control of each kind the templates localise
// most: a label, an edit with its field name, an extended combo box, a check
// box, a list view with columns, two buttons and a status bar; its texts come
// from the profile's form strings ("[Kestrum:TTemplateDemoFrm]").
//
// OpenTemplateDemoForm creates it owned by the application, shows it
// modally and frees it.
#pragma once

#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_view.h"
#include "ui/base_template_frm.h"

class TTemplateDemoFrm : public TBaseTemplateFrm {
  KST_VCL_CLASS(TTemplateDemoFrm)

  explicit TTemplateDemoFrm(TComponent* AOwner);

  TQVLabel* lbName = Designed<TQVLabel>("lbName");
  TQVEdit* edName = Designed<TQVEdit>("edName");
  TQVComboBoxEx* cbxCurrency = Designed<TQVComboBoxEx>("cbxCurrency");
  TQVCheckBox* cbSave = Designed<TQVCheckBox>("cbSave");
  TQVListView* lvRates = Designed<TQVListView>("lvRates");
  TQVButton* btnOK = Designed<TQVButton>("btnOK");
  TQVButton* btnCancel = Designed<TQVButton>("btnCancel");
  TQVStatusBar* sbStatus = Designed<TQVStatusBar>("sbStatus");

 private:
  static void Design(TCustomForm& form);
};

// Shows the window modally; the result of ShowModal.
int OpenTemplateDemoForm();
