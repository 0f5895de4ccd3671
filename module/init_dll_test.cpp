/*
 * Tests the module's start-up entry, InitModule, and its process-detach handling against the
 * fixture's host. A full start makes the five globals, binds two communication modules, gives the
 * host window to the application and logs that it is done. Each failing step shows one error box,
 * returns -1 and keeps the globals made before it. A second start reuses the host services object,
 * the local store is kept as the host read it, and detach deletes the globals while releasing only
 * the libraries the module loaded itself.
 */
#include "module/init_dll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "comm/qv_com.h"
#include "host/finance.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "host/vu_divod.h"
#include "module/exports.h"
#include "module/start_up_fixture_test.h"
#include "platform/process_state.h"
#include "platform/vcl/application.h"
#include "platform/win32/last_error.h"
#include "platform/win32/message_box.h"

namespace {

using kst_test::StartUpFixture;

// The globals that exist, in the order start-up makes them.
std::string MadeGlobals() {
  std::string made;
  auto add = [&](bool exists, const char* name) {
    // The first name goes in bare and each later one after a blank, so there is no leading space
    // and the result is "" when no global exists; with only g_SysInfo and g_VUDivod set it gives
    // "SysInfo VUDivod".
    if (exists) made += made.empty() ? name : std::string(" ") + name;
  };
  add(g_SysInfo, "SysInfo");
  add(g_VUDivod, "VUDivod");
  add(g_REVav, "REVav");
  add(g_SysProperty, "SysProperty");
  add(g_Finance, "Finance");
  return made;
}

// Adds helpers that change a library's export table after the fixture has published the host's
// handles.
class StartUp : public StartUpFixture {
 protected:
  // A library the host loaded, loaded again after its table changed.
  static void Reload(const char* file) {
    // Drops the host's reference so that the load in PublishHandles reads the changed table;
    // PublishHandles loads all six libraries again, not only this one.
    FreeLibrary(GetModuleHandleA(file));
    PublishHandles();
  }
  // Removes the export with this ordinal, then reloads the library.
  static void Without(const char* file, int ordinal) {
    kst::libraries::RemoveExport(file, ordinal);
    Reload(file);
  }
  // Same, but the export is named.
  static void Without(const char* file, const char* name) {
    kst::libraries::RemoveExport(file, name);
    Reload(file);
  }
};

TEST_F(StartUp, MakesTheFiveGlobalsAndHandsTheHostWindowToTheApplication) {
  EXPECT_EQ(InitModule(Kv()), 0);
  EXPECT_EQ(MadeGlobals(), "SysInfo VUDivod REVav SysProperty Finance");
  EXPECT_TRUE(InitDll::IsStarted());
  // The handle published as SYS:BASEDLL:MAINAPP becomes the application's window handle.
  EXPECT_EQ(Application->Handle, static_cast<HWND>(kst_test::kMainWindow));
  EXPECT_EQ(EasyCom::Modules().size(), 2u);
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
  // The log needs the host services, so this line also shows that the services were bound.
  EXPECT_TRUE(Logged("[INFO]Kestrum.InitModule Done"));
}

TEST_F(StartUp, EachFailingStepShowsItsTextAndKeepsWhatWasMadeBefore) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string shown;
    const char* made;
    bool language_bound;
    bool logged;  // the log needs the host services, bound at step 5
  };
  // Cases follow the order of start-up, so the made column only grows: a missing communication
  // entry leaves "SysInfo VUDivod", because the cryptography wrapper was made before it. In the
  // first four cases the texts are plain, because the language library is not yet usable.
  const std::vector<Case> cases = {
      {"sdk library missing", [] { kst::libraries::Unregister("ZOVUZ.dll"); }, "Load library for SDK failed.", "",
       false, false},
      {"sdk entry missing", [] { kst::libraries::RemoveExport("ZOVUZ.dll", 1); },
       "Get procaddress failed for: Init in SDK.", "", false, false},
      {"language library missing", [] { kst::libraries::Unregister("txr.dll"); }, "Load library for TXR failed.", "",
       false, false},
      {"language entry missing", [] { kst::libraries::RemoveExport("txr.dll", "GetMappedString"); },
       "Get procaddress failed for: GetMappedString in TXR.", "", false, false},
      {"host services entry missing", [] { kst::libraries::RemoveExport("kv.dll", 120); }, "text of QVFR039", "", true,
       false},
      {"application name missing", [] { kst_client::kv::Data().RemoveItem("SYS:BASE:APPNAM"); },
       "kv: no item \"SYS:BASE:APPNAM\"", "SysInfo", true, true},
      {"print handle missing, read before any wrapper",
       [] { kst_client::kv::Data().RemoveHandle("SYS:BASEDLL:PRINT"); }, "kv: no handle \"SYS:BASEDLL:PRINT\"",
       "SysInfo", true, true},
      {"cryptography entry missing", [] { Without("VUDivod.Dll", 9); }, "text of QVFR037", "SysInfo", true, true},
      {"communication entry missing", [] { Without("REVav.Dll", 1); }, "text of QVFR036", "SysInfo VUDivod", true,
       true},
      {"finance settings key missing",
       [] { kst::registry::FailOpen(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Quovan\\Business", ERROR_FILE_NOT_FOUND); },
       "text of QVMF108", "SysInfo VUDivod REVav SysProperty", true, true},
      {"finance entry missing", [] { Without("Tally.Dll", 6); }, "text of QVMF116", "SysInfo VUDivod REVav SysProperty",
       true, true},
      {"spreadsheet entry missing", [] { Without("RIDuver.Dll", "Save"); }, "text of QVMF117",
       "SysInfo VUDivod REVav SysProperty", true, true},
      {"print entry missing", [] { Without("Outform.Dll", "Preview"); }, "text of QVMF105",
       "SysInfo VUDivod REVav SysProperty Finance", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture ran SetUp once for the whole test, so each case resets the process and runs
    // SetUp again; TearDown at the end of the case removes the case's directory.
    kst::ResetProcessState();
    SetUp();
    // Texts are set for code page 936, the charset SetUp chose; "text of CODE" shows which code
    // the box took its text from.
    for (const char* code : {"QVFR039", "QVFR037", "QVFR036", "QVMF108", "QVMF116", "QVMF117", "QVMF105"})
      kst_client::txr::SetMessage(936, code, std::string("text of ") + code);
    c.arrange();

    EXPECT_EQ(InitModule(Kv()), -1);

    auto boxes = kst::desktop::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.shown);
    // The box has no caption and only the error icon flag.
    EXPECT_EQ(boxes[0].caption, "");
    EXPECT_EQ(boxes[0].flags, MB_ICONERROR);
    EXPECT_EQ(MadeGlobals(), c.made);
    EXPECT_FALSE(InitDll::IsStarted());
    EXPECT_EQ(EasyCom::Modules().count("TXR"), c.language_bound ? 1u : 0u);
    // When the language library is bound it holds one reference; a failure in the language entry
    // itself releases the library it loaded, leaving zero.
    EXPECT_EQ(kst::libraries::ReferenceCount("txr.dll"), c.language_bound ? 1 : 0);
    EXPECT_EQ(Logged("[INFO]Kestrum.InitModule Done"), c.logged);
    TearDown();
  }
}

TEST_F(StartUp, ASecondStartUpRebuildsTheGlobalsAndKeepsTheHostServicesObject) {
  ASSERT_EQ(InitModule(Kv()), 0);
  KV* host_services = KV::Current();
  // Clearing the recorded calls keeps only those made by the second start.
  kst_client::kv::ClearCalls();

  // The host's handle of a second call is not used for the host services.
  EXPECT_EQ(InitModule(nullptr), 0);

  EXPECT_EQ(KV::Current(), host_services);
  EXPECT_EQ(MadeGlobals(), "SysInfo VUDivod REVav SysProperty Finance");
  // The application name and all six handles are read before the first
  // wrapper (the cryptography wrapper publishes the main thread).
  std::vector<std::string> reads;
  // Keeps the calls with these three ordinals; the expected list fixes both which keys are read
  // and their order.
  for (const auto& call : kst_client::kv::Calls())
    if (call.ordinal == 160 || call.ordinal == 170 || call.ordinal == 121) reads.push_back(call.args.at(0));
  EXPECT_EQ(reads, (std::vector<std::string>{"SYS:BASE:APPNAM", "SYS:BASEDLL:VUDIVOD", "SYS:BASEDLL:REVAV",
                                             "SYS:BASEDLL:FINANCE", "SYS:BASEDLL:MAINAPP", "SYS:BASEDLL:PRINT",
                                             "SYS:BASEDLL:EXCEL", "SYS:BASE:MAINTHREADID"}));
}

// Start-up takes the local information store as the host read it, with
// whether its file was there: a file removed before the first window uses
// the store is still one the host read.
TEST_F(StartUp, TheStoreIsTakenAsTheHostReadItAtStartUp) {
  const std::string file = (dir_ / "localinfo.dat").string();
  const std::string read = "[HKRECVINFO]\r\nCRTSQN=1 ;CRTACC=1\r\n";
  // The file exists but holds other text than the store the host hands over, so the checks show
  // where the saved data comes from.
  std::ofstream(file) << "the host's store file";
  auto& data = kst_client::kv::Data();
  data.SetItem("SYS:LOCALFILE:LOCALINFO", file);
  data.SetItem("SYS:LOCALFILE:SYSDATADIR", dir_.string() + "\\");
  data.SetText("SYS:LOCALFILE:LOCALINFODATA", read);
  ASSERT_EQ(InitModule(Kv()), 0);
  // Removing the file and changing the host's text after start-up must change neither what was
  // saved nor whether it counts as saved in a file.
  std::filesystem::remove(file);
  data.SetText("SYS:LOCALFILE:LOCALINFODATA", "[HKRECVINFO]\r\n");
  EXPECT_TRUE(g_SysInfo->LocalInfo.SavedInFile());
  EXPECT_EQ(g_SysInfo->LocalInfo.GetSavedData(), read);
}

TEST_F(StartUp, DetachDeletesTheGlobalsAndReleasesOnlyTheLibrariesTheModuleLoaded) {
  // The host's own references to the cryptography library, which detach must leave as they were.
  const int host_references = kst::libraries::ReferenceCount("VUDivod.Dll");
  // A detach before any start returns 1 and makes nothing.
  EXPECT_EQ(InitDll::HandleDllReason(nullptr, InitDll::kProcessDetach), 1);  // nothing started: nothing to do
  EXPECT_EQ(MadeGlobals(), "");

  ASSERT_EQ(InitModule(Kv()), 0);
  // Detach keeps the host services library loaded, so its count after start is the one to keep.
  const int kv_references = kst::libraries::ReferenceCount("kv.dll");
  EXPECT_EQ(InitDll::HandleDllReason(nullptr, InitDll::kProcessDetach), 1);

  EXPECT_EQ(MadeGlobals(), "");
  EXPECT_FALSE(InitDll::IsStarted());
  EXPECT_TRUE(EasyCom::Modules().empty());
  EXPECT_EQ(EasyCom::BoundEntries(), 0);
  // The SDK and language libraries are the module's own loads, so detach brings both to zero
  // references.
  EXPECT_EQ(kst::libraries::ReferenceCount("ZOVUZ.dll"), 0);
  EXPECT_EQ(kst::libraries::ReferenceCount("txr.dll"), 0);
  EXPECT_EQ(kst::libraries::ReferenceCount("kv.dll"), kv_references);
  EXPECT_EQ(kst::libraries::ReferenceCount("VUDivod.Dll"), host_references);
  EXPECT_NE(KV::Current(), nullptr);
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
}

}  // namespace
