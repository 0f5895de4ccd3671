/*
 * Implements the library's cryptography on OpenSSL's libcrypto, passing bytes in std::string and
 * reporting failure through an empty string, false or std::nullopt. The unique_ptr aliases free
 * every libcrypto object when it leaves scope. SealFile and OpenFile share one header layout, and
 * their AES-GCM key is HKDF of the base key and a per-file salt. Passwords become key material and
 * then file keys as hex text. Signing, deciphering, encrypting for the user and the user
 * certificate all use one lazily built RSA identity that lives for the whole process.
 */
#include "client/vudivod/vudivod_crypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <vector>

namespace kst_client::vudivod {
namespace {

// Wraps a libcrypto free function as a unique_ptr deleter, so each alias below releases its object
// with the matching free call.
template <class T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PKeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// Gives the bytes of a view as the unsigned char pointer libcrypto expects, without copying; the
// view must outlive the call.
const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Returns a fixed 32-byte SHA-256 of the input. Here it only derives the symmetric key and counter
// block from a key text.
std::string Sha256(std::string_view data) {
  std::string out(32, '\0');
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(out.data()), &n, EVP_sha256(), nullptr);
  return out;
}

// Writes upper-case hex, two digits per byte with the high nibble first. For example, byte 0xA9
// becomes "A9", and 32 bytes give 64 characters.
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Runs HKDF-SHA256 to exactly 32 bytes, an AES-256 key, and returns nullopt if any libcrypto step
// fails. File sealing and file-key derivation pass different info strings, so the same input never
// yields the same key for both uses.
std::optional<std::string> Hkdf(std::string_view ikm, std::string_view salt, std::string_view info) {
  PKeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
  std::string out(32, '\0');
  size_t n = out.size();
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), U(salt), static_cast<int>(salt.size())) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), U(ikm), static_cast<int>(ikm.size())) <= 0 ||
      EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), U(info), static_cast<int>(info.size())) <= 0 ||
      EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n) <= 0)
    return std::nullopt;
  return out;
}

// The header is 4 + 1 + 1 + 16 + 12 = 34 bytes. A sealed file is that header, then cipher text as
// long as the plain text, then the 16-byte tag, so even an empty file is 50 bytes.
constexpr char kMagic[] = "VUDF";
constexpr size_t kSalt = 16, kNonce = 12, kTag = 16, kHeader = 4 + 1 + 1 + kSalt + kNonce;

// Owns the user's RSA key and certificate. Its only instance is a function-local static, so both
// live until process exit.
struct Identity {
  PKey key;
  Cert cert;
};

// One identity per process: making an RSA key is slow, and nothing a test
// does changes it.
const Identity& User() {
  // Built once by a static initialiser, which C++ makes thread-safe. It creates a 2048-bit RSA key
  // and a version-3 certificate (the stored value is 2) valid from now for ten years. The issuer
  // is set to the subject name and the certificate is signed with its own key using SHA-256, so it
  // verifies against itself.
  static const Identity identity = [] {
    Identity id;
    id.key.reset(EVP_RSA_gen(2048));
    id.cert.reset(X509_new());
    X509_set_version(id.cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(id.cert.get()), 0x4B5354);
    X509_gmtime_adj(X509_getm_notBefore(id.cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(id.cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(id.cert.get(), id.key.get());
    X509_NAME* name = X509_get_subject_name(id.cert.get());
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, U("HK"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, U("Demo Trading Ltd"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, U("Demo Operator"), -1, -1, 0);
    X509_set_issuer_name(id.cert.get(), name);
    X509_sign(id.cert.get(), id.key.get(), EVP_sha256());
    return id;
  }();
  return identity;
}

// Decodes one DER certificate and returns nullopt when the bytes do not begin with a valid
// certificate.
std::optional<Cert> ParseDer(std::string_view der) {
  const unsigned char* p = U(der);
  Cert cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (!cert) return std::nullopt;
  return cert;
}

}  // namespace

// Uses the AES-256-CTR keystream XOR. The key and 16-byte counter block are SHA-256 of the key
// text under two different prefixes, so one key text always yields the same stream. Applying the
// function twice returns the input, and the output is exactly as long as the input. CTR has no
// padding, so no final call is needed.
std::string SymmetricCipher(std::string_view key_text, std::string_view in) {
  const std::string key = Sha256(std::string("VUDivod sym key:") + std::string(key_text));
  const std::string iv = Sha256(std::string("VUDivod sym iv:") + std::string(key_text)).substr(0, 16);
  std::string out(in.size(), '\0');
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, U(key), U(iv));
  // Empty input skips the update and yields an empty string.
  if (!in.empty())
    EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n, U(in), static_cast<int>(in.size()));
  return out;
}

// Each call draws a fresh salt and nonce, so sealing the same text twice gives different files.
// The header goes in as additional authenticated data before the text, so changing the magic,
// version, kind, salt or nonce also breaks the tag. Returns an empty string when HKDF fails.
std::string SealFile(std::string_view base_key, char kind, std::string_view plain) {
  std::string header(kMagic, 4);
  header += '\x01';
  header += kind;
  std::string salt(kSalt, '\0'), nonce(kNonce, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSalt);
  RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonce);
  header += salt + nonce;
  auto key = Hkdf(base_key, salt, "VUDivod file");
  if (!key) return "";
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  std::string body(plain.size(), '\0');
  std::string tag(kTag, '\0');
  int n = 0;
  // The cipher is chosen first without a key, so the nonce length can be set to 12 before the key
  // and nonce are installed by the second init.
  EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr);
  EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, U(*key), U(nonce));
  // A null output pointer marks this update as additional authenticated data rather than text to
  // encipher.
  EVP_EncryptUpdate(ctx.get(), nullptr, &n, U(header), static_cast<int>(header.size()));
  if (!plain.empty())
    EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(body.data()), &n, U(plain),
                      static_cast<int>(plain.size()));
  // In GCM the final call writes no bytes; it completes the tag that the next control call copies
  // out.
  EVP_EncryptFinal_ex(ctx.get(), nullptr, &n);
  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, tag.data());
  return header + body + tag;
}

// Refuses input shorter than 50 bytes, or with a wrong magic, version or kind byte, before any
// cryptography runs. A file sealed with one kind is therefore rejected at once when opened as
// another.
std::optional<std::string> OpenFile(std::string_view base_key, char kind, std::string_view sealed) {
  if (sealed.size() < kHeader + kTag || sealed.substr(0, 4) != std::string_view(kMagic, 4) || sealed[4] != '\x01' ||
      sealed[5] != kind)
    return std::nullopt;
  // All parts are views into the sealed bytes. Only the tag is copied, because the control call
  // takes a writable pointer.
  std::string_view header = sealed.substr(0, kHeader);
  std::string_view salt = sealed.substr(6, kSalt), nonce = sealed.substr(6 + kSalt, kNonce);
  std::string_view body = sealed.substr(kHeader, sealed.size() - kHeader - kTag);
  std::string tag(sealed.substr(sealed.size() - kTag));
  auto key = Hkdf(base_key, salt, "VUDivod file");
  if (!key) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  std::string plain(body.size(), '\0');
  int n = 0;
  EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr);
  EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, U(*key), U(nonce));
  EVP_DecryptUpdate(ctx.get(), nullptr, &n, U(header), static_cast<int>(header.size()));
  if (!body.empty())
    EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &n, U(body),
                      static_cast<int>(body.size()));
  // The expected tag must be set before the final call, which checks it. On a mismatch the already
  // deciphered bytes are thrown away and nullopt is returned.
  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data());
  if (EVP_DecryptFinal_ex(ctx.get(), nullptr, &n) <= 0) return std::nullopt;  // wrong key or altered file
  return plain;
}

// Applies PBKDF2-HMAC-SHA256 with a fixed salt and 10000 iterations, so a password always maps to
// the same 64 hex digits. The "sizeof salt - 1" drops the literal's terminating NUL from the salt.
std::string PasswordToKeyMaterial(std::string_view password) {
  static const char salt[] = "VUDivod key material";
  std::string out(32, '\0');
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), U(salt), sizeof salt - 1, 10000, EVP_sha256(),
                    32, reinterpret_cast<unsigned char*>(out.data()));
  return Hex(out);
}

// Derives HKDF of the material text under its own salt and info, so the same material gives the
// same 64 hex digits each time. An empty result means HKDF failed.
std::string KeyMaterialToFileKey(std::string_view material) {
  auto key = Hkdf(material, "VUDivod", "VUDivod file key");
  return key ? Hex(*key) : "";
}

// Code 0x301 gives SHA-256 (32 bytes) and 0x302 gives SHA-1 (20 bytes); any other code gives
// nullopt. The buffer starts at the largest digest size and is cut to the length the digest
// reports.
std::optional<std::string> Digest(int algorithm, std::string_view data) {
  const EVP_MD* md = algorithm == 0x301 ? EVP_sha256() : algorithm == 0x302 ? EVP_sha1() : nullptr;
  if (!md) return std::nullopt;
  std::string out(EVP_MAX_MD_SIZE, '\0');
  unsigned int n = 0;
  if (!EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(out.data()), &n, md, nullptr))
    return std::nullopt;
  out.resize(n);
  return out;
}

// Uses the same sizing pattern as Digest: the output is cut to 16 bytes for MD5 and 20 for SHA-1.
static std::string Hmac(const EVP_MD* md, std::string_view key, std::string_view data) {
  std::string out(EVP_MAX_MD_SIZE, '\0');
  unsigned int n = 0;
  HMAC(md, key.data(), static_cast<int>(key.size()), U(data), data.size(), reinterpret_cast<unsigned char*>(out.data()),
       &n);
  out.resize(n);
  return out;
}

std::string HmacMd5(std::string_view key, std::string_view data) { return Hmac(EVP_md5(), key, data); }
std::string HmacSha1(std::string_view key, std::string_view data) { return Hmac(EVP_sha1(), key, data); }

// Key scheduling cycles through the key bytes. An empty key keeps the identity permutation, which
// also avoids a modulo by zero. The stream is XORed into the data, so one call both enciphers and
// deciphers.
std::string Rc4(std::string_view key, std::string_view data) {
  // OpenSSL 3 keeps RC4 only in its legacy provider; the cipher is small
  // enough to write out.
  std::array<unsigned char, 256> s;
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  if (!key.empty()) {
    for (int i = 0, j = 0; i < 256; ++i) {
      j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 255;
      std::swap(s[i], s[j]);
    }
  }
  std::string out(data);
  // Generates the keystream: i and j step modulo 256, the pair is swapped, and each byte is XORed
  // with s[(s[i] + s[j]) mod 256].
  for (size_t k = 0, i = 0, j = 0; k < out.size(); ++k) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    std::swap(s[i], s[j]);
    out[k] = static_cast<char>(out[k] ^ s[(s[i] + s[j]) & 255]);
  }
  return out;
}

// Each 3 input bytes become 4 characters, rounded up, plus one for the NUL that EVP_EncodeBlock
// writes. For example, 5 bytes reserve 9 and keep the 8 characters returned.
std::string ToBase64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), U(bytes), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Whitespace such as PEM line breaks is dropped first, and the rest must be a non-empty multiple
// of 4 characters. EVP_DecodeBlock counts padding as zero bytes, so the trailing '=' count is
// subtracted: "YWI=" decodes to 3 bytes, minus 1 pad, giving 2.
std::optional<std::string> FromBase64(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
  if (clean.empty() || clean.size() % 4 != 0) return std::nullopt;
  std::string out(clean.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), U(clean), static_cast<int>(clean.size()));
  if (n < 0) return std::nullopt;
  size_t pad = clean.size() - clean.find_last_not_of('=') - 1;
  out.resize(static_cast<size_t>(n) - std::min<size_t>(pad, 2));
  return out;
}

// i2d_X509 with a null output pointer allocates the DER buffer; it is copied and then released
// with OPENSSL_free. A negative length yields an empty string.
std::string UserCertificateDer() {
  unsigned char* der = nullptr;
  int n = i2d_X509(User().cert.get(), &der);
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(std::max(n, 0)));
  OPENSSL_free(der);
  return out;
}

// Signs in two passes: the first call with a null buffer reports the maximum size, and the second
// writes the signature and may lower n. The raw RSA-SHA256 signature is returned as Base64.
std::optional<std::string> SignAsUser(std::string_view data) {
  MdCtx ctx(EVP_MD_CTX_new());
  size_t n = 0;
  if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, User().key.get()) <= 0 ||
      EVP_DigestSign(ctx.get(), nullptr, &n, U(data), data.size()) <= 0)
    return std::nullopt;
  std::string sig(n, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n, U(data), data.size()) <= 0)
    return std::nullopt;
  sig.resize(n);
  return ToBase64(sig);
}

// Uses the same two-pass sizing for RSA-OAEP. Cipher text not made for the user's key fails the
// decipher and gives nullopt.
std::optional<std::string> DecryptAsUser(std::string_view cipher) {
  PKeyCtx ctx(EVP_PKEY_CTX_new(User().key.get(), nullptr));
  size_t n = 0;
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
      EVP_PKEY_decrypt(ctx.get(), nullptr, &n, U(cipher), cipher.size()) <= 0)
    return std::nullopt;
  std::string out(n, '\0');
  if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n, U(cipher), cipher.size()) <= 0)
    return std::nullopt;
  out.resize(n);
  return out;
}

// The counterpart of DecryptAsUser. OAEP is randomised, so the same plain text gives different
// cipher text on each call; an empty result means failure.
std::string EncryptForUserKey(std::string_view plain) {
  PKeyCtx ctx(EVP_PKEY_CTX_new(User().key.get(), nullptr));
  size_t n = 0;
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
      EVP_PKEY_encrypt(ctx.get(), nullptr, &n, U(plain), plain.size()) <= 0)
    return "";
  std::string out(n, '\0');
  if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n, U(plain), plain.size()) <= 0)
    return "";
  out.resize(n);
  return out;
}

// Tries the forms in order: raw DER is returned unchanged, then PEM when a BEGIN marker is
// present, then Base64 of DER. Text with a BEGIN marker that fails as PEM is not retried as
// Base64.
std::optional<std::string> CertificateDer(std::string_view any) {
  if (ParseDer(any)) return std::string(any);
  if (any.find("-----BEGIN") != std::string_view::npos) {
    Bio bio(BIO_new_mem_buf(any.data(), static_cast<int>(any.size())));
    Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) return std::nullopt;
    unsigned char* der = nullptr;
    int n = i2d_X509(cert.get(), &der);
    std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(std::max(n, 0)));
    OPENSSL_free(der);
    return out;
  }
  auto raw = FromBase64(any);
  if (raw && ParseDer(*raw)) return raw;
  return std::nullopt;
}

// Returns the DER SubjectPublicKeyInfo of the certificate's key. X509_get0_pubkey does not pass
// ownership, so only the i2d buffer is freed.
std::optional<std::string> PublicKeyInfoDer(std::string_view cert_der) {
  auto cert = ParseDer(cert_der);
  if (!cert) return std::nullopt;
  unsigned char* der = nullptr;
  int n = i2d_PUBKEY(X509_get0_pubkey(cert->get()), &der);
  if (n <= 0) return std::nullopt;
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  return out;
}

// The part is upper-cased first, so "subject" also matches. SERIAL returns the serial number as
// BN_bn2hex text. Otherwise the first entry of the field in the subject or issuer name is returned
// as its raw string bytes, or nullopt when the part, field name or entry is missing.
std::optional<std::string> CertificateField(std::string_view cert_der, std::string_view part, std::string_view field) {
  auto cert = ParseDer(cert_der);
  if (!cert) return std::nullopt;
  std::string upper(part);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "SERIAL") {
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert->get()), nullptr);
    char* hex = BN_bn2hex(bn);
    std::string out(hex);
    OPENSSL_free(hex);
    BN_free(bn);
    return out;
  }
  X509_NAME* name = upper == "SUBJECT"  ? X509_get_subject_name(cert->get())
                    : upper == "ISSUER" ? X509_get_issuer_name(cert->get())
                                        : nullptr;
  int nid = OBJ_txt2nid(std::string(field).c_str());
  if (!name || nid == NID_undef) return std::nullopt;
  int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return std::nullopt;
  ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                     static_cast<size_t>(ASN1_STRING_length(value)));
}

// Checks an RSA-SHA256 signature given as raw bytes, not Base64, against the certificate's public
// key. Returns true only when EVP_DigestVerify answers exactly 1.
bool VerifyWithCertificate(std::string_view cert_der, std::string_view data, std::string_view signature) {
  auto cert = ParseDer(cert_der);
  if (!cert) return false;
  MdCtx ctx(EVP_MD_CTX_new());
  return EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, X509_get0_pubkey(cert->get())) > 0 &&
         EVP_DigestVerify(ctx.get(), U(signature), signature.size(), U(data), data.size()) == 1;
}

}  // namespace kst_client::vudivod
