/*
 * Lays out and runs the in-bank receiver panel. Design places one required free-text box and the
 * rules hint, the constructor hooks the box's change handler, and GetData checks the text before
 * writing anything.
 */
#include "hk/remit/inside_receive_info_frm.h"

#include "core/chinese_literal.h"
#include "hk/services/hk_remit_checks.h"
#include "hk/services/hk_payee_records.h"

KST_VCL_CLASS_INFO(TInsideReceiveInfoFrm, TRemitFormInterfaceFrm)

TInsideReceiveInfoFrm* InsideReceiveInfoFrm = nullptr;

void TInsideReceiveInfoFrm::Design(TCustomForm& form) {
  form.SetName("InsideReceiveInfoFrm");
  TQVPanel* panel = PlaceClientPanel(form, "Panel6", 822, 109);
  auto* receiver = PlaceFreeText(form, panel, "Label12", GBK("收款人名称及地址: "), "redReceiverNameAddr", "CRTNDR",
                                 GBK("收款人名称及地址"), 8, 4);
  receiver->CanBeEmpty = false;
  PlaceRulesHint(form, panel, 420, 8);
}

TInsideReceiveInfoFrm::TInsideReceiveInfoFrm(TComponent* AOwner) : TRemitFormInterfaceFrm(AOwner, Design) {
  // Height() is read after the base constructor ran Design, so designHeight holds the height the
  // design gave the panel.
  designHeight = Height();
  redReceiverNameAddr->OnChange = TNotifyEvent(this, &TInsideReceiveInfoFrm::redReceiverNameAddrChange);
}

bool TInsideReceiveInfoFrm::Takes(const QVProperty& payee) const {
  // The base test must pass as well, and both bank fields must be empty.
  return TRemitFormInterfaceFrm::Takes(payee) && payee.GetValue("BNKNDR").empty() && payee.GetValue("AGNNDR").empty();
}

bool TInsideReceiveInfoFrm::GetData(QVProperty& record) {
  // A text that fails its check returns false before any field is written, so the record is left
  // as it came in.
  if (!CheckText(*redReceiverNameAddr)) return false;
  record["CRTNDR"] = redReceiverNameAddr->GetStrByLines();
  record["BNKTYP"] = HKCommon::kOtherBankType;
  return true;
}
