// TInsideReceiveInfoFrm: the receiver panel of a transfer within the bank,
// the receiver's name and address as free text. GetData writes "CRTNDR"
// and "BNKTYP" "2" and nothing else. It takes no payee of another bank: one
// with a bank line or a correspondent bank.
#pragma once

#include "core/export.h"
#include "hk/remit/remit_form_interface_frm.h"
#include "platform/qvctl/qv_edit.h"

class TInsideReceiveInfoFrm : public TRemitFormInterfaceFrm {
  KST_VCL_CLASS(TInsideReceiveInfoFrm)

  explicit TInsideReceiveInfoFrm(TComponent* AOwner);

  TQVRichEdit* redReceiverNameAddr = Designed<TQVRichEdit>("redReceiverNameAddr");

  bool GetData(QVProperty& record) override;
  bool Takes(const QVProperty& payee) const override;

 private:
  static void Design(TCustomForm& form);
};

extern KST_EXPORT TInsideReceiveInfoFrm* InsideReceiveInfoFrm;
