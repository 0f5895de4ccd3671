/*
 * Wraps the cryptography library bound by ordinal: TVUDivod holds one pointer per entry, and each
 * method turns strings into pointer and length pairs. Each method also keeps reported lengths
 * inside its fixed buffers and turns failures into a TException or a false or empty result.
 * g_VUDivod is the module-wide wrapper: the log reaches the symmetric encryption entry through it,
 * and the symmetric ciphers and the password file-key path prefer its entries over their own
 * object's. Fixed keys come from installation settings in the registry, read at each use.
 * Construction binds the entries, records the main thread and sets the application name.
 */
#include "host/vu_divod.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base64.h"
#include "core/chinese_literal.h"
#include "core/qv_file.h"
#include "core/qv_util.h"
#include "core/record_text.h"
#include "core/t_ini.h"
#include "core/t_ini_plus.h"
#include "core/utility_date.h"
#include "host/entry_binder.h"
#include "host/library_buffer.h"
#include "host/log.h"
#include "host/sys_command.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"
#include "platform/win32/threads.h"

// Null until something assigns it; the registered reset deletes it and sets it back to null.
TVUDivod* g_VUDivod = nullptr;

namespace {

using u8 = std::uint8_t;
using i32 = std::int32_t;

constexpr int kErrorSize = 256;
constexpr int kThreadErrorSize = 128;
// FileKeyOf refuses passwords longer than this, and empty ones.
constexpr size_t kMaxPassword = 20;
constexpr const char* kSettingsKey = "SOFTWARE\\ZRK\\Kestrum";

const bool reset_registered = kst::RegisterReset("g_VUDivod", [] {
  delete g_VUDivod;
  g_VUDivod = nullptr;
});

// The log reaches entry 21 of g_VUDivod through this.
const bool cipher_located =
    (Log::SetCipherLocator([]() -> Log::SymEncryptEntry { return g_VUDivod ? g_VUDivod->pSymEncrypt : nullptr; }),
     true);

const u8* Bytes(const std::string& s) { return reinterpret_cast<const u8*>(s.data()); }
i32 Length(const std::string& s) { return static_cast<i32>(s.size()); }

// A reported length, kept inside the caller's buffer.
size_t Clamp(i32 length, size_t size) { return length <= 0 ? 0 : std::min(static_cast<size_t>(length), size); }

// The text of an error buffer, never read past its end; a library that
// fails without a word still fails with one.
std::string ErrorText(const char* error, size_t size, const char* fallback) {
  // strnlen stops at the buffer's end, so an error text the library left unterminated is not read
  // past it.
  std::string text(error, strnlen(error, size));
  // An empty error text is replaced by the fallback, so an exception always carries a message.
  return text.empty() ? std::string(fallback) : text;
}

// The fixed keys are settings of the installation, not part of the code.
std::string Setting(const char* name) {
  HKEY key = nullptr;
  // The key is opened read-only under HKEY_LOCAL_MACHINE; a failure to open falls through to the
  // throw.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) == 0) {
    // A zeroed 256-byte buffer; a longer value makes the query fail and so counts as missing.
    std::vector<char> data(256, '\0');
    DWORD size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    // The key is closed before the result is checked, so every path after opening closes it.
    RegCloseKey(key);
    if (r == 0 && (type == REG_SZ || type == REG_EXPAND_SZ)) {
      // The reported size may include the terminator; strnlen within the smaller of size and
      // buffer gives the text up to its first NUL.
      std::string value(data.data(), strnlen(data.data(), std::min<size_t>(size, data.size())));
      // An empty value counts as missing, as does any type other than the two string types.
      if (!value.empty()) return value;
    }
  }
  // Every failure ends here, naming the full registry path of the setting.
  throw TException(std::string("Missing setting: HKEY_LOCAL_MACHINE\\") + kSettingsKey + "\\" + name);
}

// The wrapper whose entries the module-wide operations use.
const TVUDivod& Wrapper(const TVUDivod& self) { return g_VUDivod ? *g_VUDivod : self; }

std::string SymmetricCipher(TVUDivod::SymCipherFn entry, const std::string& text, const std::string& key,
                            const char* what) {
  // An empty key means no encryption: the text comes back unchanged and the library is not called.
  if (key.empty()) return text;
  // The output buffer has one spare zero byte; the entry writes through p, and exactly text.size()
  // bytes are kept, so the cipher text has the length of the plain text.
  std::vector<u8> out(text.size() + 1, 0);
  u8* p = out.data();
  // A false result from the entry throws "<what> failed.", for example "SymkeyDecrypt failed.".
  if (!entry(key.c_str(), TVUDivod::kSymmetricAlgorithm, Bytes(text), &p, Length(text)))
    throw TException(std::string(what) + " failed.");
  return std::string(reinterpret_cast<const char*>(out.data()), text.size());
}

using EntryBinder::ByOrdinal;
using EntryBinder::kOptional;
using EntryBinder::kRequired;

// All 37 ordinals; 31, 35 and 36 may be missing.
constexpr EntryBinder::Row<TVUDivod> kEntries[] = {
    ByOrdinal<&TVUDivod::pUnused1>(1),
    ByOrdinal<&TVUDivod::pUnused2>(2),
    ByOrdinal<&TVUDivod::pUnused3>(3),
    ByOrdinal<&TVUDivod::pFreeBuffer>(4),
    ByOrdinal<&TVUDivod::pUnused6>(6),
    ByOrdinal<&TVUDivod::pUnused8>(8),
    ByOrdinal<&TVUDivod::pGetICNO>(9),
    ByOrdinal<&TVUDivod::pGetCertField>(10),
    ByOrdinal<&TVUDivod::pLoadCert>(13),
    ByOrdinal<&TVUDivod::pCertToKeyIdInput>(14),
    ByOrdinal<&TVUDivod::pUnused15>(15),
    ByOrdinal<&TVUDivod::pPrivateKeyDecrypt>(16),
    ByOrdinal<&TVUDivod::pRC4>(17),
    ByOrdinal<&TVUDivod::pReadCert>(18),
    ByOrdinal<&TVUDivod::pSymDecrypt>(19),
    ByOrdinal<&TVUDivod::pDigest>(20),
    ByOrdinal<&TVUDivod::pSymEncrypt>(21),
    ByOrdinal<&TVUDivod::pHMAC_MD5>(22),
    ByOrdinal<&TVUDivod::pHMAC_SHA1>(23),
    ByOrdinal<&TVUDivod::pSign>(25),
    ByOrdinal<&TVUDivod::pUnused26>(26),
    ByOrdinal<&TVUDivod::pUnused27>(27),
    ByOrdinal<&TVUDivod::pSetAppName>(28),
    ByOrdinal<&TVUDivod::pLoadEncryptStream>(29),
    ByOrdinal<&TVUDivod::pSaveEncryptStream>(30),
    ByOrdinal<&TVUDivod::pInitThreadGlobalData>(31, kOptional),
    ByOrdinal<&TVUDivod::pLoadEncryptStreamWithKey>(32),
    ByOrdinal<&TVUDivod::pSaveEncryptStreamWithKey>(33),
    ByOrdinal<&TVUDivod::pFileKeyFromMaterial>(34),
    ByOrdinal<&TVUDivod::pIsNewCA>(35, kOptional),
    ByOrdinal<&TVUDivod::pUnused36>(36, kOptional),
    ByOrdinal<&TVUDivod::pVerifySignature>(39),
    ByOrdinal<&TVUDivod::pPwdToKeyMaterial>(43),
    ByOrdinal<&TVUDivod::pUnused44>(44),
    ByOrdinal<&TVUDivod::pUnused45>(45),
    ByOrdinal<&TVUDivod::pUnused46>(46),
    ByOrdinal<&TVUDivod::pUnused47>(47),
};

}  // namespace

TVUDivod::TVUDivod(HMODULE handle, const std::string& appName) : m_AppName(appName), m_Handle(handle) { Init(handle); }

TVUDivod::~TVUDivod() = default;

void TVUDivod::Init(HMODULE handle) {
  // Bind returning true ends construction with the message code QVFR037, before any thread id or
  // name is set.
  if (EntryBinder::Bind(handle, *this, kEntries)) throw TException("QVFR037");

  // The thread that constructs the wrapper becomes the main thread; its id is also published as
  // SYS:BASE:MAINTHREADID, and InitThreadGlobalData() without an argument passes it on.
  m_MainThreadId = GetCurrentThreadId();
  SysCommand::SetInt("SYS:BASE:MAINTHREADID", static_cast<int>(m_MainThreadId));
  // The application name is set only once binding has succeeded.
  pSetAppName(m_AppName.c_str());
}

// Repeats the application-name call of Init, with the same name.
void TVUDivod::LoginThreadInit() { pSetAppName(m_AppName.c_str()); }

void TVUDivod::InitThreadGlobalData() { InitThreadGlobalData(m_MainThreadId); }

void TVUDivod::InitThreadGlobalData(DWORD threadId) {
  // The entry is optional at binding; calling through its absence would crash.
  if (!pInitThreadGlobalData) throw TException("QVFR037");
  char error[kThreadErrorSize] = {};
  // On failure the library's text in the 128-byte buffer, or the fallback, becomes the exception
  // message.
  if (!pInitThreadGlobalData(threadId, error))
    throw TException(ErrorText(error, sizeof error, "InitThreadGlobalData failed."));
}

// A library without entry 35 counts as not new CA.
bool TVUDivod::IsNewCA() { return pIsNewCA ? pIsNewCA() != 0 : false; }

std::string TVUDivod::GetICNO() {
  char buffer[128] = {};
  i32 length = 0;
  // The result is cut to the 128-byte buffer; a length of zero or less gives "".
  pGetICNO("", buffer, &length);
  return std::string(buffer, Clamp(length, sizeof buffer));
}

bool TVUDivod::LoadCert(std::string& cert, std::string& error) {
  char buffer[2048] = {};
  // The certificate is copied into a fixed 2048-byte buffer that the library rewrites in place, so
  // a longer one is refused first.
  if (cert.size() > sizeof buffer) {
    error = "The certificate is longer than 2048 bytes.";
    return false;
  }
  std::memcpy(buffer, cert.data(), cert.size());
  i32 length = Length(cert);
  char text[kErrorSize] = {};
  if (!pLoadCert(buffer, &length, text)) {
    error = ErrorText(text, sizeof text, "LoadCert failed.");
    return false;
  }
  // On success cert is replaced by what the library left in the buffer, at the length it reported.
  cert.assign(buffer, Clamp(length, sizeof buffer));
  return true;
}

std::string TVUDivod::ReadCert() {
  char buffer[2048] = {};
  i32 length = 0;
  pReadCert(buffer, &length);
  // The certificate read is also kept in m_Cert.
  m_Cert.assign(buffer, Clamp(length, sizeof buffer));
  return m_Cert;
}

std::string TVUDivod::GetCertField(const std::string& part, const std::string& field) {
  // The certificate comes from SYS:USER:CERT, not from m_Cert.
  const std::string cert = SysCommand::GetString("SYS:USER:CERT");
  char buffer[512] = {};
  i32 length = 0;
  pGetCertField(Bytes(cert), Length(cert), part.c_str(), field.c_str(), buffer, &length);
  return std::string(buffer, Clamp(length, sizeof buffer));
}

std::string TVUDivod::GetKYID(const std::string& cert) {
  u8 digest[128] = {};
  i32 digest_length = 0;
  char error[kErrorSize] = {};
  u8 ok = 0;
  // With entry 35 present and answering 1, the whole certificate is digested with kDigestNewCA;
  // otherwise the library first derives a key-id input from it, which is digested with
  // kDigestDefault.
  if (pIsNewCA && pIsNewCA() == 1) {
    ok = pDigest(Bytes(cert), Length(cert), kDigestNewCA, digest, &digest_length, error);
  } else {
    char input[1024] = {};
    i32 input_length = 0;
    i32 cert_length = Length(cert);
    pCertToKeyIdInput(input, &input_length, Bytes(cert), &cert_length);
    ok = pDigest(reinterpret_cast<const u8*>(input), static_cast<i32>(Clamp(input_length, sizeof input)),
                 kDigestDefault, digest, &digest_length, error);
  }
  // Either digest failing throws QVFR038; success gives the digest as hex text.
  if (!ok) throw TException("QVFR038");
  return Utility::BytesToHex(std::string(reinterpret_cast<const char*>(digest), Clamp(digest_length, sizeof digest)));
}

void TVUDivod::VerifySignature(const std::string& certHex, const std::string& data, const std::string& signature) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Each pair is read as far as its characters are hexadecimal digits.
  std::string cert;
  // Pairs only: an odd last character is dropped. Each pair is read as far as its digits go: "4G"
  // gives byte 4, "G4" gives 0.
  for (size_t i = 0; i + 1 < certHex.size(); i += 2) {
    int value = 0;
    for (size_t k = i; k < i + 2 && digit(certHex[k]) >= 0; ++k) value = value * 16 + digit(certHex[k]);
    cert += static_cast<char>(value);
  }
  // The signature arrives Base64-encoded and is decoded before verification.
  const std::string sig = Base64::Decode(signature);
  char error[kErrorSize] = {};
  // A false result throws the library's error text, or "VerifySignature failed." when it gave
  // none.
  if (!pVerifySignature(Bytes(cert), Length(cert), Bytes(data), Length(data), Bytes(sig), Length(sig), error))
    throw TException(ErrorText(error, sizeof error, "VerifySignature failed."));
}

QVString TVUDivod::Sign(const QVString& data, QVString& /*unused*/) {
  // The signature buffer goes back through pFreeBuffer on every path, the throw included.
  LibraryBuffer<char> buffer(pFreeBuffer);
  i32 length = 0;
  char error[kErrorSize] = {};
  // Anything but exactly 1 is a failure; its text must not pass for a signature.
  if (pSign(Bytes(data), Length(data), buffer.Out(), &length, error) != 1)
    throw TException(ErrorText(error, sizeof error, "Sign failed."));
  return QVString(buffer.Text());
}

std::string TVUDivod::SEDigest(const std::string& data) {
  u8 digest[128] = {};
  i32 length = 0;
  char error[kErrorSize] = {};
  // A failed digest gives "" rather than throwing.
  if (!pDigest(Bytes(data), Length(data), kDigestDefault, digest, &length, error)) return "";
  return std::string(reinterpret_cast<const char*>(digest), Clamp(length, sizeof digest));
}

std::string TVUDivod::SEHMAC_MD5(const std::string& data, const std::string& key) {
  u8 mac[128] = {};
  i32 length = 0;
  // The key is passed as a C string, so it ends at its first NUL byte.
  pHMAC_MD5(Bytes(data), Length(data), key.c_str(), mac, &length);
  return std::string(reinterpret_cast<const char*>(mac), Clamp(length, sizeof mac));
}

std::string TVUDivod::SEHMAC_SHA1(const std::string& data, const std::string& key) {
  u8 mac[128] = {};
  i32 length = 0;
  pHMAC_SHA1(Bytes(data), Length(data), key.c_str(), mac, &length);
  return std::string(reinterpret_cast<const char*>(mac), Clamp(length, sizeof mac));
}

std::string TVUDivod::RC4_Bytes(const std::string& data, const std::string& key) {
  const std::string key_text = key.c_str();  // the key ends at its first NUL
  // As in SymmetricCipher, the output has exactly the input's length.
  std::vector<u8> out(data.size() + 1, 0);
  u8* p = out.data();
  pRC4(Bytes(data), Length(data), &p, key_text.c_str());
  return std::string(reinterpret_cast<const char*>(out.data()), data.size());
}

std::string TVUDivod::EncodeRC4Base64(const std::string& text) {
  // The key is the TextKey setting; its absence throws before any encryption.
  return Base64::Encode(RC4_Bytes(text, Setting("TextKey")));
}

std::string TVUDivod::DecodeRC4Base64(const std::string& text) {
  // The key is read before decoding, so a missing setting throws whatever the input.
  const std::string key = Setting("TextKey");
  return RC4_Bytes(Base64::Decode(text), key);
}

std::string TVUDivod::SymkeyEncrypt(const std::string& text, const std::string& key) {
  // Wrapper picks the global wrapper's entry when one exists, and this object's own otherwise.
  return SymmetricCipher(Wrapper(*this).pSymEncrypt, text, key, "SymkeyEncrypt");
}

std::string TVUDivod::SymkeyDecrypt(const std::string& text, const std::string& key) {
  return SymmetricCipher(Wrapper(*this).pSymDecrypt, text, key, "SymkeyDecrypt");
}

void TVUDivod::WriteQVEncryptedFile(const std::string& path, const std::string& text) {
  // Files written this way use the FormatKey setting.
  WriteFormatFile(path, text, Setting("FormatKey"));
}

void TVUDivod::WriteFormatFile(const std::string& path, const std::string& text, const std::string& key) {
  // With an empty key, possible only through a direct call since Setting refuses empty values, the
  // text is written unencrypted.
  const std::string cipher = SymkeyEncrypt(text, key);
  if (!QVUtil::WriteFile(path, cipher)) throw TException("write file error:" + path);
}

void TVUDivod::ReadQVEncryptedFile(const std::string& path, std::string& text) {
  if (!QVUtil::FileExists(path)) {
    // A template that is not there yet is made empty, for the next edit; a
    // reader goes on without it when that fails. A missing key is another
    // matter: the installation is broken, and the user must hear of it.
    const std::string key = Setting("FormatKey");
    try {
      WriteFormatFile(path, "", key);
    } catch (const TException&) {
    }
    // text is left as the caller passed it.
    return;
  }
  QVString data;
  if (!QVUtil::ReadFile(path, data, "rb")) throw TException("read file error:" + path);
  // Decrypted with FormatKey; a result that is not plain text throws a GBK message followed by the
  // path.
  text = SymkeyDecrypt(data, Setting("FormatKey"));
  if (!QVUtil::IsPlainText(text)) throw TException(GBK("非法文件：") + path);
}

bool TVUDivod::LoadEncryptStream(const std::string& path, std::string& text) {
  LibraryBuffer<u8> buffer(pFreeBuffer);
  i32 length = 0;
  // On failure text is untouched and the buffer is still handed back.
  if (!pLoadEncryptStream(path.c_str(), buffer.Out(), &length)) return false;
  text = buffer.Copy(length);
  return true;
}

bool TVUDivod::SaveEncryptStream(const std::string& path, const std::string& text) {
  return pSaveEncryptStream(path.c_str(), Bytes(text), Length(text)) != 0;
}

bool TVUDivod::LoadEncryptProp(const std::string& path, std::map<std::string, std::string>& props) {
  // Cleared first, so a failed load leaves an empty map.
  props.clear();
  std::string text;
  if (!LoadEncryptStream(path, text)) return false;
  RecordText::ParseRecord(text, props, "\r\n");
  return true;
}

bool TVUDivod::LoadEncryptIni(const std::string& path, TIni& ini) {
  // Same rule for TIni and TIniPlus: emptied before the load, and left empty if it fails.
  ini.Clear();
  std::string text;
  if (!LoadEncryptStream(path, text)) return false;
  ini.LoadFromStream(text);
  return true;
}

bool TVUDivod::LoadEncryptIniPlus(const std::string& path, TIniPlus& ini) {
  ini.LoadStream("");
  std::string text;
  if (!LoadEncryptStream(path, text)) return false;
  ini.LoadStream(text, false);
  return true;
}

bool TVUDivod::LoadEncryptStreamWithKey(const std::string& path, std::string& text, const std::string& key) {
  LibraryBuffer<u8> buffer(pFreeBuffer);
  i32 length = 0;
  // The key goes to the library as a C string.
  if (!pLoadEncryptStreamWithKey(path.c_str(), buffer.Out(), &length, key.c_str())) return false;
  text = buffer.Copy(length);
  return true;
}

bool TVUDivod::SaveEncryptStreamWithKey(const std::string& path, const std::string& text, const std::string& key) {
  return pSaveEncryptStreamWithKey(path.c_str(), Bytes(text), Length(text), key.c_str()) != 0;
}

bool TVUDivod::FileKeyOf(const std::string& password, std::string& fileKey) {
  // A password must have 1 to 20 bytes; anything else fails before the library is called.
  if (password.empty() || password.size() > kMaxPassword) return false;
  const TVUDivod& lib = Wrapper(*this);
  std::string material;
  {
    // The inner block gives the material buffer back before the second buffer is taken.
    LibraryBuffer<char> buffer(lib.pFreeBuffer);
    if (!lib.pPwdToKeyMaterial(password.c_str(), buffer.Out())) return false;
    // The material is copied out as text and passed on as a C string.
    material = buffer.Text();
  }
  LibraryBuffer<u8> buffer(lib.pFreeBuffer);
  i32 length = 0;
  // The file key is copied at the length the library reported.
  if (!lib.pFileKeyFromMaterial(material.c_str(), buffer.Out(), &length)) return false;
  fileKey = buffer.Copy(length);
  return true;
}

bool TVUDivod::SaveEncryptStreamWithPwd(const std::string& path, const std::string& text, const std::string& password) {
  std::string key;
  if (!FileKeyOf(password, key)) return false;
  // Unlike SaveEncryptStreamWithKey, the save goes through the global wrapper's entry when one
  // exists.
  return Wrapper(*this).pSaveEncryptStreamWithKey(path.c_str(), Bytes(text), Length(text), key.c_str()) != 0;
}

bool TVUDivod::LoadEncryptStreamWithPwd(const std::string& path, std::string& text, const std::string& password) {
  std::string key;
  if (!FileKeyOf(password, key)) return false;
  const TVUDivod& lib = Wrapper(*this);
  LibraryBuffer<u8> buffer(lib.pFreeBuffer);
  i32 length = 0;
  // The load likewise uses the global wrapper's entries; on failure text stays as passed.
  if (!lib.pLoadEncryptStreamWithKey(path.c_str(), buffer.Out(), &length, key.c_str())) return false;
  text = buffer.Copy(length);
  return true;
}
