// PayeeDetail: one payee's detail as the payee-book editor and the import
// review both work it (the fields PayeeDetailDesign places, the bank through
// the picker of the chosen bank type, bank_name_frm.h). Each window keeps
// its own collecting walk and its own order of checks at OK; what they share
// is here:
//
// - Start lists the bank types, makes the pickers and docks the first
//   type's; false after the "KST0018" box when the pickers cannot be made
//   (the window then closes).
// - ShowPicker docks the picker of the chosen bank type in the window's
//   panelName in place of the one shown (none for a type without picker),
//   under the status "KST0124" while it is fetched; choosing a bank type
//   docks its picker.
// - Show puts a record on the fields and its bank on the picker of its type;
//   Clear empties the fields and the picker; Blank empties the fields and
//   shows the picker of the bank type they leave chosen.
// - While the user types, the payee number (no ";"), the account's
//   characters and the two texts' rules are checked (a balloon, nothing
//   refused); CheckTexts runs the same checks at OK and stops at the first
//   that fails (the number only while it can be typed: an amended payee
//   keeps its number).
// - TakeBank completes a record the window collected: the two texts by
//   lines, then the bank from the picker ("KSTP001" at the bank-type list
//   when the type has no picker); false when the picker refused it.
// - TakeAsStored drops the blanks at the ends of the record's fields, which
//   the store would drop, and refuses a payee the book would not give back
//   as it is (HKCommon::FieldNotKeptAsIs): "QVPY140" naming the field, in a
//   balloon at its control (a bank, at the pickers' panel).
//
// The window holds it as a member, so that it goes before the window's
// components: the pickers lie on panelName, which would free them as its
// children, and their factory frees them first.
#pragma once

#include <memory>

#include "core/qv_types.h"
#include "hk/remit/bank_name_frm.h"

class TTemplateFrm;

class PayeeDetail {
 public:
  explicit PayeeDetail(TTemplateFrm& form);
  ~PayeeDetail();
  PayeeDetail(const PayeeDetail&) = delete;
  PayeeDetail& operator=(const PayeeDetail&) = delete;

  bool Start();
  void ShowPicker();
  void Show(const QVProperty& record);
  void Clear();
  void Blank();
  bool CheckTexts();
  bool TakeBank(QVProperty& record);
  bool TakeAsStored(QVProperty& record);

  std::unique_ptr<BankNameFormFactory> pickerFactory;
  TBankNameFormInterfaceFrm* currentPicker = nullptr;

 private:
  void BankTypeChange(TObject* Sender);
  void NumberChange(TObject* Sender);
  void AccountChange(TObject* Sender);
  void NameChange(TObject* Sender);
  void AgentChange(TObject* Sender);

  TTemplateFrm& form_;
  TQVEdit* number_;
  TQVEdit* account_;
  TQVRichEdit* name_;
  TQVRichEdit* agent_;
  TQVComboBoxEx* bankType_;
  TQVPanel* host_;
};
