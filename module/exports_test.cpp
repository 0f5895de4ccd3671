/*
 * Tests the exports against a host simulated by StartUpFixture. FindCommand is checked on its own;
 * every other test starts the module with InitModule, sets the user's status and rights with
 * SetUser, and looks only at outside effects: the menu text, log lines, message boxes, shell calls
 * and shown windows. Loops over cases reset process state and run SetUp and TearDown by hand, so
 * each case starts with a fresh module.
 */
#include "module/exports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "module/start_up_fixture_test.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_driver.h"
#include "platform/process_state.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/win32/message_box.h"
#include "tests/host_services_support.h"

namespace {

using kst_test::StartUpFixture;

// These are rights lines for one business as operator (BUSOPR) or as authoriser (BUSAUT), plus an
// unrelated business. The tests below show that the operator may remit but not approve, the
// authoriser may do the reverse, and the third gets an empty menu.
const std::vector<std::string> kOperate = {"BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=HK ;OPRSTP=BUSOPR"};
const std::vector<std::string> kAuthorise = {"BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=HK ;OPRSTP=BUSAUT"};
const std::vector<std::string> kOtherBusiness = {"BUSCOD=N20020 ;BUSMOD=00001 ;MODALS=CN ;OPRSTP=BUSOPR"};

TEST(CommandTable, CommandTextSelectsItsRow) {
  struct Case {
    const char* name;
    const char* text;
    const char* routine;  // null: no row, nothing happens
  } cases[] = {
      {"fixed deposit", "1", "OpenFixedDepositForm"},
      {"transfer within the bank", "2", "OpenRemitForm(0)"},
      {"overseas", "3", "OpenRemitForm(1)"},
      {"to the mainland", "4", "OpenRemitForm(2)"},
      {"within Hong Kong", "5", "OpenRemitForm(3)"},
      {"payee book", "6", "OpenPayeeEditForm"},
      {"interest rates", "7", "OpenIntRateQueryForm"},
      {"exchange rates", "8", "OpenFxRateQueryForm"},
      {"approve", "11", "OpenApprovalForm(0)"},
      {"cancel", "12", "OpenApprovalForm(1)"},
      {"query", "13", "OpenApprovalForm(2)"},
      {"deposit terms", "14", "OpenWebInfoPage(DEPOSIT)"},
      {"remittance terms", "15", "OpenWebInfoPage(REMIT)"},
      {"agreement", "16", "OpenWebInfoPage(NETBANK)"},
      {"fees", "17", "OpenWebInfoPage(FEE)"},
      {"hexadecimal", "0x0B", "OpenApprovalForm(0)"},
      {"hexadecimal, capital X, small digit", "0X0b", "OpenApprovalForm(0)"},
      {"leading blank", " 7", "OpenIntRateQueryForm"},
      {"letters after the number", "7ab", "OpenIntRateQueryForm"},
      {"gap 9", "9", nullptr},
      {"gap 10", "10", nullptr},
      {"zero", "0", nullptr},
      {"above the table", "18", nullptr},
      {"negative", "-3", nullptr},
      {"empty", "", nullptr},
      {"letters only", "abc", nullptr},
      {"null text", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Exports::Command* row = Exports::FindCommand(c.text);
    // A null routine means the number is outside the table, as with the gaps 9 and 10, zero, 18 or
    // "-3".
    if (!c.routine) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->Routine, c.routine);
  }
}

class Exported : public StartUpFixture {
 protected:
  void SetUp() override {
    StartUpFixture::SetUp();
    // What a window reads when it is made.
    kst_client::kv::Data().SetItem("SYS:LOCALFILE:CSHELP", "C:\\Help\\cs.chm");
    kst_client::kv::Data().SetItem("SYS:BASE:SIMULATETAB", "0");
    kst_client::kv::Data().SetItem("SYS:BASE:ALIGN", "1");
    kst_client::kv::Data().SetIni("SYS:PROP:HOSTPARAM", "[NCHKACCY]\r\n21=HKD\r\n");
    // The VIDOZEURL section supplies the addresses that commands 14 to 17 open, as
    // WebPageCommandsOpenTheirAddress checks.
    kst_client::kv::Data().SetIni("SYS:PROP:SYSPARAM",
                                  "[VIDOZEURL]\r\nDEPOSIT=https://bank.example/deposit\r\n"
                                  "REMIT=https://bank.example/remit\r\nNETBANK=https://bank.example/netbank\r\n"
                                  "FEE=https://bank.example/fee\r\n");
  }

  // Web-page commands reach the user through the shell, so the file of each shell call, in call
  // order, is the list of pages opened.
  static std::vector<std::string> OpenedPages() {
    std::vector<std::string> files;
    for (const auto& call : kst::desktop::ShellCalls()) files.push_back(call.file);
    return files;
  }

  // The menu through a buffer of the module's own.
  static std::string Menu() {
    char* text = nullptr;
    GetConfig(&text);
    // "(none)" tells a buffer that was never handed out apart from an empty menu, which comes back
    // as "".
    if (!text) return "(none)";
    std::string menu = text;
    FreeBuffer(text);
    return menu;
  }
};

TEST_F(Exported, GetConfigHandsOutTheMenuOfTheUsersRights) {
  ASSERT_EQ(InitModule(Kv()), 0);
  const std::string menu = Menu();
  // rfind at position 0 checks that the menu starts with the header; the fixture's default user
  // sees command 11, and the approval key is the menu's last line.
  EXPECT_EQ(menu.rfind("[INFO]\r\nMODULE_NAME=Kestrum\r\n[ONLINE-MENU]\r\n", 0), 0u) << menu;
  EXPECT_NE(menu.find("COMMAND=11 ;"), std::string::npos);
  EXPECT_TRUE(menu.ends_with("KEY=N20010Auth ;COMMAND=11\r\n"));

  // A caller's buffer is written in place: the menu, its NUL, nothing more.
  std::vector<char> buffer(menu.size() + 8, 'x');
  char* text = buffer.data();
  GetConfig(&text);
  EXPECT_EQ(text, buffer.data());
  EXPECT_EQ(std::string(buffer.data()), menu);
  // The buffer has 8 spare bytes of 'x'. The byte just past the NUL still being 'x' shows that
  // exactly size + 1 bytes were written.
  EXPECT_EQ(buffer[menu.size() + 1], 'x');

  SetUser(1, kOperate);
  EXPECT_EQ(Menu().find("COMMAND=11 ;"), std::string::npos);
  SetUser(1, kOtherBusiness);
  // The result is an empty string, not "(none)": a started module with an active user hands out a
  // buffer even when the rights filter leaves no line.
  EXPECT_EQ(Menu(), "");
}

TEST_F(Exported, GetConfigLeavesTheCallersPointerWithoutAStartedModuleOrAnActiveUser) {
  struct Case {
    const char* name;
    int status;
    bool start;
    bool print_entry;  // false: start-up fails at its last step
  } cases[] = {
      {"never started", 1, false, true},
      {"start-up failed at its last step", 1, true, false},
      {"status 0", 0, true, true},
      {"status 2", 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's SetUp has already run once; each case clears process state and sets up anew,
    // paired with the TearDown at the end of the case.
    kst::ResetProcessState();
    SetUp();
    SetUser(c.status, kOperate);
    // Removing Preview from Outform.Dll and republishing the handles makes start-up fail late,
    // after g_SysInfo exists, so only the started flag keeps both exports idle.
    if (!c.print_entry) {
      kst::libraries::RemoveExport("Outform.Dll", "Preview");
      FreeLibrary(GetModuleHandleA("Outform.Dll"));
      PublishHandles();
    }
    if (c.start) InitModule(Kv());

    char* text = nullptr;
    GetConfig(&text);
    EXPECT_EQ(text, nullptr);
    char own[] = "unchanged";
    text = own;
    GetConfig(&text);
    EXPECT_EQ(text, own);
    EXPECT_STREQ(own, "unchanged");
    // Command 17 would open the FEE page through the shell, so no recorded shell call shows that
    // CallFunc did nothing either.
    EXPECT_EQ(CallFunc("17", 0, 0, 0), 0);
    EXPECT_TRUE(OpenedPages().empty());
    TearDown();
  }
}

TEST_F(Exported, WebPageCommandsOpenTheirAddress) {
  ASSERT_EQ(InitModule(Kv()), 0);
  // "0x11" is read as 17, the FEE page, so the four addresses come back in command order.
  for (const char* command : {"14", "15", "16", "0x11"}) EXPECT_EQ(CallFunc(command, 0, 0, 0), 0);
  EXPECT_EQ(OpenedPages(), (std::vector<std::string>{"https://bank.example/deposit", "https://bank.example/remit",
                                                     "https://bank.example/netbank", "https://bank.example/fee"}));
}

TEST_F(Exported, CallFuncRunsOnlyWhatTheMenuShowsTheUser) {
  struct Case {
    const char* name;
    int status;
    std::vector<std::string> rights;
    const char* command;
    std::string logged;       // the line the command leaves in the log ("": none looked for)
    std::string window = "";  // the window the command opens
  };
  const std::string refused = " refused: the user's rights do not allow it.";
  // The same refusal is checked with decimal and with hexadecimal text. Status 2 is refused by
  // UserMayRun's status test even with operator rights.
  const std::vector<Case> cases = {
      {"operator approving", 1, kOperate, "11", "[ERROR][CallFunc]Command 11" + refused},
      {"operator, approval key by hexadecimal", 1, kOperate, "0x0B", "[ERROR][CallFunc]Command 11" + refused},
      {"authoriser approving", 1, kAuthorise, "11", "", "THKHandleFrm"},
      {"authoriser remitting", 1, kAuthorise, "3", "[ERROR][CallFunc]Command 3" + refused},
      {"operator remitting", 1, kOperate, "3", "", "TRemitFrm"},
      {"no rights in this business, web page", 1, kOtherBusiness, "17", "[ERROR][CallFunc]Command 17" + refused},
      {"user not active, web page", 2, kOperate, "17", "[ERROR][CallFunc]Command 17" + refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kst::ResetProcessState();
    SetUp();
    ASSERT_EQ(InitModule(Kv()), 0);
    SetUser(c.status, c.rights);
    kst_test::SetWindowItems(log_path_);

    EXPECT_EQ(CallFunc(c.command, 0, 0, 0), 0);

    if (!c.logged.empty()) {
      EXPECT_TRUE(Logged(c.logged)) << ::testing::PrintToString(LogLines());
    }
    const auto windows = kst::desktop::Windows();
    // A permitted form command shows exactly one window; a refused one shows none.
    EXPECT_EQ(windows.size(), c.window.empty() ? 0u : 1u);
    if (!windows.empty()) {
      EXPECT_EQ(windows[0].class_name, c.window);
    }
    // No case may reach the shell, not even the refused web-page command 17.
    EXPECT_TRUE(OpenedPages().empty());
    TearDown();
  }
}

TEST_F(Exported, AFailureInsideAnExportIsLoggedAndShownNotThrown) {
  ASSERT_EQ(InitModule(Kv()), 0);
  kst_client::kv::FailOrdinal(120, "host services gone");  // the user's status can no longer be read

  char* text = nullptr;
  GetConfig(&text);
  EXPECT_EQ(CallFunc("17", 0, 0, 0), 0);

  EXPECT_EQ(text, nullptr);
  EXPECT_TRUE(OpenedPages().empty());
  auto boxes = kst::desktop::MessageBoxes();
  // There is one box per export: GetConfig and CallFunc each catch the failure in their own guard,
  // show its text with the error icon and return normally.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "host services gone");
  EXPECT_EQ(boxes[0].flags, MB_ICONERROR);
  EXPECT_TRUE(Logged("[ERROR][GetConfig]host services gone"));
  EXPECT_TRUE(Logged("[ERROR][CallFunc]host services gone"));
}

TEST_F(Exported, WindowCommandsShowTheirWindowOwnedByTheApplicationAndFreeIt) {
  ASSERT_EQ(InitModule(Kv()), 0);
  kst_test::SetWindowItems(log_path_);
  const struct {
    const char* command;
    const char* window;
    const char* exit;
  } rows[] = {{"1", "TFixedDepositeFrm", "QVBitBtn1"},
              {"2", "TRemitFrm", "btExit"},
              {"3", "TRemitFrm", "btExit"},
              {"4", "TRemitFrm", "btExit"},
              {"5", "TRemitFrm", "btExit"},
              {"7", "TINTRateQryFrm", "btExit"},
              {"8", "TFXRateQryFrm", "btExit"}};
  for (const auto& [command, window, exit] : rows) {
    SCOPED_TRACE(command);
    bool modal = false;
    TComponent* owner = nullptr;
    // The script runs when the window appears. It records whether the form is modal and who owns
    // it, then clicks the form's exit button so that ShowModal returns.
    kst::desktop::SetWindowScript(window, [&](kst::desktop::WindowDriver& w) {
      modal = w.Form().Modal();
      owner = w.Form().Owner();
      w.Click(exit);
    });
    EXPECT_EQ(CallFunc(command, 0, 0, 0), 0);
    EXPECT_TRUE(modal);
    EXPECT_EQ(owner, Application);
    // No component is left on Application, so the form made with it as owner was freed after its
    // modal run.
    EXPECT_EQ(Application->ComponentCount(), 0);
  }
  EXPECT_EQ(kst::desktop::Windows().size(), 7u);

  // A window that cannot be made is reported; nothing leaves the export.
  kst_client::kv::FailOrdinal(110, "host settings gone");  // read as the window is made
  // Making the form now throws. The count staying at 7 shows no window appeared, and zero
  // components show that the failed form left nothing owned by Application.
  EXPECT_EQ(CallFunc("8", 0, 0, 0), 0);
  EXPECT_EQ(kst::desktop::Windows().size(), 7u);
  EXPECT_TRUE(Logged("[ERROR][CallFunc]host settings gone"));
  EXPECT_EQ(Application->ComponentCount(), 0);
}

}  // namespace
