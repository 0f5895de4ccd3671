/*
 * Checks library binding against fake libraries registered with the platform's library registry.
 * The tests cover both libraries bound and released, a missing SDK or TXR entry naming itself and
 * leaving nothing loaded, an unloadable library releasing nothing, and paths built from the
 * application folder. Reference counts from the registry show that each load was matched by a
 * free. The last test drives LibraryBuffer with a recording release to check that each buffer goes
 * back once and in the order asked, and never after Forget or without a release.
 */
#include "host/library_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>
#include <functional>

#include "client/zovuz/zovuz.h"
#include "core/t_exception.h"
#include "host/library_buffer.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace {

// Target of every fake TXR export; binding needs only a non-null address, and nothing here calls
// it.
int Stub() { return 0; }

// The same 19 names, in the same order, as the TXR rows of the binding.
const char* const kTxrNames[] = {
    "FreeBuffer",
    "UnLoad",
    "GetCurrentCharset",
    "GetLanguageName",
    "GetSupportedLanguages",
    "SetCurrentLanguage",
    "GetVCLString",
    "GetString",
    "GetMappedString",
    "UpdateResourceDB",
    "GB2Big5",
    "Big52GB",
    "Init",
    "GetFieldTransformDef",
    "GetFieldDef",
    "GetInterfaceDef",
    "GetRequestDef",
    "GetInterfaceFieldDef",
    "GetRequestInterfaceDef",
};

// A language library exporting its 19 entries by name.
void RegisterFakeTxr() {
  // Each name becomes an export of "txr.dll" in the registry, so LoadTxr can resolve it by name.
  std::vector<kst::libraries::Export> exports;
  for (const char* name : kTxrNames) exports.push_back(kst::libraries::Entry(name, 0, Stub));
  kst::libraries::Register("txr.dll", exports);
}

// Runs a load and returns the message of the TException it threw, or an empty string when it
// returned normally; other exception types pass through.
std::string Failure(const std::function<int()>& bind) {
  try {
    bind();
  } catch (const TException& e) {
    return e.Message;
  }
  return "";
}

TEST(LibraryBinding, BindsBothLibrariesUnderTheirNames) {
  kst_client::RegisterZovuz();
  RegisterFakeTxr();
  // Dirties the error text so the all-zero check below shows that the loads cleared it.
  EasyCom::ErrorText()[0] = 'x';
  EXPECT_EQ(InitDll::LoadSdk("ZOVUZ.dll"), 0);
  EXPECT_EQ(EasyCom::LoadTxr("txr.dll"), 0);
  // The 32 SDK rows plus the 19 TXR rows.
  EXPECT_EQ(EasyCom::BoundEntries(), 32 + 19);
  EXPECT_EQ(EasyCom::Modules().size(), 2u);
  EXPECT_EQ(EasyCom::Find("SDKXmlComm"), GetProcAddress(EasyCom::Modules().at("SDK"), "SDKXmlComm"));
  EXPECT_NE(EasyCom::EntryPoints().SDKXmlComm, nullptr);
  EXPECT_NE(EasyCom::EntryPoints().TXRGetString, nullptr);
  EXPECT_EQ(EasyCom::Find("TXRGetRequestInterfaceDef"),
            GetProcAddress(EasyCom::Modules().at("TXR"), "GetRequestInterfaceDef"));
  // An unknown TXR name and a bare export name without the prefix both come back null.
  EXPECT_EQ(EasyCom::Find("TXRNoSuchEntry"), nullptr);
  EXPECT_EQ(EasyCom::Find("GetString"), nullptr);
  const char* error = EasyCom::ErrorText();
  EXPECT_TRUE(std::all_of(error, error + EasyCom::kErrorTextSize, [](char c) { return c == '\0'; }));

  EXPECT_EQ(EasyCom::UnloadAll(), 0);
  EXPECT_EQ(EasyCom::BoundEntries(), 0);
  EXPECT_TRUE(EasyCom::Modules().empty());
  // Zero counts show that UnloadAll freed each library as many times as it was loaded.
  EXPECT_EQ(kst::libraries::ReferenceCount("ZOVUZ.dll"), 0);
  EXPECT_EQ(kst::libraries::ReferenceCount("txr.dll"), 0);
}

// Each case removes one SDK ordinal, and the message gives the table name without its "SDK"
// prefix, e.g. ordinal 3000, SDKXmlComm, is reported as XmlComm. Ordinal 1400 fails like the rest
// because every SDK row is kRequired.
TEST(LibraryBinding, MissingSdkEntryNamesItAndLeavesNothingBound) {
  struct Case {
    const char* name;
    int removed;
    const char* message;
  } cases[] = {
      {"first", 1, "Get procaddress failed for: Init in SDK."},
      {"release entry", 2000, "Get procaddress failed for: FreeBuffer in SDK."},
      {"exchange", 3000, "Get procaddress failed for: XmlComm in SDK."},
      {"one never called", 1400, "Get procaddress failed for: SetConfig in SDK."},
  };
  for (const auto& c : cases) {
    // Starts each case from fresh process state, the binding's Tables included, before registering
    // the fake SDK again.
    kst::ResetProcessState();
    kst_client::RegisterZovuz();
    kst::libraries::RemoveExport("ZOVUZ.dll", c.removed);
    EXPECT_EQ(Failure([] { return InitDll::LoadSdk("ZOVUZ.dll"); }), c.message) << c.name;
    EXPECT_EQ(EasyCom::BoundEntries(), 0) << c.name;
    EXPECT_TRUE(EasyCom::Modules().empty()) << c.name;
    EXPECT_EQ(kst::libraries::ReferenceCount("ZOVUZ.dll"), 0) << c.name;
  }
}

// The SDK binds first, so the failed TXR bind must free it along with txr.dll.
TEST(LibraryBinding, MissingTxrEntryReleasesTheSdkToo) {
  kst_client::RegisterZovuz();
  RegisterFakeTxr();
  kst::libraries::RemoveExport("txr.dll", "GetString");
  ASSERT_EQ(InitDll::LoadSdk("ZOVUZ.dll"), 0);
  EXPECT_EQ(Failure([] { return EasyCom::LoadTxr("txr.dll"); }), "Get procaddress failed for: GetString in TXR.");
  EXPECT_EQ(EasyCom::BoundEntries(), 0);
  EXPECT_TRUE(EasyCom::Modules().empty());
  EXPECT_EQ(kst::libraries::ReferenceCount("ZOVUZ.dll"), 0);
  EXPECT_EQ(kst::libraries::ReferenceCount("txr.dll"), 0);
}

// txr.dll is never registered here, so its load fails while the SDK keeps its handle and all 32
// slots.
TEST(LibraryBinding, UnloadableLibraryReleasesNothing) {
  kst_client::RegisterZovuz();
  ASSERT_EQ(InitDll::LoadSdk("ZOVUZ.dll"), 0);
  EXPECT_EQ(Failure([] { return EasyCom::LoadTxr("txr.dll"); }), "Load library for TXR failed.");
  EXPECT_EQ(EasyCom::Modules().count("SDK"), 1u);
  EXPECT_EQ(EasyCom::BoundEntries(), 32);
  // With the fake SDK unregistered, the SDK load now fails the same way.
  kst::libraries::Unregister("ZOVUZ.dll");
  EasyCom::UnloadAll();
  EXPECT_EQ(Failure([] { return InitDll::LoadSdk("ZOVUZ.dll"); }), "Load library for SDK failed.");
}

TEST(LibraryBinding, LoadsFromTheApplicationFolder) {
  char program[1024] = {};
  std::string path(program, GetModuleFileNameA(nullptr, program, sizeof program));
  // The folder is cut at the last '/' of the program path; the assertion stops the test when there
  // is none.
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(EasyCom::LibraryPath("ZOVUZ.dll"), folder + "ZOVUZ.dll");
  // A name holding backslashes is returned as given.
  EXPECT_EQ(EasyCom::LibraryPath("C:\\Quovan\\txr.dll"), "C:\\Quovan\\txr.dll");
}

// The guard of a library's buffer: each buffer back once, in the order the
// caller asks, never a null one, and none that a failed call left behind.
TEST(LibraryBuffer, GivesEachBufferBackOnceThroughItsRelease) {
  // The release records the text of each buffer it is handed, in order.
  std::vector<std::string> released;
  auto release = [&](char* data) { released.push_back(data); };
  char first[] = "first", second[] = "second", left[] = "left";
  struct Case {
    const char* name;
    std::function<void()> use;
    std::vector<std::string> released;
  } cases[] = {
      {"at the end of the scope", [&] { *LibraryBuffer<char>(release).Out() = first; }, {"first"}},
      {"nothing handed out", [&] { LibraryBuffer<char>(release).Out(); }, {}},
      {"in the order asked",
       [&] {
         LibraryBuffer<char> a(release), b(release);
         *a.Out() = first;
         *b.Out() = second;
         a.Release();
         b.Release();
       },
       {"first", "second"}},
      {"slot reused: the earlier buffer first",
       [&] {
         // The second Out() first gives back the buffer the slot holds, and the destructor then
         // releases the second one.
         LibraryBuffer<char> a(release);
         *a.Out() = first;
         *a.Out() = second;
       },
       {"first", "second"}},
      {"left by a failed call",
       [&] {
         LibraryBuffer<char> a(release);
         *a.Out() = left;
         // Forget drops the pointer, so the destructor has nothing to release.
         a.Forget();
       },
       {}},
      {"library without a release entry", [&] { *LibraryBuffer<char>(nullptr).Out() = first; }, {}},
  };
  for (const auto& c : cases) {
    released.clear();
    c.use();
    EXPECT_EQ(released, c.released) << c.name;
  }
  // Copy(3) keeps the embedded NUL, Copy with 0 or a negative length gives "", and Text stops at
  // the first NUL.
  LibraryBuffer<char> bytes(release);
  char with_nul[] = {'a', '\0', 'b', '\0'};
  *bytes.Out() = with_nul;
  EXPECT_EQ(bytes.Copy(3), std::string("a\0b", 3));
  EXPECT_EQ(bytes.Copy(0), "");
  EXPECT_EQ(bytes.Copy(-1), "");
  EXPECT_EQ(bytes.Text(), "a");
}

}  // namespace
