/*
 * Builds three bank-name pickers on a shared borderless frame, each adding its own label and
 * control after the frame's design, and the factory that makes, caches and frees them. GetForm
 * creates a picker the first time its type is asked for and keeps it in the map.
 * DockBankNamePicker hides the picker shown before, parents the new one into the host control and
 * shows it. The local-bank and branch pickers fill their lists in their constructors. The
 * free-text picker checks its text on every change and again in GetData.
 */
#include "hk/remit/bank_name_frm.h"

#include "core/chinese_literal.h"
#include "hk/services/hk_bank_lists.h"
#include "hk/services/hk_remit_checks.h"
#include "hk/services/hk_window_helpers.h"
#include "host/common_message_box.h"
#include "ui/controls_binding.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TBankNameFormInterfaceFrm, TTemplateFrm)
KST_VCL_CLASS_INFO(THKLocalBankNameFrm, TBankNameFormInterfaceFrm)
KST_VCL_CLASS_INFO(TMainlandBankNameFrm, TBankNameFormInterfaceFrm)
KST_VCL_CLASS_INFO(TOtherBankNameFrm, TBankNameFormInterfaceFrm)

TBankNameFormInterfaceFrm* BankNameFormInterfaceFrm = nullptr;
THKLocalBankNameFrm* HKLocalBankNameFrm = nullptr;
TMainlandBankNameFrm* MainlandBankNameFrm = nullptr;
TOtherBankNameFrm* OtherBankNameFrm = nullptr;

using FormDesign::Place;

namespace {

// The bank lists: the user can only pick an entry, which the list keeps in
// byte order.
TQVComboBoxEx* PlaceBankList(TCustomForm& form, const char* name, int width) {
  // All three bank lists sit at the same spot to the right of their labels; DataField BNKNDR names
  // the record field that control binding reads the choice into.
  auto* combo = Place<TQVComboBoxEx>(form, &form, name, "", 160, 8, width, 20);
  combo->DataField = "BNKNDR";
  combo->Style = csDropDownList;
  combo->AutoSort = true;
  combo->ItemHeight = 16;
  combo->CheckWhenExit = false;
  return combo;
}

}  // namespace

// --- the common frame -----------------------------------------------------

void TBankNameFormInterfaceFrm::Design(TCustomForm& form) {
  form.SetName("BankNameFormInterfaceFrm");
  form.BorderStyle = bsNone;
  form.Align = alClient;
  form.SetClientWidth(480);
  form.SetClientHeight(201);
  form.Designed<TQVStatusBar>("StatusBar")->SetHeight(4);
}

TBankNameFormInterfaceFrm::TBankNameFormInterfaceFrm(TComponent* AOwner) : TTemplateFrm(AOwner, Design) {}

// The frame's design runs first and the picker's second, so the picker's SetName and
// SetClientWidth win, for example 480 becomes 622 for the local-bank picker.
TBankNameFormInterfaceFrm::TBankNameFormInterfaceFrm(TComponent* AOwner, const TDesign& design)
    : TTemplateFrm(AOwner, [design](TCustomForm& form) {
        Design(form);
        design(form);
      }) {}

// These are the frame's defaults: SetData shows nothing, GetData passes and writes nothing, and
// Clear does nothing.
void TBankNameFormInterfaceFrm::SetData(const QVProperty&) {}
bool TBankNameFormInterfaceFrm::GetData(QVProperty&) { return true; }
void TBankNameFormInterfaceFrm::Clear() {}

// --- Hong Kong local banks --------------------------------------------------

void THKLocalBankNameFrm::Design(TCustomForm& form) {
  form.SetName("HKLocalBankNameFrm");
  form.SetClientWidth(622);
  Place<TQVLabel>(form, &form, "Label16", GBK("收款行(香港本地银行):"), 8, 12);
  PlaceBankList(form, "cbxRecBank", 463);
}

THKLocalBankNameFrm::THKLocalBankNameFrm(TComponent* AOwner) : TBankNameFormInterfaceFrm(AOwner, Design) {
  cbxRecBank->SetEnabled(true);
  // Every member bank of every currency, each named with its currency, as
  // a Hong Kong payee's bank line reads.
  QVProperty request;
  HKCommon::FillRtgsBankCombo(*cbxRecBank, rtgsBanks, request, true);
}

void THKLocalBankNameFrm::SetData(const QVProperty& record) {
  const QVString bank = record.GetValue("BNKNDR");
  // An empty bank clears the selection and sends no query.
  if (bank.empty()) {
    cbxRecBank->IndexStr("");
    return;
  }
  // When rtgsBanks is empty it is asked for again so the look-up below has names to search; the
  // list itself is not refilled.
  if (rtgsBanks.empty()) {
    QVProperty request;
    HKCommon::QueryRtgsBanks(request, rtgsBanks, true);
  }
  // The match is against RTGSNM, the same text as the list entries, so a bank not found there
  // leaves the selection as it was.
  if (rtgsBanks.Find("RTGSNM", bank) < 0) {
    ShowInfoTip(cbxRecBank, "KST0061");
    return;
  }
  cbxRecBank->IndexStr(bank);
}

bool THKLocalBankNameFrm::GetData(QVProperty& record) {
  // Whatever text the list holds is written, the blank entry included; this picker never refuses.
  record["BNKNDR"] = cbxRecBank->GetAnsiString();
  return true;
}

void THKLocalBankNameFrm::Clear() { cbxRecBank->SetAnsiString(""); }

// --- the bank's mainland branches -------------------------------------------

void TMainlandBankNameFrm::Design(TCustomForm& form) {
  form.SetName("MainlandBankNameFrm");
  form.SetClientWidth(631);
  Place<TQVLabel>(form, &form, "Label16", GBK("收款行(内地泓澜银行):"), 8, 12);
  PlaceBankList(form, "cbxBankBranch", 148);
}

TMainlandBankNameFrm::TMainlandBankNameFrm(TComponent* AOwner) : TBankNameFormInterfaceFrm(AOwner, Design) {
  cbxBankBranch->SetEnabled(true);
  HKCommon::FillBranchCombo(*cbxBankBranch, branches, branchNames);
}

void TMainlandBankNameFrm::SetData(const QVProperty& record) {
  // The look-up against the branch records is left to SelectBranch.
  HKCommon::SelectBranch(*cbxBankBranch, branches, record.GetValue("BNKNDR"));
}

// The branch list is read through control binding rather than directly, and the binding's result
// is this picker's result.
bool TMainlandBankNameFrm::GetData(QVProperty& record) { return Common::GetControlsData(this, record, true); }

void TMainlandBankNameFrm::Clear() { cbxBankBranch->SetAnsiString(""); }

// --- any other bank ---------------------------------------------------------

void TOtherBankNameFrm::Design(TCustomForm& form) {
  form.SetName("OtherBankNameFrm");
  form.SetClientWidth(629);
  Place<TQVLabel>(form, &form, "Label6", GBK("收款行名称及地址:"), 8, 12);
  auto* bank = Place<TQVRichEdit>(form, &form, "redRecBankNameAddr", "", 160, 8, 218, 75);
  bank->DataField = "BNKNDR";
  bank->CtrlName = GBK("收款行名称及地址");
  // The typed length is capped by the shared remittance text length.
  bank->MaxLength = HKCommon::kRemitTextLength;
  bank->CanBeEmpty = false;
  bank->CheckWhenExit = false;
}

TOtherBankNameFrm::TOtherBankNameFrm(TComponent* AOwner) : TBankNameFormInterfaceFrm(AOwner, Design) {
  redRecBankNameAddr->OnChange = TNotifyEvent(this, &TOtherBankNameFrm::redRecBankNameAddrChange);
}

void TOtherBankNameFrm::SetData(const QVProperty& record) { redRecBankNameAddr->SetText(record.GetValue("BNKNDR")); }

bool TOtherBankNameFrm::GetData(QVProperty& record) {
  // A failing check returns before BNKNDR is touched, so the record keeps its earlier bank.
  if (!HKCommon::CheckRemitText(*redRecBankNameAddr, *this)) return false;
  record["BNKNDR"] = redRecBankNameAddr->GetStrByLines();
  return true;
}

void TOtherBankNameFrm::Clear() { redRecBankNameAddr->SetText(""); }

// The check's result is ignored while typing; only GetData refuses a text.
void TOtherBankNameFrm::redRecBankNameAddrChange(TObject*) { HKCommon::CheckRemitText(*redRecBankNameAddr, *this); }

// --- the factory ------------------------------------------------------------

BankNameFormFactory::~BankNameFormFactory() {
  // Each picker was made without an owner, so the factory frees it here.
  for (auto& [type, form] : *this)
    if (form != nullptr) form->Free();
}

TBankNameFormInterfaceFrm* BankNameFormFactory::GetForm(int type) {
  // The int is cast to NameType for the look-up; an unknown type is never stored, so it misses
  // every time and falls to the default case.
  const auto known = find(static_cast<NameType>(type));
  if (known != end()) return known->second;
  TBankNameFormInterfaceFrm* form = nullptr;
  switch (type) {
    case ntHKLocalBank: form = Create<THKLocalBankNameFrm>(nullptr); break;
    case ntMainlandBranch: form = Create<TMainlandBankNameFrm>(nullptr); break;
    case ntOtherBank: form = Create<TOtherBankNameFrm>(nullptr); break;
    default: return nullptr;
  }
  // Only the three known types reach this line, so the map holds at most one picker per type.
  emplace(static_cast<NameType>(type), form);
  return form;
}

TBankNameFormInterfaceFrm* DockBankNamePicker(BankNameFormFactory* factory, TBankNameFormInterfaceFrm* shown, int type,
                                              TWinControl* host) {
  // With a null factory or an unknown type there is no picker, and the one shown is still hidden
  // with nothing put in its place.
  TBankNameFormInterfaceFrm* picker = factory != nullptr ? factory->GetForm(type) : nullptr;
  // Asking again for the type already shown leaves it visible and just parents and shows it again.
  if (shown != nullptr && shown != picker) shown->Hide();
  if (picker != nullptr) {
    picker->SetParent(host);
    picker->Show();
  }
  return picker;
}
