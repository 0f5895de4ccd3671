// TImportRecvResultFrm: the rows of a payee import that the book refused,
// each with its reason ("ERRMSG"), for the user to mend or drop before the
// payee-book editor merges them again.
//
// The dialog works on copies: the rows under review and the book (the book
// only numbers new payees: btAutoMake proposes the first number neither the
// book nor a row under review holds). State 0 browses; Modify (with a row
// selected) enters state 2, where the selected row's detail is edited, with
// its bank through the picker of its bank type (payee_detail.h, shared with
// the payee-book editor); OK checks the account's characters, the two
// texts, the controls' own checks and the picker (a bank type without
// picker is refused, "KSTP001") and refuses a row the book would not give
// back as it is ("QVPY140"; a number holding ";", "QVPY142", as the
// editor does), writes the row back, outer blanks dropped, without its reason
// and checks every row again (a repeated number "QVPY131", a repeated payee
// "QVPY132" naming the earlier row): a row keeps its old reason until it is
// itself mended. Delete drops the selected rows. Import closes with mrOk
// only when no row carries a reason; Exit (or closing) ends with mrCancel,
// which drops the rows.
//
// The caller reads `reviewRows` after an mrOk: the rows as the list shows
// them ("CRTSQN; CRTACC; CRTNDR; BNKNDR; AGNNDR; C_BNKTYP; ERRMSG").
//
// Its texts come from the form strings "[Kestrum:TImportRecvResultFrm]".
#pragma once

#include "core/export.h"
#include "core/qv_types.h"
#include "core/record_book.h"
#include "hk/remit/payee_detail.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_view.h"
#include "ui/template_frm.h"

class TImportRecvResultFrm : public TTemplateFrm {
  KST_VCL_CLASS(TImportRecvResultFrm)

  TImportRecvResultFrm(TComponent* AOwner, const QVPropertyVector& rows, const RecordBook& book);

  TQVLabel* BaseLb = Designed<TQVLabel>("BaseLb");
  TQVListView* lvRecvInfo = Designed<TQVListView>("lvRecvInfo");
  TQVSpeedButton* ModifyBtn = Designed<TQVSpeedButton>("ModifyBtn");
  TQVSpeedButton* DeleteBtn = Designed<TQVSpeedButton>("DeleteBtn");
  TQVSpeedButton* OkBtn = Designed<TQVSpeedButton>("OkBtn");
  TQVSpeedButton* CancelBtn = Designed<TQVSpeedButton>("CancelBtn");
  TQVEdit* CrtSqnEd = Designed<TQVEdit>("CrtSqnEd");
  TQVBitBtn* btAutoMake = Designed<TQVBitBtn>("btAutoMake");
  TQVEdit* edReceiveAccount = Designed<TQVEdit>("edReceiveAccount");
  TQVRichEdit* redReceiverNameAddr = Designed<TQVRichEdit>("redReceiverNameAddr");
  TQVRichEdit* redCopreBankNameAddr = Designed<TQVRichEdit>("redCopreBankNameAddr");
  TQVComboBoxEx* cbxNameType = Designed<TQVComboBoxEx>("cbxNameType");
  TQVBitBtn* ImportBtn = Designed<TQVBitBtn>("ImportBtn");
  TQVBitBtn* btnExit = Designed<TQVBitBtn>("btnExit");
  TQVPanel* panelName = Designed<TQVPanel>("panelName");

  void InitData() override;
  void SetState(int s);
  void ApplyRow(const QVProperty& record);
  bool AllRowsClean() const;

  void ModifyBtnClick(TObject* Sender);
  void DeleteBtnClick(TObject* Sender);
  void OkBtnClick(TObject* Sender);
  void CancelBtnClick(TObject* Sender);
  void ImportBtnClick(TObject* Sender);
  void btAutoMakeClick(TObject* Sender);
  void lvRecvInfoSelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void FormClose(TObject* Sender, TCloseAction& Action);

  QVPropertyVector reviewRows;
  // The book's payee numbers ("CRTSQN" alone), which a number made here
  // must not repeat.
  RecordBook payeeNumbers;
  // The detail's fields and bank picker.
  PayeeDetail detail{*this};
  QVString fieldList;
  int state = 0;

 private:
  static void Design(TCustomForm& form);
};

// The window variable the module exports for the host; the module itself
// neither writes nor reads it.
extern KST_EXPORT TImportRecvResultFrm* ImportRecvResultFrm;
