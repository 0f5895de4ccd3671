/*
 * Exercises TVUDivod against the VUDivod.Dll that kst_client::vudivod::Register installs, whose
 * calls, released buffers and refusals the tests read and steer through Calls, CallCount,
 * ReleasedBuffers and FailEntry. Each test loads a fresh handle through Make, after SetUp has
 * written the two key settings and made a per-process folder. TearDown then checks that every
 * buffer the library handed out came back once through entry 4. Tests that reach code going
 * through the global set g_VUDivod from Make().release() first.
 */
#include "host/vu_divod.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "client/kv/kv.h"
#include "client/vudivod/vudivod.h"
#include "core/base64.h"
#include "core/chinese_literal.h"
#include "host/common_format_file.h"
#include "host/kv.h"
#include "host/sys_info.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"
#include "platform/win32/threads.h"
#include "tests/file_contents.h"

namespace {

namespace fs = std::filesystem;
// The same name serves LoadLibraryA and RemoveExport, so a removed ordinal is missing from the
// next handle loaded.
constexpr const char* kLib = "VUDivod.Dll";

class VUDivodWrapper : public ::testing::Test {
 protected:
  // The kv library is registered and loaded before the wrapper is built, because the constructor
  // publishes the main thread id through it.
  void SetUp() override {
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
    kst_client::vudivod::Register();
    // Both settings are read at each use, so tests can blank or change them between calls;
    // SymmetricCipherText below is given the same FormatKey value to predict file contents.
    kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "TextKey", "kst602");
    kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "FormatKey", "kestrumf2011031");
    // The process id in the folder name keeps test processes running at once from sharing files.
    dir_ = fs::temp_directory_path() / ("vu_divod_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  // OutstandingBuffers catches a buffer never returned; UnknownFrees catches a return of something
  // the library never handed out.
  void TearDown() override {
    fs::remove_all(dir_);
    EXPECT_EQ(kst_client::vudivod::OutstandingBuffers(), 0);
    EXPECT_EQ(kst_client::vudivod::UnknownFrees(), 0);
  }
  // The wrapper never frees the handle it is given, so each Make leaves one more load of the
  // library.
  std::unique_ptr<TVUDivod> Make() { return std::make_unique<TVUDivod>(LoadLibraryA(kLib), "Quovan"); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Ordinals 31, 35 and 36 are optional and 4, 1, 21 and 47 required; a constructor that throws
// makes no object, so only binding cases reach EXPECT_TRUE.
TEST_F(VUDivodWrapper, BindingRefusesOnlyMissingRequiredEntries) {
  struct Case {
    int removed;
    bool binds;
  } cases[] = {{31, true}, {35, true}, {36, true}, {4, false}, {1, false}, {21, false}, {47, false}};
  for (const auto& c : cases) {
    kst_client::vudivod::Register();
    kst::libraries::RemoveExport(kLib, c.removed);
    HMODULE h = LoadLibraryA(kLib);
    try {
      TVUDivod wrapper(h, "Quovan");
      EXPECT_TRUE(c.binds) << c.removed;
    } catch (const TException& e) {
      EXPECT_FALSE(c.binds) << c.removed;
      EXPECT_EQ(e.Message, "QVFR037") << c.removed;
    }
    // The wrapper does not free the handle, so the test balances its own LoadLibraryA here.
    FreeLibrary(h);
  }
}

TEST_F(VUDivodWrapper, BindingPublishesTheThreadAndHandsOverTheAppName) {
  auto wrapper = Make();
  // The thread id is published as decimal text, and the getter must agree with it.
  EXPECT_EQ(kst_client::kv::Data().Item("SYS:BASE:MAINTHREADID"), std::to_string(GetCurrentThreadId()));
  EXPECT_EQ(wrapper->GetMainThreadId(), GetCurrentThreadId());
  // Entry 28 runs exactly once per construction, with the application name as its data.
  ASSERT_EQ(kst_client::vudivod::CallCount(28), 1);
  EXPECT_EQ(kst_client::vudivod::Calls().back().data, "Quovan");
}

TEST_F(VUDivodWrapper, SymmetricCipherKeepsTheLengthAndSkipsTheLibraryWithoutKey) {
  auto wrapper = Make();
  // Counting calls before the empty-key cases shows that those cases never reach the library.
  const int calls = static_cast<int>(kst_client::vudivod::Calls().size());
  EXPECT_EQ(wrapper->SymkeyEncrypt("plain", ""), "plain");
  EXPECT_EQ(wrapper->SymkeyDecrypt("plain", ""), "plain");
  EXPECT_EQ(static_cast<int>(kst_client::vudivod::Calls().size()), calls);

  // An embedded NUL and GBK bytes (3 + 4 = 7 bytes) show the result keeps the exact length, 7
  // here, rather than ending at a NUL.
  const std::string text = std::string("a\0b", 3) + GBK("中文");
  const std::string cipher = wrapper->SymkeyEncrypt(text, "k");
  EXPECT_EQ(cipher.size(), text.size());
  EXPECT_EQ(wrapper->SymkeyDecrypt(cipher, "k"), text);
  EXPECT_EQ(wrapper->SymkeyEncrypt("", "k"), "");
  // Once entry 21 refuses, SymkeyEncrypt throws instead of returning the text.
  kst_client::vudivod::FailEntry(21);
  EXPECT_THROW(wrapper->SymkeyEncrypt("plain", "k"), TException);
}

// Page templates live in "formats" under the property folder.
TEST_F(VUDivodWrapper, ReadFormatFileReadsFromThePropertyFolder) {
  // Common::ReadFormatFile reaches the file through g_VUDivod and g_SysInfo, taking the folder
  // from the SYS:LOCALFILE:PROPDIR item.
  g_VUDivod = Make().release();
  SysInfo info;
  g_SysInfo = &info;
  kst_client::kv::Data().SetItem("SYS:LOCALFILE:PROPDIR", dir_.string());
  fs::create_directories(dir_ / "formats");
  // A missing template reads as "" and is created empty, so the write below finds the file in
  // place.
  EXPECT_EQ(Common::ReadFormatFile("page.htm"), "");
  EXPECT_TRUE(fs::exists(dir_ / "formats" / "page.htm"));
  g_VUDivod->WriteQVEncryptedFile((dir_ / "formats" / "page.htm").string(), "<b>$A$</b>");
  EXPECT_EQ(Common::ReadFormatFile("page.htm"), "<b>$A$</b>");
  // Both globals are reset so later tests start without them.
  g_SysInfo = nullptr;
  delete g_VUDivod;
  g_VUDivod = nullptr;
}

TEST_F(VUDivodWrapper, FormatFilesAreCreatedReadAndChecked) {
  g_VUDivod = Make().release();
  const std::string path = Path("tpl.htm");
  std::string text = "untouched";
  // The first read creates the file and leaves text as passed; only the second read, of the now
  // empty file, sets text to "".
  g_VUDivod->ReadQVEncryptedFile(path, text);
  EXPECT_EQ(text, "untouched");
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  g_VUDivod->ReadQVEncryptedFile(path, text);
  EXPECT_EQ(text, "");

  const std::string page = "<b>" + GBK("汇款") + "</b>\r\n\t";
  g_VUDivod->WriteQVEncryptedFile(path, page);
  // The file holds nothing but the cipher text under the FormatKey setting, with no header or
  // length.
  EXPECT_EQ(kst_test::ReadFile(path), kst_client::vudivod::SymmetricCipherText("kestrumf2011031", page));
  g_VUDivod->ReadQVEncryptedFile(path, text);
  EXPECT_EQ(text, page);

  // Deciphered content holding NUL or byte 0x01 is refused, while the CR, LF and tab in the page
  // above are accepted.
  for (std::string bad : {std::string("a\0b", 3), std::string("a\x01")}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << kst_client::vudivod::SymmetricCipherText("kestrumf2011031", bad);
    try {
      g_VUDivod->ReadQVEncryptedFile(path, text);
      FAIL();
    } catch (const TException& e) {
      EXPECT_EQ(e.Message, GBK("非法文件：") + path);
    }
  }
  // A path inside a folder that does not exist makes the write fail with a TException.
  EXPECT_THROW(g_VUDivod->WriteQVEncryptedFile(Path("no/such/dir/t.htm"), "x"), TException);
}

TEST_F(VUDivodWrapper, FixedKeysAreSettings) {
  g_VUDivod = Make().release();
  const std::string encoded = g_VUDivod->EncodeRC4Base64("ABC");
  EXPECT_EQ(g_VUDivod->DecodeRC4Base64(encoded), "ABC");
  // The last library call carried the TextKey setting's value, showing the key is taken from the
  // setting.
  EXPECT_EQ(kst_client::vudivod::Calls().back().key, "kst602");

  const std::string missing_template = Path("new.htm");
  struct Case {
    const char* name;
    const char* setting;
    std::function<void()> call;
  } cases[] = {
      {"text key", "TextKey", [] { g_VUDivod->EncodeRC4Base64("ABC"); }},
      {"format key, writing", "FormatKey", [&] { g_VUDivod->WriteQVEncryptedFile(Path("t.htm"), "x"); }},
      {"format key, making a missing template", "FormatKey",
       [&] {
         std::string text;
         g_VUDivod->ReadQVEncryptedFile(missing_template, text);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty value counts as a missing setting.
    kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", c.setting, "");
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const TException& e) {
      EXPECT_EQ(e.Message, std::string("Missing setting: HKEY_LOCAL_MACHINE\\SOFTWARE\\ZRK\\Kestrum\\") + c.setting);
    }
    // Any non-empty value serves, so the following cases fail only on their own setting.
    kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", c.setting, "restored");
  }
  // The blank FormatKey threw before the missing template could be created.
  EXPECT_FALSE(fs::exists(missing_template));
}

TEST_F(VUDivodWrapper, PasswordRoadRoundTripsAndReleasesEveryBuffer) {
  auto wrapper = Make();
  struct Case {
    const char* name;
    std::string password;
    bool accepted;
  } cases[] = {
      {"empty", "", false}, {"twenty bytes", std::string(20, 'p'), true}, {"21 bytes", std::string(21, 'p'), false}};
  for (const auto& c : cases) {
    const int before = kst_client::vudivod::CallCount(43);
    EXPECT_EQ(wrapper->SaveEncryptStreamWithPwd(Path("x.etxt"), "a,b\r\n", c.password), c.accepted) << c.name;
    // Empty and 21-byte passwords are refused before entry 43 is called; the 20-byte one calls it
    // once.
    EXPECT_EQ(kst_client::vudivod::CallCount(43) - before, c.accepted ? 1 : 0) << c.name;
  }
  std::string text = "old";
  EXPECT_FALSE(wrapper->LoadEncryptStreamWithPwd(Path("x.etxt"), text, "wrong"));
  EXPECT_EQ(text, "old");
  ASSERT_TRUE(wrapper->LoadEncryptStreamWithPwd(Path("x.etxt"), text, std::string(20, 'p')));
  EXPECT_EQ(text, "a,b\r\n");
  // Two saves' worth and two loads' worth of material and keys, one file read.
  EXPECT_EQ(kst_client::vudivod::ReleasedBuffers(43), 3);
  EXPECT_EQ(kst_client::vudivod::ReleasedBuffers(34), 3);
  EXPECT_EQ(kst_client::vudivod::ReleasedBuffers(32), 1);

  kst_client::vudivod::FailEntry(34);
  EXPECT_FALSE(wrapper->LoadEncryptStreamWithPwd(Path("x.etxt"), text, std::string(20, 'p')));
  // With entry 34 refusing, the material from entry 43 is still returned, taking its count from 3
  // to 4.
  EXPECT_EQ(kst_client::vudivod::ReleasedBuffers(43), 4);
}

TEST_F(VUDivodWrapper, EncipheredStreamsLoadIntoTheirContainers) {
  auto wrapper = Make();
  ASSERT_TRUE(kst_client::vudivod::WriteEncryptedFile(Path("p.dat"), "A=1\r\nB=2\r\n"));
  std::map<std::string, std::string> props = {{"old", "x"}};
  // The "A=1" lines replace the map's old contents rather than adding to them.
  EXPECT_TRUE(wrapper->LoadEncryptProp(Path("p.dat"), props));
  EXPECT_EQ(props, (std::map<std::string, std::string>{{"A", "1"}, {"B", "2"}}));
  EXPECT_FALSE(wrapper->LoadEncryptProp(Path("none.dat"), props));
  // The failed load still leaves the map empty.
  EXPECT_TRUE(props.empty());
  std::string text = "kept";
  EXPECT_FALSE(wrapper->LoadEncryptStream(Path("none.dat"), text));
  EXPECT_EQ(text, "kept");
  // Only the successful load got a buffer from entry 29; the failed loads got none to return.
  EXPECT_EQ(kst_client::vudivod::ReleasedBuffers(29), 1);
}

TEST_F(VUDivodWrapper, KeyIdTakesTheNewOrTheOldRoad) {
  const std::string cert = kst_client::vudivod::UserCertificate();
  for (bool new_ca : {true, false}) {
    // The setting is changed before each Make so every round uses a wrapper built under it.
    kst_client::vudivod::CurrentSettings().new_ca = new_ca;
    auto wrapper = Make();
    const std::string id = wrapper->GetKYID(cert);
    EXPECT_EQ(id.size(), new_ca ? 64u : 40u);  // SHA-256 or SHA-1 digest
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // A new CA digests with 0x301, giving 32 bytes (64 hex digits); otherwise 0x302 gives 20 bytes
    // (40 digits).
    EXPECT_EQ(kst_client::vudivod::Calls().back().number, new_ca ? 0x301 : 0x302);
  }
}

TEST_F(VUDivodWrapper, WithoutTheNewCAEntryTheOldRoadIsTaken) {
  kst::libraries::RemoveExport(kLib, 35);
  auto old_road = Make();
  // Without entry 35 IsNewCA answers false, so GetKYID takes the 0x302 road.
  EXPECT_FALSE(old_road->IsNewCA());
  EXPECT_EQ(old_road->GetKYID(kst_client::vudivod::UserCertificate()).size(), 40u);
  kst_client::vudivod::FailEntry(20);
  try {
    old_road->GetKYID(kst_client::vudivod::UserCertificate());
    FAIL();
  } catch (const TException& e) {
    // A refused digest surfaces as QVFR038, not as the library's text.
    EXPECT_EQ(e.Message, "QVFR038");
  }
}

TEST_F(VUDivodWrapper, SignaturesAndTheirCheck) {
  auto wrapper = Make();
  QVString unused = "unchanged";
  const QVString signature = wrapper->Sign("order 42", unused);
  EXPECT_EQ(unused, "unchanged");
  EXPECT_EQ(kst_client::vudivod::ReleasedBuffers(25), 1);

  std::string hex;
  // The certificate is given as upper-case hexadecimal, two digits per byte.
  for (unsigned char b : kst_client::vudivod::UserCertificate()) {
    static const char d[] = "0123456789ABCDEF";
    hex += d[b >> 4];
    hex += d[b & 15];
  }
  EXPECT_NO_THROW(wrapper->VerifySignature(hex, "order 42", signature));
  EXPECT_THROW(wrapper->VerifySignature(hex, "order 43", signature), TException);
  EXPECT_THROW(wrapper->VerifySignature("0A1", "order 42", signature), TException);
  // The odd trailing digit of "0A1" is dropped, so entry 39 received the single byte 0x0A.
  EXPECT_EQ(kst_client::vudivod::Calls().back().data, "\x0A");

  kst_client::vudivod::FailEntry(25);
  kst_client::vudivod::SetSignFailureResult(2);
  try {
    wrapper->Sign("order 42", unused);
    FAIL();
  } catch (const TException& e) {
    // The library's error text becomes the exception's message.
    EXPECT_EQ(e.Message, "signing failed");
  }
}

TEST_F(VUDivodWrapper, CertificatesStayInsideTheirBuffers) {
  auto wrapper = Make();
  std::string cert(2049, 'A');
  std::string error;
  EXPECT_FALSE(wrapper->LoadCert(cert, error));
  EXPECT_EQ(cert, std::string(2049, 'A'));
  EXPECT_FALSE(error.empty());
  // A 2049-byte certificate is refused before entry 13 is called, and cert keeps its value.
  EXPECT_EQ(kst_client::vudivod::CallCount(13), 0);

  cert = wrapper->ReadCert();
  const std::string read = cert;
  EXPECT_TRUE(wrapper->LoadCert(cert, error));
  EXPECT_EQ(cert, read);

  // Exactly the buffer's 2048 bytes still fit: the same certificate as PEM
  // text, filled up in front with a line the reader skips.
  std::string pem = "-----BEGIN CERTIFICATE-----\n";
  for (size_t i = 0; i < read.size(); i += 64) pem += read.substr(i, 64) + "\n";
  pem += "-----END CERTIFICATE-----\n";
  ASSERT_LT(pem.size(), 2047u);
  // Padding makes exactly 2048 bytes: (2047 - pem.size()) hashes, one newline, then pem.
  cert = std::string(2047 - pem.size(), '#') + "\n" + pem;
  ASSERT_EQ(cert.size(), 2048u);
  EXPECT_TRUE(wrapper->LoadCert(cert, error)) << error;
  EXPECT_EQ(cert, read);
  // GetCertField reads the certificate from SYS:USER:CERT, so it must be published first.
  kst_client::kv::Data().SetItem("SYS:USER:CERT", read);
  EXPECT_EQ(wrapper->GetCertField("SUBJECT", "CN"), "Demo Operator");
  EXPECT_EQ(wrapper->GetICNO(), "KST-IC-0001");
}

TEST_F(VUDivodWrapper, ThreadDataNeedsItsOptionalEntry) {
  // Entry 31 is optional, so construction still succeeds; only the call that needs it throws.
  kst::libraries::RemoveExport(kLib, 31);
  auto wrapper = Make();
  try {
    wrapper->InitThreadGlobalData();
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "QVFR037");
  }
}

}  // namespace
