/*
 * Builds the receiver panel for remittances to the bank's mainland branches. Design places a
 * drop-down branch combo bound to "BNKNDR" and a receiver free text bound to "CRTNDR". Start fills
 * the combo, branchRecords and branchNames through FillBranchCombo. SetData, Takes and GetData all
 * read that list, so before Start the combo holds only what Design gave it. GetData adds the
 * branch code when the chosen name matches a listed record.
 */
#include "hk/remit/from_hk_receive_info_frm.h"

#include "core/chinese_literal.h"
#include "hk/services/hk_remit_checks.h"
#include "hk/services/hk_bank_lists.h"
#include "host/common_message_box.h"
#include "ui/controls_binding.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TFromHKReceiveInfoFrm, TRemitFormInterfaceFrm)

TFromHKReceiveInfoFrm* FromHKReceiveInfoFrm = nullptr;

void TFromHKReceiveInfoFrm::Design(TCustomForm& form) {
  form.SetName("FromHKReceiveInfoFrm");
  TQVPanel* panel = PlaceClientPanel(form, "QVPanel1", 796, 154);
  FormDesign::Place<TQVLabel>(form, panel, "Label16", GBK("收款行(内地泓澜银行机构):"), 8, 8);
  auto* branch = FormDesign::Place<TQVComboBoxEx>(form, panel, "cbxBankBranch", "", 8, 26, 380, 20);
  branch->DataField = "BNKNDR";
  branch->SetCtrlName(GBK("收款行名称"));
  branch->CanBeEmpty = false;
  // Drop-down list style lets only listed entries be chosen and no free text. With CheckWhenExit
  // off, leaving the combo does not run its own check.
  branch->Style = csDropDownList;
  branch->AutoSort = true;
  branch->ItemHeight = 16;
  branch->LinkSymbol = "-";
  branch->CheckWhenExit = false;
  PlaceFreeText(form, panel, "Label12", GBK("收款人名称及地址: "), "redReceiverNameAddr", "CRTNDR",
                GBK("收款人名称及地址"), 8, 52)
      ->CanBeEmpty = false;
  PlaceRulesHint(form, panel, 408, 52);
}

TFromHKReceiveInfoFrm::TFromHKReceiveInfoFrm(TComponent* AOwner) : TRemitFormInterfaceFrm(AOwner, Design) {
  designHeight = Height();
  redReceiverNameAddr->OnChange = TNotifyEvent(this, &TFromHKReceiveInfoFrm::redReceiverNameAddrChange);
}

void TFromHKReceiveInfoFrm::Start() { HKCommon::FillBranchCombo(*cbxBankBranch, branchRecords, branchNames); }

QVString TFromHKReceiveInfoFrm::StartStatus() const { return "KST0058"; }

void TFromHKReceiveInfoFrm::SetData(const QVProperty& record) {
  // The generic binding runs first and fills every bound control. The branch selection is then set
  // again by the two calls below.
  Common::SetControlsData(this, record, true);
  // Not the combo's own rule, which takes a branch whose name merely
  // begins with the payee's: a bank that is no listed branch selects none.
  if (record.ContainsKey("BNKNDR")) HKCommon::SelectBankEntry(*cbxBankBranch, record.GetValue("BNKNDR"));
  HKCommon::SelectBranch(*cbxBankBranch, branchRecords, record.GetValue("BNKNDR"));
}

bool TFromHKReceiveInfoFrm::Takes(const QVProperty& payee) const {
  const QVString bank = payee.GetValue("BNKNDR");
  // The bank must be found among the combo's current items. An unfilled combo holds no such bank,
  // so no payee with a bank is taken then.
  return TRemitFormInterfaceFrm::Takes(payee) && !bank.empty() && cbxBankBranch->Items()->IndexOf(bank) >= 0;
}

bool TFromHKReceiveInfoFrm::GetData(QVProperty& record) {
  // Only the receiver text is checked. A blank branch choice is written as "" without a refusal.
  if (!CheckText(*redReceiverNameAddr)) return false;
  record["CRTNDR"] = redReceiverNameAddr->GetStrByLines();
  record["BNKNDR"] = cbxBankBranch->GetAnsiString();
  // Find returns -1 when no record's "MNUNAM" equals the name, as with the blank choice. "BRNBBK"
  // is then not written, and any earlier value in the record stays.
  const std::int32_t at = branchRecords.Find("MNUNAM", record["BNKNDR"]);
  if (at >= 0) record["BRNBBK"] = branchRecords[at].GetValue("MNUCOD");
  record["BNKTYP"] = "1";
  return true;
}
