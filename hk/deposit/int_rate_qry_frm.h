// TINTRateQryFrm: the bank's deposit interest rates for one currency, as a
// table of deposit terms against amount tiers ("NTINTRAT").
//
// Two ways in, each a modal window owned by the application:
//   - TINTRateQryFrm(owner): the user picks a currency (the host's
//     "NCCRTCCY" list, the first one chosen) and presses btQuery; the table
//     stays empty until then. The request holds C_CCYNBR (the text chosen)
//     and CCYNBR (its code in that list); a text without a code is refused
//     with a balloon at the list (kCurrencyWithoutCode) and nothing is sent.
//   - TINTRateQryFrm(owner, currency code): the query panel is hidden and
//     the rates of that currency are asked at once; the request holds CCYNBR
//     alone. Nothing can be asked after that.
// Both ask in InitData, 50 ms after the window is first shown. Each press
// of btQuery empties the table first, so a failed query (shown by the query
// road in an error box) leaves it empty; so does a currency the bank has no
// rates for, under the table's designed columns, never another currency's
// tiers. The heading (Panel3) names the currency whose rates the table
// shows, also when the window was opened for one. btSave saves the table
// to a text file, its last line naming that currency and the day, and is
// enabled only while the table has rows. The date at the top right is the
// server's date.
//
// Its texts come from the form strings "[Kestrum:TINTRateQryFrm]"; command
// 7 opens it (ShowModalForm, ui/template_frm.h).
#pragma once

#include <string>
#include <vector>

#include "core/export.h"
#include "core/qv_types.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_list_view.h"
#include "ui/template_frm.h"

class TINTRateQryFrm : public TTemplateFrm {
  KST_VCL_CLASS(TINTRateQryFrm)

  static constexpr const char* kCurrencyWithoutCode = "KST0425";

  explicit TINTRateQryFrm(TComponent* AOwner);
  TINTRateQryFrm(TComponent* AOwner, const QVString& currency);

  TQVPanel* plTop = Designed<TQVPanel>("plTop");
  TQVComboBoxEx* cbxCurrencyType = Designed<TQVComboBoxEx>("cbxCurrencyType");
  TQVBitBtn* btQuery = Designed<TQVBitBtn>("btQuery");
  TQVLabel* lbCurrencyTitle = Designed<TQVLabel>("lbCurrencyTitle");
  TQVPanel* Panel3 = Designed<TQVPanel>("Panel3");
  TQVLabel* lbNowDateTitle = Designed<TQVLabel>("lbNowDateTitle");
  TQVLabel* lbNowDate = Designed<TQVLabel>("lbNowDate");
  TQVListView* lvRateInfo = Designed<TQVListView>("lvRateInfo");
  TQVBitBtn* btSave = Designed<TQVBitBtn>("btSave");
  TQVBitBtn* btExit = Designed<TQVBitBtn>("btExit");
  TQVButton* btnHelp = Designed<TQVButton>("btnHelp");

  void InitData() override;
  void btQueryClick(TObject* Sender);
  void btSaveClick(TObject* Sender);
  void btnHelpClick(TObject* Sender);
  // Asks the bank with the request and shows the table of `currency` (its
  // name), named in the heading; btSave follows the table's rows.
  void QueryRates(const QVProperty& request, const QVString& currency);
  // The empty table as designed, the heading naming no currency, nothing
  // to save.
  void ShowNoRates();

  QVString presetCurrency;
  bool autoQuery = false;
  // The currency whose rates the table shows; "" while it shows none.
  QVString currencyShown;

 private:
  struct EmptyColumn {
    std::string caption;
    int width;
    TAlignment alignment;
  };
  std::vector<EmptyColumn> emptyColumns;
  QVString heading;

  static void Design(TCustomForm& form);
};

// The window variable the module exports for the host; the module itself
// neither writes nor reads it.
extern KST_EXPORT TINTRateQryFrm* INTRateQryFrm;
