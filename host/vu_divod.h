// TVUDivod: the module's wrapper of the client's cryptography library
// VUDivod.Dll, an exported class.
//
// The constructor binds 37 entries by ordinal from the handle the host
// loaded (never freed here): a missing one other than the optional 31, 35
// and 36 throws TException("QVFR037") and no object is made. It then
// publishes the calling thread as "SYS:BASE:MAINTHREADID" and hands the
// application name to the library (entry 28). Start-up keeps the one object
// in g_VUDivod; the log and the finance wrapper call its public entry
// pointers directly (pSymEncrypt, pPrivateKeyDecrypt, pFreeBuffer).
//
// Buffers: a library buffer (entries 16, 25, 29, 32, 34, 43) is copied and
// handed back through entry 4 exactly once, on every path; caller buffers are
// zero-filled and a length the library reports is clamped to the buffer.
//
// Failures: load and save operations and the password roads answer false and
// leave their outputs untouched; GetKYID throws "QVFR038", VerifySignature,
// Sign and InitThreadGlobalData throw the library's error text, SymkeyEncrypt
// and SymkeyDecrypt throw when the library refuses, the format-file routines
// throw "read file error:" / "write file error:" + path or "非法文件：" +
// path. The two fixed keys (the RC4 text key and the format-file key) are
// settings under HKEY_LOCAL_MACHINE\SOFTWARE\ZRK\Kestrum ("TextKey",
// "FormatKey"), read at each use; a missing one throws a TException naming
// it. Texts are standard 8-bit strings; "bytes" may hold NUL.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/export.h"
#include "core/qv_types.h"
#include "platform/win32/win_types.h"

class TIni;
class TIniPlus;

class KST_EXPORT TVUDivod {
 public:
  using FreeBufferFn = void (*)(void* buffer);                                                 // 4
  using GetICNOFn = std::uint8_t (*)(const char* text, char* buffer, std::int32_t* length);    // 9
  using GetCertFieldFn = std::uint8_t (*)(const std::uint8_t* cert, std::int32_t cert_length,  // 10
                                          const char* part, const char* field, char* buffer, std::int32_t* length);
  using LoadCertFn = std::uint8_t (*)(char* buffer, std::int32_t* length, char* error);  // 13
  using CertToKeyIdInputFn = std::uint8_t (*)(char* out, std::int32_t* out_length,       // 14
                                              const std::uint8_t* cert, std::int32_t* cert_length);
  using PrivateKeyDecryptFn = std::uint8_t (*)(const std::uint8_t* in, std::int32_t in_length,  // 16
                                               std::uint8_t** buffer, std::int32_t* length);
  using RC4Fn = std::uint8_t (*)(const std::uint8_t* in, std::int32_t n, std::uint8_t** out, const char* key);  // 17
  using ReadCertFn = std::uint8_t (*)(char* buffer, std::int32_t* length);                                      // 18
  using SymCipherFn = std::uint8_t (*)(const char* key, std::int32_t algorithm, const std::uint8_t* in,         // 19 21
                                       std::uint8_t** out, std::int32_t n);
  using DigestFn = std::uint8_t (*)(const std::uint8_t* data, std::int32_t length, std::int32_t algorithm,  // 20
                                    std::uint8_t* buffer, std::int32_t* digest_length, char* error);
  using HMACFn = std::uint8_t (*)(const std::uint8_t* data, std::int32_t length, const char* key,  // 22 23
                                  std::uint8_t* buffer, std::int32_t* mac_length);
  using SignFn = std::uint8_t (*)(const std::uint8_t* data, std::int32_t length, char** buffer,  // 25
                                  std::int32_t* signature_length, char* error);
  using SetAppNameFn = std::uint8_t (*)(const char* app_name);                                                    // 28
  using LoadEncryptStreamFn = std::uint8_t (*)(const char* path, std::uint8_t** buffer, std::int32_t* length);    // 29
  using SaveEncryptStreamFn = std::uint8_t (*)(const char* path, const std::uint8_t* data, std::int32_t length);  // 30
  using InitThreadGlobalDataFn = std::uint8_t (*)(std::uint32_t thread_id, char* error);                          // 31
  using LoadEncryptStreamWithKeyFn = std::uint8_t (*)(const char* path, std::uint8_t** buffer,                    // 32
                                                      std::int32_t* length, const char* key);
  using SaveEncryptStreamWithKeyFn = std::uint8_t (*)(const char* path, const std::uint8_t* data,  // 33
                                                      std::int32_t length, const char* key);
  using FileKeyFromMaterialFn = std::uint8_t (*)(const char* material, std::uint8_t** buffer,  // 34
                                                 std::int32_t* length);
  using IsNewCAFn = std::uint8_t (*)();                                                           // 35
  using VerifySignatureFn = std::uint8_t (*)(const std::uint8_t* cert, std::int32_t cert_length,  // 39
                                             const std::uint8_t* data, std::int32_t data_length,
                                             const std::uint8_t* signature, std::int32_t signature_length, char* error);
  using PwdToKeyMaterialFn = std::uint8_t (*)(const char* password, char** buffer);  // 43

  // The symmetric cipher's algorithm code and the two digest codes.
  static constexpr std::int32_t kSymmetricAlgorithm = 0x201;
  static constexpr std::int32_t kDigestNewCA = 0x301;
  static constexpr std::int32_t kDigestDefault = 0x302;

  TVUDivod(HMODULE handle, const std::string& appName);
  virtual ~TVUDivod();
  TVUDivod(const TVUDivod&) = delete;
  TVUDivod& operator=(const TVUDivod&) = delete;

  // Life cycle.
  void Init(HMODULE handle);
  void LoginThreadInit();
  void InitThreadGlobalData();  // without entry 31: TException("QVFR037")
  void InitThreadGlobalData(DWORD threadId);
  bool IsNewCA();

  // Certificates.
  std::string GetICNO();
  // False (cert untouched, error holds the library's text) when the library
  // refuses or the certificate is longer than 2048 bytes.
  bool LoadCert(std::string& cert, std::string& error);
  std::string ReadCert();
  // A field of the logged-in user's certificate ("SYS:USER:CERT", read afresh).
  std::string GetCertField(const std::string& part, const std::string& field);
  // Upper-case hexadecimal digest of the certificate's key id.
  std::string GetKYID(const std::string& cert);
  // Certificate in hexadecimal, signature in Base64; throws when it fails.
  void VerifySignature(const std::string& certHex, const std::string& data, const std::string& signature);
  // The library's signature text; throws its error text instead of
  // returning it. `unused` is neither read nor written.
  QVString Sign(const QVString& data, QVString& unused);

  // Digests and MACs (raw bytes). SEDigest gives "" when the library fails.
  std::string SEDigest(const std::string& data);
  std::string SEHMAC_MD5(const std::string& data, const std::string& key);
  std::string SEHMAC_SHA1(const std::string& data, const std::string& key);

  // Ciphers. The key of RC4_Bytes ends at its first NUL.
  std::string RC4_Bytes(const std::string& data, const std::string& key);
  std::string EncodeRC4Base64(const std::string& text);
  std::string DecodeRC4Base64(const std::string& text);
  // Through g_VUDivod's entries (this object's when there is none). An empty
  // key returns the text unchanged without calling the library; otherwise
  // the result has exactly the text's length.
  std::string SymkeyEncrypt(const std::string& text, const std::string& key);
  std::string SymkeyDecrypt(const std::string& text, const std::string& key);

  // Print templates: the whole file is the symmetric cipher text of the
  // template under the format-file key. Reading a missing file creates it
  // empty and leaves `text` as passed (a missing "FormatKey" setting throws
  // there too; a failed write of the empty file does not).
  void ReadQVEncryptedFile(const std::string& path, std::string& text);
  void WriteQVEncryptedFile(const std::string& path, const std::string& text);

  // Files in the library's own enciphered layout.
  bool LoadEncryptStream(const std::string& path, std::string& text);
  bool SaveEncryptStream(const std::string& path, const std::string& text);
  bool LoadEncryptProp(const std::string& path, std::map<std::string, std::string>& props);
  bool LoadEncryptIni(const std::string& path, TIni& ini);
  bool LoadEncryptIniPlus(const std::string& path, TIniPlus& ini);
  bool LoadEncryptStreamWithKey(const std::string& path, std::string& text, const std::string& key);
  bool SaveEncryptStreamWithKey(const std::string& path, const std::string& text, const std::string& key);
  // Passwords of 1 to 20 bytes: password -> key material (43) -> file key (34).
  bool LoadEncryptStreamWithPwd(const std::string& path, std::string& text, const std::string& password);
  bool SaveEncryptStreamWithPwd(const std::string& path, const std::string& text, const std::string& password);

  DWORD GetMainThreadId() const { return m_MainThreadId; }
  const std::string& GetAppName() const { return m_AppName; }

  // The entries, public: the log and the finance wrapper call some directly.
  FreeBufferFn pFreeBuffer = nullptr;                              // 4
  GetICNOFn pGetICNO = nullptr;                                    // 9
  GetCertFieldFn pGetCertField = nullptr;                          // 10
  LoadCertFn pLoadCert = nullptr;                                  // 13
  CertToKeyIdInputFn pCertToKeyIdInput = nullptr;                  // 14
  PrivateKeyDecryptFn pPrivateKeyDecrypt = nullptr;                // 16
  RC4Fn pRC4 = nullptr;                                            // 17
  ReadCertFn pReadCert = nullptr;                                  // 18
  SymCipherFn pSymDecrypt = nullptr;                               // 19
  DigestFn pDigest = nullptr;                                      // 20
  SymCipherFn pSymEncrypt = nullptr;                               // 21
  HMACFn pHMAC_MD5 = nullptr;                                      // 22
  HMACFn pHMAC_SHA1 = nullptr;                                     // 23
  SignFn pSign = nullptr;                                          // 25
  SetAppNameFn pSetAppName = nullptr;                              // 28
  LoadEncryptStreamFn pLoadEncryptStream = nullptr;                // 29
  SaveEncryptStreamFn pSaveEncryptStream = nullptr;                // 30
  InitThreadGlobalDataFn pInitThreadGlobalData = nullptr;          // 31 (optional)
  LoadEncryptStreamWithKeyFn pLoadEncryptStreamWithKey = nullptr;  // 32
  SaveEncryptStreamWithKeyFn pSaveEncryptStreamWithKey = nullptr;  // 33
  FileKeyFromMaterialFn pFileKeyFromMaterial = nullptr;            // 34
  IsNewCAFn pIsNewCA = nullptr;                                    // 35 (optional)
  VerifySignatureFn pVerifySignature = nullptr;                    // 39
  PwdToKeyMaterialFn pPwdToKeyMaterial = nullptr;                  // 43
  // Bound only.
  FARPROC pUnused1 = nullptr;
  FARPROC pUnused2 = nullptr;
  FARPROC pUnused3 = nullptr;
  FARPROC pUnused6 = nullptr;
  FARPROC pUnused8 = nullptr;
  FARPROC pUnused15 = nullptr;
  FARPROC pUnused26 = nullptr;
  FARPROC pUnused27 = nullptr;
  FARPROC pUnused36 = nullptr;  // optional
  FARPROC pUnused44 = nullptr;
  FARPROC pUnused45 = nullptr;
  FARPROC pUnused46 = nullptr;
  FARPROC pUnused47 = nullptr;

 private:
  // The format-file cipher text of `text` under `key`, written as the whole file.
  void WriteFormatFile(const std::string& path, const std::string& text, const std::string& key);
  // Password -> file key through entries 43 and 34; false when either refuses.
  bool FileKeyOf(const std::string& password, std::string& fileKey);

  DWORD m_MainThreadId = 0;
  std::string m_Cert;
  std::string m_AppName;
  HMODULE m_Handle = nullptr;
};

// The module's one cryptography wrapper, made by start-up; null before.
extern TVUDivod* g_VUDivod;
