#include "ui/controls_binding.h"

#include <type_traits>

#include "core/string_util.h"
#include "core/t_exception.h"
#include "core/utility_amount.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_edit.h"

namespace Common {
namespace {

template <class T>
T* Exactly(TComponent* component) {
  return component->ClassType() == T::StaticClass() ? static_cast<T*>(component) : nullptr;
}

template <class Edit>
bool CollectEdit(Edit* edit, QVProperty& record, bool check) {
  if (check && !edit->Check(true)) return false;
  edit->Get(record);
  try {
    NormalizeFieldValue(record, edit->DataField, static_cast<int>(edit->TextType));
  } catch (const TException&) {
    // FormatAmount's box has said what is wrong with the amount, as a
    // control's own check does with its balloon.
    if (edit->CanFocus()) edit->SetFocus();
    return false;
  }
  return true;
}

template <class Control>
bool CollectChecked(Control* control, QVProperty& record, bool check) {
  if (check && !control->Check(true)) return false;
  control->Get(record);
  return true;
}

void CollectPicker(TQVDateTimePicker* picker, QVProperty& record) {
  if (picker->Visible() && !picker->DataField.empty()) picker->Get(record);
}

// One step of a collecting walk; false: a check failed.
bool Collect(TComponent* c, QVProperty& record, bool check, bool all_classes) {
  if (auto* e = Exactly<TQVEdit>(c)) return CollectEdit(e, record, check);
  if (auto* e = Exactly<TQVListEdit>(c)) return CollectEdit(e, record, check);
  if (auto* p = Exactly<TQVDateTimePicker>(c)) {
    CollectPicker(p, record);
    return true;
  }
  if (auto* x = Exactly<TQVComboBox>(c)) return CollectChecked(x, record, check);
  if (auto* x = Exactly<TQVComboBoxEx>(c)) return CollectChecked(x, record, check);
  if (auto* x = Exactly<TQVMemo>(c)) return CollectChecked(x, record, check);
  if (auto* x = Exactly<TQVRichEdit>(c)) return CollectChecked(x, record, check);
  if (!all_classes) return true;
  if (auto* e = Exactly<TQVLabeledEdit>(c)) return CollectEdit(e, record, check);
  if (auto* b = Exactly<TQVCheckBox>(c)) b->Get(record);
  if (auto* r = Exactly<TQVRadioButton>(c)) r->Get(record);
  return true;
}

bool Walk(TComponent* container, QVProperty& record, bool check, bool all_classes) {
  for (int i = 0; i < container->ComponentCount(); ++i)
    if (!Collect(container->Components(i), record, check, all_classes)) return false;
  return true;
}

// Labels Set the value, combo boxes select its entry, the text controls
// take it as their text.
template <class T>
void PutValue(T* control, const QVString& value) {
  if constexpr (std::is_same_v<T, TQVLabel>) {
    control->Set(value);
  } else if constexpr (std::is_same_v<T, TQVComboBox> || std::is_same_v<T, TQVComboBoxEx>) {
    control->IndexStr(value);
  } else {
    control->SetText(value);
  }
}

// A control of exactly class T shows the record's field when the record
// holds it and it is filled or empties are written; true: it was a T.
template <class T>
bool ShowValue(TComponent* component, const QVProperty& record, bool write_empty) {
  T* control = Exactly<T>(component);
  if (control == nullptr) return false;
  auto it = record.find(control->DataField);
  if (it != record.end() && (write_empty || !it->second.empty())) PutValue(control, it->second);
  return true;
}

// Pickers and check controls read the whole record, whatever it holds.
template <class T>
bool ShowRecord(TComponent* component, const QVProperty& record) {
  T* control = Exactly<T>(component);
  if (control != nullptr) control->Set(record);
  return control != nullptr;
}

}  // namespace

bool GetControlsData(TComponent* container, QVProperty& record, bool check) {
  return Walk(container, record, check, true);
}

bool GetControlsDataOfEditor(TComponent* container, QVProperty& record, bool check) {
  return Walk(container, record, check, false);
}

void NormalizeFieldValue(QVProperty& record, const QVString& data_field, int text_type) {
  if (data_field.empty()) return;
  const QVString value = record.GetValue(data_field);
  if (value.empty()) return;
  if (text_type == ttCurrency || text_type == ttCurrencyGtZero || text_type == ttCurrencyGeZero) {
    const std::string amount = Utility::FormatAmount(value);
    // A display field "C_XXXXXX" keeps what the user saw; the host field
    // is its last six characters.
    if (data_field.size() == 8) {
      record[data_field.substr(2)] = amount;
    } else {
      record[data_field] = amount;
    }
  } else if (text_type == ttSixChars) {
    record[data_field] = StringUtil::PadString(value, 6, '0', true);
  }
}

void SetControlsData(TComponent* container, const QVProperty& record, bool write_empty) {
  for (int i = 0; i < container->ComponentCount(); ++i) {
    TComponent* c = container->Components(i);
    // The first class that matches handles the component, in this order.
    ShowValue<TQVLabel>(c, record, write_empty) || ShowValue<TQVEdit>(c, record, write_empty) ||
        ShowValue<TQVListEdit>(c, record, write_empty) || ShowValue<TQVLabeledEdit>(c, record, write_empty) ||
        ShowRecord<TQVDateTimePicker>(c, record) || ShowValue<TQVComboBox>(c, record, write_empty) ||
        ShowValue<TQVComboBoxEx>(c, record, write_empty) || ShowValue<TQVMemo>(c, record, write_empty) ||
        ShowValue<TQVRichEdit>(c, record, write_empty) || ShowRecord<TQVCheckBox>(c, record) ||
        ShowRecord<TQVRadioButton>(c, record);
  }
}

}  // namespace Common
