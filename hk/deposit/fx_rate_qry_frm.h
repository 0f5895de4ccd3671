// TFXRateQryFrm: the bank's current reference exchange rates for the Hong
// Kong business, one row per currency and rate type with the bank's buying
// and selling prices.
//
// The window asks the bank once ("NTCURRAT"), in InitData, 50 ms after it is
// first shown; it has no condition and no second query. The date at the top
// right is the server's date. The list can be saved to a text file and
// printed through the print library (every row, under the print template
// "VIDOZE_FXRATE", titled "KST0491"), both with the note on the unit of the rates (yen for
// 100 yen); both buttons stay disabled while the list is empty. A
// failed query has been shown in an error box by the query road; the list
// then stays empty.
//
// Its texts come from the form strings "[Kestrum:TFXRateQryFrm]"; command 8
// opens it (ShowModalForm, ui/template_frm.h).
#pragma once

#include "core/export.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_list_view.h"
#include "ui/template_frm.h"

class TFXRateQryFrm : public TTemplateFrm {
  KST_VCL_CLASS(TFXRateQryFrm)

  explicit TFXRateQryFrm(TComponent* AOwner);

  TQVPanel* Panel3 = Designed<TQVPanel>("Panel3");
  TQVLabel* Label5 = Designed<TQVLabel>("Label5");
  TQVLabel* lbCurrentDayTitle = Designed<TQVLabel>("lbCurrentDayTitle");
  TQVLabel* lbCurrentDay = Designed<TQVLabel>("lbCurrentDay");
  TQVListView* lvRateInfo = Designed<TQVListView>("lvRateInfo");
  TQVLabel* QVLabel1 = Designed<TQVLabel>("QVLabel1");
  TQVLabel* QVLabel3 = Designed<TQVLabel>("QVLabel3");
  TQVBitBtn* btPrint = Designed<TQVBitBtn>("btPrint");
  TQVBitBtn* btSave = Designed<TQVBitBtn>("btSave");
  TQVBitBtn* btExit = Designed<TQVBitBtn>("btExit");
  TQVButton* btnHelp = Designed<TQVButton>("btnHelp");

  void InitData() override;
  void btSaveClick(TObject* Sender);
  void btPrintClick(TObject* Sender);
  void btnHelpClick(TObject* Sender);

  // The fields of the list's columns, in column order; also what is printed.
  static constexpr const char* kRateFields = "C_CCYNBR; C_MRKTYP; C_BUYRAT; C_SELRAT";

 private:
  static void Design(TCustomForm& form);
};

// The window variable the module exports for the host; the module itself
// neither writes nor reads it.
extern KST_EXPORT TFXRateQryFrm* FXRateQryFrm;
