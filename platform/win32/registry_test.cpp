#include "platform/win32/registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/machine_folder.h"
#include "platform/process_state.h"

namespace {

namespace fs = std::filesystem;
using kst::registry::StoredValue;

const char* kKey = "SOFTWARE\\ZRK\\Quovan\\Business";

std::string Query(HKEY h, const char* name, LONG* status = nullptr) {
  BYTE data[256] = {};
  DWORD length = sizeof data;
  LONG rc = RegQueryValueExA(h, name, nullptr, nullptr, data, &length);
  if (status) *status = rc;
  return rc == ERROR_SUCCESS ? std::string(reinterpret_cast<char*>(data), length) : std::string();
}

std::vector<std::string> Enumerate(HKEY h, LONG* last) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[256] = {};
    DWORD length = sizeof name;
    *last = RegEnumValueA(h, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (*last != ERROR_SUCCESS) return names;
    names.emplace_back(name, length);
  }
}

TEST(Registry, KeysIgnoreCaseAndValuesKeepTheirOrder) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &h), ERROR_SUCCESS);
  auto set = [&](const char* name, const std::string& text) {
    return RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
  };
  EXPECT_EQ(set("Zeta", "1"), ERROR_SUCCESS);
  EXPECT_EQ(set("Alpha", "2"), ERROR_SUCCESS);
  EXPECT_EQ(set("ZETA", "3"), ERROR_SUCCESS);  // same value, replaced in place
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);

  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\zrk\\QUOVAN\\business", 0, KEY_READ, &h), ERROR_SUCCESS);
  LONG last = 0;
  EXPECT_EQ(Enumerate(h, &last), (std::vector<std::string>{"Zeta", "Alpha"}));
  EXPECT_EQ(last, ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(Query(h, "zeta"), std::string("3\0", 2));
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
  EXPECT_EQ(kst::registry::OpenHandleCount(), 0);
}

TEST(Registry, PathPiecesAreSplitOnBackslashOnly) {
  // Window placements use Base64 key names, which may hold "/".
  kst::registry::SetString(HKEY_CURRENT_USER, "\\Software\\Temp\\SEtL/ZnJt\\", "W", "1");
  EXPECT_TRUE(kst::registry::KeyExists(HKEY_CURRENT_USER, "Software\\Temp\\SEtL/ZnJt"));
  EXPECT_FALSE(kst::registry::KeyExists(HKEY_CURRENT_USER, "Software\\Temp\\SEtL"));
  EXPECT_FALSE(kst::registry::KeyExists(HKEY_LOCAL_MACHINE, "Software\\Temp\\SEtL/ZnJt"));
}

TEST(Registry, ResultCodes) {
  kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, std::string(255, 'n'), "x");
  kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "Long", std::string(300, 'v'));
  HKEY h = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(h, nullptr);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &h), ERROR_SUCCESS);

  char name[256];
  DWORD name_length = 255;  // no room for the NUL after 255 characters
  EXPECT_EQ(RegEnumValueA(h, 0, name, &name_length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  name_length = 256;
  EXPECT_EQ(RegEnumValueA(h, 0, name, &name_length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(name_length, 255u);

  BYTE data[256];
  DWORD length = sizeof data;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(h, "Long", nullptr, &type, data, &length), ERROR_MORE_DATA);
  EXPECT_EQ(length, 301u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  length = 0;
  EXPECT_EQ(RegQueryValueExA(h, "Long", nullptr, nullptr, nullptr, &length), ERROR_SUCCESS);
  EXPECT_EQ(length, 301u);
  LONG status = 0;
  Query(h, "Absent", &status);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);

  const BYTE one[] = {'1', 0};
  EXPECT_EQ(RegSetValueExA(h, "X", 0, REG_SZ, one, 2), ERROR_ACCESS_DENIED);  // read-only handle
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(h, "Long", nullptr, nullptr, nullptr, &length), ERROR_INVALID_HANDLE);
}

TEST(Registry, DataComesBackAsStored) {
  // A REG_SZ set without its NUL, and binary bytes, are returned byte for byte.
  kst::registry::SetValue(HKEY_LOCAL_MACHINE, kKey, "Bare", REG_SZ, "abc");
  kst::registry::SetValue(HKEY_LOCAL_MACHINE, kKey, "", REG_BINARY, std::string("\0\xFF", 2));
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &h), ERROR_SUCCESS);
  EXPECT_EQ(Query(h, "Bare"), "abc");
  EXPECT_EQ(Query(h, nullptr), std::string("\0\xFF", 2));
  RegCloseKey(h);
}

TEST(Registry, InjectedFailures) {
  HKEY h = nullptr;
  kst::registry::FailOpen(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Locked");
  EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "software\\zrk\\locked", &h), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(kst::registry::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Locked"));

  kst::registry::FailWrites(HKEY_LOCAL_MACHINE, kKey, ERROR_WRITE_FAULT);
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &h), ERROR_SUCCESS);
  const BYTE one[] = {'1', 0};
  EXPECT_EQ(RegSetValueExA(h, "X", 0, REG_SZ, one, 2), ERROR_WRITE_FAULT);
  EXPECT_FALSE(kst::registry::GetValue(HKEY_LOCAL_MACHINE, kKey, "X"));
  RegCloseKey(h);

  kst::ResetProcessState();
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Locked", &h), ERROR_SUCCESS);
  RegCloseKey(h);
}

class RegistryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kst_registry_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    kst::SetMachineFolder(folder_.string());
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string File() const { return (folder_ / "registry.txt").string(); }
  fs::path folder_;
};

TEST_F(RegistryFile, ChangesSurviveARestart) {
  ASSERT_TRUE(kst::registry::UseMachineFolder());
  EXPECT_EQ(kst::registry::AttachedFile(), File());
  const std::string odd("\0 %\xB9\xE3\n=", 7);
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\PageSetup", &h), ERROR_SUCCESS);
  RegSetValueExA(h, "header", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd.data()), 7);
  RegSetValueExA(h, "", 0, REG_BINARY, nullptr, 0);
  RegCloseKey(h);
  kst::registry::CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Empty");
  ASSERT_TRUE(fs::exists(File()));

  kst::ResetProcessState();  // a restart of the host shell
  kst::SetMachineFolder(folder_.string());
  EXPECT_FALSE(kst::registry::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Empty"));
  ASSERT_TRUE(kst::registry::UseMachineFolder());
  const char* page_setup = "SOFTWARE\\MICROSOFT\\Internet Explorer\\PageSetup";
  EXPECT_EQ(kst::registry::ValueNames(HKEY_CURRENT_USER, page_setup), (std::vector<std::string>{"header", ""}));
  auto header = kst::registry::GetValue(HKEY_CURRENT_USER, page_setup, "header");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->bytes, odd);
  EXPECT_EQ(header->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(kst::registry::GetValue(HKEY_CURRENT_USER, page_setup, "")->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_TRUE(kst::registry::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Empty"));
}

TEST_F(RegistryFile, DamagedFileIsNeitherLoadedNorOverwritten) {
  { std::ofstream(File()) << "KSTREG 1\nvalue before any key 1 x\n"; }
  kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "Kept", "1");
  EXPECT_FALSE(kst::registry::UseMachineFolder());
  EXPECT_EQ(kst::registry::AttachedFile(), "");
  EXPECT_TRUE(kst::registry::GetValue(HKEY_LOCAL_MACHINE, kKey, "Kept"));
  kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "More", "2");
  std::stringstream text;
  text << std::ifstream(File()).rdbuf();
  EXPECT_EQ(text.str(), "KSTREG 1\nvalue before any key 1 x\n");
}

TEST_F(RegistryFile, UnwritableFileIsReportedByTheWrite) {
  fs::create_directories(folder_ / "gone");
  ASSERT_TRUE(kst::registry::UseFile((folder_ / "gone" / "registry.txt").string()));
  fs::remove_all(folder_ / "gone");
  HKEY h = nullptr;
  EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &h), ERROR_WRITE_FAULT);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(kst::registry::OpenHandleCount(), 0);
}

}  // namespace
