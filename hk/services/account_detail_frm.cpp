#include "hk/services/account_detail_frm.h"

#include "comm/dari_zid.h"
#include "core/chinese_literal.h"
#include "core/t_exception.h"
#include "documents/ie_browser_page.h"
#include "documents/ie_page_template.h"
#include "hk/services/hk_record_format.h"
#include "host/log.h"
#include "host/sys_command.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TAccountDetailFrm, TTemplateFrm)

TAccountDetailFrm* AccountDetailFrm = nullptr;

using FormDesign::Place;

namespace {

// The account page; each braced label is shown in the current code page.
// The term and the rate read as the deposit list writes them: the term's
// name, the rate with its "%".
const std::string& AccountPage() {
  return GBK(
      "<table><tr><td><B>{账户名}:</B><U>$ACCNAM$</U></td></tr><tr><td><B>{状态}:</B><U>$STSCOD$</U></td></tr>"
      "<tr><td><B>{账号}:</B><U>$ACCNBR$</U></td></tr><tr><td><B>{地区}:</B><U>$BBKNBR$</U></td></tr>"
      "<tr><td><B>{币种}:</B><U>$C_CCYNBR$</U></td></tr><tr><td><B>{公司}:</B><U>$RELNBR$</U></td></tr>"
      "<tr></tr><tr><td><B>{余额}:</B><U>$C_ONLBLV$</U></td></tr><tr><td><B>{冻结余额}:</B><U>$C_HLDBLV$</U>"
      "</td></tr><tr></tr><tr><td><B>{开户日}:</B><U>$OPNDAT$</U></td></tr><tr><td><B>{利息类型}:</B><U>$INTTYP$"
      "</U></td></tr><tr><td><B>{存期}:</B><U>$C_DPSTXT$</U></td></tr><tr><td><B>{利率}:</B><U>$C_INTRAT$</U></td>"
      "</tr></table>");
}

}  // namespace

// The design-time texts are the simplified-Chinese window's; the form
// strings replace them.
void TAccountDetailFrm::Design(TCustomForm& form) {
  FormDesign::Window(form, "AccountDetailFrm", GBK("查看账户明细"), 556, 365);
  form.Position = poMainFormCenter;

  Place<TQVImage>(form, &form, "Image1", "", 12, 8, 32, 32);
  Place<TQVLabel>(form, &form, "Label1", GBK("以下是账户的详细信息"), 56, 18);
  Place<TQVBevel>(form, &form, "Bevel1", "", 0, 46, 556, 2);
  auto* frame = Place<TQVPanel>(form, &form, "Panel1", "", 8, 54, 540, 244);
  frame->BevelOuter = bvLowered;
  Place<TCppWebBrowser>(form, frame, "cwbDetail", "", 1, 1, 538, 242)->Align = alClient;
  Place<TQVBitBtn>(form, &form, "btnSave", GBK("确定[&O]"), 456, 310, 80, 25);
}

TAccountDetailFrm::TAccountDetailFrm(TComponent* AOwner, const QVProperty& account)
    : TTemplateFrm(AOwner, Design), accountRecord(account) {
  btnSave->OnClick = TNotifyEvent(this, &TAccountDetailFrm::btnSaveClick);
}

TAccountDetailFrm::~TAccountDetailFrm() = default;

void TAccountDetailFrm::InitData() {
  ScopedStatus status(*this, "KST0079");
  QueryAccount(accountRecord);
}

void TAccountDetailFrm::QueryAccount(const QVProperty& account) {
  QVProperty reply;
  if (!DariZid::QueryRecord("NTHKAINF", "NTQACINFX", "NTQACINFZ", account, reply)) return;
  HKCommon::FormatRecord(reply);
  // The company's name only replaces the number: without it the page still
  // shows the account, with the relation number as the bank sent it.
  try {
    reply["RELNBR"] = SysCommand::GetItemField("SYS:CORP:PROPCORPS", reply["RELNBR"]);
  } catch (const TException& e) {
    Log::Error("the name of company " + reply["RELNBR"] + " could not be read: " + e.Message,
               "TAccountDetailFrm::QueryAccount");
  }
  ShowAccountPage(reply);
}

void TAccountDetailFrm::ShowAccountPage(QVProperty& page) {
  // The record is data only: a field that would choose the page's template,
  // style or fields taken as markup is not the reply's to send.
  IE::DropPageOptions(page);
  page["_format"] = AccountPage();
  IE::PrintSingleRowData(cwbDetail, page);
}

void TAccountDetailFrm::btnSaveClick(TObject*) { Close(); }
