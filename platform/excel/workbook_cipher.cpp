/*
 * Enciphers and deciphers whole workbook files with AES-256-GCM, under a key that
 * PBKDF2-HMAC-SHA256 derives from a password. Header writes the magic, version, iteration count
 * and salt. Encipher follows it with a random nonce, the enciphered bytes and the tag, passing the
 * header as authenticated data. Decipher reads the count and salt back from the same offsets,
 * derives the key and checks the tag before it gives out anything. A WorkbookKey carries count,
 * salt and key, so a workbook can be saved again under the key it was read with.
 */
#include "platform/excel/workbook_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

namespace kst::excel {
namespace {

constexpr std::string_view kMagic = "KSTXLENC";
constexpr unsigned char kVersion = 1;
// As many rounds as the program's own encrypted workbooks spin their
// password; a file may ask for more, up to a bound that keeps a hostile file
// from holding the program.
constexpr std::uint32_t kIterations = 100'000;
constexpr std::uint32_t kMostIterations = 1'000'000;
constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;
// 8 + 1 + 4 + 16 = 29 bytes, the part fed to GCM as authenticated data; the nonce follows at
// offset 29 and the enciphered bytes at 41.
constexpr std::size_t kHeader = kMagic.size() + 1 + 4 + 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }
unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

bool Derive(std::string_view password, const unsigned char* salt, std::size_t salt_size, std::uint32_t iterations,
            unsigned char* key, std::size_t key_size) {
  // Iteration counts never exceed kMostIterations here, so the int cast keeps them whole.
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(salt_size),
                           static_cast<int>(iterations), EVP_sha256(), static_cast<int>(key_size), key) == 1;
}

std::string Header(std::uint32_t iterations, const std::array<unsigned char, 16>& salt) {
  std::string header(kMagic);
  header += static_cast<char>(kVersion);
  // Big-endian: 100000 is written as the bytes 00 01 86 A0.
  for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((iterations >> shift) & 0xFF);
  header.append(reinterpret_cast<const char*>(salt.data()), salt.size());
  return header;
}

}  // namespace

WorkbookKey WorkbookKey::ForPassword(std::string_view password) {
  WorkbookKey key;
  key.iterations_ = kIterations;
  if (RAND_bytes(key.salt_.data(), static_cast<int>(key.salt_.size())) != 1 ||
      !Derive(password, key.salt_.data(), key.salt_.size(), key.iterations_, key.key_.data(), key.key_.size()))
    throw std::runtime_error("The program could not make the workbook's key.");
  return key;
}

// OPENSSL_cleanse is a wipe the compiler may not drop as a dead store. Each copy of a key wipes
// its own bytes.
WorkbookKey::~WorkbookKey() { OPENSSL_cleanse(key_.data(), key_.size()); }

bool IsEnciphered(std::string_view file) { return file.substr(0, kMagic.size()) == kMagic; }

std::string Encipher(std::string_view workbook, const WorkbookKey& key) {
  // Keeps the header plus the workbook within int, the length type of the cipher calls.
  if (workbook.size() > INT_MAX - kHeader) return "";
  std::string file = Header(key.iterations_, key.salt_);
  std::string nonce(kNonce, '\0');
  if (RAND_bytes(Bytes(nonce), static_cast<int>(nonce.size())) != 1) return "";
  file += nonce;
  const std::size_t body = file.size();
  // GCM output is as long as its input, so the file is the workbook plus 57 bytes: 41 before it
  // and a 16-byte tag after. An empty workbook still gives 57 bytes, so "" can only mean failure.
  file.resize(body + workbook.size() + kTag);
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0;
  int tail = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.key_.data(), Bytes(nonce)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &n, Bytes(file), static_cast<int>(kHeader)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), Bytes(file) + body, &n, Bytes(workbook), static_cast<int>(workbook.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), Bytes(file) + body + n, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTag),
                          Bytes(file) + body + workbook.size()) != 1)
    return "";
  return file;
}

bool Decipher(std::string_view file, std::string_view password, std::string& workbook, std::optional<WorkbookKey>& key,
              std::string& error) {
  if (!IsEnciphered(file) || file.size() < kHeader + kNonce + kTag || file.size() > INT_MAX ||
      static_cast<unsigned char>(file[kMagic.size()]) != kVersion) {
    // Every refusal gives the same words, so a damaged file reads as a wrong password.
    error = kWrongPassword;
    return false;
  }
  WorkbookKey found;
  for (std::size_t i = kMagic.size() + 1; i < kMagic.size() + 5; ++i)
    found.iterations_ = (found.iterations_ << 8) | static_cast<unsigned char>(file[i]);
  std::copy_n(Bytes(file) + kMagic.size() + 5, found.salt_.size(), found.salt_.begin());
  // A count of 0 or one above the bound is refused before any derivation, so a file cannot make
  // the program spin.
  if (found.iterations_ == 0 || found.iterations_ > kMostIterations ||
      !Derive(password, found.salt_.data(), found.salt_.size(), found.iterations_, found.key_.data(),
              found.key_.size())) {
    error = kWrongPassword;
    return false;
  }
  const unsigned char* nonce = Bytes(file) + kHeader;
  const std::size_t body = kHeader + kNonce;
  const std::size_t length = file.size() - body - kTag;
  std::string plain(length, '\0');
  // Copied out because the call that sets the tag takes a non-const pointer.
  std::string tag(file.substr(file.size() - kTag));
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0;
  int tail = 0;
  const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, found.key_.data(), nonce) == 1 &&
                  EVP_DecryptUpdate(ctx.get(), nullptr, &n, Bytes(file), static_cast<int>(kHeader)) == 1 &&
                  EVP_DecryptUpdate(ctx.get(), Bytes(plain), &n, Bytes(file) + body, static_cast<int>(length)) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTag), Bytes(tag)) == 1 &&
                  EVP_DecryptFinal_ex(ctx.get(), Bytes(plain) + n, &tail) == 1;
  // EVP_DecryptFinal_ex fails when the tag does not match; workbook and key are then left as they
  // were.
  if (!ok) {
    error = kWrongPassword;
    return false;
  }
  workbook = std::move(plain);
  key = found;
  return true;
}

}  // namespace kst::excel
