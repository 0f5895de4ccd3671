// Stand-in for VUDivod.Dll, the client's cryptography library: the
// cryptography itself, on OpenSSL's libcrypto.
//
// The algorithms and layouts are this stand-in's own:
// - the symmetric pair of entries 19/21 (code 0x201) is AES-256-CTR under a
//   key and counter block derived from the key text by SHA-256:
//   deterministic and exactly as long as its input;
// - enciphered files (entries 29/30 and 32/33) are "VUDF", a version byte,
//   a kind byte, a 16-byte salt, a 12-byte nonce, the AES-256-GCM cipher
//   text and its 16-byte tag; the file's AES key is HKDF-SHA256 of the base
//   key (the installation key, or the caller's key text) and the salt, and
//   the header is authenticated with the text;
// - a password becomes key material by PBKDF2-HMAC-SHA256 (entry 43) and
//   key material becomes a file key by HKDF-SHA256 (entry 34), both written
//   as 64 upper-case hexadecimal digits so they pass as NUL-terminated text;
// - digests 0x301 = SHA-256 and 0x302 = SHA-1; HMAC-MD5 and HMAC-SHA1;
// - RC4 (entry 17) is the classic stream cipher over the key text;
// - the user's identity is an RSA key with a self-signed X.509 certificate,
//   made once per process; signatures are RSA-SHA256 in Base64, entry 16
//   deciphers RSA-OAEP cipher text made for the user's key.
// Every routine reports failure by its result; nothing throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kst_client::vudivod {

std::string SymmetricCipher(std::string_view key_text, std::string_view in);  // its own inverse

std::string SealFile(std::string_view base_key, char kind, std::string_view plain);
std::optional<std::string> OpenFile(std::string_view base_key, char kind, std::string_view sealed);

std::string PasswordToKeyMaterial(std::string_view password);
std::string KeyMaterialToFileKey(std::string_view material);

std::optional<std::string> Digest(int algorithm, std::string_view data);
std::string HmacMd5(std::string_view key, std::string_view data);
std::string HmacSha1(std::string_view key, std::string_view data);
std::string Rc4(std::string_view key, std::string_view data);

std::string ToBase64(std::string_view bytes);
std::optional<std::string> FromBase64(std::string_view text);

// The user's identity.
std::string UserCertificateDer();
std::optional<std::string> SignAsUser(std::string_view data);  // Base64 text
std::optional<std::string> DecryptAsUser(std::string_view cipher);
std::string EncryptForUserKey(std::string_view plain);

// A certificate given as DER bytes, PEM text or Base64 text of DER.
std::optional<std::string> CertificateDer(std::string_view any_form);
std::optional<std::string> PublicKeyInfoDer(std::string_view cert_der);
// A subject or issuer field ("CN", "O", ...) or "SERIAL" of a certificate.
std::optional<std::string> CertificateField(std::string_view cert_der, std::string_view part, std::string_view field);
bool VerifyWithCertificate(std::string_view cert_der, std::string_view data, std::string_view signature);

}  // namespace kst_client::vudivod
