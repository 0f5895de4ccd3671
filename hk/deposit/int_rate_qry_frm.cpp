#include "hk/deposit/int_rate_qry_frm.h"

#include "core/chinese_literal.h"
#include "hk/services/hk_bank_rules.h"
#include "hk/services/hk_display_conversions.h"
#include "hk/services/hk_rate_queries.h"
#include "hk/services/hk_window_helpers.h"
#include "host/account_texts.h"
#include "host/sys_info.h"
#include "ui/controls_binding.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TINTRateQryFrm, TTemplateFrm)

TINTRateQryFrm* INTRateQryFrm = nullptr;

using FormDesign::Place;

// The design-time texts are the simplified-Chinese window's; the form
// strings replace them.
void TINTRateQryFrm::Design(TCustomForm& form) {
  FormDesign::Window(form, "INTRateQryFrm", GBK("利率查询"), 724, 471);
  form.Position = poMainFormCenter;

  auto* query = Place<TQVPanel>(form, &form, "plTop", GBK("查询条件"), 0, 0, 724, 65);
  query->Align = alTop;
  Place<TQVLabel>(form, query, "lbCurrencyTitle", GBK("币种:"), 24, 30);
  auto* currency = Place<TQVComboBoxEx>(form, query, "cbxCurrencyType", "", 64, 26, 145, 20);
  currency->DataField = "C_CCYNBR";
  currency->Style = csDropDownList;
  currency->AutoSort = true;
  currency->CheckWhenExit = false;
  Place<TQVBitBtn>(form, query, "btQuery", GBK("查询[&Q]"), 232, 24, 80, 25)->Default = true;

  auto* heading = Place<TQVPanel>(form, &form, "Panel3", GBK("利率信息"), 0, 65, 724, 33);
  heading->Align = alTop;
  Place<TQVLabel>(form, heading, "lbNowDateTitle", GBK("当前日期:"), 560, 10);
  Place<TQVLabel>(form, heading, "lbNowDate", "2007-12-31", 628, 10);

  auto* bottom = Place<TQVPanel>(form, &form, "Panel2", "", 0, 408, 724, 41);
  bottom->Align = alBottom;
  auto* middle = Place<TQVPanel>(form, &form, "Panel1", "", 0, 98, 724, 310);
  middle->Align = alClient;
  FormDesign::FillingList(form, middle, "lvRateInfo", GBK("       存期:150:L; 利率         :150:C"))->Hint =
      GBK("点击右键可以 选择打印列表");

  Place<TQVBitBtn>(form, bottom, "btSave", GBK("保存[&S]"), 420, 8, 80, 25)->SetEnabled(false);
  Place<TQVBitBtn>(form, bottom, "btExit", GBK("退出[&X]"), 510, 8, 80, 25)->ModalResult = mrOk;
  Place<TQVButton>(form, bottom, "btnHelp", GBK("帮助[&H]"), 620, 8, 80, 25);
}

TINTRateQryFrm::TINTRateQryFrm(TComponent* AOwner) : TTemplateFrm(AOwner, Design) {
  btQuery->OnClick = TNotifyEvent(this, &TINTRateQryFrm::btQueryClick);
  btSave->OnClick = TNotifyEvent(this, &TINTRateQryFrm::btSaveClick);
  btnHelp->OnClick = TNotifyEvent(this, &TINTRateQryFrm::btnHelpClick);
}

TINTRateQryFrm::TINTRateQryFrm(TComponent* AOwner, const QVString& currency) : TINTRateQryFrm(AOwner) {
  presetCurrency = currency;
  autoQuery = true;
}

void TINTRateQryFrm::InitData() {
  lbNowDate->SetCaption(HKCommon::FormatDate(g_SysInfo->BaseInfo.GetServerTime().GetDateStr()));
  // The table and its heading as the window was made, in the user's
  // language: what shows while no currency's rates do.
  heading = Panel3->Caption();
  for (int i = 0; i < lvRateInfo->Columns()->Count(); ++i) {
    const TListColumn* column = lvRateInfo->Columns()->Items(i);
    emptyColumns.push_back({column->Caption(), column->Width, column->Alignment});
  }
  if (autoQuery) {
    plTop->Hide();
    btQuery->Hide();
    const QVString name = HKCommon::CurrencyNameOf(presetCurrency);
    QueryRates(QVProperty{{"CCYNBR", presetCurrency}}, name.empty() ? HKCommon::UnknownCurrency(presetCurrency) : name);
  } else {
    HKCommon::FillCrtCcyList(*cbxCurrencyType, false);
  }
}

void TINTRateQryFrm::ShowNoRates() {
  lvRateInfo->Items()->Clear();
  lvRateInfo->Columns()->Clear();
  for (const EmptyColumn& shown : emptyColumns) {
    TListColumn* column = lvRateInfo->Columns()->Add();
    column->SetCaption(shown.caption);
    column->Width = shown.width;
    column->Alignment = shown.alignment;
  }
  Panel3->SetCaption(heading);
  currencyShown.clear();
  btSave->SetEnabled(false);
}

void TINTRateQryFrm::btQueryClick(TObject*) {
  // The old table goes first, and with it the means to save it: whatever
  // stops this press, no earlier currency's rates stay on offer.
  ShowNoRates();
  QVProperty request;
  if (!Common::GetControlsData(this, request, true)) return;
  // The code of the entry chosen, found through the texts as the list shows
  // them: in English or traditional Chinese they are not the table's own.
  request["CCYNBR"] = HKCommon::GetCrtCcyCode(request["C_CCYNBR"]);
  // A text the table no longer knows would ask the bank without a currency.
  if (request["CCYNBR"].empty()) {
    ShowErrorTip(cbxCurrencyType, kCurrencyWithoutCode);
    return;
  }
  QueryRates(request, request["C_CCYNBR"]);
}

void TINTRateQryFrm::QueryRates(const QVProperty& request, const QVString& currency) {
  QVPropertyVector rows;
  {
    ScopedStatus status(*this, "KST0003");
    if (!HKCommon::QueryInterestRates(request, rows)) rows.clear();
  }
  // A currency without rates shows none, under no other currency's tiers.
  if (rows.empty()) {
    ShowNoRates();
    return;
  }
  HKCommon::ShowInterestRateTable(rows, *lvRateInfo);
  Panel3->SetCaption(heading + " - " + currency);
  currencyShown = currency;
  btSave->SetEnabled(lvRateInfo->Items()->Count() > 0);
}

// The file names the currency and the day of its rates, as the window does.
void TINTRateQryFrm::btSaveClick(TObject*) {
  HKCommon::SaveListView(
      *lvRateInfo, this,
      lbCurrencyTitle->Caption() + " " + currencyShown + "  " + lbNowDateTitle->Caption() + " " + lbNowDate->Caption(),
      true);
}

void TINTRateQryFrm::btnHelpClick(TObject*) {
  Common::ShowHelpTopic(std::string(Common::kHelpFolder) + "Heip_Page15");
}
