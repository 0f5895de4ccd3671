/*
 * Checks that Register makes the five names resolvable through GetProcAddress, and that Load
 * answers only for a scripted path with kind SALY while still recording every call.
 */
#include "client/riduver/riduver.h"

#include <gtest/gtest.h>

#include "platform/win32/libraries.h"

namespace {

namespace riduver = kst_client::riduver;
using LoadFn = const char* (*)(const char*, const char*, const char*);

class RiduverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    riduver::Register();
    // The name is given in upper case while kFileName is "RIDuver.Dll", so the assertion expects
    // the library table to match names without regard to case.
    lib_ = LoadLibraryA("RIDUVER.DLL");
    ASSERT_NE(lib_, nullptr);
  }
  HMODULE lib_ = nullptr;
};

TEST_F(RiduverTest, ExportsTheFiveNamesTheWrapperBinds) {
  for (const char* name : {"Save", "Load", "SaveExcelFile", "LoadExcelFile", "InitDll"})
    EXPECT_NE(GetProcAddress(lib_, name), nullptr) << name;
}

TEST_F(RiduverTest, LoadAnswersTheScriptedTextForAKnownPathAndKind) {
  const std::string text = "#TITLE=Salary\r\nACCNBR=001 ;AMOUNT=10.00\r\n";
  riduver::ScriptLoad("C:\\data\\pay.xls", text);
  auto load = reinterpret_cast<LoadFn>(reinterpret_cast<void (*)()>(GetProcAddress(lib_, "Load")));

  struct Case {
    const char* name;
    const char* kind;
    const char* path;
    bool answers;
  } cases[] = {
      {"scripted path", "SALY", "C:\\data\\pay.xls", true},
      {"path not scripted", "SALY", "C:\\data\\other.xls", false},
      {"other kind", "BANK", "C:\\data\\pay.xls", false},
  };
  for (const Case& c : cases) {
    // Each result is checked before the next load, since the returned text lives only until the
    // next Load call.
    const char* got = load(c.kind, c.path, "C:\\data\\");
    if (c.answers) {
      ASSERT_NE(got, nullptr) << c.name;
      EXPECT_EQ(std::string(got), text) << c.name;
    } else {
      EXPECT_EQ(got, nullptr) << c.name;
    }
  }
  // Three calls are recorded although two answered null, because Load records a call before
  // checking the kind and the path.
  ASSERT_EQ(riduver::LoadCalls().size(), 3u);
  EXPECT_EQ(riduver::LoadCalls()[0].kind, "SALY");
  EXPECT_EQ(riduver::LoadCalls()[0].data_folder, "C:\\data\\");
  // Load is not one of the counted entries, so this stays 0 after three loads.
  EXPECT_EQ(riduver::UnusedEntryCalls(), 0);
}

}  // namespace
