// The status line of every business window, whatever its action meets: it
// tells what the window waits for while the action lasts, and it is empty
// once the action has ended, also when the action ended in an exception
// (the bank's library breaking down, a principal that is no amount) or in a
// box of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "client/outform/outform.h"
#include "core/t_exception.h"
#include "hk/deposit/fixed_deposite_frm.h"
#include "hk/deposit/fx_rate_qry_frm.h"
#include "hk/deposit/hk_handle_frm.h"
#include "hk/deposit/int_rate_qry_frm.h"
#include "hk/remit/payee_book_fixture_test.h"
#include "hk/remit/receive_info_edit_frm.h"
#include "hk/remit/remit_frm.h"
#include "hk/services/account_detail_frm.h"
#include "host/library_binding.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_driver.h"

namespace {

using kst::desktop::WindowDriver;

// The window under test, the statuses its line showed whenever it asked the
// bank or showed a box, and the transaction whose exchange breaks.
TTemplateFrm* g_window = nullptr;
std::vector<std::string> g_statuses;
std::string g_breaking;
EasyCom::SdkXmlCommFn g_exchange = nullptr;

void NoteStatus() {
  if (g_window != nullptr) g_statuses.push_back(g_window->StatusBar->SimpleText());
}

// The bank's library as it is, but breaking down with an exception on the
// one transaction.
std::int32_t BreakingExchange(const char* xml, char** reply, std::int32_t* length, char* error) {
  NoteStatus();
  if (!g_breaking.empty() && std::strstr(xml, ("<FUNNAM>" + g_breaking + "</FUNNAM>").c_str()) != nullptr)
    throw TException("the line broke down");
  return g_exchange(xml, reply, length, error);
}

class StatusLine : public kst_test::PayeeBook {
 protected:
  void SetUp() override {
    PayeeBook::SetUp();
    kst_client::kv::Data().SetRecordLines("SYS:USER:VPAUTY", {"BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=HK ;OPRSTP=BUSOPR"});
    g_exchange = std::exchange(EasyCom::EntryPoints().SDKXmlComm, BreakingExchange);
    kst::desktop::SetInteractiveAnswerer([](const kst::desktop::Shown& shown) -> std::optional<kst::desktop::Answer> {
      if (std::holds_alternative<kst::desktop::MessageBoxShown>(shown)) NoteStatus();
      return std::nullopt;
    });
  }
  void TearDown() override {
    kst::desktop::SetInteractiveAnswerer(nullptr);
    EasyCom::EntryPoints().SDKXmlComm = g_exchange;
    g_window = nullptr;
    g_statuses.clear();
    g_breaking.clear();
    PayeeBook::TearDown();
  }
};

TEST_F(StatusLine, IsEmptyAfterAnActionThatFails) {
  const struct Row {
    const char* name;
    const char* window;
    const char* breaking;  // the transaction whose exchange throws; "" none
    const char* status;    // shown while the action lasted
    std::function<void()> open;
    std::function<void(WindowDriver&)> act;
  } rows[] = {
      {"deposits: the rate of a principal", "TFixedDepositeFrm", "NTINTRAT", "KST0116",
       [] { ShowModalForm<TFixedDepositeFrm>(); },
       [](WindowDriver& w) {
         w.Click("btnAdd");
         w.Choose("cbxDepositeTerm", "1 MONTH");
         w.Type("edPrincipal", "1000");
       }},
      {"approvals: the list", "THKHandleFrm", "NTWAUKST", "KST0000", [] { ShowModalForm<THKHandleFrm>(0); },
       [](WindowDriver& w) { w.Click("btnQuery"); }},
      {"interest rates", "TINTRateQryFrm", "NTINTRAT", "KST0003", [] { ShowModalForm<TINTRateQryFrm>(); },
       [](WindowDriver& w) { w.Click("btQuery"); }},
      {"exchange rates, at start-up", "TFXRateQryFrm", "NTCURRAT", "KST0004", [] { ShowModalForm<TFXRateQryFrm>(); },
       [](WindowDriver&) {}},
      {"remittance to the mainland: the panel's branches", "TRemitFrm", "NTDPTNBR", "KST0058",
       [] {
         auto form = MakeForm<TRemitFrm>(Application);
         if (form->SetRemitType(rtToMainland)) form->ShowModal();
       },
       [](WindowDriver&) {}},
      {"payee book: a print the library refuses", "TReceiveInfoEditFrm", "", "KST0066",
       [] { ShowModalForm<TReceiveInfoEditFrm>(); },
       [](WindowDriver& w) {
         kst_client::outform::FailPreview("no printer");
         w.Click("btnPrintCurrent");
       }},
      {"account detail", "TAccountDetailFrm", "NTHKAINF", "KST0079",
       [] {
         ShowModalForm<TAccountDetailFrm>(QVProperty{{"BBKNBR", "81"}, {"ACCNBR", "812345678901"}});
       },
       [](WindowDriver&) {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_statuses.clear();
    g_breaking = row.breaking;
    bool opened = false;
    kst::desktop::SetWindowScript(row.window, [&](WindowDriver& w) {
      opened = true;
      g_window = &FormAs<TTemplateFrm>(w);
      // The window's start, then its docked panel's.
      w.AdvanceClock(50);
      w.AdvanceClock(50);
      row.act(w);
      EXPECT_EQ(g_window->StatusBar->SimpleText(), "");
      g_window = nullptr;
      w.Close();
    });
    kst::desktop::ClearRecord();
    row.open();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(kst::desktop::MessageBoxTexts().empty()) << "the failure was told";
    EXPECT_NE(std::find(g_statuses.begin(), g_statuses.end(), Text(row.status)), g_statuses.end())
        << ::testing::PrintToString(g_statuses);
  }
}

}  // namespace
