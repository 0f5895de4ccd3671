/*
 * Implements clicks and checked state. SetChecked acts only on a real change and calls
 * CheckedChanged, which fires the click event. A check box's click toggles; a radio button's click
 * checks it, and its CheckedChanged unchecks its siblings before firing.
 */
#include "platform/vcl/buttons.h"

#include "platform/vcl/forms.h"

KST_VCL_CLASS_INFO(TButtonControl, TWinControl)
KST_VCL_CLASS_INFO(TButton, TButtonControl)
KST_VCL_CLASS_INFO(TBitBtn, TButton)
KST_VCL_CLASS_INFO(TSpeedButton, TControl)
KST_VCL_CLASS_INFO(TCheckBox, TButtonControl)
KST_VCL_CLASS_INFO(TRadioButton, TButtonControl)

void TButtonControl::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  CheckedChanged();
}

// The qualified call skips the Click overrides, so a change fires OnClick without a check box
// toggling again.
void TButtonControl::CheckedChanged() { TWinControl::Click(); }

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  TabStop = true;
  SetBounds(0, 0, 75, 25);
}

void TButton::Click() {
  // The form learns the result after the handler, as on the home platform,
  // so a handler can still look at the form as it was.
  TButtonControl::Click();
  if (ModalResult != 0) {
    // With no parent form the result goes nowhere.
    if (TCustomForm* form = GetParentForm(this)) form->ModalResult = ModalResult;
  }
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  TabStop = true;
  SetBounds(0, 0, 97, 17);
}

void TCheckBox::Click() { SetChecked(!Checked()); }

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 113, 17); }

void TRadioButton::CheckedChanged() {
  // Only the checked radio button of a parent stays a tab stop.
  TabStop = Checked();
  if (!Checked()) return;
  if (Parent() != nullptr) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
      if (other != nullptr && other != this) {
        // ClearChecked fires nothing, so only this button's OnClick runs.
        other->ClearChecked();
        other->TabStop = false;
      }
    }
  }
  TButtonControl::CheckedChanged();
}

void TRadioButton::Click() { SetChecked(true); }
