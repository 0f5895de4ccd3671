/*
 * Exercises the registered library the way a caller does: each test looks up an entry by ordinal
 * through LoadLibraryA and GetProcAddress, calls it through a matching function type, and checks
 * results, outputs and buffer counts. SetUp registers the table and makes a temporary directory,
 * and TearDown removes it. Sym wraps entries 19 and 21. Load wraps entries 29 and 32 and returns
 * every buffer it gets through entry 4.
 */
#include "client/vudivod/vudivod.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win32/libraries.h"

namespace {

using u8 = std::uint8_t;
using i32 = std::int32_t;
using SymFn = u8 (*)(const char*, i32, const u8*, u8**, i32);
using LoadFn = u8 (*)(const char*, u8**, i32*);
using SaveFn = u8 (*)(const char*, const u8*, i32);
using LoadKeyFn = u8 (*)(const char*, u8**, i32*, const char*);
using MaterialFn = u8 (*)(const char*, char**);
using FileKeyFn = u8 (*)(const char*, u8**, i32*);
using FreeFn = void (*)(void*);
using SignFn = u8 (*)(const u8*, i32, char**, i32*, char*);
using VerifyFn = u8 (*)(const u8*, i32, const u8*, i32, const u8*, i32, char*);
using DeriveFn = u8 (*)(const u8*, i32, u8**, i32*);
using DigestFn = u8 (*)(const u8*, i32, i32, u8*, i32*, char*);

// Gives a pointer to a string's bytes, embedded NULs included, for entries that take const u8*.
const u8* B(const std::string& s) { return reinterpret_cast<const u8*>(s.data()); }

class VUDivod : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_client::vudivod::Register();
    // The directory name carries the process id, so separate test processes do not share files.
    dir_ = std::filesystem::temp_directory_path() / ("vudivod_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  template <class F>
  F At(int ordinal) {
    // The table holds entries by ordinal only, so MAKEINTRESOURCEA turns the ordinal into the
    // lookup name.
    return kst::libraries::EntryAs<F>(GetProcAddress(LoadLibraryA("VUDivod.Dll"), MAKEINTRESOURCEA(ordinal)));
  }
  std::string Path(const char* name) { return (dir_ / name).string(); }

  // The output buffer has in.size()+1 bytes, the n+1 the entry may write, and only the first
  // in.size() are returned. The entry writes through p into out's storage, and ok receives its
  // truth value when given.
  std::string Sym(int ordinal, const std::string& key, const std::string& in, i32 alg = 0x201, u8* ok = nullptr) {
    std::string out(in.size() + 1, '\0');
    u8* p = reinterpret_cast<u8*>(out.data());
    u8 r = At<SymFn>(ordinal)(key.c_str(), alg, B(in), &p, static_cast<i32>(in.size()));
    if (ok) *ok = r;
    return out.substr(0, in.size());
  }

  // Loads through entry 29 (or 32 with a key); nullopt when it fails.
  std::optional<std::string> Load(const std::string& path, const char* key = nullptr) {
    u8* buf = nullptr;
    i32 len = 0;
    // Passing a key selects entry 32, which takes the key text as its last argument.
    u8 r = key ? At<LoadKeyFn>(32)(path.c_str(), &buf, &len, key) : At<LoadFn>(29)(path.c_str(), &buf, &len);
    if (!r) return std::nullopt;
    // The bytes are copied before the buffer goes back through entry 4, so no library buffer
    // outlives the call.
    std::string out(reinterpret_cast<char*>(buf), len);
    At<FreeFn>(4)(buf);
    return out;
  }

  std::filesystem::path dir_;
};

TEST_F(VUDivod, SymmetricPairIsDeterministicLengthPreservingAndInverse) {
  // The text holds a NUL and high bytes, so its 18-byte length is stated explicitly. Code 0x202 is
  // not the symmetric code, so entry 21 must answer false.
  const std::string text("line with \0 and \xB9\xFA", 18);
  const std::string cipher = Sym(21, "secret", text);
  EXPECT_EQ(cipher.size(), text.size());
  EXPECT_NE(cipher, text);
  EXPECT_EQ(Sym(21, "secret", text), cipher);
  EXPECT_NE(Sym(21, "other", text), cipher);
  EXPECT_EQ(Sym(19, "secret", cipher), text);
  u8 ok = 1;
  Sym(21, "secret", text, 0x202, &ok);
  EXPECT_EQ(ok, 0);
}

TEST_F(VUDivod, EncipheredFilesRoundTripAndRefuseAlteration) {
  // The explicit length 20 keeps the embedded NUL and the tail.
  const std::string text("[SEC]\r\nA=1 ;\r\n\0tail", 20);
  ASSERT_TRUE(At<SaveFn>(30)(Path("a.dat").c_str(), B(text), 20));
  EXPECT_EQ(Load(Path("a.dat")), text);

  std::string raw;
  {
    std::ifstream in(Path("a.dat"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    raw = ss.str();
  }
  EXPECT_EQ(raw.find("A=1"), std::string::npos);
  // Flips one bit of a 70-byte file at index 35, just past the 34-byte header, in the cipher text,
  // which must break the tag.
  raw[raw.size() / 2] ^= 1;
  std::ofstream(Path("b.dat"), std::ios::binary) << raw;
  EXPECT_FALSE(Load(Path("b.dat")));
  EXPECT_FALSE(Load(Path("missing.dat")));
  EXPECT_FALSE(Load(Path("a.dat"), "ABCD"));  // another layout kind and key
  // Only the first load succeeded and handed out a buffer, so entry 29 released exactly one and
  // none remain.
  EXPECT_EQ(kst_client::vudivod::OutstandingBuffers(), 0);
  EXPECT_EQ(kst_client::vudivod::ReleasedBuffers(29), 1);
}

TEST_F(VUDivod, PasswordRoadDerivesTheSameFileKeyEveryTime) {
  // Runs entry 43 and then entry 34, frees both buffers through entry 4, and returns the file key
  // text.
  auto file_key = [&](const char* password) {
    char* material = nullptr;
    EXPECT_TRUE(At<MaterialFn>(43)(password, &material));
    u8* key = nullptr;
    i32 len = 0;
    EXPECT_TRUE(At<FileKeyFn>(34)(material, &key, &len));
    std::string out(reinterpret_cast<char*>(key), len);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(key)), out.size());  // passes on as a NUL-terminated text
    At<FreeFn>(4)(material);
    At<FreeFn>(4)(key);
    return out;
  };
  const std::string key = file_key("pass1234");
  EXPECT_EQ(file_key("pass1234"), key);
  EXPECT_NE(file_key("pass1235"), key);

  // A file written by the password route must open with entry 32 and the same derived key, and
  // must not open with a key from another password.
  ASSERT_TRUE(kst_client::vudivod::WriteEncryptedFileWithPassword(Path("e.etxt"), "a,b\r\n", "pass1234"));
  EXPECT_EQ(Load(Path("e.etxt"), key.c_str()), "a,b\r\n");
  EXPECT_FALSE(Load(Path("e.etxt"), file_key("wrong").c_str()));
  EXPECT_EQ(kst_client::vudivod::OutstandingBuffers(), 0);
  char* none = nullptr;
  // An empty password must be refused.
  EXPECT_FALSE(At<MaterialFn>(43)("", &none));
}

TEST_F(VUDivod, SignaturesVerifyOnlyForTheSignedData) {
  char* sig = nullptr;
  i32 len = 0;
  char err[256] = {};
  ASSERT_EQ(At<SignFn>(25)(B(std::string("order 42")), 8, &sig, &len, err), 1);
  const std::string signature_b64(sig, len);
  At<FreeFn>(4)(sig);
  // The library's signature is Base64 text; the check takes raw bytes.
  std::string signature;
  {
    // A small Base64 decoder: each character adds six bits, and a byte is emitted whenever eight
    // have collected. It stops at the first character outside the alphabet, such as '=' padding.
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    int bits = 0, value = 0;
    for (char c : signature_b64) {
      size_t v = alphabet.find(c);
      if (v == std::string::npos) break;
      value = (value << 6) | static_cast<int>(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        signature += static_cast<char>((value >> bits) & 0xFF);
      }
    }
  }
  const std::string cert = kst_client::vudivod::UserCertificate();
  auto verify = [&](const std::string& data) {
    char e[256] = {};
    return At<VerifyFn>(39)(B(cert), static_cast<i32>(cert.size()), B(data), static_cast<i32>(data.size()),
                            B(signature), static_cast<i32>(signature.size()), e);
  };
  EXPECT_TRUE(verify("order 42"));
  EXPECT_FALSE(verify("order 43"));

  // With entry 25 failing, the entry answers the configured value 2 instead of 1, leaves the
  // output pointer null and fills the error text.
  kst_client::vudivod::FailEntry(25);
  kst_client::vudivod::SetSignFailureResult(2);
  sig = nullptr;
  EXPECT_EQ(At<SignFn>(25)(B(std::string("x")), 1, &sig, &len, err), 2);
  EXPECT_EQ(sig, nullptr);
  EXPECT_STRNE(err, "");
}

TEST_F(VUDivod, PrivateKeyDecipherTakesOnlyCipherTextForTheUser) {
  // Cipher text made for the user's key must decipher back to its text. Arbitrary bytes must fail
  // and leave the output pointer null.
  const std::string cipher = kst_client::vudivod::EncryptForUser("file key 021");
  u8* out = nullptr;
  i32 len = 0;
  ASSERT_TRUE(At<DeriveFn>(16)(B(cipher), static_cast<i32>(cipher.size()), &out, &len));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), len), "file key 021");
  At<FreeFn>(4)(out);
  out = nullptr;
  EXPECT_FALSE(At<DeriveFn>(16)(B(std::string("garbage")), 7, &out, &len));
  EXPECT_EQ(out, nullptr);
}

TEST_F(VUDivod, DigestsBySelectorCode) {
  u8 buf[128];
  i32 len = 0;
  char err[256] = {};
  ASSERT_TRUE(At<DigestFn>(20)(B(std::string("abc")), 3, 0x302, buf, &len, err));
  EXPECT_EQ(len, 20);  // SHA-1 of "abc" starts A9 99 3E
  EXPECT_EQ(buf[0], 0xA9);
  ASSERT_TRUE(At<DigestFn>(20)(B(std::string("abc")), 3, 0x301, buf, &len, err));
  EXPECT_EQ(len, 32);
  // Code 0x303 selects no digest, so the entry must fail and report an error text.
  EXPECT_FALSE(At<DigestFn>(20)(B(std::string("abc")), 3, 0x303, buf, &len, err));
  EXPECT_STRNE(err, "");
}

}  // namespace
