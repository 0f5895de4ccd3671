/*
 * The fixed-deposit window lists the deposits found for a business mode and payer account, and
 * lets the user either place a new deposit or change a listed deposit's maturity instruction,
 * sending each as one operation request. Design builds the controls, the constructor wires their
 * events, and InitData fills the mode, term and account lists. The member mode (0 browse, 1 add, 2
 * modify), set only through SetMode, decides which controls can be used. depositList holds the
 * last query's records; a selected row finds its record by the number in column 1, which is kept
 * in selectedDeposit for Modify. Submitting runs CollectOperation, then references.Submit, then
 * BackToBrowse; interest rates are cached per currency in rateCache, and failedRateCurrencies
 * stops a failed query from being repeated on every keystroke.
 */
#include "hk/deposit/fixed_deposite_frm.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "comm/dari_zid.h"
#include "core/chinese_literal.h"
#include "core/qv_ini_plus.h"
#include "core/utility_amount.h"
#include "hk/deposit/int_rate_qry_frm.h"
#include "hk/services/account_detail_frm.h"
#include "hk/services/hk_bank_rules.h"
#include "hk/services/hk_common_web.h"
#include "hk/services/hk_operation_submit.h"
#include "hk/services/hk_payer_accounts.h"
#include "hk/services/hk_rate_queries.h"
#include "hk/services/hk_record_format.h"
#include "hk/services/hk_remit_checks.h"
#include "hk/services/hk_window_helpers.h"
#include "host/account_texts.h"
#include "host/common_module_calls.h"
#include "host/common_rights.h"
#include "host/sys_command.h"
#include "host/sys_info.h"
#include "host/txr.h"
#include "ui/controls_binding.h"
#include "ui/date_picker.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TFixedDepositeFrm, TTemplateFrm)

TFixedDepositeFrm* FixedDepositeFrm = nullptr;

using FormDesign::Place;

namespace {

// The business code used for the mode list, the payer accounts, mode information and mode limits
// alike.
const char kBusCod[] = "N20010";
// Joins branch and account in GetDepositRecord: a C_ACCBBK of "X" and an ACCNBR of "123" give an
// M_ACCNBR of "X, 123".
const char kSeparator[] = ", ";
// The fields added to the list's nine columns in SetColumns order: column 1 (BUSNBR) is how a
// selected row finds its record again, and column 8 (RCDSTS) decides whether Modify is enabled.
const char kDepositFields[] = "ACCNBR; BUSNBR; C_CCYNBR; C_APPAMT; C_INTRAT; C_INTAMT; VALDAT; FINDAT; RCDSTS";

// Places a label and, 80 pixels to its right, a control of type T, and returns the control for the
// caller to set up. The label sits 4 pixels lower so its text lines up with a 21-high control; for
// example, left 16 and top 30 put the label at (16, 34) and the control at (96, 30).
template <class T>
T* Labelled(TCustomForm& form, TWinControl* parent, const char* label_name, const std::string& label, const char* name,
            int left, int top, int width, int height = 21) {
  Place<TQVLabel>(form, parent, label_name, label, left, top + 4);
  return Place<T>(form, parent, name, "", left + 80, top, width, height);
}

// Paints a control in the button-face colour; SetMode repaints cbxAccounID itself as the mode
// changes.
void Grey(TControl* control) { control->Color = clBtnFace; }

}  // namespace

// The design-time texts are the simplified-Chinese window's; the form
// strings replace them.
void TFixedDepositeFrm::Design(TCustomForm& form) {
  // The constructor records this design height in designHeight, and SetMode shrinks the window
  // from it.
  FormDesign::Window(form, "FixedDepositeFrm", GBK("定期存款"), 894, 674);
  form.Position = poMainFormCenter;

  // The query area.
  auto* query = Place<TQVPanel>(form, &form, "Panel1", "", 0, 0, 894, 105);
  query->Align = alTop;
  query->BevelOuter = bvNone;
  Place<TQVLabel>(form, query, "Label5", GBK("请在此输入查询条件"), 16, 8);
  auto* modes = Labelled<TQVComboBoxEx>(form, query, "lbOperationModTitle", GBK("业务模式:"), "cbxOperationMod", 16,
                                        30, 260);
  modes->DataField = "BUSMOD";
  modes->Style = csDropDownList;
  modes->AutoSort = true;
  // Both buttons act on busMod, the code of the chosen mode; cbxOperationModChange disables them
  // while no mode is chosen.
  Place<TQVSpeedButton>(form, query, "btnModalQry", GBK("查模式"), 366, 30, 70, 22);
  Place<TQVSpeedButton>(form, query, "btnLineQry", GBK("查额度"), 440, 30, 70, 22);
  auto* accounts = Labelled<TQVComboBoxEx>(form, query, "lbRemAccountNoTitle", GBK("支账账号:"), "cbxRemAccountNo",
                                           16, 56, 420);
  accounts->DataField = "M_ACCNBRQ";
  accounts->Style = csDropDownList;
  accounts->AutoSort = true;
  accounts->SetCtrlName(GBK("支账账号"));
  Place<TQVSpeedButton>(form, query, "btnAccountQry", GBK("查账户"), 520, 56, 70, 22);
  Place<TQVSpeedButton>(form, query, "btnQuery", GBK("查询[&Q]"), 600, 56, 80, 22);
  Place<TQVLabel>(form, query, "Label3", GBK("以下是定期存款信息概要"), 16, 86);
  Place<TQVLabel>(form, query, "NoteLb", GBK("提示：Ctrl/Shift加鼠标点击选择多笔记录"), 480, 86);

  // The list and the detail between two side panels.
  auto* body = Place<TQVPanel>(form, &form, "Panel5", "", 0, 105, 894, 545);
  body->Align = alClient;
  body->BevelOuter = bvNone;
  Place<TQVPanel>(form, body, "Panel6", "", 0, 0, 11, 545)->Align = alLeft;
  Place<TQVPanel>(form, body, "Panel7", "", 883, 0, 11, 545)->Align = alRight;
  auto* list = Place<TQVListView>(form, body, "lvFixedDeposit", "", 11, 0, 872, 97);
  list->Align = alTop;
  list->GridLines = true;
  list->MultiSelect = true;
  list->RowSelect = true;
  list->SetColumns(GBK("     支帐帐号:150:L;    交易编号:100:L;  存款币种:80:L; 本金     :100:R; 利率    :80:R; "
                       "利息     :100:R;   起息日:80:L;   到期日:80:L;  状态提示类型:90:L"));
  // The principal (3) and interest (5) columns get tag 2 and the rate column (4) gets tag 1.
  for (int i : {3, 5}) list->Columns()->Items(i)->Tag = 2;
  list->Columns()->Items(4)->Tag = 1;

  auto* listButtons = Place<TQVPanel>(form, body, "Panel11", "", 11, 97, 872, 50);
  listButtons->Align = alTop;
  listButtons->BevelOuter = bvNone;
  Place<TQVLabel>(form, listButtons, "QVLabel9", GBK("总笔数:"), 8, 16);
  // Holds the row count after each query, as set by btnQueryClick.
  Place<TQVLabel>(form, listButtons, "lbTotal", "0", 64, 16);
  Place<TQVSpeedButton>(form, listButtons, "btnAdd", GBK("增加[&A]"), 560, 12, 90, 25);
  // Stays disabled until a selected row's status allows a maturity change.
  Place<TQVSpeedButton>(form, listButtons, "btnModify", GBK("修改[&M]"), 660, 12, 90, 25)->SetEnabled(false);
  Place<TQVSpeedButton>(form, listButtons, "btnCancel", GBK("取消[&C]"), 760, 12, 90, 25);

  auto* detail = Place<TQVPanel>(form, body, "Panel8", "", 11, 147, 872, 133);
  detail->Align = alTop;
  detail->BevelOuter = bvNone;
  auto* payer =
      Labelled<TQVComboBoxEx>(form, detail, "lbAccounIDTitle", GBK("支账账号:"), "cbxAccounID", 8, 6, 420);
  payer->DataField = "M_ACCNBR";
  payer->Style = csDropDownList;
  // Disabled here; SetMode enables it, and paints it white, in add mode only.
  payer->SetEnabled(false);
  payer->AutoSort = true;
  payer->SetCtrlName(GBK("支账账号"));
  payer->CanBeEmpty = false;
  auto* currency =
      Labelled<TQVComboBoxEx>(form, detail, "lbCurrencyTypeTitle", GBK("币种:"), "cbxCurrencyType", 520, 6, 150);
  currency->DataField = "C_CCYNBR";
  Grey(currency);
  currency->SetEnabled(false);
  currency->SetCtrlName(GBK("币种"));
  auto* principal = Labelled<TQVEdit>(form, detail, "lbPrincipalTitle", GBK("本金:"), "edPrincipal", 8, 32, 180);
  principal->DataField = "C_APPAMT";
  principal->MaxLength = Utility::kAmountFieldLength;
  // Editable only in add mode; SetMode clears ReadOnly there.
  principal->ReadOnly = true;
  principal->SetCtrlName(GBK("本金"));
  principal->TextType = ttCurrencyGtZero;
  principal->CanBeEmpty = false;
  auto* limit = Place<TQVSpeedButton>(form, detail, "MoneyLimitBtn", GBK("查询本金限额"), 280, 32, 100, 22);
  limit->Hint = GBK("点击查看本金限额");
  Place<TQVLabel>(form, detail, "lbInword", GBK("大写:"), 400, 36);
  auto* words = Place<TQVEdit>(form, detail, "edCapitalization", "", 440, 32, 420, 21);
  words->DataField = "CRTAMTCAP";
  Grey(words);
  words->ReadOnly = true;
  words->SetCtrlName(GBK("大写"));
  auto* term = Labelled<TQVComboBoxEx>(form, detail, "lbDepositeTermTitle", GBK("存期:"), "cbxDepositeTerm", 8, 58, 180);
  term->DataField = "C_DPSTXT";
  term->Style = csDropDownList;
  term->DropDownCount = 4;
  term->SetCtrlName(GBK("存期"));
  term->CanBeEmpty = false;
  Place<TQVLabel>(form, detail, "lbRate", GBK("当前利率:"), 280, 62);
  // Filled by ShowTermRate and cbxCurrencyTypeChange; visible in add mode only.
  Place<TQVLabel>(form, detail, "lbCurINTRate", "", 350, 62);

  auto* reference = Place<TQVPanel>(form, detail, "panelReferenceID", "", 8, 84, 420, 24);
  reference->BevelOuter = bvNone;
  // Hidden here; SetMode shows the reference in add and modify, and lets it be empty only while
  // hidden.
  reference->Hide();
  Place<TQVLabel>(form, reference, "QVLabel8", GBK("业务参考号:"), 0, 4);
  auto* yurref = Place<TQVEdit>(form, reference, "edReferenceID", "", 80, 0, 200, 21);
  yurref->DataField = "YURREF";
  yurref->MaxLength = 30;
  yurref->SetCtrlName(GBK("业务参考号"));
  yurref->TextType = ttAllDigit;
  yurref->CanBeEmpty = false;
  auto* expect = Place<TQVPanel>(form, detail, "panelExpectDay", "", 440, 84, 300, 24);
  expect->BevelOuter = bvNone;
  // Shown in add mode only, since a change to a maturity instruction takes the server's time
  // instead.
  expect->Hide();
  Place<TQVLabel>(form, expect, "QVLabel6", GBK("期望日:"), 0, 4);
  auto* day = Place<TQVEdit>(form, expect, "edExpectDay", "", 60, 0, 90, 21);
  day->DataField = "EPTDAT";
  // Eight digits for the date and six for the time, the same split CollectOperation makes of the
  // server time.
  day->MaxLength = 8;
  day->SetCtrlName(GBK("期望日期"));
  day->CanBeEmpty = false;
  Place<TQVLabel>(form, expect, "QVLabel7", "-", 154, 4);
  auto* hour = Place<TQVEdit>(form, expect, "edExpectTime", "", 164, 0, 40, 21);
  hour->DataField = "EPTTIM";
  hour->MaxLength = 6;
  hour->SetCtrlName(GBK("期望时间"));
  hour->CanBeEmpty = false;
  Place<TQVLabel>(form, expect, "QVLabel10", GBK("时"), 208, 4);
  // Placed on the detail panel, not inside panelExpectDay, so SetMode enables it separately, in
  // add mode only.
  auto* pick = Place<TQVBitBtn>(form, detail, "btnExpectedDate", "", 744, 84, 24, 22);
  pick->HelpContext = 13030027;
  pick->TabStop = false;
  Place<TQVSpeedButton>(form, detail, "QueryWorkTimeBtn", GBK("查询交易截止时间"), 8, 110, 130, 22);

  // A deposit's own figures, shown in browse mode only.
  auto* figures = Place<TQVPanel>(form, body, "PanelDetail", "", 11, 280, 872, 85);
  figures->Align = alTop;
  figures->BevelOuter = bvNone;
  figures->Hide();
  // The five read-only figures of a selected deposit. Only rate and interest have a check name,
  // because only their text types (percent, currency) are judged; the three ttNormal fields keep
  // none.
  const struct {
    const char* label_name;
    std::string label;
    const char* name;
    std::string ctrl_name;  // the figures of a kind the edit's check judges
    const char* field;
    int length;
    TTextType type;
    int left, top;
  } shown[] = {
      {"lbSerialNumTitle", GBK("交易编号:"), "edSerialNum", "", "BUSNBR", 15, ttNormal, 8, 6},
      {"lbBeginDateTitle", GBK("起息日:"), "edBeginDate", "", "VALDAT", 8, ttNormal, 300, 6},
      {"lbEndDateTitle", GBK("到期日:"), "edEndDate", "", "FINDAT", 8, ttNormal, 580, 6},
      {"lbRateTitle", GBK("利率:"), "edRate", GBK("利率"), "C_INTRAT", 15, ttPercent, 8, 32},
      {"lbInterestTitle", GBK("利息:"), "edInterest", GBK("利息"), "C_INTAMT", 15, ttCurrency, 300, 32},
  };
  // Each figure is a label plus a 180-wide edit, greyed and read-only, so the shown deposit cannot
  // be edited here.
  for (const auto& s : shown) {
    auto* edit = Labelled<TQVEdit>(form, figures, s.label_name, s.label, s.name, s.left, s.top, 180);
    edit->DataField = s.field;
    if (!s.ctrl_name.empty()) edit->SetCtrlName(s.ctrl_name);
    edit->MaxLength = s.length;
    edit->TextType = s.type;
    Grey(edit);
    edit->ReadOnly = true;
  }
  Place<TQVSpeedButton>(form, figures, "btnInterestRateQry", GBK("查询利率"), 580, 32, 100, 22);

  // The maturity instruction and the window's buttons.
  auto* bottom = Place<TQVPanel>(form, body, "Panel10", "", 11, 365, 872, 180);
  bottom->Align = alTop;
  bottom->BevelOuter = bvNone;
  auto* maturity = Place<TQVGroupBox>(form, bottom, "GroupBox1", GBK("到期指示"), 0, 0, 560, 130);
  // The three choices map to RSTFLG A, B and C in CollectOperation, and back to the radios when a
  // row is selected.
  Place<TQVRadioButton>(form, maturity, "rdbAllChange", GBK("本金加利息转入下方账户号:"), 12, 18, 520, 17);
  auto* all = Place<TQVEdit>(form, maturity, "edAddAccount", "", 32, 36, 240, 21);
  all->DataField = "DPTACC";
  Grey(all);
  all->ReadOnly = true;
  all->MaxLength = 35;
  all->SetCtrlName(GBK("结存帐号"));
  Place<TQVRadioButton>(form, maturity, "rdbRateChange",
                        GBK("本金在到期日当天自动按原存期和到期日利率续存，利息在到期日转入下方帐号:"), 12, 60, 520, 17);
  auto* interest = Place<TQVEdit>(form, maturity, "edRateAccount", "", 32, 78, 240, 21);
  interest->DataField = "INTACC";
  Grey(interest);
  interest->ReadOnly = true;
  interest->MaxLength = 35;
  interest->SetCtrlName(GBK("到期利息存入账号"));
  // C is checked by default, so a new deposit renews principal and interest unless the user
  // chooses otherwise.
  Place<TQVRadioButton>(form, maturity, "rdbNoChange", GBK("本金和利息在到期日当天自动按原存期和到期日利率续存"), 12,
                        104, 520, 17)
      ->SetChecked(true);
  auto* tip = Place<TQVGroupBox>(form, bottom, "gpbTip", GBK("提示"), 570, 0, 300, 130);
  Place<TQVLabel>(form, tip, "lbTip",
                  GBK("客戶如欲修改到期指示，需于到期日之前的至少一个工作日提交修改指示 "
                      "(须于截数时间前提交，截数时间后的指示视为第二个工作日的指示)，到期日当天不能修改。"),
                  8, 18, 284, 100);
  Place<TQVLabel>(form, bottom, "Label1", GBK("所有定期存款交易,客户必须接受及同意本行的条款约束！"), 0, 140);
  Place<TQVButton>(form, bottom, "btnViewServiceArticle", GBK("查看存款服务条款"), 0, 152, 130, 25);
  // Enabled outside browse mode only; it sends the add or the change.
  auto* submit = Place<TQVBitBtn>(form, bottom, "btOperation", GBK("经办[&N]"), 600, 152, 80, 25);
  submit->HelpContext = 13030012;
  auto* exit = Place<TQVBitBtn>(form, bottom, "QVBitBtn1", GBK("退出[&X]"), 690, 152, 80, 25);
  exit->HelpContext = 13030014;
  // Escape closes the modal window with mrCancel.
  exit->Cancel = true;
  exit->ModalResult = mrCancel;
  Place<TQVButton>(form, bottom, "btnHelp", GBK("帮助[&H]"), 780, 152, 80, 25);
}

// designHeight is read here, right after Design, before any SetMode call shrinks the window, so
// the full height can always be restored.
TFixedDepositeFrm::TFixedDepositeFrm(TComponent* AOwner) : TTemplateFrm(AOwner, Design) {
  designHeight = Height();
  cbxOperationMod->OnChange = TNotifyEvent(this, &TFixedDepositeFrm::cbxOperationModChange);
  cbxRemAccountNo->OnChange = TNotifyEvent(this, &TFixedDepositeFrm::cbxRemAccountNoChange);
  btnModalQry->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::btnModalQryClick);
  btnLineQry->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::btnLineQryClick);
  btnAccountQry->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::btnAccountQryClick);
  btnQuery->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::btnQueryClick);
  lvFixedDeposit->OnSelectItem = TLVSelectItemEvent(this, &TFixedDepositeFrm::lvFixedDepositSelectItem);
  btnAdd->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::btnAddClick);
  btnModify->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::btnModifyClick);
  btnCancel->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::btnCancelClick);
  cbxAccounID->OnChange = TNotifyEvent(this, &TFixedDepositeFrm::cbxAccounIDChange);
  cbxCurrencyType->OnChange = TNotifyEvent(this, &TFixedDepositeFrm::cbxCurrencyTypeChange);
  edPrincipal->OnChange = TNotifyEvent(this, &TFixedDepositeFrm::edPrincipalChange);
  MoneyLimitBtn->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::MoneyLimitBtnClick);
  cbxDepositeTerm->OnChange = TNotifyEvent(this, &TFixedDepositeFrm::cbxDepositeTermChange);
  btnExpectedDate->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::btnExpectedDateClick);
  QueryWorkTimeBtn->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::QueryWorkTimeBtnClick);
  btnInterestRateQry->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::btnInterestRateQryClick);
  btnViewServiceArticle->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::btnViewServiceArticleClick);
  btOperation->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::btOperationClick);
  btnHelp->OnClick = TNotifyEvent(this, &TFixedDepositeFrm::btnHelpClick);
}

TFixedDepositeFrm::~TFixedDepositeFrm() = default;

void TFixedDepositeFrm::InitData() {
  Common::FillBusModCombo(*cbxOperationMod, busModList, kBusCod);
  // Find gives -1 when the shown text matches no MODALS entry; busMod then keeps its previous
  // value.
  const int found = busModList.Find("MODALS", cbxOperationMod->GetAnsiString());
  if (found >= 0) busMod = busModList[static_cast<size_t>(found)]["BUSMOD"];
  HKCommon::FillDepositTermList(*cbxDepositeTerm);
  // Browse mode is set before the accounts load, so the detail controls are already locked while
  // the list is empty.
  SetMode(0);
  {
    ScopedStatus status(*this, "KST0010");
    HKCommon::FillPayerAccounts(*cbxRemAccountNo, kBusCod, busMod);
    // The detail combo offers the same accounts, so add mode can choose among them.
    HKCommon::CopyComboItems(*cbxRemAccountNo, *cbxAccounID);
  }
  // No item is chosen, so cbxAccounIDChange fills nothing until the user or Add picks an account.
  cbxAccounID->SetItemIndex(-1);
  // No account is chosen yet, so no currency either.
  cbxCurrencyType->SetText("");
  // With no term chosen, ChosenCurrencyAndTerm stays false, and no rate is looked up or told.
  cbxDepositeTerm->SetItemIndex(-1);
  // Capital words are Chinese: an English window does without them.
  if (TXR::GetCurrentCharset() == TXR::kCodePageEnglish) {
    lbInword->Hide();
    edCapitalization->Hide();
  }
}

// The query controls are locked in modify mode, so the mode and account cannot change under the
// deposit being changed. The list can only be used in browse mode, so a row cannot be selected
// mid-entry.
void TFixedDepositeFrm::SetMode(int newMode) {
  mode = newMode;
  const bool browse = mode == 0;
  const bool add = mode == 1;
  const bool modify = mode == 2;
  for (TControl* c : std::initializer_list<TControl*>{cbxOperationMod, btnModalQry, btnLineQry, cbxRemAccountNo,
                                                      btnAccountQry})
    c->SetEnabled(!modify);
  btnAdd->SetEnabled(browse);
  btOperation->SetEnabled(!browse);
  PanelDetail->SetVisible(browse);
  // If the window is 674 high, add and modify show it at 674 minus PanelDetail's 85, that is 589.
  SetHeight(browse ? designHeight : designHeight - PanelDetail->Height());
  btnCancel->SetEnabled(!browse);
  lvFixedDeposit->SetEnabled(browse);
  cbxAccounID->SetEnabled(add);
  cbxAccounID->Color = add ? clWindow : clBtnFace;
  cbxAccounID->Style = add ? csDropDownList : csDropDown;
  edPrincipal->ReadOnly = !add;
  edPrincipal->Color = add ? clWindow : clBtnFace;
  edReferenceID->ReadOnly = !add;
  panelReferenceID->SetVisible(!browse);
  // A field the user cannot see never stops a submission.
  edReferenceID->CanBeEmpty = !panelReferenceID->Visible();
  edExpectDay->ReadOnly = !add;
  edExpectTime->ReadOnly = !add;
  panelExpectDay->SetVisible(add);
  edExpectDay->CanBeEmpty = !panelExpectDay->Visible();
  edExpectTime->CanBeEmpty = !panelExpectDay->Visible();
  btnExpectedDate->SetEnabled(add);
  for (TControl* c :
       std::initializer_list<TControl*>{rdbAllChange, edAddAccount, rdbRateChange, edRateAccount, rdbNoChange})
    c->SetEnabled(!browse);
  lbRate->SetVisible(add);
  lbCurINTRate->SetVisible(add);
  cbxDepositeTerm->SetEnabled(add);
  // Focus is given only where it can be taken, since VCL refuses SetFocus on a control that cannot
  // take focus.
  if (browse && lvFixedDeposit->CanFocus()) lvFixedDeposit->SetFocus();
  if (add && edPrincipal->CanFocus()) edPrincipal->SetFocus();
}

void TFixedDepositeFrm::cbxOperationModChange(TObject*) {
  // With no mode chosen, the mode buttons are disabled and the accounts are left as they are.
  if (cbxOperationMod->ItemIndex() < 0) {
    btnModalQry->SetEnabled(false);
    btnLineQry->SetEnabled(false);
    return;
  }
  btnModalQry->SetEnabled(true);
  btnLineQry->SetEnabled(true);
  const int found = busModList.Find("MODALS", cbxOperationMod->GetAnsiString());
  // An unknown mode text leaves busMod and both account lists unchanged.
  if (found < 0) return;
  busMod = busModList[static_cast<size_t>(found)]["BUSMOD"];
  // The payer accounts belong to a mode, so the old list is cleared before the new mode's accounts
  // are filled.
  cbxRemAccountNo->Items()->Clear();
  {
    ScopedStatus status(*this, "KST0010");
    HKCommon::FillPayerAccounts(*cbxRemAccountNo, kBusCod, busMod);
  }
  // In add mode the detail accounts follow too, and the first is taken, with its change handler
  // called directly, so currency, maturity accounts and rate match it.
  if (mode == 1) {
    HKCommon::CopyComboItems(*cbxRemAccountNo, *cbxAccounID);
    cbxAccounID->IndexFirst();
    cbxAccounIDChange(this);
  }
}

void TFixedDepositeFrm::cbxRemAccountNoChange(TObject*) {
  // The account detail window needs an account, so the button follows the combo's selection.
  btnAccountQry->SetEnabled(cbxRemAccountNo->ItemIndex() >= 0);
}

void TFixedDepositeFrm::btnQueryClick(TObject*) {
  // Browse mode and an empty detail first, so nothing from an earlier selection outlives the new
  // list.
  SetMode(0);
  ClearDetail();
  // The bank takes the mode's name or its code here; the name is what the
  // user chose.
  QVProperty condition{{"TRSCOD", "DPST"}, {"BUSMOD", cbxOperationMod->GetAnsiString()}};
  const QVProperty* account = HKCommon::SelectedPayerAccount(*cbxRemAccountNo);
  // With no account chosen, empty ACCBBK and ACCNBR are sent.
  condition["ACCBBK"] = account ? account->GetValue("BBKNBR") : QVString();
  condition["ACCNBR"] = account ? account->GetValue("ACCNBR") : QVString();
  {
    ScopedStatus status(*this, "KST0011");
    QueryDeposits(condition);
  }
  // The total counts the rows shown, which is 0 after a failed query.
  lbTotal->SetCaption(std::to_string(lvFixedDeposit->Items()->Count()));
}

void TFixedDepositeFrm::QueryDeposits(const QVProperty& condition) {
  // Rows and records are replaced together: a row must always find its own
  // deposit, or Modify would send another's (or none). A query that fails
  // leaves no rows, as for an account without deposits: the deposits of the
  // account asked for before would pass for this one's.
  QVPropertyVector rows;
  const bool answered = DariZid::QuerySection("NTDPTINF", "NTDPTINFX", "NTDPTINFZ", condition, rows);
  if (answered)
    HKCommon::FormatRecords(rows);
  else
    rows.clear();
  depositList = std::move(rows);
  lvFixedDeposit->Items()->Clear();
  // Rows are added in depositList's order, using the fields of kDepositFields.
  lvFixedDeposit->Add(depositList, kDepositFields);
  // The rows went without a word to the selection: nothing is selected for
  // Modify to change.
  btnModify->SetEnabled(false);
}

void TFixedDepositeFrm::lvFixedDepositSelectItem(TObject*, TListItem* Item, bool Selected) {
  // Each row that loses its selection clears the detail, Ctrl/Shift multi-selection included.
  if (!Selected) {
    ClearDetail();
    return;
  }
  SetMode(0);
  const int row = Item->Index();
  QVProperty record;
  // The record is found by the BUSNBR in column 1; when no record matches, it stays empty and the
  // detail is filled from nothing.
  GetDepositRecord(lvFixedDeposit->Cell(row, 1), record);
  // Any other RSTFLG value leaves the radios as they were.
  const QVString flag = record.GetValue("RSTFLG");
  if (flag == "A") rdbAllChange->SetChecked(true);
  if (flag == "B") rdbRateChange->SetChecked(true);
  if (flag == "C") rdbNoChange->SetChecked(true);
  Common::SetControlsData(this, record, true);
  // Kept for btnModifyClick, which checks its RCDSTS and takes its own account from it.
  selectedDeposit = record;
  // Modify follows the row's status text in column 8.
  btnModify->SetEnabled(HKCommon::MaturityChangeable(lvFixedDeposit->Cell(row, 8)));
}

void TFixedDepositeFrm::GetDepositRecord(const QVString& busnbr, QVProperty& record) {
  // With duplicate numbers, the first record wins; when none is found, the caller's record is left
  // untouched.
  const int found = depositList.Find("BUSNBR", busnbr);
  if (found < 0) return;
  record = depositList[static_cast<size_t>(found)];
  // Formatting is applied to the copy; depositList keeps its records as they are.
  HKCommon::FormatRecord(record);
  record["M_ACCNBR"] = record["C_ACCBBK"] + kSeparator + record["ACCNBR"];
}

void TFixedDepositeFrm::ClearDetail() {
  QVProperty empty;
  // Every field the detail shows is set empty, so SetControlsData blanks each control bound to
  // one.
  for (const char* field : {"M_ACCNBR", "C_APPAMT", "BUSNBR", "DPTACC", "INTACC", "VALDAT", "FINDAT", "C_INTRAT",
                            "C_INTAMT", "YURREF", "EPTDAT", "EPTTIM", "C_CCYNBR"})
    empty[field] = "";
  Common::SetControlsData(this, empty, true);
  cbxDepositeTerm->SetItemIndex(-1);
  edCapitalization->SetText("");
  // With selectedDeposit empty, btnModifyClick's status check refuses to act.
  selectedDeposit.clear();
}

void TFixedDepositeFrm::btnAddClick(TObject*) {
  // The selection and the detail are cleared before add mode, so the new deposit starts blank.
  lvFixedDeposit->ClearSelection();
  ClearDetail();
  SetMode(1);
  HKCommon::InitExpectDateTime(*edExpectDay, *edExpectTime);
  // The accounts are copied again because a mode change in browse mode refilled only the query
  // combo.
  HKCommon::CopyComboItems(*cbxRemAccountNo, *cbxAccounID);
  cbxAccounID->IndexFirst();
  cbxAccounIDChange(this);
  // Each new entry takes a fresh reference.
  edReferenceID->SetText(references.Fresh());
}

void TFixedDepositeFrm::btnModifyClick(TObject*) {
  // The button may still be enabled from a row selected before Add: a
  // change is made only for a deposit shown whose maturity may change.
  if (!HKCommon::MaturityChangeable(selectedDeposit.GetValue("RCDSTS"))) return;
  SetMode(2);
  // The money goes to the deposit's own account unless the user chooses
  // otherwise: a B or C deposit has no principal account of its own, and A
  // must not go out without one.
  const QVString own = selectedDeposit.GetValue("ACCNBR");
  // The interest account is always reset to the deposit's own; the principal account only when it
  // is empty.
  edRateAccount->SetText(own);
  if (edAddAccount->Text().empty()) edAddAccount->SetText(own);
  edReferenceID->SetText(references.Fresh());
}

void TFixedDepositeFrm::btnCancelClick(TObject*) { BackToBrowse(); }

void TFixedDepositeFrm::BackToBrowse() {
  // Browse mode, no detail, no selection and a disabled Modify together, so no button acts on a
  // deposit that is not shown.
  SetMode(0);
  ClearDetail();
  lvFixedDeposit->ClearSelection();
  btnModify->SetEnabled(false);
}

void TFixedDepositeFrm::btnModalQryClick(TObject*) {
  Common::ShowBusModInfo(kBusCod, busMod, cbxOperationMod->GetAnsiString());
}

void TFixedDepositeFrm::btnLineQryClick(TObject*) { Common::ShowBusModLimit(kBusCod, busMod); }

void TFixedDepositeFrm::btnAccountQryClick(TObject*) {
  const QVProperty* account = HKCommon::SelectedPayerAccount(*cbxRemAccountNo);
  const QVProperty request{{"BBKNBR", account ? account->GetValue("BBKNBR") : QVString()},
                           {"ACCNBR", account ? account->GetValue("ACCNBR") : QVString()}};
  MakeForm<TAccountDetailFrm>(Application, request)->ShowModal();
}

void TFixedDepositeFrm::btnViewServiceArticleClick(TObject*) { HKCommon::OpenBankWebPage("DEPOSIT"); }
void TFixedDepositeFrm::MoneyLimitBtnClick(TObject*) { HKCommon::OpenBankWebPage("AMOUNT"); }
void TFixedDepositeFrm::QueryWorkTimeBtnClick(TObject*) { HKCommon::OpenBankWebPage("TIME"); }
void TFixedDepositeFrm::btnExpectedDateClick(TObject*) { Common::PickDateTime(edExpectDay, edExpectTime); }

void TFixedDepositeFrm::btnHelpClick(TObject*) {
  // The topic path is the common help folder followed by the page name as it stands.
  Common::ShowHelpTopic(std::string(Common::kHelpFolder) + "Heip_Page7");
}

bool TFixedDepositeFrm::CollectOperation(QVProperty& record) {
  // A principal that rounds to no whole amount the bank takes is refused as
  // it was typed.
  if (!HKCommon::CheckWholeAmount(HKCommon::CurrencyCodeOf(cbxCurrencyType->GetAnsiString()), *edPrincipal, *this))
    return false;
  if (!Common::GetControlsData(this, record, true)) return false;
  // A sends principal and interest to DPTACC and clears INTACC; B renews the principal, sends the
  // interest to INTACC and clears DPTACC; C renews both and clears both accounts.
  if (rdbAllChange->Checked()) {
    record["RSTFLG"] = "A";
    record["INTACC"] = "";
  } else if (rdbRateChange->Checked()) {
    record["RSTFLG"] = "B";
    record["DPTACC"] = "";
  } else {
    record["RSTFLG"] = "C";
    record["DPTACC"] = "";
    record["INTACC"] = "";
  }
  if (mode == 1) {
    // Whether the hour has passed is judged once the instruction is whole:
    // sent again unchanged after its reply was lost, the bank judges it.
    if (!HKCommon::CheckExpectDateTime(*edExpectDay, *edExpectTime, *this, 1, false)) return false;
    const QVProperty* account = HKCommon::SelectedPayerAccount(*cbxAccounID);
    if (!HKCommon::CompleteRequest(record, account ? *account : QVProperty())) return false;
  } else {
    // A change takes effect as of now; the deposit's account is its own
    // record's, whatever the entry text shows.
    const std::string now = g_SysInfo->BaseInfo.GetServerTime().GetDateTimeStr();
    // A server time of "20261215104500" gives EPTDAT "20261215" and EPTTIM "104500".
    record["EPTDAT"] = now.substr(0, 8);
    record["EPTTIM"] = now.substr(8, 6);
    record["ACCNBR"] = selectedDeposit.GetValue("ACCNBR");
    record["ACCBBK"] = selectedDeposit.GetValue("ACCBBK");
    // The bank gets codes: the currency code from its shown name, and the term as looked up by its
    // text in the host's NCDPSTXT table.
    record["CCYNBR"] = HKCommon::CurrencyCodeOf(record["C_CCYNBR"]);
    record["DPSTXT"] = SysCommand::GetIniKey("SYS:PROP:HOSTPARAM", "NCDPSTXT", record["C_DPSTXT"]);
  }
  // Both an add and a change go as DPST with ATHFLG set to N.
  record["TRSCOD"] = "DPST";
  record["ATHFLG"] = "N";
  return true;
}

void TFixedDepositeFrm::btOperationClick(TObject*) {
  QVProperty record;
  // A window that could take no reference sends under none another shell
  // may hold: it takes one now, or sends nothing.
  if (mode != 0 && !references.TakeIfNone(*edReferenceID)) return;
  if (!CollectOperation(record)) return;
  QVIniPlus request;
  // The request carries the mode in NTOPRMODX and the instruction in NTOPRKSTX, each as record 0.
  request.PutField("NTOPRMODX", "BUSMOD", busMod, 0);
  request.PutProperty("NTOPRKSTX", record, 0);
  // In CollectOperation the expected time was checked with a false last argument; here it is
  // checked with the default, and not at all when ResendsLost reports the request as one already
  // sent.
  if (mode == 1 && !references.ResendsLost(request) &&
      !HKCommon::CheckExpectDateTime(*edExpectDay, *edExpectTime, *this, 1))
    return;
  QVProperty result;
  {
    // The status stays up through the submission and is gone before BackToBrowse runs.
    ScopedStatus status(*this, "KST0013");
    if (!references.Submit(request, &result)) {
      // Nothing was booked under a reference another instruction holds: the
      // same instruction goes again under a new one.
      references.RenewTaken(result, *edReferenceID);
      return;
    }
  }
  // The row of a changed deposit would stay marked with nothing shown for
  // Modify to act on: the window's selection and its buttons agree again.
  BackToBrowse();
}

void TFixedDepositeFrm::cbxAccounIDChange(TObject*) {
  // An empty account text changes nothing, so clearing the combo keeps the currency and accounts
  // as they were.
  if (cbxAccounID->GetAnsiString().empty()) return;
  const QVProperty* account = HKCommon::SelectedPayerAccount(*cbxAccounID);
  // The currency shown is the chosen account's; with no account record found it is looked up from
  // an empty code.
  cbxCurrencyType->SetText(HKCommon::CurrencyNameOf(account ? account->GetValue("CCYNBR") : QVString()));
  const QVString number = account ? account->GetValue("ACCNBR") : QVString();
  edAddAccount->SetText(number);
  edRateAccount->SetText(number);
  // true: a change of account is a deliberate change, so a currency whose rate query failed is
  // asked again.
  PrincipalChanged(true);
  TellTermWithoutRate();
}

// false: a keystroke never repeats a rate query that failed for this currency.
void TFixedDepositeFrm::edPrincipalChange(TObject*) { PrincipalChanged(false); }

void TFixedDepositeFrm::PrincipalChanged(bool retryFailed) {
  // The amount in words, the whole-amount check, and then the rate for the new principal.
  edCapitalization->SetText(HKCommon::AmountInWords(*edPrincipal, *cbxCurrencyType));
  HKCommon::CheckWholeAmount(HKCommon::CurrencyCodeOf(cbxCurrencyType->GetAnsiString()), *edPrincipal, *this);
  ShowTermRate(retryFailed);
}

void TFixedDepositeFrm::cbxCurrencyTypeChange(TObject*) {
  edCapitalization->SetText(HKCommon::AmountInWords(*edPrincipal, *cbxCurrencyType));
  ScopedStatus status(*this, "KST0116");
  // The rate is looked up only with a currency shown; otherwise the caption keeps its text.
  if (!cbxCurrencyType->GetAnsiString().empty()) lbCurINTRate->SetCaption(LookupInterestRate(true));
}

void TFixedDepositeFrm::cbxDepositeTermChange(TObject*) {
  // A term change retries a failed query, then says if the bank quotes no rate for that term.
  ShowTermRate(true);
  TellTermWithoutRate();
}

void TFixedDepositeFrm::ShowTermRate(bool retryFailed) {
  // No rate beside a principal the field refuses, nor beside none: the rate
  // of the lowest tier would stand for a deposit that cannot be placed.
  if (HKCommon::AmountAboveZero(edPrincipal->Text()).empty()) {
    lbCurINTRate->SetCaption("");
    return;
  }
  ScopedStatus status(*this, "KST0116");
  lbCurINTRate->SetCaption(LookupInterestRate(retryFailed));
}

// The chosen currency's and term's record, formatted (CCYNBR, DPSTXT); false
// while either is not chosen.
bool TFixedDepositeFrm::ChosenCurrencyAndTerm(QVProperty& record) const {
  record = {{"C_CCYNBR", cbxCurrencyType->GetAnsiString()}, {"C_DPSTXT", cbxDepositeTerm->GetAnsiString()}};
  // Both are checked before formatting, so an unchosen currency or term never yields a code.
  if (record["C_CCYNBR"].empty() || record["C_DPSTXT"].empty()) return false;
  HKCommon::FormatRecord(record);
  return true;
}

bool TFixedDepositeFrm::RatesOf(const QVProperty& record, bool retryFailed, QVPropertyVector& rates) {
  const QVString currency = record.GetValue("CCYNBR");
  // The cache is keyed by currency alone: one query answers every term of that currency. In the
  // code here, entries are only added.
  const auto cached = rateCache.find(currency);
  if (cached != rateCache.end()) {
    rates = cached->second;
    return true;
  }
  // A failed query has had its box; the principal's next keystroke must
  // not bring another one. A deliberate change of account, term or
  // currency asks again.
  if (!retryFailed && failedRateCurrencies.count(currency)) return false;
  if (!HKCommon::QueryInterestRates(record, rates)) {
    failedRateCurrencies.insert(currency);
    return false;
  }
  failedRateCurrencies.erase(currency);
  rateCache[currency] = rates;
  return true;
}

QVString TFixedDepositeFrm::LookupInterestRate(bool retryFailed) {
  QVProperty record;
  QVPropertyVector rates;
  // An empty text means no rate: currency or term not chosen, or no rates for the currency.
  if (!ChosenCurrencyAndTerm(record) || !RatesOf(record, retryFailed, rates)) return "";
  const QVString term = record["DPSTXT"];
  // A term missing from the currency's rates gives no rate; TellTermWithoutRate tells the user
  // about it.
  if (rates.Find("DPSTXT", term) < 0) return "";
  const std::string principal = HKCommon::AmountAboveZero(edPrincipal->Text());
  // A principal that is not above zero gives no rate, even when the term is quoted.
  if (principal.empty()) return "";
  return HKCommon::InterestRateFor(rates, term, principal);
}

// A term the bank quotes no rate for in the account's currency is told as it
// is chosen, not first by the bank's refusal of the deposit. A failed rate
// query has told its own failure.
void TFixedDepositeFrm::TellTermWithoutRate() {
  QVProperty record;
  QVPropertyVector rates;
  // false: a currency whose query failed is not asked again here; only a known list of rates can
  // show the term missing.
  if (!ChosenCurrencyAndTerm(record) || !RatesOf(record, false, rates)) return;
  if (rates.Find("DPSTXT", record["DPSTXT"]) >= 0) return;
  // The tip is message KST0822 with the currency and term texts as its arguments, each joined by "
  // ;", for example "KST0822 ;USD ;6 MONTHS".
  ShowInfoTip(cbxDepositeTerm,
              "KST0822 ;" + cbxCurrencyType->GetAnsiString() + " ;" + cbxDepositeTerm->GetAnsiString());
}

void TFixedDepositeFrm::btnInterestRateQryClick(TObject*) {
  const QVString currency = cbxCurrencyType->GetAnsiString();
  // With no currency shown, the rate window opens without one; otherwise with the chosen
  // currency's code.
  if (currency.empty()) {
    MakeForm<TINTRateQryFrm>(Application)->ShowModal();
    return;
  }
  MakeForm<TINTRateQryFrm>(Application, HKCommon::CurrencyCodeOf(currency))->ShowModal();
}
