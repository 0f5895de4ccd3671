#include "ui/controls_binding.h"

#include "core/string_util.h"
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
  NormalizeFieldValue(record, edit->DataField, static_cast<int>(edit->TextType));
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
    auto qualifies = [&](const TQVDataAware& control) {
      auto it = record.find(control.DataField);
      return it != record.end() && (write_empty || !it->second.empty());
    };
    auto value = [&](const TQVDataAware& control) { return record.GetValue(control.DataField); };
    if (auto* l = Exactly<TQVLabel>(c)) {
      if (qualifies(*l)) l->Set(value(*l));
    } else if (auto* e = Exactly<TQVEdit>(c)) {
      if (qualifies(*e)) e->SetText(value(*e));
    } else if (auto* le = Exactly<TQVListEdit>(c)) {
      if (qualifies(*le)) le->SetText(value(*le));
    } else if (auto* lb = Exactly<TQVLabeledEdit>(c)) {
      if (qualifies(*lb)) lb->SetText(value(*lb));
    } else if (auto* p = Exactly<TQVDateTimePicker>(c)) {
      p->Set(record);
    } else if (auto* x = Exactly<TQVComboBox>(c)) {
      if (qualifies(*x)) x->IndexStr(value(*x));
    } else if (auto* xe = Exactly<TQVComboBoxEx>(c)) {
      if (qualifies(*xe)) xe->IndexStr(value(*xe));
    } else if (auto* m = Exactly<TQVMemo>(c)) {
      if (qualifies(*m)) m->SetText(value(*m));
    } else if (auto* r = Exactly<TQVRichEdit>(c)) {
      if (qualifies(*r)) r->SetText(value(*r));
    } else if (auto* b = Exactly<TQVCheckBox>(c)) {
      b->Set(record);
    } else if (auto* rb = Exactly<TQVRadioButton>(c)) {
      rb->Set(record);
    }
  }
}

}  // namespace Common
