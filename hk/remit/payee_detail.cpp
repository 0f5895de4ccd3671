/*
 * Finds the shared payee-detail controls of a TTemplateFrm by their design names and drives them.
 * The constructor looks the controls up and hooks their change handlers. Start must succeed before
 * any picker can be docked. After that, every show, clear or take of a bank goes through
 * currentPicker, the picker docked last, which may be null. A window fills the fields through Show
 * or Blank. At OK it collects the record itself, then calls CheckTexts, TakeBank and TakeAsStored
 * in turn.
 */
#include "hk/remit/payee_detail.h"

#include <new>

#include "hk/services/hk_payee_records.h"
#include "hk/services/hk_remit_checks.h"
#include "hk/services/hk_window_helpers.h"
#include "host/common_message_box.h"
#include "ui/controls_binding.h"
#include "ui/template_frm.h"

namespace {

// A bank type whose text names no picker.
const char* const kNoBankPicker = "KSTP001";

}  // namespace

PayeeDetail::PayeeDetail(TTemplateFrm& form)
    : form_(form),
      number_(form.Designed<TQVEdit>("CrtSqnEd")),
      account_(form.Designed<TQVEdit>("edReceiveAccount")),
      name_(form.Designed<TQVRichEdit>("redReceiverNameAddr")),
      agent_(form.Designed<TQVRichEdit>("redCopreBankNameAddr")),
      bankType_(form.Designed<TQVComboBoxEx>("cbxNameType")),
      host_(form.Designed<TQVPanel>("panelName")) {
  // Each handler below runs only on a user's change to its own control.
  bankType_->OnChange = TNotifyEvent(this, &PayeeDetail::BankTypeChange);
  number_->OnChange = TNotifyEvent(this, &PayeeDetail::NumberChange);
  account_->OnChange = TNotifyEvent(this, &PayeeDetail::AccountChange);
  name_->OnChange = TNotifyEvent(this, &PayeeDetail::NameChange);
  agent_->OnChange = TNotifyEvent(this, &PayeeDetail::AgentChange);
}

PayeeDetail::~PayeeDetail() {
  // currentPicker is dropped before the factory, so that it never points at a picker the factory's
  // reset has freed.
  currentPicker = nullptr;
  pickerFactory.reset();
}

bool PayeeDetail::Start() {
  HKCommon::FillBankTypeList(*bankType_);
  try {
    // Only a failed allocation is caught. After the box, false returns with no picker docked.
    pickerFactory = std::make_unique<BankNameFormFactory>();
  } catch (const std::bad_alloc&) {
    Common::ShowErrorBox("KST0018", "");
    return false;
  }
  // Item 0 is chosen first, so ShowPicker docks the picker of the first bank type.
  bankType_->SetItemIndex(0);
  ShowPicker();
  return true;
}

void PayeeDetail::ShowPicker() {
  // The status line is the user's only sign of the wait: it goes with the
  // wait, whatever the picker's list query did.
  ScopedStatus status(form_, "KST0124");
  // The picker shown now is handed in so it can be replaced. The result becomes currentPicker, and
  // it is null for a type without a picker.
  currentPicker = DockBankNamePicker(pickerFactory.get(), currentPicker, bankType_->ItemIndex(), host_);
}

void PayeeDetail::Show(const QVProperty& record) {
  // The fields go first, so that the record's bank type is chosen before ShowPicker docks that
  // type's picker. Only then does the bank go to the picker.
  Common::SetControlsData(&form_, record, true);
  ShowPicker();
  if (currentPicker != nullptr) currentPicker->SetData(record);
}

void PayeeDetail::Clear() {
  HKCommon::ClearPayeeFields(&form_);
  // The docked picker stays in place; only its contents are emptied.
  if (currentPicker != nullptr) currentPicker->Clear();
}

void PayeeDetail::Blank() {
  HKCommon::ClearPayeeFields(&form_);
  // Unlike Clear, this docks a picker again, for whatever bank type the emptied fields leave
  // chosen.
  ShowPicker();
}

bool PayeeDetail::CheckTexts() {
  return (!number_->Enabled() || HKCommon::CheckPayeeNumber(*number_, form_)) &&
         HKCommon::CheckRemitChars(*account_, form_) && HKCommon::CheckRemitText(*name_, form_) &&
         HKCommon::CheckRemitText(*agent_, form_);
}

bool PayeeDetail::TakeBank(QVProperty& record) {
  // Both texts are written even when the bank is then refused, so on false the record already
  // holds them.
  record["CRTNDR"] = name_->GetStrByLines();
  record["AGNNDR"] = agent_->GetStrByLines();
  // Without a picker there is no bank to take: the user chooses a type.
  if (currentPicker == nullptr) {
    form_.ShowInfoTip(bankType_, kNoBankPicker);
    return false;
  }
  return currentPicker->GetData(record);
}

bool PayeeDetail::TakeAsStored(QVProperty& record) {
  // The blanks are dropped from the record itself. A copy is then formatted and reduced to its
  // stored form, so the test sees what the store would keep, while the record keeps its
  // unformatted fields.
  HKCommon::DropOuterBlanks(record);
  QVProperty payee = record;
  HKCommon::FormatPayee(payee);
  const QVString field = HKCommon::FieldNotKeptAsIs(HKCommon::StoredPayee(payee));
  if (field.empty()) return true;
  // A field that matches none of the names below points the balloon at the bank-type list. The
  // names are distinct, so at most one assignment takes effect.
  TWinControl* control = bankType_;
  if (field == "CRTSQN") control = number_;
  if (field == "CRTACC") control = account_;
  if (field == "CRTNDR") control = name_;
  if (field == "AGNNDR") control = agent_;
  if (field == "C_BNKNDR") control = host_;
  return HKCommon::detail::Refuse(*control, form_, HKCommon::NotKeptAsIs(field));
}

void PayeeDetail::BankTypeChange(TObject*) { ShowPicker(); }

void PayeeDetail::NumberChange(TObject*) { HKCommon::CheckPayeeNumber(*number_, form_); }

void PayeeDetail::AccountChange(TObject*) { HKCommon::CheckRemitChars(*account_, form_); }

void PayeeDetail::NameChange(TObject*) { HKCommon::CheckRemitText(*name_, form_); }

void PayeeDetail::AgentChange(TObject*) { HKCommon::CheckRemitText(*agent_, form_); }
