/*
 * Lays out and runs the local receiver panel. Design places the required bank combo above the
 * required receiver text. CurrencyChanged refills both rtgsBanks and the combo for the record's
 * currency. SetData, Takes and GetData then match the bank by its exact name, against rtgsBanks or
 * the combo's items. So until a currency has been given, no bank can be selected, taken or given
 * an RTGS number.
 */
#include "hk/remit/local_receive_info_frm.h"

#include "core/chinese_literal.h"
#include "hk/services/hk_remit_checks.h"
#include "hk/services/hk_bank_lists.h"
#include "ui/controls_binding.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TLocalReceiveInfoFrm, TRemitFormInterfaceFrm)

TLocalReceiveInfoFrm* LocalReceiveInfoFrm = nullptr;

void TLocalReceiveInfoFrm::Design(TCustomForm& form) {
  form.SetName("LocalReceiveInfoFrm");
  TQVPanel* panel = PlaceClientPanel(form, "QVPanel1", 790, 157);
  FormDesign::Place<TQVLabel>(form, panel, "Label16", GBK("收款行（香港RTGS MemberBank）:"), 8, 8);
  auto* bank = FormDesign::Place<TQVComboBoxEx>(form, panel, "cbxRecBank", "", 8, 26, 592, 20);
  bank->DataField = "BNKNDR";
  bank->SetCtrlName(GBK("收款行名称及地址"));
  bank->CanBeEmpty = false;
  // A drop-down list, so the user can only pick a listed bank and cannot type a new name.
  bank->Style = csDropDownList;
  bank->AutoSort = true;
  bank->ItemHeight = 16;
  bank->CheckWhenExit = false;
  PlaceFreeText(form, panel, "Label12", GBK("收款人名称及地址: "), "redReceiverNameAddr", "CRTNDR",
                GBK("收款人名称及地址"), 8, 52)
      ->CanBeEmpty = false;
  PlaceRulesHint(form, panel, 408, 52);
}

TLocalReceiveInfoFrm::TLocalReceiveInfoFrm(TComponent* AOwner) : TRemitFormInterfaceFrm(AOwner, Design) {
  designHeight = Height();
  redReceiverNameAddr->OnChange = TNotifyEvent(this, &TLocalReceiveInfoFrm::redReceiverNameAddrChange);
}

void TLocalReceiveInfoFrm::SetData(const QVProperty& record) {
  const QVString bank = record.GetValue("BNKNDR");
  // An empty bank raises no balloon. A name that is not listed is only warned about, and the
  // record is still shown.
  if (!bank.empty() && rtgsBanks.Find("RTGSNM", bank) < 0) ShowInfoTip(cbxRecBank, "KST0061");
  Common::SetControlsData(this, record, true);
  // The combo's own rule would choose a listed bank whose name merely
  // begins with the payee's, and send that bank's RTGS number.
  if (record.ContainsKey("BNKNDR")) HKCommon::SelectBankEntry(*cbxRecBank, bank);
}

bool TLocalReceiveInfoFrm::Takes(const QVProperty& payee) const {
  const QVString bank = payee.GetValue("BNKNDR");
  // IndexOf is an exact match on the combo's items. An empty bank, or one listed only under
  // another currency, is refused.
  return TRemitFormInterfaceFrm::Takes(payee) && !bank.empty() && cbxRecBank->Items()->IndexOf(bank) >= 0;
}

bool TLocalReceiveInfoFrm::GetData(QVProperty& record) {
  if (!CheckText(*redReceiverNameAddr)) return false;
  record["CRTNDR"] = redReceiverNameAddr->GetStrByLines();
  record["BNKNDR"] = cbxRecBank->GetAnsiString();
  record["BNKTYP"] = "0";
  // Find looks the chosen name up in rtgsBanks. When nothing is chosen the name is "", Find
  // returns below 0, and any RTGSNO the record already held stays untouched.
  const std::int32_t at = rtgsBanks.Find("RTGSNM", record["BNKNDR"]);
  if (at >= 0) record["RTGSNO"] = rtgsBanks[at].GetValue("RTGSBK");
  return true;
}

void TLocalReceiveInfoFrm::CurrencyChanged(const QVProperty& record) {
  // The list query gets only the record's CCYNBR, nothing else of the record.
  QVProperty request{{"CCYNBR", record.GetValue("CCYNBR")}};
  HKCommon::FillRtgsBankCombo(*cbxRecBank, rtgsBanks, request, false);
}
