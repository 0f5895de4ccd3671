#include "platform/vcl/buttons.h"

#include "platform/vcl/forms.h"

KST_VCL_CLASS_INFO(TButton, TWinControl)
KST_VCL_CLASS_INFO(TBitBtn, TButton)
KST_VCL_CLASS_INFO(TSpeedButton, TControl)
KST_VCL_CLASS_INFO(TCheckBox, TWinControl)
KST_VCL_CLASS_INFO(TRadioButton, TWinControl)

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  TabStop = true;
  SetBounds(0, 0, 75, 25);
}

void TButton::Click() {
  // The form learns the result after the handler, as on the home platform,
  // so a handler can still look at the form as it was.
  TWinControl::Click();
  if (ModalResult != 0) {
    if (TCustomForm* form = GetParentForm(this)) form->ModalResult = ModalResult;
  }
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
  TabStop = true;
  SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  TWinControl::Click();
}

void TCheckBox::Click() { SetChecked(!checked_); }

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 113, 17); }

void TRadioButton::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  TabStop = checked;
  if (checked && Parent() != nullptr) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
      if (other != nullptr && other != this) {
        other->checked_ = false;
        other->TabStop = false;
      }
    }
  }
  if (checked) TWinControl::Click();
}

void TRadioButton::Click() { SetChecked(true); }
