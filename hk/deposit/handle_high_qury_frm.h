// THandleHighQuryFrm: the advanced query of the approval window
// (THKHandleFrm): the approval window's dates, date type and transaction
// type, with an operator login, an amount range and, in the query mode
// (2), the request states and results wanted.
//
// The approval window makes it with MakeForm (itself as owner, its mode and
// the conditions collected from its own controls), shows it modally, and
// reads `condition` after it closed with mrOk; the holder frees it. It asks
// the bank nothing.
//
// OK (OkBtnClick) rebuilds `condition` from the controls, with their checks,
// the date range and the amount range (hints at the control concerned; the
// dialog stays open), then: DATFLG "A" for the first date type, else "B";
// TRSCOD "" for all types (KST0107), else the code of the type in
// "NCKSTCOD" of "SYS:PROP:HOSTPARAM"; both amounts empty become "0" and
// fifteen nines; in mode 2 only, AUTSTR (AUT, BNK, NTE, FIN) and RTNSTR
// (S, R, F, D, C) from the ticked boxes, in that order. A failing code-table
// lookup is left to the module's handler of exceptions.
//
// Each date button is named after the edit it stands beside and fills:
// btnBgnDat the first date, btnEndDat the last, as in the approval window.
//
// Its texts come from the form strings "[Kestrum:THandleHighQuryFrm]".
#pragma once

#include "core/export.h"
#include "core/qv_types.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "ui/template_frm.h"

class THandleHighQuryFrm : public TTemplateFrm {
  KST_VCL_CLASS(THandleHighQuryFrm)

  explicit THandleHighQuryFrm(TComponent* AOwner);
  THandleHighQuryFrm(TComponent* AOwner, int mode, const QVProperty& conditions);
  ~THandleHighQuryFrm() override;

  TQVPanel* pnTopCondition = Designed<TQVPanel>("pnTopCondition");
  TQVPanel* pnStates = Designed<TQVPanel>("pnStates");
  TQVEdit* edOprLgn = Designed<TQVEdit>("edOprLgn");
  TQVComboBoxEx* cbxDateType = Designed<TQVComboBoxEx>("cbxDateType");
  TQVComboBoxEx* cbxOprType = Designed<TQVComboBoxEx>("cbxOprType");
  TQVEdit* edBgnDat = Designed<TQVEdit>("edBgnDat");
  TQVSpeedButton* btnBgnDat = Designed<TQVSpeedButton>("btnBgnDat");
  TQVEdit* edEndDat = Designed<TQVEdit>("edEndDat");
  TQVSpeedButton* btnEndDat = Designed<TQVSpeedButton>("btnEndDat");
  TQVEdit* edMinAmt = Designed<TQVEdit>("edMinAmt");
  TQVEdit* edMaxAmt = Designed<TQVEdit>("edMaxAmt");
  TQVCheckBox* AutChk = Designed<TQVCheckBox>("AutChk");
  TQVCheckBox* BnkChk = Designed<TQVCheckBox>("BnkChk");
  TQVCheckBox* NteChk = Designed<TQVCheckBox>("NteChk");
  TQVCheckBox* FinChk = Designed<TQVCheckBox>("FinChk");
  TQVCheckBox* CChk = Designed<TQVCheckBox>("CChk");
  TQVCheckBox* GChk = Designed<TQVCheckBox>("GChk");
  TQVCheckBox* FChk = Designed<TQVCheckBox>("FChk");
  TQVCheckBox* SChk = Designed<TQVCheckBox>("SChk");
  TQVCheckBox* RChk = Designed<TQVCheckBox>("RChk");
  TQVBitBtn* OkBtn = Designed<TQVBitBtn>("OkBtn");
  TQVBitBtn* CancelBtn = Designed<TQVBitBtn>("CancelBtn");

  void InitData() override;
  void OkBtnClick(TObject* Sender);
  void btnBgnDatClick(TObject* Sender);
  void btnEndDatClick(TObject* Sender);
  bool CheckRanges();
  bool CheckAmountRange();

  // 0 approve, 1 cancel, 2 query: the approval window's mode.
  int mode = 0;
  // What OK built; read by the approval window after a close with mrOk.
  QVProperty condition;
  // The approval window's conditions, shown when the dialog starts.
  QVProperty inputCondition;

 private:
  static void Design(TCustomForm& form);
};

// The window variable the module exports for the host; the module itself
// neither writes nor reads it.
extern KST_EXPORT THandleHighQuryFrm* HandleHighQuryFrm;
