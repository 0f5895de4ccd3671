/*
 * Serves the exports of a library named "VUDivod.Dll", registered by ordinal in Register:
 * certificate fields, digests, HMACs, symmetric and RC4 ciphers, signing, and sealed files loaded
 * and saved, each handing its work to the helpers of vudivod_crypto.h. Each served entry first
 * logs its call in one shared State, then returns 0 if FailEntry marked its ordinal as failing, so
 * a host sees both what was asked and how the caller copes. A result goes either into the caller's
 * buffer through Put, with a fixed size per entry, or into a library buffer through Hand, which
 * the caller gives back with entry 4. The functions after the anonymous namespace let a host
 * change the settings, make entries fail, and inspect the calls and buffers.
 */
#include "client/vudivod/vudivod.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "client/support/bookkeeping.h"
#include "client/vudivod/vudivod_crypto.h"
#include "platform/files/native_path.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace kst_client::vudivod {
namespace {

using u8 = std::uint8_t;
using i32 = std::int32_t;

// The same letter goes to SealFile on saving and to OpenFile on loading: 'I' pairs with the
// installation key, 'K' with a key the caller or a password supplies.
constexpr char kFileKind = 'I';   // files under the installation key
constexpr char kKeyedKind = 'K';  // files under a caller's key
// The only algorithm code Symmetric accepts; with any other alg the call is still logged, but the
// entry returns 0.
constexpr int kSymmetricCode = 0x201;

struct State {
  Settings settings;
  // Ordinals set by FailEntry; only entries that ask Failing are affected, so IsNewCA and
  // SetAppName answer regardless.
  support::Failures failing;
  // What Sign returns on failure: 0 until SetSignFailureResult changes it.
  u8 sign_failure_result = 0;
  support::CallLog<Call, &Call::ordinal> calls;
  support::BufferLedger buffers;  // each under the entry that made it
  std::string app_name;
};

State& S() {
  static State state;
  return state;
}

// Each reset replaces the whole State, clearing settings, failing ordinals, the call log, the
// buffer ledger and the app name together.
const bool registered = kst::RegisterReset("VUDivod.Dll stand-in", [] { S() = State{}; });

bool Failing(int ordinal) { return S().failing.Has(ordinal); }

// Each served entry calls this before any check, so even a refused or failing call shows in Calls
// and CallCount.
void Record(int ordinal, std::string data = "", std::string key = "", std::int64_t number = 0) {
  S().calls.Add({ordinal, std::move(data), std::move(key), number});
}

using support::Bytes;
using support::Text;

void SetError(char* err, size_t size, const std::string& text) { support::WriteErrorText(err, size, text); }

// A library buffer holding the bytes (NUL-terminated besides), owned here
// until entry 4 takes it back.
template <class T>
void Hand(int ordinal, const std::string& bytes, T** buf, i32* len) {
  *buf = reinterpret_cast<T*>(S().buffers.HandOut(bytes, ordinal));
  // len may be null: PwdToKeyMaterial passes nullptr, and its caller finds the end by the NUL the
  // ledger appends.
  if (len) *len = static_cast<i32>(bytes.size());
}

// Copies into a caller buffer of `size` bytes and reports the length.
bool Put(const std::string& bytes, void* buf, size_t size, i32* len) {
  // A result longer than the buffer writes nothing and leaves *len as it was; for example, a
  // 130-byte digest into DigestEntry's 128 bytes returns false.
  if (!buf || !len || bytes.size() > size) return false;
  std::memcpy(buf, bytes.data(), bytes.size());
  *len = static_cast<i32>(bytes.size());
  return true;
}

// Reads the whole file as binary; a null path or a file that will not open gives nullopt, which
// the loaders turn into 0.
std::optional<std::string> ReadAll(const char* path) {
  if (!path) return std::nullopt;
  std::ifstream in(kst::NativePath(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// An empty path or an empty seal is refused before anything is written.
bool Save(const char* path, const std::string& base_key, char kind, const std::string& data) {
  if (!path || !*path) return false;
  std::string sealed = SealFile(base_key, kind, data);
  return !sealed.empty() && kst::WriteFileAtomic(path, sealed);
}

// --- the exports ---------------------------------------------------------

void Free(void* p) {
  // Logged before the ledger takes the pointer, so every Free counts under ordinal 4, whatever
  // pointer it is given.
  Record(4);
  S().buffers.Take(p);
}

u8 GetICNO(const char* text, char* buf, i32* len) {
  Record(9, Text(text));
  if (Failing(9)) return 0;
  // The answer comes from the settings, not from text; an IC number over 128 bytes returns 0.
  return Put(S().settings.ic_number, buf, 128, len);
}

u8 GetCertField(const u8* cert, i32 cert_len, const char* part, const char* field, char* buf, i32* len) {
  Record(10, Bytes(cert, cert_len), Text(part) + "/" + Text(field));
  if (Failing(10)) return 0;
  auto der = CertificateDer(Bytes(cert, cert_len));
  // An unreadable certificate skips the field lookup, so both it and an absent field return 0, as
  // does a value over 512 bytes.
  auto value = der ? CertificateField(*der, Text(part), Text(field)) : std::nullopt;
  return value && Put(*value, buf, 512, len);
}

u8 LoadCert(char* buf, i32* len, char* err) {
  // At most 2048 bytes of buf are read, even when *len says more.
  Record(13, buf && len ? Bytes(buf, std::min<i32>(*len, 2048)) : "");
  if (Failing(13) || !buf || !len) {
    SetError(err, 256, "certificate cannot be loaded");
    return 0;
  }
  auto der = CertificateDer(Bytes(buf, std::min<i32>(*len, 2048)));
  if (!der) {
    SetError(err, 256, "certificate cannot be read");
    return 0;
  }
  std::string b64 = ToBase64(*der);
  if (b64.size() > 2048) {
    SetError(err, 256, "certificate too long");
    return 0;
  }
  // The whole 2048-byte buffer is zeroed first, so the bytes after the Base64 text are zeros, not
  // leftovers of the certificate read in.
  std::memset(buf, 0, 2048);
  return Put(b64, buf, 2048, len);
}

// Turns a certificate into the DER of its public key info, at most 1024 bytes into out; a null
// cert_len returns 0.
u8 CertToKeyIdInput(char* out, i32* out_len, const u8* cert, i32* cert_len) {
  Record(14, cert_len ? Bytes(cert, *cert_len) : "");
  if (Failing(14) || !cert_len) return 0;
  auto der = CertificateDer(Bytes(cert, *cert_len));
  auto info = der ? PublicKeyInfoDer(*der) : std::nullopt;
  return info && Put(*info, out, 1024, out_len);
}

u8 Derive(const u8* in, i32 in_len, u8** buf, i32* len) {
  Record(16, Bytes(in, in_len));
  if (Failing(16) || !buf) return 0;
  // The plain text goes into a library buffer that the caller must return through entry 4.
  auto plain = DecryptAsUser(Bytes(in, in_len));
  if (!plain) return 0;
  Hand(16, *plain, buf, len);
  return 1;
}

u8 RC4Entry(const u8* in, i32 n, u8** out, const char* key) {
  Record(17, Bytes(in, n), Text(key));
  if (Failing(17) || !out || !*out || n < 0) return 0;
  std::string result = Rc4(Text(key), Bytes(in, n));
  // No size is checked here: the buffer *out points to must hold the whole result.
  std::memcpy(*out, result.data(), result.size());
  return 1;
}

u8 ReadCert(char* buf, i32* len) {
  Record(18);
  if (Failing(18)) return 0;
  return Put(ToBase64(UserCertificateDer()), buf, 2048, len);
}

// Entries 19 and 21 both call SymmetricCipher, so decrypting and encrypting differ only in the
// ordinal logged and tested for failure.
u8 Symmetric(int ordinal, const char* key, i32 alg, const u8* in, u8** out, i32 n) {
  Record(ordinal, Bytes(in, n), Text(key), alg);
  if (Failing(ordinal) || alg != kSymmetricCode || !out || !*out || n < 0) return 0;
  std::string result = SymmetricCipher(Text(key), Bytes(in, n));
  std::memcpy(*out, result.data(), result.size());
  return 1;
}
u8 SymDecrypt(const char* key, i32 alg, const u8* in, u8** out, i32 n) { return Symmetric(19, key, alg, in, out, n); }
u8 SymEncrypt(const char* key, i32 alg, const u8* in, u8** out, i32 n) { return Symmetric(21, key, alg, in, out, n); }

u8 DigestEntry(const u8* data, i32 len, i32 alg, u8* buf, i32* out_len, char* err) {
  Record(20, Bytes(data, len), "", alg);
  // A failing ordinal and a Digest that returns nothing both end in the same "digest failed" text.
  auto digest = Failing(20) ? std::nullopt : Digest(alg, Bytes(data, len));
  if (!digest) {
    SetError(err, 256, "digest failed");
    return 0;
  }
  return Put(*digest, buf, 128, out_len);
}

u8 HmacEntry(int ordinal, const u8* data, i32 len, const char* key, u8* buf, i32* mac_len) {
  Record(ordinal, Bytes(data, len), Text(key));
  if (Failing(ordinal)) return 0;
  // Ordinal 22 chooses HMAC-MD5; any other, here 23, chooses HMAC-SHA1.
  std::string mac = ordinal == 22 ? HmacMd5(Text(key), Bytes(data, len)) : HmacSha1(Text(key), Bytes(data, len));
  return Put(mac, buf, 128, mac_len);
}
u8 HmacMd5Entry(const u8* d, i32 n, const char* k, u8* b, i32* l) { return HmacEntry(22, d, n, k, b, l); }
u8 HmacSha1Entry(const u8* d, i32 n, const char* k, u8* b, i32* l) { return HmacEntry(23, d, n, k, b, l); }

u8 Sign(const u8* data, i32 len, char** buf, i32* out_len, char* err) {
  Record(25, Bytes(data, len));
  auto sig = Failing(25) ? std::nullopt : SignAsUser(Bytes(data, len));
  // A null buf fails even when the signature was made, and the signature is not handed out.
  if (!sig || !buf) {
    SetError(err, 256, "signing failed");
    return S().sign_failure_result;
  }
  Hand(25, *sig, buf, out_len);
  return 1;
}

u8 SetAppName(const char* name) {
  Record(28, Text(name));
  // Always succeeds; the name is only stored in State.
  S().app_name = Text(name);
  return 1;
}

// Shared by entries 29 and 32: a missing file, or one OpenFile refuses for this key and kind,
// returns 0, and only a success hands out a buffer.
u8 LoadStream(int ordinal, const char* path, u8** buf, i32* len, const std::string& key, char kind) {
  if (Failing(ordinal) || !buf) return 0;
  auto sealed = ReadAll(path);
  auto plain = sealed ? OpenFile(key, kind, *sealed) : std::nullopt;
  if (!plain) return 0;
  Hand(ordinal, *plain, buf, len);
  return 1;
}

u8 LoadEncryptStream(const char* path, u8** buf, i32* len) {
  Record(29, Text(path));
  return LoadStream(29, path, buf, len, S().settings.installation_key, kFileKind);
}

u8 SaveEncryptStream(const char* path, const u8* data, i32 len) {
  Record(30, Text(path));
  return !Failing(30) && Save(path, S().settings.installation_key, kFileKind, Bytes(data, len));
}

u8 InitThreadGlobalData(std::uint32_t tid, char* err) {
  Record(31, "", "", tid);
  if (Failing(31)) {
    SetError(err, 128, "thread data cannot be prepared");
    return 0;
  }
  return 1;
}

u8 LoadWithKey(const char* path, u8** buf, i32* len, const char* key) {
  Record(32, Text(path), Text(key));
  // An empty key returns 0 before failing ordinals or the file are looked at.
  if (Text(key).empty()) return 0;
  return LoadStream(32, path, buf, len, Text(key), kKeyedKind);
}

u8 SaveWithKey(const char* path, const u8* data, i32 len, const char* key) {
  Record(33, Text(path), Text(key));
  return !Failing(33) && !Text(key).empty() && Save(path, Text(key), kKeyedKind, Bytes(data, len));
}

u8 FileKeyFromMaterial(const char* material, u8** buf, i32* len) {
  Record(34, "", Text(material));
  if (Failing(34) || !buf || Text(material).empty()) return 0;
  std::string key = KeyMaterialToFileKey(Text(material));
  // Key material that converts to an empty key is refused, so no empty buffer is handed out.
  if (key.empty()) return 0;
  Hand(34, key, buf, len);
  return 1;
}

u8 IsNewCA() {
  Record(35);
  return S().settings.new_ca ? 1 : 0;
}

u8 VerifySignature(const u8* cert, i32 cert_len, const u8* data, i32 data_len, const u8* sig, i32 sig_len, char* err) {
  // Only the certificate and the signature are logged, not the signed data.
  Record(39, Bytes(cert, cert_len), Bytes(sig, sig_len));
  auto der = CertificateDer(Bytes(cert, cert_len));
  if (Failing(39) || !der) {
    SetError(err, 256, "certificate cannot be read");
    return 0;
  }
  if (!VerifyWithCertificate(*der, Bytes(data, data_len), Bytes(sig, sig_len))) {
    SetError(err, 256, "signature does not verify");
    return 0;
  }
  return 1;
}

u8 PwdToKeyMaterial(const char* password, char** buf) {
  Record(43);  // the password itself is not kept
  if (Failing(43) || !buf || Text(password).empty()) return 0;
  Hand(43, PasswordToKeyMaterial(Text(password)), buf, nullptr);
  return 1;
}

// Answers 1 without logging, for ordinals the library exports that do nothing here.
u8 Unused() { return 1; }

}  // namespace

void Register() {
  using kst::libraries::Entry;
  // Each export is registered by ordinal with an empty name, so callers find them by number.
  std::vector<kst::libraries::Export> exports = {
      Entry("", 4, Free),
      Entry("", 9, GetICNO),
      Entry("", 10, GetCertField),
      Entry("", 13, LoadCert),
      Entry("", 14, CertToKeyIdInput),
      Entry("", 16, Derive),
      Entry("", 17, RC4Entry),
      Entry("", 18, ReadCert),
      Entry("", 19, SymDecrypt),
      Entry("", 20, DigestEntry),
      Entry("", 21, SymEncrypt),
      Entry("", 22, HmacMd5Entry),
      Entry("", 23, HmacSha1Entry),
      Entry("", 25, Sign),
      Entry("", 28, SetAppName),
      Entry("", 29, LoadEncryptStream),
      Entry("", 30, SaveEncryptStream),
      Entry("", 31, InitThreadGlobalData),
      Entry("", 32, LoadWithKey),
      Entry("", 33, SaveWithKey),
      Entry("", 34, FileKeyFromMaterial),
      Entry("", 35, IsNewCA),
      Entry("", 39, VerifySignature),
      Entry("", 43, PwdToKeyMaterial),
  };
  // These thirteen ordinals all map to Unused, so each resolves and returns 1.
  for (int ordinal : {1, 2, 3, 6, 8, 15, 26, 27, 36, 44, 45, 46, 47}) exports.push_back(Entry("", ordinal, Unused));
  kst::libraries::Register("VUDivod.Dll", std::move(exports));
}

Settings& CurrentSettings() { return S().settings; }

// From then until a reset, each entry that asks Failing for this ordinal returns 0; Sign returns
// sign_failure_result instead.
void FailEntry(int ordinal) { S().failing.Set(ordinal); }

void SetSignFailureResult(std::uint8_t result) { S().sign_failure_result = result; }

const std::vector<Call>& Calls() { return S().calls.All(); }

int CallCount(int ordinal) { return S().calls.Count(ordinal); }

int OutstandingBuffers() { return S().buffers.Outstanding(); }

int ReleasedBuffers(int ordinal) { return S().buffers.ReleasedOf(ordinal); }

int UnknownFrees() { return S().buffers.Counts().bad_releases; }

// Same installation key and kind 'I' as SaveEncryptStream, so entry 29 can load what this writes.
bool WriteEncryptedFile(const std::string& path, const std::string& data) {
  return Save(path.c_str(), S().settings.installation_key, kFileKind, data);
}

bool WriteEncryptedFileWithPassword(const std::string& path, const std::string& data, const std::string& password) {
  if (password.empty()) return false;
  // Follows the chain of entries 43 and 34, password to material to file key, with kind 'K'.
  return Save(path.c_str(), KeyMaterialToFileKey(PasswordToKeyMaterial(password)), kKeyedKind, data);
}

std::string SymmetricCipherText(const std::string& key, const std::string& data) { return SymmetricCipher(key, data); }

bool WriteFormatFile(const std::string& path, const std::string& key, const std::string& data) {
  if (path.empty() || key.empty()) return false;
  // Writes the bare SymmetricCipher output with no seal, unlike Save; an empty path or key returns
  // false.
  return kst::WriteFileAtomic(path, SymmetricCipher(key, data));
}

std::string EncryptForUser(const std::string& plain) { return EncryptForUserKey(plain); }

std::string UserCertificate() { return UserCertificateDer(); }

}  // namespace kst_client::vudivod
