#include "hk/services/account_detail_frm.h"

#include <optional>
#include <string>
#include <utility>

#include "comm/dari_zid.h"
#include "core/chinese_literal.h"
#include "core/t_exception.h"
#include "core/utility_amount.h"
#include "documents/ie_browser_page.h"
#include "documents/ie_page_template.h"
#include "hk/services/hk_display_conversions.h"
#include "hk/services/hk_record_format.h"
#include "host/common_message_text.h"
#include "host/log.h"
#include "host/request_status_text.h"
#include "host/sys_command.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TAccountDetailFrm, TTemplateFrm)

TAccountDetailFrm* AccountDetailFrm = nullptr;

using FormDesign::Place;

namespace {

// The account page; each braced label is shown in the current code page,
// followed by the language's colon (":" in Chinese, ": " in English). An
// empty row parts the groups. The term and the rate read as the deposit
// list writes them: the term's name, the rate with its "%"; the state and
// the branch by their names, the opening date as a date, both balances
// grouped alike (ShownAccount).
const std::string& AccountPage() {
  static const std::string page = [] {
    const std::pair<std::string, const char*> rows[] = {
        {GBK("账户名"), "ACCNAM"},
        {GBK("状态"), "C_STSCOD"},
        {GBK("账号"), "ACCNBR"},
        {GBK("地区"), "C_BBKNBR"},
        {GBK("币种"), "C_CCYNBR"},
        {GBK("公司"), "RELNBR"},
        {"", nullptr},
        {GBK("余额"), "C_ONLBLV"},
        {GBK("冻结余额"), "C_HLDBLV"},
        {GBK("可用余额"), "C_AVLBLV"},
        {"", nullptr},
        {GBK("开户日"), "C_OPNDAT"},
        {GBK("利息类型"), "INTTYP"},
        {GBK("存期"), "C_DPSTXT"},
        {GBK("利率"), "C_INTRAT"},
    };
    std::string text = "<table>";
    for (const auto& [label, field] : rows)
      text += field ? "<tr><td><B>{" + label + "}{" + Common::kLeadInColon + "}</B><U>$" + field + "$</U></td></tr>"
                    : std::string("<tr></tr>");
    return text + "</table>";
  }();
  return page;
}

// An amount as the amount reader takes it, in cents; none for another text.
std::optional<long long> Cents(const QVString& amount) {
  std::string plain;
  if (amount.empty() || Utility::ReadAmount(amount, &plain)) return std::nullopt;
  const long long cents = std::stoll(Utility::ToCents15(plain));
  return plain.starts_with('-') ? -cents : cents;
}

std::string CentsText(long long cents) {
  const unsigned long long v = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents) : cents;
  const std::string fraction = std::to_string(v % 100);
  return (cents < 0 ? "-" : "") + std::to_string(v / 100) + (fraction.size() < 2 ? ".0" : ".") + fraction;
}

// The account's codes by their names in the current code page (a code the
// table does not name as the bank sent it), its opening date as a date,
// and the frozen balance grouped as the balance is: "0.00" when the bank
// holds none.
void ShownAccount(QVProperty& account) {
  const auto named = [](const QVString& code, const QVString& name) {
    return name.empty() ? code : Common::GetMappedText(name);
  };
  account["C_STSCOD"] =
      named(account["STSCOD"], SysCommand::GetIniValue("SYS:PROP:SYSPARAM", "STSCOD", account["STSCOD"]));
  HKCommon::FormatBranches(account, "BBKNBR");
  account["C_BBKNBR"] = named(account["BBKNBR"], account["C_BBKNBR"]);
  const QVString opened = HKCommon::FormatDate(account["OPNDAT"]);
  account["C_OPNDAT"] = opened.empty() ? account["OPNDAT"] : opened;
  QVString frozen = account["HLDBLV"].empty() ? account["C_HLDBLV"] : account["HLDBLV"];
  std::erase(frozen, ',');
  account["C_HLDBLV"] = Utility::FormatThousands(frozen);
  // What the account may spend: the balance less what is frozen, as the
  // bank judges an instruction; none shown for a balance that is no amount.
  QVString balance = account["ONLBLV"].empty() ? account["C_ONLBLV"] : account["ONLBLV"];
  std::erase(balance, ',');
  const std::optional<long long> held = Cents(frozen.empty() ? QVString("0.00") : frozen), whole = Cents(balance);
  account["C_AVLBLV"] = held && whole ? Utility::FormatThousands(CentsText(*whole - *held)) : QVString();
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
  ShownAccount(reply);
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
