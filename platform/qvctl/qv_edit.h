// Stand-in for the maker's data-aware text controls: the edits TQVEdit and
// TQVLabeledEdit, the memo TQVMemo and the rich edit TQVRichEdit. They keep
// the class library's event rules (custom_edit.h, memo.h).
//
//   Check(show)  the package's check of the text (qv_data_aware.h); memos
//                check only that a field that must be filled is not empty
//   Get(rec)     rec[DataField] = the text as shown (an empty amount stays
//                empty); nothing without a DataField
//   Set(rec)     the text becomes rec[DataField] ("" when missing)
//   TQVRichEdit::GetStrByLines   the lines joined by CR LF
//
// TQVLabeledEdit is not a TQVEdit, nor TQVRichEdit a TQVMemo: the window
// texts treat each class by its own row.
#pragma once

#include <string>

#include "platform/qvctl/qv_data_aware.h"
#include "platform/vcl/custom_edit.h"
#include "platform/vcl/memo.h"

// The operations shared by the text controls, over the control's text.
template <class Base>
class TQVTextControl : public Base, public TQVDataAware {
 public:
  explicit TQVTextControl(TComponent* AOwner) : Base(AOwner) {}

  bool Check(bool show_message) {
    std::string reason;
    const kst::qvctl::CheckFault fault = kst::qvctl::CheckText(this->Text(), CheckedType(), CanBeEmpty, &reason);
    if (fault == kst::qvctl::CheckFault::None) return true;
    return show_message ? kst::qvctl::RefuseWithBalloon(*this, *this, fault, reason) : false;
  }

  template <class Record>
  void Get(Record& record) const {
    if (!DataField.empty()) kst::qvctl::PutField(record, DataField, this->Text());
  }

  template <class Record>
  void Set(const Record& record) {
    if (!DataField.empty()) this->SetText(kst::qvctl::FieldOf(record, DataField));
  }

 protected:
  virtual TTextType CheckedType() const { return ttNormal; }
};

// An edit's text control, whose check follows its TextType.
template <class Base>
class TQVTypedText : public TQVTextControl<Base> {
 public:
  explicit TQVTypedText(TComponent* AOwner) : TQVTextControl<Base>(AOwner) {}

  TTextType TextType = ttNormal;

 protected:
  TTextType CheckedType() const override { return TextType; }
};

class TQVEdit : public TQVTypedText<TEdit> {
  KST_VCL_CLASS(TQVEdit)
  explicit TQVEdit(TComponent* AOwner) : TQVTypedText(AOwner) {}
};

class TQVLabeledEdit : public TQVTypedText<TCustomEdit> {
  KST_VCL_CLASS(TQVLabeledEdit)
  explicit TQVLabeledEdit(TComponent* AOwner) : TQVTypedText(AOwner) {}
};

class TQVMemo : public TQVTextControl<TMemo> {
  KST_VCL_CLASS(TQVMemo)
  explicit TQVMemo(TComponent* AOwner) : TQVTextControl(AOwner) {}
};

class TQVRichEdit : public TQVTextControl<TRichEdit> {
  KST_VCL_CLASS(TQVRichEdit)
  explicit TQVRichEdit(TComponent* AOwner) : TQVTextControl(AOwner) {}

  // The lines joined by CR LF, none after the last ("" without lines): the
  // form in which a multi-line text enters a record. The package leaves it
  // to the module, which defines it and exports it under this name.
  __attribute__((visibility("default"))) std::string GetStrByLines() const;
};
