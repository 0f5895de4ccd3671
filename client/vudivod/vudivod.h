// Stand-in for VUDivod.Dll, the client's cryptography library.
//
// Register() puts 37 entries into the platform's library table under
// "VUDivod.Dll", by ordinal only: 1, 2, 3, 4, 6, 8, 9, 10, 13-23, 25-36, 39,
// 43-47. Results are one-byte truth values (non-zero = true). Library
// buffers (entries 16, 25, 29, 32, 34, 43) go back through entry 4; they are
// counted per entry so tests can see each released exactly once. Caller
// buffers are written up to their stated size, never past it.
//
//   4  void Free(void* buffer)
//   9  GetICNO(const char* text, char buf[128], int32* len)      the IC number
//  10  GetCertField(cert, certLen, part, field, char buf[512], int32* len)
//          part "SUBJECT" / "ISSUER" with field "CN", "O", "C"...; "SERIAL"
//  13  LoadCert(char buf[2048], int32* len, char err[256])   any form -> Base64 DER
//  14  CertToKeyIdInput(char out[1024], int32* outLen, cert, int32* certLen)
//  16  Derive(in, inLen, uint8** buf, int32* len)             RSA-OAEP decipher
//  17  RC4(in, n, uint8** out, const char* key)               into the caller's n bytes
//  18  ReadCert(char buf[2048], int32* len)                   the user's certificate
//  19/21 SymDecrypt/SymEncrypt(key, 0x201, in, uint8** out, n)  into the caller's n+1
//  20  Digest(data, len, 0x301 | 0x302, uint8 buf[128], int32* len, char err[256])
//  22/23 HMAC_MD5/HMAC_SHA1(data, len, key, uint8 buf[128], int32* len)
//  25  Sign(data, len, char** buf, int32* len, char err[256])  1 = success
//  28  SetAppName(const char* name)
//  29/30 LoadEncryptStream(path, uint8** buf, int32* len) / SaveEncryptStream(path, data, len)
//  31  InitThreadGlobalData(uint32 tid, char err[128])        (optional)
//  32/33 the same with a key text as last argument
//  34  FileKeyFromMaterial(material, uint8** buf, int32* len)
//  35  IsNewCA()                                              (optional)
//  39  VerifySignature(cert, n, data, n, sig, n, char err[256])
//  43  PwdToKeyMaterial(password, char** buf)
//  1, 2, 3, 6, 8, 15, 26, 27, 36 (optional), 44-47: present, do nothing.
// Algorithms and file layouts: vudivod_crypto.h. Paths may use "\".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kst_client::vudivod {

// Registers the export table of "VUDivod.Dll".
void Register();

struct Settings {
  std::string installation_key = "kestrum-demo-installation";  // base key of entries 29/30
  std::string ic_number = "KST-IC-0001";                       // entry 9
  bool new_ca = true;                                          // entry 35
};
Settings& CurrentSettings();

// Makes an entry answer false (or leave its output alone when its result is
// not a truth value); entry 25 then answers `sign_failure_result`.
void FailEntry(int ordinal);
void SetSignFailureResult(std::uint8_t result);

// One call of an entry: its text or byte argument, its key text, its number
// (algorithm code, thread id).
struct Call {
  int ordinal = 0;
  std::string data;
  std::string key;
  std::int64_t number = 0;
};
const std::vector<Call>& Calls();
int CallCount(int ordinal);

// Library buffers handed out and not yet released; released per entry.
int OutstandingBuffers();
int ReleasedBuffers(int ordinal);
int UnknownFrees();

// Helpers for tests and profiles: the same files and texts the entries make.
bool WriteEncryptedFile(const std::string& path, const std::string& data);  // as entry 30
bool WriteEncryptedFileWithPassword(const std::string& path, const std::string& data,
                                    const std::string& password);                  // 43 -> 34 -> 33
std::string SymmetricCipherText(const std::string& key, const std::string& data);  // 21 (= 19)
// A page template or style file as the module reads it back from the
// property folder's "formats" (entry 19 with its format key); saved
// atomically. False for an empty path or key, or when the file cannot be
// written (errno tells why).
bool WriteFormatFile(const std::string& path, const std::string& key, const std::string& data);
std::string EncryptForUser(const std::string& plain);                              // input of 16
std::string UserCertificate();                                                     // DER bytes

}  // namespace kst_client::vudivod
