// TAccountDetailFrm: the details of one of the company's accounts as a page
// (name, state, number, branch, currency, owning company, balances, opening
// date, interest type, deposit term and rate), asked of the bank with
// "NTHKAINF".
//
// The remittance and fixed-deposit windows open it modally from their
// account buttons with a record holding BBKNBR and ACCNBR, and free it when
// it closes; it lives with the business services because windows of both
// window folders open it. InitData asks once, 50 ms after the window is first shown; a
// failed query (shown by the query road in an error box) leaves the page
// empty. The owning company's number (RELNBR) is shown as its name; when the
// host services cannot give the name, the number is shown as sent and the
// failure logged.
//
// Every value of the reply reaches the page as text, escaped by the page
// service: fields the page service would read as instructions (a template,
// a style, a list of markup fields: every name beginning with "_") are
// dropped from the reply before the window adds its own template.
//
// Its texts come from the form strings "[Kestrum:TAccountDetailFrm]".
#pragma once

#include "core/export.h"
#include "core/qv_types.h"
#include "platform/browser/cpp_web_browser.h"
#include "platform/qvctl/qv_controls.h"
#include "ui/template_frm.h"

class TAccountDetailFrm : public TTemplateFrm {
  KST_VCL_CLASS(TAccountDetailFrm)

  TAccountDetailFrm(TComponent* AOwner, const QVProperty& account);
  ~TAccountDetailFrm() override;

  TCppWebBrowser* cwbDetail = Designed<TCppWebBrowser>("cwbDetail");
  TQVBitBtn* btnSave = Designed<TQVBitBtn>("btnSave");

  void InitData() override;
  // Asks the bank for the account and shows the page; stops quietly when the
  // query fails.
  void QueryAccount(const QVProperty& account);
  // Adds the account template and shows the record in cwbDetail.
  void ShowAccountPage(QVProperty& page);
  void btnSaveClick(TObject* Sender);

  // The request: BBKNBR and ACCNBR as the opener gave them.
  QVProperty accountRecord;

 private:
  static void Design(TCustomForm& form);
};

// The window variable the module exports for the host; the module itself
// neither writes nor reads it.
extern KST_EXPORT TAccountDetailFrm* AccountDetailFrm;
