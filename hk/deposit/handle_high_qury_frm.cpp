/*
 * Builds the advanced-query dialog and turns what is typed into it into a condition record. The
 * designer places the controls. The constructors wire the buttons and, outside the query mode,
 * hide the states panel and shrink the dialog by its height. InitData sets default dates and fills
 * the two type lists, then shows the caller's conditions over them. OK collects the bound controls
 * and checks the dates and then the amounts. It then adds the codes and, in mode 2, the ticked
 * states and results, and only then closes with mrOk.
 */
#include "hk/deposit/handle_high_qury_frm.h"

#include "core/chinese_literal.h"
#include "core/utility_amount.h"
#include "hk/deposit/request_conditions.h"
#include "ui/controls_binding.h"
#include "ui/date_picker.h"
#include "ui/form_design.h"
#include "ui/value_parsing.h"

KST_VCL_CLASS_INFO(THandleHighQuryFrm, TTemplateFrm)

THandleHighQuryFrm* HandleHighQuryFrm = nullptr;

using FormDesign::Place;

namespace {

TQVCheckBox* Box(TCustomForm& form, TWinControl* parent, const char* name, const std::string& caption, int left,
                 int top) {
  auto* box = Place<TQVCheckBox>(form, parent, name, caption, left, top, 100, 17);
  // Every box starts ticked, so a state or result is left out only when the user clears its box.
  box->SetChecked(true);
  return box;
}

}  // namespace

// The design-time texts are the simplified-Chinese dialog's; the form
// strings replace them.
void THandleHighQuryFrm::Design(TCustomForm& form) {
  FormDesign::Window(form, "HandleHighQuryFrm", GBK("高级查询"), 561, 423);
  // A fixed dialog, centred over the form that owns it.
  form.BorderStyle = bsDialog;
  form.Position = poOwnerFormCenter;

  auto* top = Place<TQVPanel>(form, &form, "pnTopCondition", "", 0, 0, 561, 185);
  top->Align = alTop;
  Place<TQVLabel>(form, top, "QueryLb", GBK("请在此输入查询条件"), 16, 12);
  Place<TQVLabel>(form, top, "lbOprLgn", GBK("经办用户:"), 24, 44);
  auto* login = Place<TQVEdit>(form, top, "edOprLgn", "", 100, 40, 150, 21);
  // DataField is the key under which OK's collection stores the value, so this edit lands as
  // OPRLGN. The date, amount and combo keys below reach CheckAmountRange and SetCodes the same
  // way.
  login->DataField = "OPRLGN";
  login->MaxLength = 30;
  Place<TQVLabel>(form, top, "lbDateType", GBK("日期类型:"), 24, 76);
  auto* dateType = Place<TQVComboBoxEx>(form, top, "cbxDateType", "", 100, 72, 150, 21);
  dateType->DataField = "C_DATFLG";
  dateType->Style = csDropDownList;
  dateType->CheckWhenExit = false;
  Place<TQVLabel>(form, top, "lbOprType", GBK("交易类型:"), 290, 76);
  auto* oprType = Place<TQVComboBoxEx>(form, top, "cbxOprType", "", 366, 72, 170, 21);
  oprType->DataField = "C_TRSCOD";
  oprType->Style = csDropDownList;
  oprType->CheckWhenExit = false;
  Place<TQVLabel>(form, top, "lbBgnDat", GBK("起始日:"), 24, 108);
  auto* begin = Place<TQVEdit>(form, top, "edBgnDat", "", 100, 104, 126, 21);
  begin->DataField = "BGNDAT";
  begin->TextType = ttDate;
  begin->MaxLength = 8;
  // The control name is what a refused value's tip calls the field; the form strings replace it in
  // each language.
  begin->SetCtrlName(GBK("起始日"));
  Place<TQVSpeedButton>(form, top, "btnBgnDat", "", 226, 104, 24, 21);
  Place<TQVLabel>(form, top, "lbEndDat", GBK("结束日:"), 290, 108);
  auto* end = Place<TQVEdit>(form, top, "edEndDat", "", 366, 104, 146, 21);
  end->DataField = "ENDDAT";
  end->TextType = ttDate;
  end->MaxLength = 8;
  end->SetCtrlName(GBK("结束日"));
  Place<TQVSpeedButton>(form, top, "btnEndDat", "", 512, 104, 24, 21);
  Place<TQVLabel>(form, top, "lbMinAmt", GBK("最小金额:"), 24, 140);
  auto* low = Place<TQVEdit>(form, top, "edMinAmt", "", 100, 136, 150, 21);
  low->DataField = "MINAMT";
  low->TextType = ttCurrency;
  low->MaxLength = Utility::kAmountFieldLength;
  low->SetCtrlName(GBK("最小金额"));
  Place<TQVLabel>(form, top, "lbMaxAmt", GBK("最大金额:"), 290, 140);
  auto* high = Place<TQVEdit>(form, top, "edMaxAmt", "", 366, 136, 170, 21);
  high->DataField = "MAXAMT";
  high->TextType = ttCurrency;
  high->MaxLength = Utility::kAmountFieldLength;
  high->SetCtrlName(GBK("最大金额"));

  auto* states = Place<TQVPanel>(form, &form, "pnStates", "", 0, 185, 561, 160);
  states->Align = alTop;
  Place<TQVLabel>(form, states, "QVLabel5", GBK("请在此选择请求状态"), 16, 10);
  Box(form, states, "AutChk", GBK("等待审批"), 24, 36);
  Box(form, states, "BnkChk", GBK("银行处理中"), 150, 36);
  Box(form, states, "NteChk", GBK("终审完毕"), 276, 36);
  Box(form, states, "FinChk", GBK("完成"), 402, 36);
  Place<TQVLabel>(form, states, "QVLabel6", GBK("请在此选择返回结果"), 16, 76);
  Box(form, states, "CChk", GBK("撤消"), 24, 102);
  Box(form, states, "GChk", GBK("过期"), 124, 102);
  Box(form, states, "FChk", GBK("失败"), 224, 102);
  Box(form, states, "SChk", GBK("成功"), 324, 102);
  Box(form, states, "RChk", GBK("否决"), 424, 102);

  auto* buttons = Place<TQVPanel>(form, &form, "QVPanel1", "", 0, 345, 561, 56);
  buttons->Align = alClient;
  auto* note = Place<TQVLabel>(form, buttons, "NoteLb", GBK("提示: 某个域为空表示对该条件不设限制."), 16, 10, 240, 36);
  note->WordWrap = true;
  Place<TQVBitBtn>(form, buttons, "OkBtn", GBK("确定[&O]"), 330, 14, 90, 25)->Default = true;
  auto* cancel = Place<TQVBitBtn>(form, buttons, "CancelBtn", GBK("取消[&C]"), 440, 14, 90, 25);
  // Esc, like this button, closes with mrCancel and runs none of OK's checks.
  cancel->Cancel = true;
  cancel->ModalResult = mrCancel;
}

THandleHighQuryFrm::THandleHighQuryFrm(TComponent* AOwner) : TTemplateFrm(AOwner, Design) {
  OkBtn->OnClick = TNotifyEvent(this, &THandleHighQuryFrm::OkBtnClick);
  btnBgnDat->OnClick = TNotifyEvent(this, &THandleHighQuryFrm::btnBgnDatClick);
  btnEndDat->OnClick = TNotifyEvent(this, &THandleHighQuryFrm::btnEndDatClick);
}

// Delegating first means the panel to hide already exists. Shrinking by its height, 160 at design,
// leaves no gap, since the button panel fills the client area.
THandleHighQuryFrm::THandleHighQuryFrm(TComponent* AOwner, int mode, const QVProperty& conditions)
    : THandleHighQuryFrm(AOwner) {
  // States and results are asked only by the query of every transaction.
  if (mode == 0 || mode == 1) {
    pnStates->Hide();
    SetClientHeight(ClientHeight() - pnStates->Height());
  }
  // Only OkBtnClick reads mode, and only InitData reads inputCondition, both after this
  // constructor has stored them.
  this->mode = mode;
  inputCondition = conditions;
}

THandleHighQuryFrm::~THandleHighQuryFrm() = default;

void THandleHighQuryFrm::InitData() {
  // Defaults go in first and the caller's conditions last, so the handed-in dates and types
  // replace the defaults. The lists are filled before Show chooses entries in them.
  RequestConditions::InitDates(*edBgnDat, *edEndDat);
  RequestConditions::FillTypeLists(*cbxDateType, *cbxOprType);
  RequestConditions::Show(inputCondition, *cbxOprType, *edBgnDat, *edEndDat, *cbxDateType);
}

void THandleHighQuryFrm::OkBtnClick(TObject*) {
  // Nothing of an earlier press that failed its checks may survive.
  condition.clear();
  // A refused control has shown its own tip. Returning leaves ModalResult unset, so the dialog
  // stays open with what was typed.
  if (!Common::GetControlsData(this, condition, true)) return;
  if (!CheckRanges()) return;
  RequestConditions::SetCodes(condition, *cbxDateType);
  if (mode == 2) {
    QVString states, results;
    // The strings are built in a fixed order, whatever the order of ticking. All boxes give
    // AUTBNKNTEFIN and SRFDC; no boxes give two empty strings, which are still written.
    for (const auto& [box, code] : {std::pair{AutChk, "AUT"}, {BnkChk, "BNK"}, {NteChk, "NTE"}, {FinChk, "FIN"}})
      if (box->Checked()) states += code;
    for (const auto& [box, code] : {std::pair{SChk, "S"}, {RChk, "R"}, {FChk, "F"}, {GChk, "D"}, {CChk, "C"}})
      if (box->Checked()) results += code;
    condition["AUTSTR"] = states;
    condition["RTNSTR"] = results;
  }
  ModalResult = mrOk;
}

// Each button fills only the edit it stands beside.
void THandleHighQuryFrm::btnBgnDatClick(TObject*) { Common::PickDateTime(edBgnDat, nullptr); }

void THandleHighQuryFrm::btnEndDatClick(TObject*) { Common::PickDateTime(edEndDat, nullptr); }

bool THandleHighQuryFrm::CheckRanges() {
  // The && stops at a refused date range, so the amounts are checked, and tipped, only when the
  // dates pass; one press shows at most one range tip.
  return Common::CheckDateRange(edBgnDat, edEndDat, 1000000, this) && CheckAmountRange();
}

// An empty bound sets no limit, as the dialog's note says; a bound below
// zero is named as typed, before the two are compared.
bool THandleHighQuryFrm::CheckAmountRange() {
  // Both values come from what the collection just stored, already normalised by the edits: a
  // typed 1,000 arrives as 1000.00.
  QVString low = condition["MINAMT"], high = condition["MAXAMT"];
  TQVEdit* at = nullptr;
  QVString hint;
  // A negative minimum is tested first, so with both bounds below zero the tip is at the minimum,
  // quoting its text as typed, e.g. -5.
  if (low.starts_with('-')) {
    at = edMinAmt, hint = "KST0820 ;" + edMinAmt->Text();
  } else if (high.starts_with('-')) {
    at = edMaxAmt, hint = "KST0821 ;" + edMaxAmt->Text();
  } else {
    // A minimum above the largest amount, with no maximum typed, is the
    // minimum's fault: the tip points at it, not at the empty maximum.
    const bool high_typed = !high.empty();
    // The defaults written back make an empty bound reach the caller as 0 or fifteen nines. For
    // example, low 100 with high empty gives MINAMT 100.00 and MAXAMT 999999999999999.
    if (low.empty()) low = RequestConditions::kMinAmount;
    if (high.empty()) high = RequestConditions::kMaxAmount;
    // The bounds pass when the comparison is zero or below, so 1,000 and 1000.00 are accepted as
    // equal.
    if (Utility::CompareAmounts(Utility::FormatAmount(low), Utility::FormatAmount(high)) <= 0) {
      condition["MINAMT"] = low;
      condition["MAXAMT"] = high;
      return true;
    }
    // For example, 1,000.01 over 1000 tips at the maximum. Twenty nines typed as the minimum, with
    // the maximum empty, tips at the minimum.
    at = high_typed ? edMaxAmt : edMinAmt, hint = "KST0039";
  }
  // Without ModalResult set, the dialog stays open for the user to correct the named field.
  ShowInfoTip(at, hint);
  return false;
}
