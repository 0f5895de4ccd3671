#include "hk/remit/remit_frm.h"

#include <new>
#include <string>

#include "core/byte_text.h"
#include "core/chinese_literal.h"
#include "core/utility_amount.h"
#include "hk/remit/recv_info_qry_frm.h"
#include "hk/services/account_detail_frm.h"
#include "hk/services/hk_bank_rules.h"
#include "hk/services/hk_common_web.h"
#include "hk/services/hk_display_conversions.h"
#include "hk/services/hk_operation_submit.h"
#include "hk/services/hk_payee_records.h"
#include "hk/services/hk_payer_accounts.h"
#include "hk/services/hk_rate_queries.h"
#include "hk/services/hk_record_format.h"
#include "hk/services/hk_remit_checks.h"
#include "hk/services/hk_window_helpers.h"
#include "host/account_texts.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/common_module_calls.h"
#include "host/common_rights.h"
#include "host/finance.h"
#include "host/finance_local_info.h"
#include "host/sys_command.h"
#include "host/sys_info.h"
#include "host/txr.h"
#include "ui/controls_binding.h"
#include "ui/date_picker.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TRemitFrm, TTemplateFrm)

TRemitFrm* RemitFrm = nullptr;

using FormDesign::Place;

namespace {

const char kBusinessCode[] = "N20010";

// One row of the mode table per RemitType.
struct ModeRow {
  const char* trsCod;
  const char* caption;
  const char* remiter;
  const char* remite;
  const char* receiver;
  const char* appertain;
  const char* bankType;
  const char* helpTopic;
};

const ModeRow kModes[] = {
    {"TRSF", "KST0026", "KST0027", "KST0028", "KST0022", "KST0030", "2", "Heip_Page8"},
    {"RMTO", "KST0019", "KST0020", "KST0021", "KST0022", "KST0023", "2", "Heip_Page 9.1"},
    {"RMTI", "KST0025", "KST0020", "KST0021", "KST0022", "KST0023", "1", "Heip_Page10"},
    {"RMTL", "KST0024", "KST0020", "KST0021", "KST0022", "KST0023", "0", "Heip_Page11"},
};

TQVLabel* Label(TCustomForm& form, TWinControl* parent, const char* name, const std::string& text, int left, int top) {
  return Place<TQVLabel>(form, parent, name, text, left, top);
}

TQVPanel* Area(TCustomForm& form, const char* name, int top, int height) {
  auto* area = Place<TQVPanel>(form, &form, name, "", 0, top, 831, height);
  area->Align = alTop;
  area->BevelOuter = bvNone;
  return area;
}

TQVComboBoxEx* DropDownList(TCustomForm& form, TWinControl* parent, const char* name, int left, int top, int width) {
  auto* combo = Place<TQVComboBoxEx>(form, parent, name, "", left, top, width, 20);
  combo->Style = csDropDownList;
  combo->CheckWhenExit = false;
  return combo;
}

TQVEdit* Edit(TCustomForm& form, TWinControl* parent, const char* name, const char* field, const std::string& ctrlName,
              int maxLength, int left, int top, int width) {
  auto* edit = Place<TQVEdit>(form, parent, name, "", left, top, width, 21);
  edit->DataField = field;
  if (!ctrlName.empty()) edit->SetCtrlName(ctrlName);
  edit->MaxLength = maxLength;
  return edit;
}

}  // namespace

// The design-time texts are the simplified-Chinese window's; the form
// strings replace them. The amount edits come before their capital words
// in ownership, so collecting and showing records visit them in that order.
void TRemitFrm::Design(TCustomForm& form) {
  FormDesign::Window(form, "RemitFrm", GBK("汇款"), 831, 701);
  form.BorderStyle = bsSingle;
  form.SetClientWidth(831);
  form.SetClientHeight(701);
  form.Position = poMainFormCenter;
  form.Designed<TQVStatusBar>("StatusBar")->SetBounds(0, 679, 831, 22);

  // payer
  auto* payer = Area(form, "panelRemiter", 0, 121);
  Label(form, payer, "lbRemiter", GBK("汇款人信息"), 8, 6);
  Label(form, payer, "lbOperationMod", GBK("业务模式:"), 24, 32);
  auto* mode = DropDownList(form, payer, "cbxOperationMod", 110, 28, 300);
  mode->DataField = "BUSMOD";
  mode->CanBeEmpty = false;
  mode->SetCtrlName(GBK("业务模式"));
  Place<TQVSpeedButton>(form, payer, "btnModalQry", GBK("查模式"), 420, 27, 70, 22);
  Place<TQVSpeedButton>(form, payer, "btnLineQry", GBK("查额度"), 494, 27, 70, 22);
  Label(form, payer, "lbRemAccountNo", GBK("付款账号:"), 24, 62);
  auto* account = DropDownList(form, payer, "cbxRemAccountNo", 110, 58, 560);
  account->DataField = "M_ACCNBR";
  account->SetCtrlName(GBK("支账账号"));
  account->CanBeEmpty = false;
  Place<TQVSpeedButton>(form, payer, "btnAccountQry", GBK("查帐户"), 680, 57, 70, 22);
  Label(form, payer, "lbReferenceID", GBK("业务参考号:"), 24, 92);
  Edit(form, payer, "edReferenceID", "YURREF", GBK("业务参考号"), 30, 110, 88, 240)->TextType = ttAllDigit;

  // remittance
  auto* remittance = Area(form, "panelRemite", 121, 182);
  Label(form, remittance, "lbRemite", GBK("汇款信息"), 8, 6);
  Label(form, remittance, "lbRemCurrency", GBK("币种:"), 24, 32);
  auto* currency = DropDownList(form, remittance, "cbxRemCurrency", 110, 28, 110);
  currency->DataField = "C_CCYNBR";
  currency->SetCtrlName(GBK("支账币种"));
  currency->CanBeEmpty = false;
  currency->SetEnabled(false);
  Label(form, remittance, "lbRemAmount", GBK("金额:"), 232, 32);
  Edit(form, remittance, "edRemAmount", "C_APPAMT", GBK("金额"), Utility::kAmountFieldLength, 280, 28, 150)->TextType =
      ttCurrencyGtZero;
  Label(form, remittance, "lbInword", GBK("大写:"), 444, 32);
  auto* words = Edit(form, remittance, "edRemCapitalization", "APPAMTCAP", GBK("大写"), 0, 484, 28, 330);
  words->ReadOnly = true;
  words->Color = clBtnFace;
  auto* dateRow = Place<TQVPanel>(form, remittance, "panelExpectDate", "", 16, 54, 560, 30);
  dateRow->BevelOuter = bvNone;
  Label(form, dateRow, "lbExpectDate", GBK("期望日期:"), 8, 8);
  Edit(form, dateRow, "edExpectDay", "EPTDAT", GBK("期望日期"), 8, 94, 4, 90)->CanBeEmpty = false;
  Label(form, dateRow, "lbExpectTime", GBK("时间:"), 194, 8);
  Edit(form, dateRow, "edExpectTime", "EPTTIM", GBK("期望时间"), 6, 232, 4, 40)->CanBeEmpty = false;
  Place<TQVBitBtn>(form, dateRow, "btnExpectedDate", "", 276, 3, 24, 23)->TabStop = false;
  Place<TQVSpeedButton>(form, dateRow, "QueryWorkTimeBtn", GBK("查询交易截止时间"), 310, 3, 140, 23);
  auto* limits = Place<TQVSpeedButton>(form, remittance, "MoneyLimitBtn", GBK("查询交易限额"), 600, 57, 120, 23);
  limits->Hint = GBK("点击查看交易限额");
  Label(form, remittance, "lbRemitAppertain", GBK("汇款附言:"), 24, 92);
  auto* message = Place<TQVRichEdit>(form, remittance, "redRemMessage", "", 110, 88, 380, 86);
  message->DataField = "PYMDEL";
  message->SetCtrlName(GBK("汇款附言"));
  message->MaxLength = HKCommon::kRemitTextLength;
  auto* fee = Place<TQVGroupBox>(form, remittance, "gbRemitFee", GBK("汇款费用承担"), 500, 84, 320, 92);
  Place<TQVRadioButton>(form, fee, "rdRemiter", GBK("汇款人(承担所有费用)"), 10, 18, 300, 20);
  Place<TQVRadioButton>(form, fee, "rdReceiver", GBK("收款人(承担所有费用)"), 10, 42, 300, 20);
  Place<TQVRadioButton>(form, fee, "rdShare", GBK("共同(汇款人承担泓行费用,其他由收款人承担)"), 10, 66, 300, 20)
      ->SetChecked(true);

  // receiver
  auto* receiver = Area(form, "panelReceiver", 303, 248);
  Label(form, receiver, "lbReceiver", GBK("收款人信息"), 8, 6);
  Label(form, receiver, "lbRecAccount", GBK("收款人帐号:"), 24, 32);
  auto* recAccount = Place<TQVListEdit>(form, receiver, "edRecAccount", "", 110, 28, 260, 21);
  recAccount->DataField = "CRTACC";
  recAccount->SetCtrlName(GBK("收款人帐号"));
  recAccount->MaxLength = 35;
  recAccount->CanBeEmpty = false;
  Label(form, receiver, "lbCrtSqn", GBK("收方编号:"), 390, 32);
  Edit(form, receiver, "CrtSqnEd", "CRTSQN", GBK("收方编号"), 10, 460, 28, 110);
  Place<TQVBitBtn>(form, receiver, "btAutoMake", GBK("自动生成"), 580, 26, 80, 25);
  Label(form, receiver, "lbRecCurrency", GBK("收款币种:"), 24, 62);
  DropDownList(form, receiver, "cbxRecCurrency", 110, 58, 110)->DataField = "C_CRTCCY";
  auto* amountRow = Place<TQVPanel>(form, receiver, "panelRecAmt", "", 0, 86, 831, 32);
  amountRow->Align = alTop;
  amountRow->BevelOuter = bvNone;
  amountRow->Hide();
  Label(form, amountRow, "lbRecAmount", GBK("收款金额:"), 24, 8);
  Edit(form, amountRow, "edRecAmount", "C_CRTAMT", GBK("金额"), Utility::kAmountFieldLength, 110, 4, 150)->TextType =
      ttCurrencyGtZero;
  Place<TQVSpeedButton>(form, amountRow, "btExchangeRate", GBK("查汇率"), 270, 3, 60, 23);
  Label(form, amountRow, "lbRecvInword", GBK("大写:"), 344, 8);
  auto* recWords = Edit(form, amountRow, "edRecCapitalization", "APPAMTCAP", GBK("大写"), 0, 384, 4, 430);
  recWords->ReadOnly = true;
  recWords->Color = clBtnFace;
  auto* host = Place<TQVPanel>(form, receiver, "panelRemit", "", 0, 118, 831, 130);
  host->Align = alTop;
  host->BevelOuter = bvNone;

  // bottom strip
  auto* bottom = Area(form, "panelBottom", 551, 128);
  Label(form, bottom, "lbNotice", GBK("所有汇款交易,客户必须接受及同意本行的条款约束！"), 24, 8);
  Place<TQVButton>(form, bottom, "btnViewServiceArticle", GBK("查看汇款服务条款"), 24, 30, 180, 25);
  Place<TQVButton>(form, bottom, "btnShowPersonalItems", GBK("查看个人资料(隐私)条例"), 214, 30, 200, 25);
  Place<TQVCheckBox>(form, bottom, "cbSaveNewRecv", GBK("自动保存新的收款方信息"), 24, 66, 260, 20)->SetChecked(true);
  Place<TQVBitBtn>(form, bottom, "btOperation", GBK("经办[&N]"), 400, 92, 80, 25);
  Place<TQVBitBtn>(form, bottom, "btClear", GBK("清空[&C]"), 490, 92, 80, 25);
  auto* exit = Place<TQVBitBtn>(form, bottom, "btExit", GBK("退出[&X]"), 580, 92, 80, 25);
  exit->Cancel = true;
  exit->ModalResult = mrCancel;
  Place<TQVBitBtn>(form, bottom, "btHelp", GBK("帮助[&H]"), 670, 92, 80, 25);
}

TRemitFrm::TRemitFrm(TComponent* AOwner) : TTemplateFrm(AOwner, Design) {
  try {
    factory = std::make_unique<RemitFormFactory>();
  } catch (const std::bad_alloc&) {
    Common::ShowErrorBox("KST0018", "");
    Close();
  }
  OnKeyPress = TKeyPressEvent(this, &TRemitFrm::FormKeyPress);
  cbxOperationMod->OnChange = TNotifyEvent(this, &TRemitFrm::cbxOperationModChange);
  cbxRemAccountNo->OnChange = TNotifyEvent(this, &TRemitFrm::cbxRemAccountNoChange);
  btnModalQry->OnClick = TNotifyEvent(this, &TRemitFrm::btnModalQryClick);
  btnLineQry->OnClick = TNotifyEvent(this, &TRemitFrm::btnLineQryClick);
  btnAccountQry->OnClick = TNotifyEvent(this, &TRemitFrm::btnAccountQryClick);
  btnExpectedDate->OnClick = TNotifyEvent(this, &TRemitFrm::btnExpectedDateClick);
  btnViewServiceArticle->OnClick = TNotifyEvent(this, &TRemitFrm::btnViewServiceArticleClick);
  MoneyLimitBtn->OnClick = TNotifyEvent(this, &TRemitFrm::MoneyLimitBtnClick);
  QueryWorkTimeBtn->OnClick = TNotifyEvent(this, &TRemitFrm::QueryWorkTimeBtnClick);
  btnShowPersonalItems->OnClick = TNotifyEvent(this, &TRemitFrm::btnShowPersonalItemsClick);
  btHelp->OnClick = TNotifyEvent(this, &TRemitFrm::btHelpClick);
  btOperation->OnClick = TNotifyEvent(this, &TRemitFrm::btOperationClick);
  btClear->OnClick = TNotifyEvent(this, &TRemitFrm::btClearClick);
  CrtSqnEd->OnChange = TNotifyEvent(this, &TRemitFrm::CrtSqnEdChange);
  CrtSqnEd->OnEnter = TNotifyEvent(this, &TRemitFrm::CrtSqnEdEnter);
  CrtSqnEd->OnDblClick = TNotifyEvent(this, &TRemitFrm::CrtSqnEdDblClick);
  btAutoMake->OnClick = TNotifyEvent(this, &TRemitFrm::btAutoMakeClick);
  edRecAccount->OnChange = TNotifyEvent(this, &TRemitFrm::edRecAccountChange);
  edRecAccount->OnEnter = TNotifyEvent(this, &TRemitFrm::edRecAccountEnter);
  edRecAccount->OnRowSelect = TNotifyEvent(this, &TRemitFrm::edRecAccountRowSelect);
  edRemAmount->OnChange = TNotifyEvent(this, &TRemitFrm::edRemAmountChange);
  edRecAmount->OnChange = TNotifyEvent(this, &TRemitFrm::edRecAmountChange);
  cbxRecCurrency->OnChange = TNotifyEvent(this, &TRemitFrm::cbxRecCurrencyChange);
  btExchangeRate->OnClick = TNotifyEvent(this, &TRemitFrm::btExchangeRateClick);
  redRemMessage->OnChange = TNotifyEvent(this, &TRemitFrm::redRemMessageChange);
}

// The factory goes first, and the panels with it, while panelRemit that
// holds the panel is still there.
TRemitFrm::~TRemitFrm() { factory.reset(); }

// --- modes, start-up and layout ---------------------------------------------

bool TRemitFrm::SetRemitType(RemitType type) {
  remitType = type;
  TRemitFormInterfaceFrm* panel = factory ? factory->GetForm(type) : nullptr;
  if (panel == nullptr) return false;
  receiverPanel = panel;
  ApplyModeTexts();
  if (remitType == rtInBank) gbRemitFee->Hide();
  if (remitType == rtOverseas) {
    HKCommon::FillHkAccCcyList(*cbxRecCurrency, true);
  } else {
    HKCommon::FillCrtCcyList(*cbxRecCurrency, true);
  }
  payeeBankType = kModes[remitType].bankType;
  return true;
}

void TRemitFrm::ApplyModeTexts() {
  const ModeRow& row = kModes[remitType];
  SetCaption(Common::GetMessageAnsi(row.caption, true));
  lbRemiter->SetCaption(Common::GetMessageAnsi(row.remiter, true));
  lbRemite->SetCaption(Common::GetMessageAnsi(row.remite, true));
  lbReceiver->SetCaption(Common::GetMessageAnsi(row.receiver, true));
  lbRemitAppertain->SetCaption(Common::GetMessageAnsi(row.appertain, true));
}

void TRemitFrm::InitData() {
  receiverPanel->SetParent(panelRemit);
  receiverPanel->Show();
  currencyHint = std::make_unique<BalloonTip>();
  FitReceiverPanel();
  Common::FillBusModCombo(*cbxOperationMod, busModes, kBusinessCode);
  const std::int32_t found = busModes.Find("MODALS", cbxOperationMod->GetAnsiString());
  if (found >= 0) busMod = busModes[found].GetValue("BUSMOD");
  HKCommon::FillHkAccCcyList(*cbxRemCurrency, false);
  HKCommon::InitExpectDateTime(*edExpectDay, *edExpectTime);
  edReferenceID->SetText(references.Fresh());
  cbxRemAccountNo->Items()->Clear();
  if (TXR::GetCurrentCharset() == TXR::kCodePageEnglish)
    for (TControl* words : {static_cast<TControl*>(lbInword), static_cast<TControl*>(edRemCapitalization),
                            static_cast<TControl*>(lbRecvInword), static_cast<TControl*>(edRecCapitalization)})
      words->Hide();
  FillPayerAccounts();
  cbxRemCurrency->IndexStr(HKCommon::GetAccountCurrency(*cbxRemAccountNo));
  UpdateCurrencyLayout();
  const QVProperty record{{"CCYNBR", HKCommon::CurrencyCodeOf(cbxRemCurrency->GetAnsiString())}};
  recCurrencyCode = record.GetValue("CCYNBR");
  {
    ScopedStatus status(*this, "KST0086");
    receiverPanel->CurrencyChanged(record);
  }
  ScopedStatus status(*this, receiverPanel->StartStatus());
  receiverPanel->Start();
}

void TRemitFrm::FillPayerAccounts() {
  ScopedStatus status(*this, "KST0031");
  HKCommon::FillPayerAccounts(*cbxRemAccountNo, kBusinessCode, busMod);
}

void TRemitFrm::FitReceiverPanel() {
  const int designed = receiverPanel->DesignHeight();
  const int before = panelRemit->Height();
  panelRemit->SetHeight(designed);
  SetHeight(Height() + designed - before);
  fullHeight = Height();
  shortHeight = fullHeight - panelRecAmt->Height();
  SetHeight(shortHeight);
}

void TRemitFrm::UpdateCurrencyLayout() {
  const QVString received = cbxRecCurrency->GetAnsiString();
  const QVString debited = cbxRemCurrency->GetAnsiString();
  if (received.empty() || received == debited) {
    panelRecAmt->Hide();
    panelExpectDate->Show();
    SetHeight(shortHeight);
  } else {
    panelRecAmt->Show();
    panelExpectDate->Hide();
    HKCommon::InitExpectDateTime(*edExpectDay, *edExpectTime);
    SetHeight(fullHeight);
  }
  if (!panelRecAmt->Visible()) {
    edRecAmount->SetText("");
    edRecCapitalization->SetText("");
    SetAmountEntry(0);
  } else if (!edRemAmount->Text().empty()) {
    SetAmountEntry(0);
  } else if (!edRecAmount->Text().empty()) {
    SetAmountEntry(1);
  } else {
    SetAmountEntry(2);
  }
  QVProperty record{{"C_CCYNBR", received.empty() ? debited : received}};
  HKCommon::FormatRecord(record);
  recCurrencyCode = record["CCYNBR"];
  remCurrencyCode = HKCommon::CurrencyCodeOf(debited);
  // An amount typed before is judged anew in the currency now shown: the
  // words and the whole-amount rule of the one before would go out with it.
  JudgeAmount(*edRemAmount, *cbxRemCurrency, remCurrencyCode, *edRemCapitalization);
  JudgeAmount(*edRecAmount, *cbxRecCurrency, recCurrencyCode, *edRecCapitalization);
  ShowCurrencyTip(record);
  ScopedStatus status(*this, "KST0086");
  receiverPanel->CurrencyChanged(record);
}

void TRemitFrm::ShowCurrencyTip(const QVProperty& record) {
  if (remitType != rtOverseas || !currencyHint) return;
  if (HKCommon::PassesCorrespondentBanks(record.GetValue("CCYNBR")) && !cbxRecCurrency->GetAnsiString().empty()) {
    currencyHint->ShowInfo(cbxRecCurrency, Common::GetMessageText("KST0080", true));
  } else {
    currencyHint->Hide();
  }
}

void TRemitFrm::SetAmountEntry(int entryMode) {
  const auto entry = [](TQVEdit& edit, bool typed) {
    edit.ReadOnly = !typed;
    edit.Color = typed ? clWindow : clBtnFace;
  };
  entry(*edRemAmount, entryMode != 1);
  entry(*edRecAmount, entryMode != 0);
}

void TRemitFrm::cbxOperationModChange(TObject* Sender) {
  if (cbxOperationMod->ItemIndex() < 0) {
    btnModalQry->SetEnabled(false);
    btnLineQry->SetEnabled(false);
    return;
  }
  btnModalQry->SetEnabled(true);
  btnLineQry->SetEnabled(true);
  const std::int32_t found = busModes.Find("MODALS", cbxOperationMod->GetAnsiString());
  if (found < 0) return;
  busMod = busModes[found].GetValue("BUSMOD");
  cbxRemAccountNo->Items()->Clear();
  FillPayerAccounts();
  cbxRemAccountNoChange(Sender);
}

void TRemitFrm::cbxRemAccountNoChange(TObject* Sender) {
  if (cbxRemAccountNo->ItemIndex() < 0) {
    btnAccountQry->SetEnabled(false);
    return;
  }
  btnAccountQry->SetEnabled(true);
  cbxRemCurrency->IndexStr(HKCommon::GetAccountCurrency(*cbxRemAccountNo));
  UpdateCurrencyLayout();
}

void TRemitFrm::btnModalQryClick(TObject*) {
  Common::ShowBusModInfo(kBusinessCode, busMod, cbxOperationMod->GetAnsiString());
}

void TRemitFrm::btnLineQryClick(TObject*) { Common::ShowBusModLimit(kBusinessCode, busMod); }

// The account is the selected entry's own record: the entry's text may lack
// a branch or hold ", " inside a name.
void TRemitFrm::btnAccountQryClick(TObject*) {
  const QVProperty* account = HKCommon::SelectedPayerAccount(*cbxRemAccountNo);
  if (account == nullptr || account->GetValue("ACCNBR").empty()) {
    Common::ShowErrorBox(HKCommon::kPayerAccountUnresolved, "");
    return;
  }
  const QVProperty request{{"BBKNBR", account->GetValue("BBKNBR")}, {"ACCNBR", account->GetValue("ACCNBR")}};
  MakeForm<TAccountDetailFrm>(Application, request)->ShowModal();
}

void TRemitFrm::btnExpectedDateClick(TObject*) { Common::PickDateTime(edExpectDay, edExpectTime); }
void TRemitFrm::btnViewServiceArticleClick(TObject*) { HKCommon::OpenBankWebPage("REMIT"); }
void TRemitFrm::MoneyLimitBtnClick(TObject*) { HKCommon::OpenBankWebPage("AMOUNT"); }
void TRemitFrm::QueryWorkTimeBtnClick(TObject*) { HKCommon::OpenBankWebPage("TIME"); }
void TRemitFrm::btnShowPersonalItemsClick(TObject*) { HKCommon::OpenBankWebPage("PERSONAL"); }

void TRemitFrm::btHelpClick(TObject*) {
  Common::ShowHelpTopic(std::string(Common::kHelpFolder) + kModes[remitType].helpTopic);
}

// Replaces the base form's Enter-as-Tab: in this window Enter never moves
// the focus.
void TRemitFrm::FormKeyPress(TObject*, char&) {}

// --- submission -----------------------------------------------------------

void TRemitFrm::btOperationClick(TObject*) {
  QVProperty record;
  QVIniPlus request;
  CrtSqnEd->CanBeEmpty = !cbSaveNewRecv->Checked();
  // An instruction needs one amount: the debit amount unless the receiving
  // amount is typed, so that with neither the debit amount's own check
  // names its field.
  edRemAmount->CanBeEmpty = !edRecAmount->Text().empty();
  record["TRSCOD"] = kModes[remitType].trsCod;
  if (remitType == rtInBank && !CheckInBankAccount()) return;
  // A window that could take no reference sends under none another shell
  // may hold: it takes one now, or sends nothing.
  if (!references.TakeIfNone(*edReferenceID)) return;
  if (!CollectRequest(record)) return;
  request.PutField("NTOPRMODX", "BUSMOD", busMod, 0);
  request.PutProperty("NTOPRKSTX", record, 0);
  // The day and hour are judged of a new instruction only: one sent again
  // unchanged after its reply was lost goes to the bank, which may hold it,
  // whatever the hour now. Without its date row, it goes for the hour it
  // was first sent in.
  const bool dateRowShown = panelExpectDate->Visible();
  const bool resend = dateRowShown ? references.ResendsLost(request) : references.ResendsLostAtItsHour(request);
  if (!resend && !HKCommon::CheckExpectDateTime(*edExpectDay, *edExpectTime, *this, dateRowShown ? 1 : 0)) return;
  ScopedStatus status(*this, "KST0032");
  QVProperty result;
  // The payee is saved before the result box: whatever the answer to the
  // box, nothing is written after it.
  const auto savePayee = [this] {
    if (cbSaveNewRecv->Visible() && cbSaveNewRecv->Checked()) SaveNewPayee();
  };
  if (!references.Submit(request, &result, savePayee)) {
    // Nothing was booked under a reference another instruction holds: the
    // same instruction goes again under a new one.
    references.RenewTaken(result, *edReferenceID);
    return;
  }
  ResetAfterSubmit();
}

void TRemitFrm::btClearClick(TObject*) { ResetAfterSubmit(); }

bool TRemitFrm::CheckInBankAccount() {
  if (HKCommon::IsInBankAccount(edRecAccount->Text())) return true;
  ShowInfoTip(edRecAccount, "KST0074");
  return false;
}

bool TRemitFrm::CollectRequest(QVProperty& record) {
  // A hidden date row is nothing the user chose: the instruction is for the
  // hour it is sent in, not the hour the row was hidden at, which may have
  // passed meanwhile.
  const bool dateRowShown = panelExpectDate->Visible();
  if (!dateRowShown) HKCommon::InitExpectDateTime(*edExpectDay, *edExpectTime);
  record["ATHFLG"] = "N";
  if (gbRemitFee->Visible()) {
    if (rdRemiter->Checked()) {
      record["CHGTYP"] = "OUR";
    } else if (rdReceiver->Checked()) {
      record["CHGTYP"] = "BEN";
    } else if (rdShare->Checked()) {
      record["CHGTYP"] = "SHA";
    }
  }
  // An amount of a whole-amount currency that rounds to none the bank takes
  // is refused as it was typed.
  if (!HKCommon::CheckWholeAmount(remCurrencyCode, *edRemAmount, *this) ||
      !HKCommon::CheckWholeAmount(recCurrencyCode, *edRecAmount, *this))
    return false;
  if (!Common::GetControlsData(this, record, true)) return false;
  if (!HKCommon::CheckPayeeNumber(*CrtSqnEd, *this)) return false;
  // The window's walk does not reach the docked panel's controls: their
  // own checks (a receiver or a bank left empty) run here, on a scratch
  // record, as the panel's GetData takes no empty text for a fault.
  QVProperty receiverChecked;
  if (!Common::GetControlsData(receiverPanel, receiverChecked, true)) return false;
  // Both capital-words edits are bound to "APPAMTCAP", and the one the
  // binding visits last holds the other amount's words (empty, or those of
  // nothing): the instruction carries the words of the amount typed,
  // shown or not.
  record["APPAMTCAP"] = TypedAmountInWords();
  // Whether the hour has passed, and a hidden row's hour at all, is judged
  // once the instruction is whole: sent again unchanged after its reply was
  // lost, the bank judges it.
  if (dateRowShown && !HKCommon::CheckExpectDateTime(*edExpectDay, *edExpectTime, *this, 1, false)) return false;
  if (!HKCommon::CheckRemitChars(*edRecAccount, *this)) return false;
  if (!HKCommon::CheckRemitText(*redRemMessage, *this)) return false;
  record["PYMDEL"] = redRemMessage->GetStrByLines();
  if (!dateRowShown) {
    record["EPTDAT"] = edExpectDay->Text();
    record["EPTTIM"] = edExpectTime->Text();
  }
  const QVString received = cbxRecCurrency->GetAnsiString();
  record["C_CRTCCY"] = received.empty() ? QVString(cbxRemCurrency->GetAnsiString()) : received;
  if (remitType == rtOverseas && !HKCommon::ReceivableOverseas(HKCommon::CurrencyCodeOf(record["C_CRTCCY"]))) {
    ShowInfoTip(cbxRecCurrency, "KST0103");
    return false;
  }
  QVProperty receiverFields;
  if (!receiverPanel->GetData(receiverFields)) return false;
  record.AddProperty(receiverFields);
  const QVProperty* account = HKCommon::SelectedPayerAccount(*cbxRemAccountNo);
  return HKCommon::CompleteRequest(record, account ? *account : QVProperty());
}

QVString TRemitFrm::TypedAmountInWords() const {
  if (!edRemAmount->Text().empty()) return HKCommon::AmountInWords(*edRemAmount, *cbxRemCurrency);
  if (!edRecAmount->Text().empty()) return HKCommon::AmountInWords(*edRecAmount, *cbxRecCurrency);
  return QVString();
}

QVProperty TRemitFrm::PayeeShown() {
  QVProperty payee;
  QVProperty receiverFields;
  if (!edRecAccount->Text().empty()) payee["CRTACC"] = edRecAccount->Text();
  if (!CrtSqnEd->Text().empty()) payee["CRTSQN"] = CrtSqnEd->Text();
  payee["BNKTYP"] = payeeBankType;
  receiverPanel->GetData(receiverFields);
  receiverFields["C_BNKNDR"] = receiverFields["BNKNDR"];
  if (remitType == rtHongKongLocal)
    receiverFields["C_BNKNDR"] += ", " + (cbxRecCurrency->GetAnsiString().empty() ? remCurrencyCode : recCurrencyCode);
  receiverFields.KeepFields("C_BNKNDR,AGNNDR,CRTNDR");
  payee.AddProperty(receiverFields);
  HKCommon::DropOuterBlanks(payee);
  return payee;
}

void TRemitFrm::SaveNewPayee() {
  const QVProperty payee = PayeeShown();
  // A payee taken from the book and sent as it was taken is the book's own:
  // the window's reading of it (a bank line, a line break) is nothing to
  // store again, nor to refuse.
  if (!takenPayee.empty() && payee == takenPayee) return;
  if (!HKCommon::CheckNewPayee(payee)) return;
  // A payee the book holds already leaves nothing to store, and nothing to
  // refuse when another window saved the book meanwhile.
  if (!HKCommon::SavePayee(payee)) return;
  // The instruction is accepted whatever happens here, but a payee that was
  // not stored must not pass for stored: a failure is shown, saying the
  // payee was not added, and the store is back to what is on disk. A book
  // another window saved since this process read it is not written over.
  if (Finance::SaveLocalInfoChecked(g_Finance, true, "QVLI021") == Finance::LocalInfoSave::kChangedElsewhere)
    Common::ShowErrorBox("QVPY136", "");
}

void TRemitFrm::ResetAfterSubmit() {
  // Within the second of the last instruction the clock gives its
  // reference again: the next instruction gets one of its own.
  // Taken without a second wait in the click that sent: an empty one is
  // taken at the next send.
  QVProperty record{{"YURREF", references.Next()}};
  for (const char* field :
       {"CCYNBR", "C_APPAMT", "APPAMTCAP", "PYMDEL", "CHGTYP", "CRTSQN", "C_CRTCCY", "C_CRTAMT", "CRTACC", "CRTAMTCAP"})
    record[field] = "";
  SetAmountEntry(2);
  Common::SetControlsData(this, record, true);
  HKCommon::InitExpectDateTime(*edExpectDay, *edExpectTime);
  receiverPanel->Clear();
  takenPayee.clear();
  // The blank receiving currency was selected without its change event:
  // the layout (the receiving-amount row hidden, the date row shown), the
  // receiving currency's code and the panel's bank list follow it here, and
  // both amounts are open again.
  UpdateCurrencyLayout();
  SetAmountEntry(2);
}

// --- payee, amount and rate fields -------------------------------------------

void TRemitFrm::ApplyPayee(const QVProperty& payee) {
  {
    struct Applying {
      bool& flag;
      ~Applying() { flag = false; }
    } applying{applyingPayee = true};
    edRecAccount->SetText("");
    Common::SetControlsData(this, payee, true);
  }
  // The panel shows only the fields a payee holds: the previous payee's
  // correspondent bank would go out with this one.
  receiverPanel->Clear();
  receiverPanel->SetData(payee);
  takenPayee = PayeeShown();
}

bool TRemitFrm::SendsPayee(const QVProperty& payee) const {
  const QVString account = payee.GetValue("CRTACC");
  return !account.empty() && HKCommon::RemitCharsFault(account).empty() &&
         (remitType != rtInBank || HKCommon::IsInBankAccount(account)) && receiverPanel->Takes(payee);
}

HKCommon::SendablePayee TRemitFrm::Sends() const {
  return [this, rule = HKCommon::PayeeRule()](const QVProperty& payee) {
    return SendsPayee(payee) && rule.Sendable(payee);
  };
}

void TRemitFrm::CrtSqnEdChange(TObject*) {
  if (applyingPayee) return;
  if (!HKCommon::CheckPayeeNumber(*CrtSqnEd, *this)) return;
  const QVString number(ByteText::TrimControls(CrtSqnEd->Text()));
  if (number.empty()) return;
  // Only the payees this mode may pay, each as the drop-down offers it (a
  // Hong Kong local payee in the receiving currency, its bank line cut to
  // the bank's name).
  QVPropertyVector book, offered;
  HKCommon::ReadOfferedPayees(payeeBankType, recCurrencyCode, book, offered,
                              Sends());
  const std::int32_t found = offered.Find("CRTSQN", number);
  if (found < 0) return;
  ApplyPayee(offered[found]);
  CrtSqnEd->SelStart = static_cast<int>(CrtSqnEd->Text().size());
}

void TRemitFrm::CrtSqnEdEnter(TObject*) { ShowInfoTip(CrtSqnEd, "KST0093"); }

// A cancelled search leaves the receiver as the user typed it: only a payee
// confirmed with OK replaces it.
void TRemitFrm::CrtSqnEdDblClick(TObject*) {
  QVProperty chosen;
  {
    auto search = MakeForm<TRecvInfoQryFrm>(this, payeeBankType, recCurrencyCode,
                                            Sends());
    if (search->ShowModal() != mrOk) return;
    chosen = search->chosen;
  }
  if (chosen.empty()) return;
  ApplyPayee(chosen);
}

void TRemitFrm::btAutoMakeClick(TObject*) { CrtSqnEd->SetText(Common::GetNextPayeeNumber(HKCommon::ReadPayeeBook())); }

void TRemitFrm::edRecAccountChange(TObject*) {
  if (!HKCommon::CheckRemitChars(*edRecAccount, *this)) return;
  HKCommon::ShowPayeeDropDown(*edRecAccount, payeeBankType, recCurrencyCode,
                              Sends());
}

void TRemitFrm::edRecAccountEnter(TObject*) {
  if (remitType == rtInBank) ShowInfoTip(edRecAccount, "KST0125");
}

void TRemitFrm::edRecAccountRowSelect(TObject*) {
  QVProperty payee;
  for (const auto& [field, value] : edRecAccount->GetSelectedProperty()) payee[field] = value;
  ApplyPayee(payee);
}

void TRemitFrm::edRemAmountChange(TObject*) {
  SetAmountEntry(edRemAmount->Text().empty() ? 2 : 0);
  JudgeAmount(*edRemAmount, *cbxRemCurrency, remCurrencyCode, *edRemCapitalization);
}

void TRemitFrm::edRecAmountChange(TObject*) {
  SetAmountEntry(edRecAmount->Text().empty() ? 2 : 1);
  JudgeAmount(*edRecAmount, *cbxRecCurrency, recCurrencyCode, *edRecCapitalization);
}

void TRemitFrm::JudgeAmount(TQVEdit& amount, const TQVComboBoxEx& currency, const QVString& code, TQVEdit& words) {
  words.SetText(HKCommon::AmountInWords(amount, currency));
  HKCommon::CheckWholeAmount(code, amount, *this);
}

void TRemitFrm::cbxRecCurrencyChange(TObject*) { UpdateCurrencyLayout(); }

void TRemitFrm::btExchangeRateClick(TObject*) {
  const QVString debited = cbxRemCurrency->GetAnsiString();
  const QVString received = cbxRecCurrency->GetAnsiString();
  QVProperty request{{"C_APPCCY", debited}, {"C_CRTCCY", received}};
  HKCommon::FormatRecord(request);
  QVProperty reply;
  if (!HKCommon::QueryCurrencyRate(request, reply)) return;
  const QVString rate = HKCommon::TrimRateZeros(reply["CURRAT"]);
  const QVString text = Common::GetMessageText("KST0081", true) + debited + ", " +
                        Common::GetMessageText("KST0082", true) + received + ", " +
                        Common::GetMessageText("KST0083", true) + rate;
  Common::ShowInfoBox(text, "KST0083");
}

void TRemitFrm::redRemMessageChange(TObject*) { HKCommon::CheckRemitText(*redRemMessage, *this); }
