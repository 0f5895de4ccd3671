/*
 * Builds the overseas receiver panel in code. Design places three free-text editors bound to
 * "BNKNDR", "AGNNDR" and "CRTNDR", plus a rules hint. The constructor records the designed height
 * and wires the editors' change handlers. Takes accepts a payee only when its bank text is present
 * and both bank texts pass the remittance text rules. GetData checks the three editors first and
 * writes the record only after all of them pass.
 */
#include "hk/remit/foreign_receive_info_frm.h"

#include "core/chinese_literal.h"
#include "hk/services/hk_remit_checks.h"
#include "hk/services/hk_payee_records.h"

KST_VCL_CLASS_INFO(TForeignReceiveInfoFrm, TRemitFormInterfaceFrm)

TForeignReceiveInfoFrm* ForeignReceiveInfoFrm = nullptr;

void TForeignReceiveInfoFrm::Design(TCustomForm& form) {
  form.SetName("ForeignReceiveInfoFrm");
  TQVPanel* panel = PlaceClientPanel(form, "Panel7", 804, 201);
  // The receiving bank and the receiver editors may not be left empty, while the correspondent
  // bank editor keeps its default.
  PlaceFreeText(form, panel, "Label16", GBK("收款行名称及地址:"), "redRecBankNameAddr", "BNKNDR",
                GBK("收款行名称及地址"), 8, 4)
      ->CanBeEmpty = false;
  PlaceFreeText(form, panel, "Label9", GBK("收款行代理行名称及地址:"), "redCopreBankNameAddr", "AGNNDR",
                GBK("收款行代理行名称及地址"), 408, 4);
  PlaceFreeText(form, panel, "Label12", GBK("收款人名称及地址: "), "redReceiverNameAddr", "CRTNDR",
                GBK("收款人名称及地址"), 8, 100)
      ->CanBeEmpty = false;
  PlaceRulesHint(form, panel, 408, 104);
}

TForeignReceiveInfoFrm::TForeignReceiveInfoFrm(TComponent* AOwner) : TRemitFormInterfaceFrm(AOwner, Design) {
  // The height is read right after Design has built the panel, as the size it was designed at.
  designHeight = Height();
  redRecBankNameAddr->OnChange = TNotifyEvent(this, &TForeignReceiveInfoFrm::redRecBankNameAddrChange);
  redCopreBankNameAddr->OnChange = TNotifyEvent(this, &TForeignReceiveInfoFrm::redCopreBankNameAddrChange);
  redReceiverNameAddr->OnChange = TNotifyEvent(this, &TForeignReceiveInfoFrm::redReceiverNameAddrChange);
}

bool TForeignReceiveInfoFrm::Takes(const QVProperty& payee) const {
  const QVString bank = payee.GetValue("BNKNDR");
  // The base check comes first. An empty bank refuses the payee before its text is checked, while
  // the correspondent text only has to carry no fault.
  return TRemitFormInterfaceFrm::Takes(payee) && !bank.empty() && HKCommon::RemitTextFault(bank).empty() &&
         HKCommon::RemitTextFault(payee.GetValue("AGNNDR")).empty();
}

bool TForeignReceiveInfoFrm::GetData(QVProperty& record) {
  // The order is receiving bank, correspondent, receiver. The first failure returns false before
  // any field is written, so a refused call leaves the record unchanged.
  for (TQVRichEdit* edit : {redRecBankNameAddr, redCopreBankNameAddr, redReceiverNameAddr})
    if (!CheckText(*edit)) return false;
  record["BNKNDR"] = redRecBankNameAddr->GetStrByLines();
  record["AGNNDR"] = redCopreBankNameAddr->GetStrByLines();
  record["CRTNDR"] = redReceiverNameAddr->GetStrByLines();
  // The bank type is always written as HKCommon::kOtherBankType, whatever the payee held before.
  record["BNKTYP"] = HKCommon::kOtherBankType;
  return true;
}

// Both handlers pass the edited control to CheckTyped, which checks the text as it is typed.
void TForeignReceiveInfoFrm::redRecBankNameAddrChange(TObject* Sender) { CheckTyped(Sender); }

void TForeignReceiveInfoFrm::redCopreBankNameAddrChange(TObject* Sender) { CheckTyped(Sender); }
