// TFixedDepositeFrm: the company's fixed deposits held against one payer
// account ("NTDPTINF"), one deposit in detail, a new deposit placed and the
// maturity instruction of a running deposit changed (both "NTKSTOPR" with
// TRSCOD "DPST", waiting for approval like every instruction).
//
// Command 1 opens it modally, owned by the application. InitData (50 ms
// after the first show) fills the business modes of "N20010", the deposit
// terms and the payer accounts (the query combo and the detail combo, each
// entry with its account record); nothing is asked of the deposits until
// Query is pressed.
//
// Modes: 0 browse (the list and a deposit's detail), 1 add (a new deposit:
// payer account, principal, term, expected date and hour, maturity
// instruction), 2 modify (only the maturity instruction of the selected
// deposit, whose status text begins "LDE"). Add and modify are shorter than
// browse by the height of PanelDetail. Leaving them: Cancel, a submission
// the bank accepted, or closing the window. Modify does nothing unless such
// a deposit is shown (its button may still be enabled after Add); it points
// the interest account, and a principal account the deposit lacks, at the
// deposit's own account.
//
// What the window keeps in agreement:
//   - the list and depositList change together; a failed query (shown by
//     the query road) empties both, as for an account without deposits, and
//     lbTotal shows 0;
//   - the selection and the buttons: Modify is enabled only while a row
//     whose deposit allows a change is selected (or, as the home window
//     does, after Add, where it does nothing); a new list, Cancel and a
//     submission the bank accepted leave the window in browse with nothing
//     selected and Modify disabled;
//   - Add and Modify give the instruction a reference of its own, never one
//     the window has sent or been told is held (two deposits placed within
//     one second go under two); a submission the bank refuses because
//     another instruction holds its reference, or whose reference it says
//     is held for an instruction this window never sent under it, keeps
//     every field but the reference, which is new;
//   - accounts are read from records, never from the entry texts (a branch
//     name may hold ", "): the query, the account button and a new deposit
//     take the selected entry's account record, a maturity change the
//     selected deposit's record (selectedDeposit);
//   - interest rates are held per currency code for the window's life, once
//     a query succeeded; after a failed one the principal's keystrokes ask
//     no more (one box, not one per key), while a change of account, term or
//     currency asks again. The rate of a principal is that of the first tier
//     of the term whose bound (inclusive) is not below it, compared in whole
//     cents. A term the bank quotes no rate for in the account's currency
//     is told at the term as it is chosen (or as the account changes):
//     KST0822, naming the currency and the term.
//
// A principal that is no amount above zero (or not yet one, or none) has no
// words and no rate; its field's own check tells why when the deposit is
// sent. Every failure of a service (a host query, a code-table lookup) is
// reported by the service or by the module's handler of exceptions that
// leave an event handler; the window catches nothing.
// Its texts come from the form strings "[Kestrum:TFixedDepositeFrm]".
#pragma once

#include <set>

#include "core/export.h"
#include "core/qv_types.h"
#include "hk/services/hk_operation_submit.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_view.h"
#include "ui/template_frm.h"

class TFixedDepositeFrm : public TTemplateFrm {
  KST_VCL_CLASS(TFixedDepositeFrm)

  explicit TFixedDepositeFrm(TComponent* AOwner);
  ~TFixedDepositeFrm() override;

  // The query area.
  TQVComboBoxEx* cbxOperationMod = Designed<TQVComboBoxEx>("cbxOperationMod");
  TQVComboBoxEx* cbxRemAccountNo = Designed<TQVComboBoxEx>("cbxRemAccountNo");
  TQVSpeedButton* btnModalQry = Designed<TQVSpeedButton>("btnModalQry");
  TQVSpeedButton* btnLineQry = Designed<TQVSpeedButton>("btnLineQry");
  TQVSpeedButton* btnAccountQry = Designed<TQVSpeedButton>("btnAccountQry");
  TQVSpeedButton* btnQuery = Designed<TQVSpeedButton>("btnQuery");
  // The list and its buttons.
  TQVListView* lvFixedDeposit = Designed<TQVListView>("lvFixedDeposit");
  TQVLabel* lbTotal = Designed<TQVLabel>("lbTotal");
  TQVSpeedButton* btnAdd = Designed<TQVSpeedButton>("btnAdd");
  TQVSpeedButton* btnModify = Designed<TQVSpeedButton>("btnModify");
  TQVSpeedButton* btnCancel = Designed<TQVSpeedButton>("btnCancel");
  // The detail.
  TQVComboBoxEx* cbxAccounID = Designed<TQVComboBoxEx>("cbxAccounID");
  TQVComboBoxEx* cbxCurrencyType = Designed<TQVComboBoxEx>("cbxCurrencyType");
  TQVEdit* edPrincipal = Designed<TQVEdit>("edPrincipal");
  TQVSpeedButton* MoneyLimitBtn = Designed<TQVSpeedButton>("MoneyLimitBtn");
  TQVLabel* lbInword = Designed<TQVLabel>("lbInword");
  TQVEdit* edCapitalization = Designed<TQVEdit>("edCapitalization");
  TQVComboBoxEx* cbxDepositeTerm = Designed<TQVComboBoxEx>("cbxDepositeTerm");
  TQVLabel* lbRate = Designed<TQVLabel>("lbRate");
  TQVLabel* lbCurINTRate = Designed<TQVLabel>("lbCurINTRate");
  TQVPanel* panelReferenceID = Designed<TQVPanel>("panelReferenceID");
  TQVEdit* edReferenceID = Designed<TQVEdit>("edReferenceID");
  TQVPanel* panelExpectDay = Designed<TQVPanel>("panelExpectDay");
  TQVEdit* edExpectDay = Designed<TQVEdit>("edExpectDay");
  TQVEdit* edExpectTime = Designed<TQVEdit>("edExpectTime");
  TQVBitBtn* btnExpectedDate = Designed<TQVBitBtn>("btnExpectedDate");
  TQVSpeedButton* QueryWorkTimeBtn = Designed<TQVSpeedButton>("QueryWorkTimeBtn");
  TQVPanel* PanelDetail = Designed<TQVPanel>("PanelDetail");
  TQVSpeedButton* btnInterestRateQry = Designed<TQVSpeedButton>("btnInterestRateQry");
  // The maturity instruction and the window's buttons.
  TQVRadioButton* rdbAllChange = Designed<TQVRadioButton>("rdbAllChange");
  TQVEdit* edAddAccount = Designed<TQVEdit>("edAddAccount");
  TQVRadioButton* rdbRateChange = Designed<TQVRadioButton>("rdbRateChange");
  TQVEdit* edRateAccount = Designed<TQVEdit>("edRateAccount");
  TQVRadioButton* rdbNoChange = Designed<TQVRadioButton>("rdbNoChange");
  TQVButton* btnViewServiceArticle = Designed<TQVButton>("btnViewServiceArticle");
  TQVBitBtn* btOperation = Designed<TQVBitBtn>("btOperation");
  TQVBitBtn* QVBitBtn1 = Designed<TQVBitBtn>("QVBitBtn1");
  TQVButton* btnHelp = Designed<TQVButton>("btnHelp");

  void InitData() override;
  // 0 browse, 1 add, 2 modify: which controls may be used, the window's
  // height and the focus.
  void SetMode(int mode);
  // Asks the bank for the deposits of the condition; the list and
  // depositList are replaced together only when it answered.
  void QueryDeposits(const QVProperty& condition);
  void ClearDetail();
  // The deposit of depositList with that business number, formatted, with
  // M_ACCNBR as the detail combo finds its entry; record untouched when
  // there is none.
  void GetDepositRecord(const QVString& busnbr, QVProperty& record);
  // The rate shown for the currency, term and principal; "" when there is
  // none. retryFailed: a currency whose last query failed is asked again.
  QVString LookupInterestRate(bool retryFailed = true);
  // The rates of the record's currency (CCYNBR): kept, or asked of the bank
  // (not again after a failure unless retryFailed); false when none.
  bool RatesOf(const QVProperty& record, bool retryFailed, QVPropertyVector& rates);
  bool ChosenCurrencyAndTerm(QVProperty& record) const;
  void TellTermWithoutRate();

  void cbxOperationModChange(TObject* Sender);
  void cbxRemAccountNoChange(TObject* Sender);
  void btnQueryClick(TObject* Sender);
  void lvFixedDepositSelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void btnAddClick(TObject* Sender);
  void btnModifyClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);
  void btnModalQryClick(TObject* Sender);
  void btnLineQryClick(TObject* Sender);
  void btnAccountQryClick(TObject* Sender);
  void btnViewServiceArticleClick(TObject* Sender);
  void MoneyLimitBtnClick(TObject* Sender);
  void QueryWorkTimeBtnClick(TObject* Sender);
  void btnExpectedDateClick(TObject* Sender);
  void btnHelpClick(TObject* Sender);
  void btOperationClick(TObject* Sender);
  void cbxAccounIDChange(TObject* Sender);
  void edPrincipalChange(TObject* Sender);
  void cbxCurrencyTypeChange(TObject* Sender);
  void cbxDepositeTermChange(TObject* Sender);
  void btnInterestRateQryClick(TObject* Sender);

  QVPropertyVector busModList;
  MapQVPropertyVector rateCache;
  QVString busMod;
  QVPropertyVector depositList;
  int mode = 0;
  int designHeight = 0;
  // The deposit shown since a row was selected (empty otherwise): what a
  // maturity change is sent for.
  QVProperty selectedDeposit;
  // Currency codes whose last rate query failed.
  std::set<QVString> failedRateCurrencies;
  HKCommon::InstructionReferences references;

 private:
  static void Design(TCustomForm& form);
  // The principal's chain (words, whole amounts, then the term's rate).
  void PrincipalChanged(bool retryFailed);
  void ShowTermRate(bool retryFailed);
  // The operation record of the submission; false when a check refused it.
  bool CollectOperation(QVProperty& record);
  // Browse mode with an empty detail, nothing selected, Modify disabled.
  void BackToBrowse();
};

// The window variable the module exports for the host; the module itself
// neither writes nor reads it.
extern KST_EXPORT TFixedDepositeFrm* FixedDepositeFrm;
