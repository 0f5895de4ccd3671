// TFromHKReceiveInfoFrm: the receiver panel of a remittance from Hong Kong
// to the bank's mainland branches: a branch picked from the bank's list
// ("NTDPTNBR", without the entries "108", "971" and "195") and the
// receiver as free text.
//
// The list is asked in Start, when the window it is docked in has started
// and shows "KST0058" (StartStatus) in its status line; until then, and
// after a failed query, the combo holds only its blank entry. GetData
// writes "CRTNDR", "BNKNDR" (the branch's name, "" when none is chosen),
// "BRNBBK" (the branch's "MNUCOD", only when the name is a listed branch's)
// and "BNKTYP" "1". SetData shows a payee and selects its branch; a bank
// that is no listed branch selects none and is told in the box "KST0061"
// (the rest of the payee is shown all the same). A SetData before the list
// has come asks for the branches itself, for the look-up only. It takes a
// payee whose bank is a branch of its list.
#pragma once

#include "core/export.h"
#include "hk/remit/remit_form_interface_frm.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_edit.h"

class TFromHKReceiveInfoFrm : public TRemitFormInterfaceFrm {
  KST_VCL_CLASS(TFromHKReceiveInfoFrm)

  explicit TFromHKReceiveInfoFrm(TComponent* AOwner);

  TQVComboBoxEx* cbxBankBranch = Designed<TQVComboBoxEx>("cbxBankBranch");
  TQVRichEdit* redReceiverNameAddr = Designed<TQVRichEdit>("redReceiverNameAddr");

  void SetData(const QVProperty& record) override;
  bool GetData(QVProperty& record) override;
  bool Takes(const QVProperty& payee) const override;
  void Start() override;
  QVString StartStatus() const override;

  // The branches as the bank listed them, and their names in the same
  // order (with the blank entry the combo got).
  QVPropertyVector branchRecords;
  QVStringVector branchNames;

 private:
  static void Design(TCustomForm& form);
};

extern KST_EXPORT TFromHKReceiveInfoFrm* FromHKReceiveInfoFrm;
