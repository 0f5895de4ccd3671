// THKHandleFrm: the requests other users of the company entered, in one of
// three modes fixed when the window is made:
//   0 (command 11)  approve or refuse the requests waiting for a decision
//                   ("NTWAUKST"; caption KST0009)
//   1 (command 12)  cancel requests that may still be cancelled
//                   ("NTWCLKST"; caption KST0007, btnRefuse is the cancel
//                   button, btnOk and the opinion hidden)
//   2 (command 13)  query every online transaction, no action ("NTKSTTRS";
//                   caption KST0008)
// Commands open it with ShowModalForm (owner Application, the mode); it asks
// the bank nothing until the user queries.
//
// Queries. btnQuery sends the conditions of the controls with every state,
// every result and no amount limit; btnQueryAdv opens THandleHighQuryFrm and,
// when it closes with OK, shows its dates and types and sends its record.
// RunQuery completes the record (OPRLGN thirty "*" for anyone, BUSCOD
// "N20010"), clears both pages and disables the list's and the pages'
// print and save buttons, then refills the list and `requestMap`; a failed
// query (shown by the query road) leaves both as they were. Either way
// approve, refuse and cancel, and `lbSelected`, then follow the rows
// selected in the list.
//
// The row selected alone shows its detail page (redDetail, "NTWHKLST"; a
// waiting request in two currencies with its amounts at the bank's current
// rate) or its approval flow (cwbStep, "NTQBSHST"), whichever tab is
// active; several rows show no page. A page's print button is enabled only
// when the bank gave the page. Printing the detail shows the bank's logo (the page's
// element "LOGOIMG") for the print only; a page without it prints as it is.
//
// Actions (modes 0 and 1) act on every selected row in one transaction
// ("NTGRTKST" to approve "Y" or refuse "N" with the opinion moPrcTxt,
// "NTCCLKST" to cancel), after one question. An approval of rows whose
// receiving currency differs from the debit currency first asks the bank
// for the rate of each such pair ("NTCCYCUR") and, for each request of the
// pair, its detail at that rate ("NTWHKLST" with CURRAT): what the account
// pays and what the payee receives as the bank books them at that rate. It
// asks the user once per pair, the rate and each request's amounts in the
// question (KST0750); a "no" to any question, or a rate or detail that
// cannot be had, sends nothing. Each row carries the rate of its own pair in
// CURRAT ("11D7" fixed point; empty for a row without conversion); the rates
// are forgotten when the action ends. Whatever the bank answered (the
// services show it), the list is then queried again, so the rows the bank
// moved leave it. The opinion is cleared only when every row succeeded.
//
// The attachment tab shows for a request with attachments (ATHFLG "Y");
// its list is not filled by this window.
//
// Its texts come from the form strings "[Kestrum:THKHandleFrm]".
#pragma once

#include <map>

#include "core/export.h"
#include "core/qv_types.h"
#include "platform/browser/cpp_web_browser.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_view.h"
#include "ui/template_frm.h"

class THKHandleFrm : public TTemplateFrm {
  KST_VCL_CLASS(THKHandleFrm)

  explicit THKHandleFrm(TComponent* AOwner);
  THKHandleFrm(TComponent* AOwner, int mode);
  ~THKHandleFrm() override;

  TQVEdit* edBgnDat = Designed<TQVEdit>("edBgnDat");
  TQVSpeedButton* btnBgnDat = Designed<TQVSpeedButton>("btnBgnDat");
  TQVEdit* edEndDat = Designed<TQVEdit>("edEndDat");
  TQVSpeedButton* btnEndDat = Designed<TQVSpeedButton>("btnEndDat");
  TQVComboBoxEx* cbxDateType = Designed<TQVComboBoxEx>("cbxDateType");
  TQVComboBoxEx* cbxOprType = Designed<TQVComboBoxEx>("cbxOprType");
  TQVSpeedButton* btnQuery = Designed<TQVSpeedButton>("btnQuery");
  TQVSpeedButton* btnQueryAdv = Designed<TQVSpeedButton>("btnQueryAdv");
  TQVListView* lvList = Designed<TQVListView>("lvList");
  TQVLabel* lbTotal = Designed<TQVLabel>("lbTotal");
  TQVLabel* lbSelected = Designed<TQVLabel>("lbSelected");
  TQVSpeedButton* btnSelectAll = Designed<TQVSpeedButton>("btnSelectAll");
  TQVBitBtn* btnSaveList = Designed<TQVBitBtn>("btnSaveList");
  TQVButton* btnPrintList = Designed<TQVButton>("btnPrintList");
  TQVPageControl* pageControl = Designed<TQVPageControl>("pageControl");
  TTabSheet* tsDetail = Designed<TTabSheet>("tsDetail");
  TCppWebBrowser* redDetail = Designed<TCppWebBrowser>("redDetail");
  TTabSheet* tsFlow = Designed<TTabSheet>("tsFlow");
  TCppWebBrowser* cwbStep = Designed<TCppWebBrowser>("cwbStep");
  TTabSheet* tsAttach = Designed<TTabSheet>("tsAttach");
  TQVListView* lvAttach = Designed<TQVListView>("lvAttach");
  TQVButton* DownloadBtn = Designed<TQVButton>("DownloadBtn");
  TQVButton* ViewBtn = Designed<TQVButton>("ViewBtn");
  TQVPanel* pnPrcTxt = Designed<TQVPanel>("pnPrcTxt");
  TQVMemo* moPrcTxt = Designed<TQVMemo>("moPrcTxt");
  TQVButton* btnOk = Designed<TQVButton>("btnOk");
  TQVButton* btnRefuse = Designed<TQVButton>("btnRefuse");
  TQVButton* btnPrintDetail = Designed<TQVButton>("btnPrintDetail");
  TQVButton* btnPrintFlow = Designed<TQVButton>("btnPrintFlow");
  TQVButton* btnExit = Designed<TQVButton>("btnExit");
  TQVButton* btnHelp = Designed<TQVButton>("btnHelp");

  void InitData() override;

  // Queries.
  void btnQueryClick(TObject* Sender);
  void btnQueryAdvClick(TObject* Sender);
  void btnBgnDatClick(TObject* Sender);
  void btnEndDatClick(TObject* Sender);
  void RunQuery(QVProperty condition);
  void FillRequestMap(QVPropertyVector records);

  // Actions.
  void btnOkClick(TObject* Sender);
  void btnRefuseClick(TObject* Sender);
  void ExecuteAction(const QVString& flag);

  // Pages, printing, the list, attachments, help and exit.
  void lvListSelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void pageControlChange(TObject* Sender);
  void btnPrintDetailClick(TObject* Sender);
  void btnPrintFlowClick(TObject* Sender);
  void btnSelectAllClick(TObject* Sender);
  void btnSaveListClick(TObject* Sender);
  void btnPrintListClick(TObject* Sender);
  // The status line's word that print and save took the selected rows only.
  void TellSelectedRowsOnly(const char* code);
  void DownloadBtnClick(TObject* Sender);
  void ViewBtnClick(TObject* Sender);
  void btnExitClick(TObject* Sender);
  void btnHelpClick(TObject* Sender);
  void ShowCurrentPage();
  // Each answers whether the bank gave the page.
  bool ShowDetail();
  bool ShowFlow();
  void ClearPages();
  // The detail of a request of the list (by its REQNBR), as the bank would
  // book it at the rate given ("11D7"; "" for its current rate); false when
  // the query failed (the query road has told the user).
  bool QueryDetail(const QVString& number, const QVString& rate, QVProperty& detail);

  // Each request of the last successful query, by its REQNBR (a later row
  // of the same number wins), with the fields read after the list is shown:
  // TRSCOD and BUSNBR, those the bank gave filled.
  std::map<QVString, QVProperty> requestMap;
  int mode = 0;
  // ATHFLG of the row last selected alone.
  QVString attachFlag;
  // The question asked before the action is sent.
  QVString confirmText;
  // The rates the user confirmed for the approval under way, in the
  // "11D7" fixed-point form, by currency pair ("APPCCY/CRTCCY"); empty
  // between actions.
  QVProperty approvalRate;
  // The conditions of the last query sent, asked again after an action.
  QVProperty queryCondition;

 private:
  static void Design(TCustomForm& form);
  // The list's rows that are selected, read under the list's fields.
  QVPropertyVector SelectedRows() const;
};

// The window variable the module exports for the host; the module itself
// neither writes nor reads it.
extern KST_EXPORT THKHandleFrm* HKHandleFrm;
