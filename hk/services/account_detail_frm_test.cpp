#include "hk/services/account_detail_frm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "client/txr/txr.h"
#include "client/zovuz/bank_ledger.h"
#include "core/chinese_literal.h"
#include "hk/services/business_window_fixture_test.h"
#include "host/kv.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/files/machine_folder.h"

namespace {

namespace zovuz = kst_client::zovuz;
using kst::desktop::WindowDriver;

class AccountDetail : public kst_test::BusinessWindow {
 protected:
  void SetUp() override {
    BusinessWindow::SetUp();
    // The pages go into the machine folder's private page folder.
    kst::SetMachineFolder(dir_.string());
    kst_client::kv::Data().SetRecordField("SYS:CORP:PROPCORPS", "0000012345", "Global & Sons <HK>");
    kst_client::kv::Data().SetIni("SYS:PROP:SYSPARAM", "[BANKNO]\r\n81=" + GBK("香港分行") + "\r\n[STSCOD]\r\nA=" +
                                                           GBK("正常") + "\r\nF=" + GBK("冻结") + "\r\n");
  }

  // Opens the viewer for the account, lets it ask, and hands back the page
  // it shows ("" for none) and the status line after the query.
  std::string PageOf(const QVProperty& account, std::string* status = nullptr) {
    std::string page = "(not shown)";
    kst::desktop::SetWindowScript("TAccountDetailFrm", [&](WindowDriver& w) {
      auto& form = FormAs<TAccountDetailFrm>(w);
      w.AdvanceClock(50);
      const TBrowserDocument* document = form.cwbDetail->Document();
      page = document ? document->Source() : "";
      if (status) *status = w.Read("StatusBar");
      w.Click("btnSave");
    });
    EXPECT_EQ(ShowModalForm<TAccountDetailFrm>(account), mrCancel);
    return page;
  }

  static std::string Row(const std::string& label, const std::string& value) {
    return "<B>" + label + ":</B><U>" + value + "</U>";
  }
};

TEST_F(AccountDetail, ShowsTheAccountWithEveryValueEscaped) {
  zovuz::Bank().Execute("UPDATE ACCOUNT SET ACCNAM = ? WHERE ACCNBR = '812345678901'",
                        {"</U><script>x()</script> $RELNBR$ {KST0079} & 'Co'"});
  std::string status;
  const std::string page = PageOf({{"BBKNBR", "81"}, {"ACCNBR", "812345678901"}}, &status);
  ASSERT_EQ(Sent("NTHKAINF").size(), 1u);
  EXPECT_TRUE(Holds(Sent("NTHKAINF")[0], "<NTQACINFX><ACCNBR>812345678901</ACCNBR><BBKNBR>81</BBKNBR></NTQACINFX>"))
      << Sent("NTHKAINF")[0];
  EXPECT_EQ(status, "");
  for (const auto& [label, value] : {
           std::pair{GBK("账户名"),
                     std::string("&lt;/U&gt;&lt;script&gt;x()&lt;/script&gt; $RELNBR$ {KST0079} &amp; &#39;Co&#39;")},
           {GBK("状态"), GBK("正常")},
           {GBK("账号"), "812345678901"},
           {GBK("地区"), GBK("香港分行")},
           {GBK("币种"), "HKD"},
           {GBK("公司"), "Global &amp; Sons &lt;HK&gt;"},
           {GBK("余额"), "1,250,000.00"},
           {GBK("冻结余额"), "12,000.00"},
           // What it may spend, as the bank judges an instruction.
           {GBK("可用余额"), "1,238,000.00"},
           {GBK("开户日"), "2015-03-12"},
           {GBK("利息类型"), GBK("活期")},
           {GBK("存期"), ""},
           {GBK("利率"), "0.01%"},
       })
    EXPECT_TRUE(Holds(page, Row(label, value))) << label << "\n" << page;
  EXPECT_FALSE(Holds(page, "<script>"));
}

// Each label is followed by the colon of the user's language: a blank after
// it in English, none in Chinese.
TEST_F(AccountDetail, EachLabelIsFollowedByTheColonOfTheUsersLanguage) {
  const struct {
    int code_page;
    std::string shown, not_shown;
  } rows[] = {
      {936, "<B>" + GBK("账户名") + ":</B><U>", ": </B>"},
      {437, "<B>Account name: </B><U>", ":</B>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code_page);
    kst_client::txr::SetCharset(row.code_page);
    const std::string page = PageOf({{"BBKNBR", "81"}, {"ACCNBR", "812345678902"}});
    EXPECT_TRUE(Holds(page, row.shown)) << page;
    EXPECT_TRUE(Holds(page, row.code_page == 437 ? "<B>Balance: </B><U>86,000.50</U>" : Row(GBK("余额"), "86,000.50")))
        << page;
    EXPECT_FALSE(Holds(page, row.not_shown)) << page;
  }
}

// Nothing frozen reads as an amount of nothing, grouped as the balance is;
// codes the tables do not name, and a date that is none, read as the bank
// sent them.
TEST_F(AccountDetail, NothingFrozenReadsAsZeroAndAnUnnamedCodeAsSent) {
  zovuz::Bank().Execute(
      "UPDATE ACCOUNT SET STATUS = 'S', BBKNBR = '99', OPNDAT = '2019' WHERE ACCNBR = '812345678903'");
  const std::string page = PageOf({{"ACCNBR", "812345678903"}});
  for (const auto& [label, value] : {std::pair{GBK("冻结余额"), std::string("0.00")},
                                     {GBK("余额"), "300,000.00"},
                                     {GBK("可用余额"), "300,000.00"},
                                     {GBK("状态"), "S"},
                                     {GBK("地区"), "99"},
                                     {GBK("开户日"), "2019"}})
    EXPECT_TRUE(Holds(page, Row(label, value))) << label << "\n" << page;
}

// In English the state and the branch by their English names.
TEST_F(AccountDetail, TheStateAndTheBranchReadInTheUsersLanguage) {
  kst_client::txr::SetCharset(437);
  const std::string page = PageOf({{"BBKNBR", "81"}, {"ACCNBR", "812345678901"}});
  for (const char* row : {"<B>State: </B><U>Normal</U>", "<B>Region: </B><U>Hong Kong Branch</U>",
                          "<B>Frozen balance: </B><U>12,000.00</U>", "<B>Available balance: </B><U>1,238,000.00</U>",
                          "<B>Opening date: </B><U>2015-03-12</U>"})
    EXPECT_TRUE(Holds(page, row)) << row << "\n" << page;
}

// The term by its name and the rate with its "%", as the deposit list
// shows them; what the waiting deposit holds is frozen.
TEST_F(AccountDetail, TheTermAndTheRateReadAsTheDepositListWritesThem) {
  // The demo's day: its deposit, expected the next day, still waits.
  ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 15, 10, 45, 0));
  const std::string page = PageOf({{"BBKNBR", "81"}, {"ACCNBR", "812345678902"}});
  EXPECT_TRUE(Holds(page, Row(GBK("存期"), "7 DAYS"))) << page;
  EXPECT_TRUE(Holds(page, Row(GBK("利率"), "0.25%"))) << page;
  EXPECT_TRUE(Holds(page, Row(GBK("冻结余额"), "5,000.00"))) << page;
}

TEST_F(AccountDetail, AFailedQueryLeavesThePageEmpty) {
  for (const char* account : {"812345678901", "899999999999"}) {
    if (std::string(account) == "812345678901")
      zovuz::FailNext("NTHKAINF", {zovuz::Fault::kTransport, -2, "", "no line"});
    std::string status = "(unread)";
    EXPECT_EQ(PageOf({{"BBKNBR", "81"}, {"ACCNBR", account}}, &status), "") << account;
    EXPECT_EQ(status, "");
  }
  EXPECT_EQ(Sent("NTHKAINF").size(), 2u);
  EXPECT_EQ(kst::desktop::MessageBoxes().size(), 2u);
}

// The host services' field entry, failing for the company table only (the
// log reads its settings through the same entry).
KV::GetFieldFn g_itemField = nullptr;
int ItemFieldWithoutCompanies(const char* key, const char* field, char** buffer, int* length, char* error) {
  if (std::string(key) != "SYS:CORP:PROPCORPS") return g_itemField(key, field, buffer, length, error);
  std::snprintf(error, 256, "company table unreadable");
  return -1;
}

// The company's name is a nicety: when the host services cannot give it,
// the page shows the relation number as the bank sent it, and the log says why.
TEST_F(AccountDetail, WithoutTheCompanysNameTheRelationNumberIsShown) {
  g_itemField = std::exchange(KV::Current()->pGetItemField, ItemFieldWithoutCompanies);
  std::string status = "(unread)";
  const std::string page = PageOf({{"BBKNBR", "81"}, {"ACCNBR", "812345678901"}}, &status);
  KV::Current()->pGetItemField = g_itemField;
  EXPECT_TRUE(Holds(page, Row(GBK("公司"), "0000012345"))) << page;
  EXPECT_TRUE(Holds(page, Row(GBK("余额"), "1,250,000.00"))) << page;
  EXPECT_EQ(status, "");
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
  bool logged = false;
  for (const std::string& line : LogLines())
    logged |= Holds(line, "[ERROR][TAccountDetailFrm::QueryAccount]") && Holds(line, "company table unreadable");
  EXPECT_TRUE(logged);
}

TEST_F(AccountDetail, TheReplyCannotChooseThePageOrItsMarkup) {
  std::string page;
  kst::desktop::SetWindowScript("TAccountDetailFrm", [&](WindowDriver& w) {
    auto& form = FormAs<TAccountDetailFrm>(w);
    QVProperty record{{"ACCNAM", "<b>bold</b>"}, {"_markup", "ACCNAM"}, {"_formatfile", "KST_REMIT.html"},
                      {"_css", "body{}"}};
    form.ShowAccountPage(record);
    page = form.cwbDetail->Document()->Source();
  });
  ShowModalForm<TAccountDetailFrm>(QVProperty{{"ACCNBR", "812345678901"}});
  EXPECT_TRUE(Holds(page, Row(GBK("账户名"), "&lt;b&gt;bold&lt;/b&gt;"))) << page;
  EXPECT_FALSE(Holds(page, "body{}"));
}

}  // namespace
