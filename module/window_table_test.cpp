// Every window of the module, built in each of the three code pages from
// the demo profile's form strings: the window comes up with no error in its
// error list (every text its template needs is there) and its caption in
// that language, every message code it uses has its text there, every
// control whose own check can refuse a value has a name to say it with, and
// in English no control names its field in Chinese. A
// window joins the table when it joins the module.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "client/txr/txr.h"
#include "client/zovuz/zovuz.h"
#include "core/chinese_literal.h"
#include "hk/deposit/fixed_deposite_frm.h"
#include "hk/deposit/fx_rate_qry_frm.h"
#include "hk/deposit/handle_high_qury_frm.h"
#include "hk/deposit/hk_handle_frm.h"
#include "hk/deposit/int_rate_qry_frm.h"
#include "hk/remit/bank_name_frm.h"
#include "hk/remit/foreign_receive_info_frm.h"
#include "hk/remit/from_hk_receive_info_frm.h"
#include "hk/remit/import_recv_result_frm.h"
#include "hk/remit/inside_receive_info_frm.h"
#include "hk/remit/local_receive_info_frm.h"
#include "hk/remit/receive_info_edit_frm.h"
#include "hk/remit/recv_info_qry_frm.h"
#include "hk/remit/remit_frm.h"
#include "hk/services/account_detail_frm.h"
#include "host/common_message_text.h"
#include "host/library_binding.h"
#include "platform/com/class_factories.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_data_aware.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_edit.h"
#include "platform/vcl/application.h"
#include "tests/host_services_support.h"

namespace {

struct WindowRow {
  const char* window;
  std::function<TTemplateFrm*()> make;
  std::string caption936, caption950, caption437;
  // The message codes the window shows (besides those of the services).
  std::vector<std::string> codes = {};
};

std::vector<WindowRow> Windows() {
  const QVProperty account{{"BBKNBR", "81"}, {"ACCNBR", "1001"}};
  return {
      {"TFXRateQryFrm", [] { return Create<TFXRateQryFrm>(Application); }, GBK("汇率查询"), BIG5("匯率查詢"),
       "Exchange Rates"},
      {"TFixedDepositeFrm", [] { return Create<TFixedDepositeFrm>(Application); }, GBK("定期存款"), BIG5("定期存款"),
       "Fixed Deposits"},
      {"TINTRateQryFrm", [] { return Create<TINTRateQryFrm>(Application); }, GBK("利率查询"), BIG5("利率查詢"),
       "Interest Rates"},
      {"THKHandleFrm", [] { return Create<THKHandleFrm>(Application, 0); }, GBK("审批与经办"), BIG5("審批與經辦"),
       "Approvals"},
      {"THandleHighQuryFrm", [] { return Create<THandleHighQuryFrm>(Application, 2, QVProperty()); }, GBK("高级查询"),
       BIG5("高級查詢"), "Advanced Query"},
      {"TAccountDetailFrm", [account] { return Create<TAccountDetailFrm>(Application, account); }, GBK("查看账户明细"),
       BIG5("查看帳戶明細"), "Account Details"},
      {"TReceiveInfoEditFrm",
       [] { return Create<TReceiveInfoEditFrm>(Application); },
       GBK("收方信息编辑"),
       BIG5("收方資訊編輯"),
       "Payee Book",
       {"KST0012", "KST0018", "KST0033", "KST0066", "KST0124", "KSTP001", "QVPY124", "QVPY132", "QVPY133", "KST0396"}},
      {"TRecvInfoQryFrm",
       [] { return Create<TRecvInfoQryFrm>(Application, "2", ""); },
       GBK("收方信息查询"),
       BIG5("收方資訊查詢"),
       "Find a Payee",
       {"QVPY134", "QVPY267"}},
      {"TImportRecvResultFrm",
       [] { return Create<TImportRecvResultFrm>(Application, QVPropertyVector(), RecordBook()); },
       GBK("添加导入结果"),
       BIG5("添加匯入結果"),
       "Payees Not Imported",
       {"KST0012", "KST0018", "KSTP001", "QVPY131", "QVPY132", "KSTP002", "QVPY122", "QVPY123", "KST0095", "KST0096"}},
      // The pickers are docked, borderless and without a caption of their own.
      {"TBankNameFormInterfaceFrm", [] { return Create<TBankNameFormInterfaceFrm>(nullptr); }, "", "", ""},
      {"THKLocalBankNameFrm", [] { return Create<THKLocalBankNameFrm>(nullptr); }, "", "", "", {"KST0061"}},
      {"TMainlandBankNameFrm", [] { return Create<TMainlandBankNameFrm>(nullptr); }, "", "", "", {"KST0061"}},
      {"TOtherBankNameFrm",
       [] { return Create<TOtherBankNameFrm>(nullptr); },
       "",
       "",
       "",
       {"KST0064", "KST0099", "KST0100", "KST0109"}},
      {"TRemitFrm", [] { return Create<TRemitFrm>(Application); }, GBK("汇款"), BIG5("匯款"), "Remittance"},
      // The receiver panels are captionless forms docked into the remittance
      // window.
      {"TInsideReceiveInfoFrm", [] { return Create<TInsideReceiveInfoFrm>(nullptr); }, "", "", ""},
      {"TForeignReceiveInfoFrm", [] { return Create<TForeignReceiveInfoFrm>(nullptr); }, "", "", ""},
      {"TFromHKReceiveInfoFrm", [] { return Create<TFromHKReceiveInfoFrm>(nullptr); }, "", "", ""},
      {"TLocalReceiveInfoFrm", [] { return Create<TLocalReceiveInfoFrm>(nullptr); }, "", "", ""},
  };
}

// The names of the window's data-aware controls (its frames' too) that are
// not plain English: the name a control's own check gives its field.
std::vector<std::string> ControlNamesNotInEnglish(TComponent& owner) {
  std::vector<std::string> names;
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    TComponent* component = owner.Components(i);
    const auto* data = dynamic_cast<const TQVDataAware*>(component);
    if (data != nullptr && std::any_of(data->CtrlName.begin(), data->CtrlName.end(),
                                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      names.push_back(component->Name());
    const std::vector<std::string> inner = ControlNamesNotInEnglish(*component);
    names.insert(names.end(), inner.begin(), inner.end());
  }
  return names;
}

// Whether the control's own check can refuse what it holds: a field that
// must be filled, or a text of a kind other than any text.
bool CanRefuseAValue(const TComponent& component) {
  auto typed = [](TTextType type) { return type != ttNormal && type != ttSixChars; };
  if (const auto* edit = dynamic_cast<const TQVEdit*>(&component)) return !edit->CanBeEmpty || typed(edit->TextType);
  if (const auto* edit = dynamic_cast<const TQVLabeledEdit*>(&component))
    return !edit->CanBeEmpty || typed(edit->TextType);
  if (const auto* edit = dynamic_cast<const TQVListEdit*>(&component)) return !edit->CanBeEmpty || typed(edit->TextType);
  if (const auto* memo = dynamic_cast<const TQVMemo*>(&component)) return !memo->CanBeEmpty;
  if (const auto* memo = dynamic_cast<const TQVRichEdit*>(&component)) return !memo->CanBeEmpty;
  if (const auto* combo = dynamic_cast<const TQVComboBox*>(&component)) return !combo->CanBeEmpty;
  if (const auto* combo = dynamic_cast<const TQVComboBoxEx*>(&component)) return !combo->CanBeEmpty;
  return false;
}

// The window's data-aware controls (its frames' too) that can refuse a value
// and have no name to say it with: their balloon would name no field.
std::vector<std::string> UnnamedControlsThatRefuse(TComponent& owner) {
  std::vector<std::string> names;
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    TComponent* component = owner.Components(i);
    const auto* data = dynamic_cast<const TQVDataAware*>(component);
    if (data != nullptr && data->CtrlName.empty() && CanRefuseAValue(*component)) names.push_back(component->Name());
    const std::vector<std::string> inner = UnnamedControlsThatRefuse(*component);
    names.insert(names.end(), inner.begin(), inner.end());
  }
  return names;
}

TEST(WindowTable, EveryWindowHasEveryTextInEachCodePage) {
  for (int code_page : {936, 950, 437}) {
    kst_test::BindHostServicesAndLanguage(code_page, true);
    kst_test::SetWindowItems("/dev/null");
    // The bank-name pickers ask the bank for their lists when they are made.
    kst_client::RegisterZovuz();
    ASSERT_EQ(InitDll::LoadSdk("ZOVUZ.dll"), 0);
    CoInitialize(nullptr);
    for (const WindowRow& row : Windows()) {
      SCOPED_TRACE(std::string(row.window) + " in " + std::to_string(code_page));
      TTemplateFrm* form = row.make();
      EXPECT_EQ(form->ClassName(), row.window);
      EXPECT_EQ(form->ErrorList, QVStringVector());
      EXPECT_EQ(form->Caption(), code_page == 936   ? row.caption936
                                 : code_page == 950 ? row.caption950
                                                    : row.caption437);
      for (const std::string& code : row.codes)
        EXPECT_NE(Common::GetMessageText(code, true), code) << code << " has no text";
      EXPECT_EQ(UnnamedControlsThatRefuse(*form), std::vector<std::string>{});
      if (code_page == 437) {
        EXPECT_EQ(ControlNamesNotInEnglish(*form), std::vector<std::string>{});
      }
      form->Free();
    }
    CoUninitialize();
  }
}

}  // namespace
