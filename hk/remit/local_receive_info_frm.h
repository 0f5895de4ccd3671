// TLocalReceiveInfoFrm: the receiver panel of a Hong Kong local remittance:
// a bank picked from the Hong Kong RTGS member banks of the receiving
// currency ("NTRTGLST"; the bank itself, "HONGLAN BANK CO., LTD.", is not
// offered) and the receiver as free text.
//
// The list comes with each CurrencyChanged and replaces the one before (a
// bank chosen before goes); until the first the combo is empty. GetData
// writes "CRTNDR", "BNKNDR" (the bank's name, "" when none is chosen),
// "BNKTYP" "0" and "RTGSNO" (the bank's "RTGSBK", only when the name is a
// listed bank's). SetData shows a payee and selects the entry whose text is
// its bank; a bank that is not listed selects none and is told by the
// balloon "KST0061" at the bank list. It takes a payee whose bank is one of
// the list of the receiving currency.
#pragma once

#include "core/export.h"
#include "hk/remit/remit_form_interface_frm.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_edit.h"

class TLocalReceiveInfoFrm : public TRemitFormInterfaceFrm {
  KST_VCL_CLASS(TLocalReceiveInfoFrm)

  explicit TLocalReceiveInfoFrm(TComponent* AOwner);

  TQVComboBoxEx* cbxRecBank = Designed<TQVComboBoxEx>("cbxRecBank");
  TQVRichEdit* redReceiverNameAddr = Designed<TQVRichEdit>("redReceiverNameAddr");

  void SetData(const QVProperty& record) override;
  bool GetData(QVProperty& record) override;
  bool Takes(const QVProperty& payee) const override;
  void CurrencyChanged(const QVProperty& record) override;

  // The member banks of the last currency, as the bank listed them.
  QVPropertyVector rtgsBanks;

 private:
  static void Design(TCustomForm& form);
};

extern KST_EXPORT TLocalReceiveInfoFrm* LocalReceiveInfoFrm;
