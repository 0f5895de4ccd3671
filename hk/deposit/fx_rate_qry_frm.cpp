#include "hk/deposit/fx_rate_qry_frm.h"

#include "core/chinese_literal.h"
#include "hk/services/hk_display_conversions.h"
#include "hk/services/hk_rate_queries.h"
#include "hk/services/hk_window_helpers.h"
#include "host/sys_info.h"
#include "host/account_texts.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TFXRateQryFrm, TTemplateFrm)

TFXRateQryFrm* FXRateQryFrm = nullptr;

using FormDesign::Place;

// The design-time texts are the simplified-Chinese window's; the form
// strings replace them.
void TFXRateQryFrm::Design(TCustomForm& form) {
  FormDesign::Window(form, "FXRateQryFrm", GBK("汇率查询"), 712, 478);

  auto* top = Place<TQVPanel>(form, &form, "Panel3", "", 0, 0, 712, 41);
  top->Align = alTop;
  Place<TQVLabel>(form, top, "Label5", GBK("港币汇率信息"), 12, 14);
  auto* dayTitle = Place<TQVLabel>(form, top, "lbCurrentDayTitle", GBK("当前日期:"), 560, 14);
  dayTitle->Hide();
  auto* day = Place<TQVLabel>(form, top, "lbCurrentDay", "2006-09-25", 628, 14);
  day->Hide();

  auto* bottom = Place<TQVPanel>(form, &form, "Panel2", "", 0, 363, 712, 93);
  bottom->Align = alBottom;
  auto* middle = Place<TQVPanel>(form, &form, "Panel1", "", 0, 41, 712, 322);
  middle->Align = alClient;
  auto* rates = FormDesign::FillingList(
      form, middle, "lvRateInfo", GBK("      币种:100:L; 汇率类型:150:C; 银行买入价      :150:R; 银行卖出价     :150:R"));
  for (int i = 0; i < rates->Columns()->Count(); ++i) rates->Columns()->Items(i)->Tag = 2;

  Place<TQVLabel>(form, bottom, "QVLabel1", GBK("以上为现时参考汇率，与最终交易时的汇率可能会有所差异"), 12, 8);
  Place<TQVLabel>(form, bottom, "QVLabel3", GBK("(日元兑换交易单位为 100，其他货币兑换交易单位为 1.)"), 12, 28);
  auto* print = Place<TQVBitBtn>(form, bottom, "btPrint", GBK("打印[&P]"), 300, 56, 80, 25);
  print->Default = true;
  print->SetEnabled(false);
  Place<TQVBitBtn>(form, bottom, "btSave", GBK("保存[&S]"), 390, 56, 80, 25)->SetEnabled(false);
  Place<TQVBitBtn>(form, bottom, "btExit", GBK("退出[&X]"), 480, 56, 80, 25)->ModalResult = mrOk;
  Place<TQVButton>(form, bottom, "btnHelp", GBK("帮助[&H]"), 600, 56, 80, 25);
}

TFXRateQryFrm::TFXRateQryFrm(TComponent* AOwner) : TTemplateFrm(AOwner, Design) {
  btPrint->OnClick = TNotifyEvent(this, &TFXRateQryFrm::btPrintClick);
  btSave->OnClick = TNotifyEvent(this, &TFXRateQryFrm::btSaveClick);
  btnHelp->OnClick = TNotifyEvent(this, &TFXRateQryFrm::btnHelpClick);
}

void TFXRateQryFrm::InitData() {
  lbCurrentDay->SetCaption(HKCommon::FormatDate(g_SysInfo->BaseInfo.GetServerTime().GetDateStr()));
  lbCurrentDayTitle->Show();
  lbCurrentDay->Show();
  {
    ScopedStatus status(*this, "KST0004");
    // A failure has been shown by the query; the list then stays empty.
    HKCommon::QueryFxRates(*lvRateInfo);
  }
  const bool filled = lvRateInfo->Items()->Count() > 0;
  btSave->SetEnabled(filled);
  btPrint->SetEnabled(filled);
}

// The yen rows are for 100 yen: the file and the print say so as the note
// under the list does, or they would read as the rate of one yen. The file
// names the day of its rates, as the interest-rate file does.
void TFXRateQryFrm::btSaveClick(TObject*) {
  HKCommon::SaveListView(*lvRateInfo, this,
                         QVLabel3->Caption() + "  " + lbCurrentDayTitle->Caption() + " " + lbCurrentDay->Caption(),
                         true);
}

// Every row is printed: the list has no multiple selection, and a rate
// sheet of one row is no rate sheet.
void TFXRateQryFrm::btPrintClick(TObject*) {
  HKCommon::PrintListView(*lvRateInfo, kRateFields, "VIDOZE_FXRATE", true, QVLabel3->Caption(), "KST0491");
}

void TFXRateQryFrm::btnHelpClick(TObject*) {
  Common::ShowHelpTopic(std::string(Common::kHelpFolder) + "Heip_Page16");
}
