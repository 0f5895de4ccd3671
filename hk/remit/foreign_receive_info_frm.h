// TForeignReceiveInfoFrm: the receiver panel of an overseas remittance, the
// receiving bank, its correspondent bank and the receiver as free texts.
// GetData checks them in that order and stops at the first that fails (one
// balloon); it writes "BNKNDR", "AGNNDR" (empty when no correspondent bank
// is given), "CRTNDR" and "BNKTYP" "2". It takes a payee with a receiving
// bank, never one without (a payee within the bank).
#pragma once

#include "core/export.h"
#include "hk/remit/remit_form_interface_frm.h"
#include "platform/qvctl/qv_edit.h"

class TForeignReceiveInfoFrm : public TRemitFormInterfaceFrm {
  KST_VCL_CLASS(TForeignReceiveInfoFrm)

  explicit TForeignReceiveInfoFrm(TComponent* AOwner);

  TQVRichEdit* redRecBankNameAddr = Designed<TQVRichEdit>("redRecBankNameAddr");
  TQVRichEdit* redCopreBankNameAddr = Designed<TQVRichEdit>("redCopreBankNameAddr");
  TQVRichEdit* redReceiverNameAddr = Designed<TQVRichEdit>("redReceiverNameAddr");

  bool GetData(QVProperty& record) override;
  bool Takes(const QVProperty& payee) const override;
  void redRecBankNameAddrChange(TObject* Sender);
  void redCopreBankNameAddrChange(TObject* Sender);

 private:
  static void Design(TCustomForm& form);
};

extern KST_EXPORT TForeignReceiveInfoFrm* ForeignReceiveInfoFrm;
