#include "hk/deposit/hk_handle_frm.h"

#include <string>

#include "comm/common_attachment.h"
#include "core/chinese_literal.h"
#include "documents/common_query_flow.h"
#include "documents/ie_browser_page.h"
#include "hk/deposit/handle_high_qury_frm.h"
#include "hk/deposit/request_conditions.h"
#include "hk/services/hk_detail_page.h"
#include "hk/services/hk_display_conversions.h"
#include "hk/services/hk_pending_requests.h"
#include "hk/services/hk_rate_queries.h"
#include "hk/services/hk_record_format.h"
#include "hk/services/hk_window_helpers.h"
#include "host/account_texts.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "platform/win32/message_box.h"
#include "ui/controls_binding.h"
#include "ui/date_picker.h"
#include "ui/form_design.h"
#include "ui/value_parsing.h"

KST_VCL_CLASS_INFO(THKHandleFrm, TTemplateFrm)

THKHandleFrm* HKHandleFrm = nullptr;

using FormDesign::Place;

namespace {

// The list's columns, by field; the request number and the attachment flag
// ride along unseen.
const char kListFields[] =
    "REQNBR; ATHFLG; EPTDAT; C_TRSCOD; C_RESULT; ACCNBR; ACCNAM; C_CCYNBR; C_APPAMT; C_CRTAMT; CRTACC; CRTNDR; "
    "C_CRTCCY; OPRDAT; YURREF";
// The same columns under the keys the print layout "VIDOZE_HANDLE" reads.
const char kPrintFields[] =
    "REQNBR; ATHFLG; EPTDAT; TRSCOD; C_REQSTS; ACCNBR; ACCNAM; C_CCYNBR; C_APPAMT; C_CRTAMT; CRTACC; CRTNDR; "
    "C_CRTCCY; OPRDAT; YURREF";
const char kBusinessCode[] = "N20010";
// The fields of a listed request the window reads after the list is shown
// (QueryDetail): the rest are in the list's cells.
const QVStringVector kRequestMapFields = {"REQNBR", "TRSCOD", "BUSNBR"};
const char kRateFormat[] = "11D7";
// One request of a cross-currency approval's question: its number, then
// what the account pays and what the payee receives, each currency and
// amount.
const char kBookedAtRate[] = "KST0750";

// The currencies of a row as codes (APPCCY, CRTCCY) beside their names.
QVProperty CurrenciesOf(const QVProperty& row) {
  QVProperty currencies{{"C_APPCCY", row.GetValue("C_CCYNBR")}, {"C_CRTCCY", row.GetValue("C_CRTCCY")}};
  HKCommon::FormatRecord(currencies);
  return currencies;
}

// The pair a row converts between ("21/32"); "" when it converts nothing.
QVString PairOf(const QVProperty& currencies) {
  const QVString from = currencies.GetValue("APPCCY"), to = currencies.GetValue("CRTCCY");
  return to.empty() || to == from ? QVString() : from + "/" + to;
}

}  // namespace

// The design-time texts are the simplified-Chinese window's; the form
// strings replace them.
void THKHandleFrm::Design(TCustomForm& form) {
  FormDesign::Window(form, "HKHandleFrm", GBK("审批与经办"), 930, 593);
  form.Position = poMainFormCenter;

  auto* query = Place<TQVPanel>(form, &form, "pnQuery", "", 0, 0, 930, 70);
  query->Align = alTop;
  Place<TQVLabel>(form, query, "lbBgnDat", GBK("起始日期:"), 16, 12);
  auto* begin = Place<TQVEdit>(form, query, "edBgnDat", "", 84, 8, 90, 21);
  begin->DataField = "BGNDAT";
  begin->TextType = ttDate;
  begin->MaxLength = 8;
  begin->CanBeEmpty = false;
  begin->SetCtrlName(GBK("起始日期"));
  Place<TQVSpeedButton>(form, query, "btnBgnDat", "", 174, 8, 22, 21);
  Place<TQVLabel>(form, query, "lbEndDat", GBK("结束日期:"), 214, 12);
  auto* end = Place<TQVEdit>(form, query, "edEndDat", "", 282, 8, 90, 21);
  end->DataField = "ENDDAT";
  end->TextType = ttDate;
  end->MaxLength = 8;
  end->CanBeEmpty = false;
  end->SetCtrlName(GBK("结束日期"));
  Place<TQVSpeedButton>(form, query, "btnEndDat", "", 372, 8, 22, 21);
  Place<TQVLabel>(form, query, "lbDateType", GBK("日期类型:"), 412, 12);
  auto* dateType = Place<TQVComboBoxEx>(form, query, "cbxDateType", "", 480, 8, 120, 21);
  dateType->DataField = "C_DATFLG";
  dateType->Style = csDropDownList;
  dateType->CanBeEmpty = false;
  dateType->SetCtrlName(GBK("日期类型"));
  Place<TQVLabel>(form, query, "lbOprType", GBK("交易类型:"), 16, 44);
  auto* oprType = Place<TQVComboBoxEx>(form, query, "cbxOprType", "", 84, 40, 180, 21);
  oprType->DataField = "C_TRSCOD";
  oprType->Style = csDropDownList;
  Place<TQVSpeedButton>(form, query, "btnQuery", GBK("查询[&Q]"), 640, 8, 100, 25);
  Place<TQVSpeedButton>(form, query, "btnQueryAdv", GBK("高级查询[&D]"), 640, 38, 100, 25);

  auto* listPanel = Place<TQVPanel>(form, &form, "pnList", "", 0, 70, 930, 210);
  listPanel->Align = alTop;
  auto* list = FormDesign::FillingList(
      form, listPanel, "lvList",
      GBK("流程实例号:0:L; 附件:1:L; 期望日:80:C; 交易类型:140:L; 状态:80:L; 支账账号:120:L; 账号名称:120:L; "
          "支账币种:80:C; 支账金额   :100:R; 收款金额   :100:R; 收款人帐号:120:L; 收款人名称:120:L; "
          "收款币种:80:L; 经办日:80:C; 业务参考号:150:L"));
  list->Columns()->Items(0)->MaxWidth = 1;
  list->Columns()->Items(1)->MaxWidth = 1;
  list->Columns()->Items(8)->Tag = 2;
  list->Columns()->Items(9)->Tag = 2;
  list->MultiSelect = true;
  list->HideSelection = false;

  auto* listBar = Place<TQVPanel>(form, &form, "pnListBar", "", 0, 280, 930, 32);
  listBar->Align = alTop;
  Place<TQVLabel>(form, listBar, "lbTotalTitle", GBK("总笔数:"), 16, 10);
  Place<TQVLabel>(form, listBar, "lbTotal", "0", 70, 10);
  Place<TQVLabel>(form, listBar, "lbSelectedTitle", GBK("选中笔数:"), 130, 10)->Hide();
  Place<TQVLabel>(form, listBar, "lbSelected", "0", 196, 10)->Hide();
  Place<TQVSpeedButton>(form, listBar, "btnSelectAll", GBK("全选[&L]"), 560, 4, 100, 25);
  Place<TQVBitBtn>(form, listBar, "btnSaveList", GBK("保存列表[&S]"), 670, 4, 110, 25)->SetEnabled(false);
  Place<TQVButton>(form, listBar, "btnPrintList", GBK("打印列表[&P]"), 790, 4, 110, 25)->SetEnabled(false);
  Place<TQVSplitter>(form, &form, "QVSplitter1", "", 0, 312, 930, 3)->Align = alTop;

  auto* lower = Place<TQVPanel>(form, &form, "pnLower", "", 0, 315, 930, 256);
  lower->Align = alClient;
  auto* pages = Place<TQVPageControl>(form, lower, "pageControl", "", 0, 0, 730, 256);
  pages->Align = alClient;
  auto* detailSheet = Place<TTabSheet>(form, nullptr, "tsDetail", GBK("业务明细"), 0, 0, 722, 228);
  detailSheet->SetPageControl(pages);
  Place<TCppWebBrowser>(form, detailSheet, "redDetail", "", 0, 0, 722, 228)->Align = alClient;
  auto* flowSheet = Place<TTabSheet>(form, nullptr, "tsFlow", GBK("业务流程"), 0, 0, 722, 228);
  flowSheet->SetPageControl(pages);
  Place<TCppWebBrowser>(form, flowSheet, "cwbStep", "", 0, 0, 722, 228)->Align = alClient;
  auto* attachSheet = Place<TTabSheet>(form, nullptr, "tsAttach", GBK("附件列表"), 0, 0, 722, 228);
  attachSheet->SetPageControl(pages);
  attachSheet->TabVisible = false;
  auto* attachList = Place<TQVPanel>(form, attachSheet, "pnAttach", "", 0, 0, 722, 190);
  attachList->Align = alClient;
  auto* attachments = FormDesign::FillingList(
      form, attachList, "lvAttach",
      GBK("          文件名称:300:L; 文件描述:400:C; 文件编号:0:L; 类型代码:0:L; 路径:0:L; 文件过滤:0:L"));
  for (int i = 2; i < 6; ++i) attachments->Columns()->Items(i)->MaxWidth = 1;
  auto* attachBar = Place<TQVPanel>(form, attachSheet, "pnAttachBar", "", 0, 190, 722, 38);
  attachBar->Align = alBottom;
  Place<TQVButton>(form, attachBar, "DownloadBtn", GBK("下载[&D]"), 500, 6, 90, 25)->SetEnabled(false);
  Place<TQVButton>(form, attachBar, "ViewBtn", GBK("查看[&V]"), 610, 6, 90, 25)->SetEnabled(false);
  pages->SetActivePage(detailSheet);

  auto* side = Place<TQVPanel>(form, lower, "pnAction", "", 730, 0, 200, 256);
  side->Align = alRight;

  auto* opinion = Place<TQVPanel>(form, side, "pnPrcTxt", "", 0, 0, 200, 90);
  opinion->Align = alTop;
  Place<TQVLabel>(form, opinion, "lbPrcTxt", GBK("审批意见"), 8, 6);
  auto* memo = Place<TQVMemo>(form, opinion, "moPrcTxt", "", 8, 24, 184, 60);
  memo->MaxLength = 56;
  Place<TQVButton>(form, side, "btnOk", GBK("同意[&A]"), 20, 100, 75, 25)->SetEnabled(false);
  Place<TQVButton>(form, side, "btnRefuse", GBK("否决[&R]"), 105, 100, 75, 25)->SetEnabled(false);
  Place<TQVButton>(form, side, "btnPrintDetail", GBK("打印明细[&P]"), 20, 140, 160, 25)->SetEnabled(false);
  Place<TQVButton>(form, side, "btnPrintFlow", GBK("打印流程[&T]"), 20, 172, 160, 25)->SetEnabled(false);
  Place<TQVButton>(form, side, "btnExit", GBK("退出[&X]"), 20, 212, 75, 25);
  Place<TQVButton>(form, side, "btnHelp", GBK("帮助[&H]"), 105, 212, 75, 25);
}

THKHandleFrm::THKHandleFrm(TComponent* AOwner) : THKHandleFrm(AOwner, 0) {}

THKHandleFrm::THKHandleFrm(TComponent* AOwner, int mode) : TTemplateFrm(AOwner, Design) {
  this->mode = mode;
  btnQuery->OnClick = TNotifyEvent(this, &THKHandleFrm::btnQueryClick);
  btnQueryAdv->OnClick = TNotifyEvent(this, &THKHandleFrm::btnQueryAdvClick);
  btnBgnDat->OnClick = TNotifyEvent(this, &THKHandleFrm::btnBgnDatClick);
  btnEndDat->OnClick = TNotifyEvent(this, &THKHandleFrm::btnEndDatClick);
  btnOk->OnClick = TNotifyEvent(this, &THKHandleFrm::btnOkClick);
  btnRefuse->OnClick = TNotifyEvent(this, &THKHandleFrm::btnRefuseClick);
  lvList->OnSelectItem = TLVSelectItemEvent(this, &THKHandleFrm::lvListSelectItem);
  pageControl->OnChange = TNotifyEvent(this, &THKHandleFrm::pageControlChange);
  btnPrintDetail->OnClick = TNotifyEvent(this, &THKHandleFrm::btnPrintDetailClick);
  btnPrintFlow->OnClick = TNotifyEvent(this, &THKHandleFrm::btnPrintFlowClick);
  btnSelectAll->OnClick = TNotifyEvent(this, &THKHandleFrm::btnSelectAllClick);
  btnSaveList->OnClick = TNotifyEvent(this, &THKHandleFrm::btnSaveListClick);
  btnPrintList->OnClick = TNotifyEvent(this, &THKHandleFrm::btnPrintListClick);
  DownloadBtn->OnClick = TNotifyEvent(this, &THKHandleFrm::DownloadBtnClick);
  ViewBtn->OnClick = TNotifyEvent(this, &THKHandleFrm::ViewBtnClick);
  btnExit->OnClick = TNotifyEvent(this, &THKHandleFrm::btnExitClick);
  btnHelp->OnClick = TNotifyEvent(this, &THKHandleFrm::btnHelpClick);
}

THKHandleFrm::~THKHandleFrm() = default;

void THKHandleFrm::InitData() {
  if (mode == 1) {
    SetCaption(Common::GetMessageAnsi("KST0007", true));
    pnPrcTxt->Hide();
    btnOk->Hide();
    btnRefuse->SetCaption(Common::GetMessageAnsi("KST0007", true));
  } else if (mode == 2) {
    SetCaption(Common::GetMessageAnsi("KST0008", true));
    pnPrcTxt->Hide();
    btnOk->Hide();
    btnRefuse->Hide();
  } else {
    SetCaption(Common::GetMessageAnsi("KST0009", true));
  }
  RequestConditions::InitDates(*edBgnDat, *edEndDat);
  RequestConditions::FillTypeLists(*cbxDateType, *cbxOprType);
}

// --- queries ------------------------------------------------------------

void THKHandleFrm::btnQueryClick(TObject*) {
  QVProperty condition;
  if (!Common::GetControlsData(this, condition, true)) return;
  if (!Common::CheckDateRange(edBgnDat, edEndDat, 1000000, this)) return;
  RequestConditions::SetCodes(condition, *cbxDateType);
  condition["AUTSTR"] = "AUTBNKFINNTE";
  condition["RTNSTR"] = "CDFRS";
  condition["MINAMT"] = RequestConditions::kMinAmount;
  condition["MAXAMT"] = RequestConditions::kMaxAmount;
  RunQuery(condition);
}

void THKHandleFrm::btnQueryAdvClick(TObject*) {
  QVProperty condition;
  if (!Common::GetControlsData(this, condition, true)) return;
  {
    auto dialog = MakeForm<THandleHighQuryFrm>(this, mode, condition);
    if (dialog->ShowModal() != mrOk) return;
    condition = dialog->condition;
  }
  RequestConditions::Show(condition, *cbxOprType, *edBgnDat, *edEndDat, *cbxDateType);
  RunQuery(condition);
}

void THKHandleFrm::btnBgnDatClick(TObject*) { Common::PickDateTime(edBgnDat, nullptr); }

void THKHandleFrm::btnEndDatClick(TObject*) { Common::PickDateTime(edEndDat, nullptr); }

void THKHandleFrm::RunQuery(QVProperty condition) {
  btnSaveList->SetEnabled(false);
  btnPrintList->SetEnabled(false);
  ClearPages();
  if (condition["OPRLGN"].empty()) condition["OPRLGN"] = QVString(30, '*');
  condition["BUSCOD"] = kBusinessCode;
  queryCondition = condition;
  {
    ScopedStatus status(*this, "KST0000");
    // The service empties its records when the query fails: the map is
    // rebuilt only from a reply.
    QVPropertyVector records;
    if (HKCommon::QueryRequests(condition, mode, *lvList, records, kRequestMapFields))
      FillRequestMap(std::move(records));
  }
  lbTotal->SetCaption(std::to_string(lvList->Items()->Count()));
  // Print and save take the whole list while nothing is selected.
  btnSaveList->SetEnabled(lvList->Items()->Count() > 0);
  btnPrintList->SetEnabled(lvList->Items()->Count() > 0);
  // Rows replaced without a word from the list: the actions and the count
  // follow what is selected now, or a click would act on nothing.
  const int selected = lvList->SelCount();
  lbSelected->SetCaption(std::to_string(selected));
  btnOk->SetEnabled(selected > 0);
  btnRefuse->SetEnabled(selected > 0);
}

// The records are moved in, not copied. The map the list replaces goes at
// once, before the new one is built. A record keeps what is read of it
// later: its number is the key, and an empty field reads as a missing one.
void THKHandleFrm::FillRequestMap(QVPropertyVector records) {
  requestMap.clear();
  for (QVProperty& record : records) {
    const QVString number = record.GetValue("REQNBR");
    record.erase("REQNBR");
    std::erase_if(record, [](const auto& field) { return field.second.empty(); });
    requestMap[number] = std::move(record);
  }
}

// --- actions ------------------------------------------------------------

QVPropertyVector THKHandleFrm::SelectedRows() const {
  QVPropertyVector rows;
  lvList->Get(rows, kListFields, true);
  return rows;
}

void THKHandleFrm::btnOkClick(TObject*) {
  approvalRate.clear();
  confirmText = Common::GetMessageText("KST0075", true);
  // Each pair the selection converts between is asked once, with the
  // bank's rate as it sent it and, for each request of the pair, what the
  // bank books at that rate: what the account pays and what the payee
  // receives. The last question is the action's own.
  const QVPropertyVector rows = SelectedRows();
  QVString pending;
  for (const QVProperty& row : rows) {
    const QVProperty currencies = CurrenciesOf(row);
    const QVString pair = PairOf(currencies);
    if (pair.empty() || approvalRate.ContainsKey(pair)) continue;
    if (!pending.empty() && Common::AskYesNo(pending) != IDYES) {
      approvalRate.clear();
      return;
    }
    QVProperty reply;
    if (!HKCommon::QueryCurrencyRate(currencies, reply)) {
      approvalRate.clear();
      return;
    }
    approvalRate[pair] = DataHandler::FormatFixedPoint(reply["CURRAT"], kRateFormat);
    pending = Common::GetMessageText("KST0081", true) + row.GetValue("C_CCYNBR") + ", " +
              Common::GetMessageText("KST0082", true) + row.GetValue("C_CRTCCY") + ", " +
              Common::GetMessageText("KST0083", true) + reply["CURRAT"];
    for (const QVProperty& request : rows) {
      if (PairOf(CurrenciesOf(request)) != pair) continue;
      QVProperty booked;
      if (!QueryDetail(request.GetValue("REQNBR"), approvalRate[pair], booked)) {
        approvalRate.clear();
        return;
      }
      pending += "\r\n" + Common::GetMessageText(kBookedAtRate,
                                                 {booked["REQNBR"], booked["C_CCYNBR"], booked["C_APPAMT"],
                                                  booked["C_CRTCCY"], booked["C_CRTAMT"]},
                                                 true);
    }
    pending += "\r\n" + confirmText;
  }
  if (!pending.empty()) confirmText = pending;
  ExecuteAction("Y");
}

void THKHandleFrm::btnRefuseClick(TObject*) {
  approvalRate.clear();
  if (mode == 0) {
    confirmText = Common::GetMessageText("KST0076", true);
    ExecuteAction("N");
  } else {
    confirmText = Common::GetMessageText("KST0077", true);
    ExecuteAction("C");
  }
}

void THKHandleFrm::ExecuteAction(const QVString& flag) {
  const QVPropertyVector selected = SelectedRows();
  if (selected.empty() || Common::AskYesNo(confirmText) != IDYES) {
    approvalRate.clear();
    return;
  }
  QVPropertyVector rows;
  for (const QVProperty& row : selected) {
    QVProperty request{{"REQNBR", row.GetValue("REQNBR")}};
    if (flag != "C") {
      request["GRTDSP"] = moPrcTxt->Text();
      request["GRTFLG"] = flag;
    }
    // Only an approval carries a rate, and only that of the row's own pair.
    request["CURRAT"] = flag == "Y" ? approvalRate.GetValue(PairOf(CurrenciesOf(row))) : QVString();
    rows.push_back(request);
  }
  approvalRate.clear();
  bool done = false;
  {
    ScopedStatus status(*this, "KST0000");
    QVPropertyVector replies;
    done = flag == "C" ? HKCommon::CancelRequests(rows, replies) : HKCommon::ApproveRequests(rows);
  }
  if (done) moPrcTxt->SetText("");
  // The services answer false when any row failed: only a fresh list shows
  // which requests the bank moved.
  RunQuery(queryCondition);
}

// --- pages, printing, the list ------------------------------------------

// The actions and the pages follow the selection as the change leaves it,
// not the row the event names: picking one row after 全选 ends with the
// others losing theirs, and the one row left is still to be decided.
void THKHandleFrm::lvListSelectItem(TObject*, TListItem*, bool) {
  const int count = lvList->SelCount();
  lbSelected->SetCaption(std::to_string(count));
  TControl* const actions[] = {btnOk, btnRefuse};
  for (TControl* button : actions) button->SetEnabled(count > 0);
  const TListItem* row = lvList->Selected();
  if (count != 1 || row == nullptr) {
    ClearPages();
    return;
  }
  attachFlag = row->SubItems()->Count() > 0 ? row->SubItems()->Strings(0) : std::string();
  tsAttach->TabVisible = attachFlag == "Y";
  ShowCurrentPage();
}

void THKHandleFrm::pageControlChange(TObject*) {
  if (lvList->SelCount() == 1) ShowCurrentPage();
}

// A page the bank did not give is no page to print.
void THKHandleFrm::ShowCurrentPage() {
  if (pageControl->ActivePage() == tsDetail)
    btnPrintDetail->SetEnabled(ShowDetail());
  else
    btnPrintFlow->SetEnabled(ShowFlow());
}

bool THKHandleFrm::QueryDetail(const QVString& number, const QVString& rate, QVProperty& detail) {
  const auto known = requestMap.find(number);
  QVProperty request{{"REQNBR", number},
                     {"TRSCOD", known == requestMap.end() ? QVString() : known->second.GetValue("TRSCOD")}};
  if (!rate.empty()) request["CURRAT"] = rate;
  if (!HKCommon::QueryRequestDetail(request, detail)) return false;
  if (mode == 2 && known != requestMap.end()) detail["BUSNBR"] = known->second.GetValue("BUSNBR");
  return true;
}

bool THKHandleFrm::ShowDetail() {
  ScopedStatus status(*this, "KST0001");
  const TListItem* selected = lvList->Selected();
  QVProperty detail;
  if (!QueryDetail(selected ? selected->Caption : std::string(), "", detail)) return false;
  HKCommon::PrepareDetailPage(detail, redDetail);
  return true;
}

bool THKHandleFrm::ShowFlow() {
  ScopedStatus status(*this, "KST0002");
  const TListItem* selected = lvList->Selected();
  return Common::ShowQueryFlow(selected ? selected->Caption : std::string(), cwbStep);
}

void THKHandleFrm::ClearPages() {
  IE::ClearPage(redDetail);
  IE::ClearPage(cwbStep);
  lvAttach->Items()->Clear();
  btnPrintDetail->SetEnabled(false);
  btnPrintFlow->SetEnabled(false);
}

void THKHandleFrm::btnPrintDetailClick(TObject*) {
  // The logo is for the paper only; a page without it (none shown yet, a
  // template that lacks it) prints as it is.
  TBrowserDocument* page = redDetail->Document();
  std::string shown;
  const bool logo = page != nullptr && page->GetDisplay("LOGOIMG", shown);
  if (logo) page->SetDisplay("LOGOIMG", "block");
  struct Restore {
    TBrowserDocument* page;
    bool logo;
    const std::string& shown;
    ~Restore() {
      if (logo) page->SetDisplay("LOGOIMG", shown);
    }
  } restore{page, logo, shown};
  IE::PrintPage(redDetail, false);
}

void THKHandleFrm::btnPrintFlowClick(TObject*) { IE::PrintPage(cwbStep, false); }

void THKHandleFrm::btnSelectAllClick(TObject*) { lvList->SelectAll(); }

// Print and save take the selected rows where any are selected: the clerk
// is told so, or a list of the one row picked would pass for the whole.
void THKHandleFrm::btnSaveListClick(TObject*) {
  if (HKCommon::SaveListView(*lvList, this)) TellSelectedRowsOnly("KST0564");
}

void THKHandleFrm::btnPrintListClick(TObject*) {
  bool printed = false;
  {
    ScopedStatus status(*this, "KST0066");
    printed = HKCommon::PrintListView(*lvList, kPrintFields, "VIDOZE_HANDLE");
  }
  if (printed) TellSelectedRowsOnly("KST0563");
}

void THKHandleFrm::TellSelectedRowsOnly(const char* code) {
  if (!HKCommon::ListRowsSelected(*lvList, false)) return;
  StatusBar->SetSimpleText(Common::GetMessageText(
      code, {std::to_string(lvList->SelCount()), std::to_string(lvList->Items()->Count())}, true));
}

void THKHandleFrm::DownloadBtnClick(TObject*) {
  const TListItem* file = lvAttach->Selected();
  if (file == nullptr) return;
  Common::DownloadFile(Handle(), file->SubItems()->Count() > 1 ? file->SubItems()->Strings(1) : std::string(),
                       file->Caption);
}

void THKHandleFrm::ViewBtnClick(TObject*) {
  const TListItem* file = lvAttach->Selected();
  if (file == nullptr) return;
  Common::ViewFile(file->SubItems()->Count() > 1 ? file->SubItems()->Strings(1) : std::string(), file->Caption);
}

void THKHandleFrm::btnExitClick(TObject*) { Close(); }

void THKHandleFrm::btnHelpClick(TObject*) {
  const char* topic = mode == 1 ? "Heip_Page13" : mode == 2 ? "Heip_Page14" : "Help_Page_7.1";
  Common::ShowHelpTopic(std::string(Common::kHelpFolder) + topic);
}
