/*
 * Builds, writes, reads and deciphers the layout's data files. A file is a header of CR LF lines
 * ending in "#BODY", followed by a body that is either clear text or sealed with AES-256-GCM.
 * HeaderOf writes the header, and Seal enciphers either into a string or piece by piece into a
 * file. The exact header bytes are the authenticated data, so ParseHeader must give back byte for
 * byte what HeaderOf wrote for Open to succeed. The owner's key slot is sealed the same way, with
 * the owner number as both secret and authenticated data.
 */
#include "client/tally/tally_file.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/files/native_path.h"

namespace kst_client::tally {
namespace {

constexpr std::string_view kMark = "#TALLY=1\r\n";
constexpr std::string_view kBodyLine = "#BODY";
constexpr std::string_view kCipherName = "AES-256-GCM";
constexpr int kIterations = 10000;
// Sealed text is salt(16), iv(12), tag(16), then cipher text, so the tag starts 28 bytes in and
// the text 44 bytes in.
constexpr size_t kSaltSize = 16, kIvSize = 12, kTagSize = 16, kKeySize = 32;

// A derived key wiped when it goes out of scope.
struct SecretBytes {
  unsigned char bytes[kKeySize] = {};
  // The key is wiped on every return path, including failures partway through Seal or Open.
  ~SecretBytes() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// PBKDF2-HMAC-SHA256 with 10000 rounds gives a 32-byte key. Each seal uses a fresh random salt, so
// the same secret gives a different key in each file.
bool DeriveKey(std::string_view secret, std::string_view salt, SecretBytes* key) {
  return PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                           kIterations, EVP_sha256(), kKeySize, key->bytes) == 1;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Where a sealed text goes: its bytes in order (salt, iv, a slot for the
// tag, the cipher text a piece at a time), then the tag into its slot.
struct SealedOut {
  // Called for the bytes in order. False stops the seal.
  std::function<bool(std::string_view bytes)> write;
  // Called once, last, with the 16-byte tag for the slot left earlier.
  std::function<bool(std::string_view tag)> tag;
};

// Writes salt | iv | tag | cipher text of `plain` under a key derived from
// `secret` to `out`, enciphered as it is written: a large store is never
// held a second time as cipher text. The pieces change nothing of the
// bytes: the cipher text is the same however it is cut.
bool Seal(std::string_view secret, std::string_view plain, std::string_view aad, const SealedOut& out) {
  unsigned char salt[kSaltSize], iv[kIvSize];
  if (RAND_bytes(salt, kSaltSize) != 1 || RAND_bytes(iv, kIvSize) != 1) return false;
  SecretBytes key;
  if (!DeriveKey(secret, std::string_view(reinterpret_cast<const char*>(salt), kSaltSize), &key)) return false;
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  // The authenticated data goes in before any text, with a null output buffer.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, iv) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, Bytes(aad), static_cast<int>(aad.size())) != 1)
    return false;
  // Zeros hold the tag's place so later bytes land at their final offsets, because the tag is
  // known only after the final call.
  const char noTag[kTagSize] = {};
  if (!out.write(std::string_view(reinterpret_cast<const char*>(salt), kSaltSize)) ||
      !out.write(std::string_view(reinterpret_cast<const char*>(iv), kIvSize)) ||
      !out.write(std::string_view(noTag, kTagSize)))
    return false;
  // 64 KiB per piece, so a large store is never held twice. The extra 16 bytes give the cipher
  // room for a block beyond the input.
  constexpr std::size_t kPiece = 64 << 10;
  std::unique_ptr<unsigned char[]> piece(new unsigned char[kPiece + 16]);
  for (std::size_t at = 0; at < plain.size(); at += kPiece) {
    const std::size_t size = std::min(kPiece, plain.size() - at);
    if (EVP_EncryptUpdate(ctx.get(), piece.get(), &len, Bytes(plain.substr(at, size)), static_cast<int>(size)) != 1 ||
        !out.write(std::string_view(reinterpret_cast<const char*>(piece.get()), static_cast<std::size_t>(len))))
      return false;
  }
  char tag[kTagSize];
  // The final call may still give bytes, which are written before the tag is fetched.
  if (EVP_EncryptFinal_ex(ctx.get(), piece.get(), &len) != 1 ||
      (len > 0 && !out.write(std::string_view(reinterpret_cast<const char*>(piece.get()), static_cast<std::size_t>(len)))) ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1)
    return false;
  return out.tag(std::string_view(tag, kTagSize));
}

// Appends the sealed text to `sealed`; on a failure `sealed` is as it was.
bool Seal(std::string_view secret, std::string_view plain, std::string_view aad, std::string* sealed) {
  const std::size_t start = sealed->size();
  // Enough room for the 44 fixed bytes plus cipher text as long as the plain text.
  sealed->reserve(start + kSaltSize + kIvSize + kTagSize + plain.size());
  const SealedOut out{[&](std::string_view bytes) { return sealed->append(bytes), true; },
                      [&](std::string_view tag) {
                        // The slot starts at start + 28, after salt and iv.
                        sealed->replace(start + kSaltSize + kIvSize, kTagSize, tag);
                        return true;
                      }};
  if (Seal(secret, plain, aad, out)) return true;
  // Cuts off whatever a failed seal had appended, leaving `sealed` as it was before.
  sealed->resize(start);
  return false;
}

bool Open(std::string_view secret, std::string_view sealed, std::string_view aad, std::string* plain) {
  // Anything shorter than the 44 fixed bytes cannot be a sealed text.
  if (sealed.size() < kSaltSize + kIvSize + kTagSize) return false;
  std::string_view salt = sealed.substr(0, kSaltSize);
  std::string_view iv = sealed.substr(kSaltSize, kIvSize);
  // Copied into a string because the tag call takes a pointer it may write through.
  std::string tag(sealed.substr(kSaltSize + kIvSize, kTagSize));
  std::string_view text = sealed.substr(kSaltSize + kIvSize + kTagSize);
  SecretBytes key;
  if (!DeriveKey(secret, salt, &key)) return false;
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  std::string out(text.size(), '\0');
  int len = 0, fin = 0;
  // The tag is set after all text has gone in and is checked by the final call. A wrong key,
  // changed authenticated data or changed bytes all fail there.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, Bytes(iv)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, Bytes(aad), static_cast<int>(aad.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, Bytes(text),
                        static_cast<int>(text.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &fin) != 1) {
    // Partly deciphered bytes are wiped before a failure returns.
    OPENSSL_cleanse(out.data(), out.size());
    return false;
  }
  *plain = std::move(out);
  return true;
}

// Upper-case hex, two digits per byte: 0x3F gives "3F".
std::string ToHex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// Accepts either case. An odd length or a bad digit gives false, possibly with `bytes` holding
// part of the result.
bool FromHex(std::string_view hex, std::string* bytes) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    *bytes += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

bool IsThreeDigits(std::string_view v) {
  return v.size() == 3 && std::isdigit(static_cast<unsigned char>(v[0])) &&
         std::isdigit(static_cast<unsigned char>(v[1])) && std::isdigit(static_cast<unsigned char>(v[2]));
}

// The header lines up to "#BODY" and where the body starts.
struct Header {
  std::vector<std::pair<std::string, std::string>> fields;  // "#VER" -> "021"
  std::string_view text;                                    // the header, "#BODY" line included
  std::string_view body;
};

// The first line is the mark "#TALLY=1", which is stored as field "#TALLY" with value "1". A line
// without '=' or a header without "#BODY" fails.
bool ParseHeader(std::string_view bytes, Header* header) {
  if (!IsDataFile(bytes)) return false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find("\r\n", pos);
    if (end == std::string_view::npos) return false;
    std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 2;
    if (line == kBodyLine) {
      // `text` runs up to and including the "#BODY" CR LF, matching the authenticated data
      // HeaderOf made.
      header->text = bytes.substr(0, pos);
      header->body = bytes.substr(pos);
      return true;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    header->fields.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
  }
  return false;
}

// With a field given twice, the first one wins.
const std::string* Field(const Header& header, std::string_view name) {
  for (const auto& [k, v] : header.fields)
    if (k == name) return &v;
  return nullptr;
}

bool HasLineBreak(std::string_view v) { return v.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

namespace {

// The header lines of the file, "#BODY" included; false (with a message)
// when a header value holds CR or LF or the version is not three digits.
bool HeaderOf(const DataFile& file, std::string* header, std::string* error) {
  // This check makes the later text comparisons with "021" agree with numeric order.
  if (!IsThreeDigits(file.version)) {
    *error = "unsupported file version";
    return false;
  }
  if (HasLineBreak(file.type) || HasLineBreak(file.sys) || HasLineBreak(file.owner)) {
    *error = "a header value holds a line break";
    return false;
  }
  *header = kMark;
  *header += "#VER=" + file.version + "\r\n";
  *header += "#TYPE=" + file.type + "\r\n";
  *header += "#SYS=" + file.sys + "\r\n";
  // Three-digit strings compare like numbers: "020" gives false and "100" gives true.
  const bool wrapped = file.version >= "021";
  // From "021" on, an empty key_material means the file's key itself. Before "021", key_material
  // alone is used, so an empty one writes no slot.
  const std::string& material = file.key_material.empty() && wrapped ? file.key : file.key_material;
  if (!file.owner.empty() && !material.empty()) {
    std::string slot;
    if (!wrapped) {
      slot = material;
    } else if (!Seal(file.owner, material, file.owner, &slot)) {
      *error = "cannot encipher the key slot";
      return false;
    }
    *header += "#OWNER=" + file.owner + "\r\n";
    *header += "#SLOT=" + ToHex(slot) + "\r\n";
  }
  *header += "#ENC=" + std::string(file.key.empty() ? "NONE" : kCipherName) + "\r\n";
  *header += std::string(kBodyLine) + "\r\n";
  return true;
}

// Writes all of `bytes` at the descriptor's position.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A write cut short by a signal is retried. A return of 0 counts as failure so the loop cannot
    // spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool EncodeDataFile(const DataFile& file, std::string* bytes, std::string* error) {
  std::string header;
  if (!HeaderOf(file, &header, error)) return false;
  *bytes = header;
  if (file.key.empty()) {
    // With no key the content follows the header as is, and #ENC says "NONE".
    bytes->append(file.content);
  } else if (!Seal(file.key, file.content, header, bytes)) {
    *error = "cannot encipher the file";
    return false;
  }
  return true;
}

bool WriteDataFile(std::string_view path, const DataFile& file, std::string* error) {
  return WriteDataFile(path, file, file.content, error);
}

bool WriteDataFile(std::string_view path, const DataFile& file, std::string_view content, std::string* error) {
  std::string header;
  if (!HeaderOf(file, &header, error)) return false;
  // The bytes go to the temporary as they are made, the tag into its slot
  // last; the file is renamed over the target only when all are written.
  bool cipherFailed = false;
  const bool written = kst::WriteFileAtomic(path, [&](int fd, const std::string&) {
    if (!WriteAll(fd, header)) return false;
    if (file.key.empty()) return WriteAll(fd, content);
    // Tag offset in the file: for an 80-byte header it is 80 + 16 + 12 = 108. pwrite puts it there
    // without moving the write position.
    const off_t tagAt = static_cast<off_t>(header.size() + kSaltSize + kIvSize);
    bool writeFailed = false;
    const SealedOut out{[&](std::string_view bytes) { return WriteAll(fd, bytes) || (writeFailed = true, false); },
                        [&](std::string_view tag) {
                          return ::pwrite(fd, tag.data(), tag.size(), tagAt) == static_cast<ssize_t>(tag.size()) ||
                                 (writeFailed = true, false);
                        }};
    if (Seal(file.key, content, header, out)) return true;
    // Tells a cipher failure apart from a write failure. Only a write failure leaves errno
    // meaningful for the message below.
    cipherFailed = !writeFailed;
    return false;
  });
  if (cipherFailed) {
    *error = "cannot encipher the file";
    return false;
  }
  if (!written) {
    const int reason = errno;
    // Only a permission denial asks why this user may not write the path.
    const std::string denied = reason == EACCES ? kst::WhyThisUserMayNot(path, W_OK) : "";
    *error = "cannot write file " + kst::NativePath(path) + ": " + std::strerror(reason) +
             (denied.empty() ? "" : ": " + denied);
    // errno is restored because building the message may change it, and callers turn it into the
    // last error.
    errno = reason;
    return false;
  }
  return true;
}

bool ReadWholeFile(std::string_view path, std::string* bytes, std::string* error) {
  const std::string native = kst::NativePath(path);
  // A folder opens for reading here, and only its first read fails.
  auto fail = [&](const std::string& what, int reason) {
    *error = what + native + ": " + (reason == EISDIR ? "it is a folder, not a file" : std::strerror(reason));
    // Puts back the reason the failure gave, so callers read it from errno.
    errno = reason;
    return false;
  };
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("cannot open file ", errno);
  struct stat status {};
  // On POSIX a folder opens for reading, so it is caught here rather than by a confusing first
  // read.
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    return fail("cannot open file ", EISDIR);
  }
  if (!kst::ReadToEnd(fd, bytes, kst::kReadWholeBound)) {
    const int reason = errno;
    ::close(fd);
    // A file over the bound gets its own wording instead of the system's reason.
    if (reason == EFBIG) {
      *error = kst::TooLargeWords(native, kst::kReadWholeBound, "a data file");
      return false;
    }
    return fail("cannot read file ", reason);
  }
  ::close(fd);
  return true;
}

bool IsDataFile(std::string_view bytes) { return bytes.starts_with(kMark); }

// A missing #ENC or a file of another layout gives nullopt, which never equals the cipher name.
bool IsEnciphered(std::string_view bytes) { return HeaderField(bytes, "#ENC") == std::string(kCipherName); }

std::optional<std::string> HeaderField(std::string_view bytes, std::string_view field) {
  Header header;
  if (!ParseHeader(bytes, &header)) return std::nullopt;
  const std::string* value = Field(header, field);
  if (!value) return std::nullopt;
  return *value;
}

bool DecodeContent(std::string_view bytes, std::string_view key, std::string* content, std::string* error) {
  Header header;
  if (!ParseHeader(bytes, &header)) {
    *error = "not a finance data file";
    return false;
  }
  const std::string* enc = Field(header, "#ENC");
  // A clear body is returned as is and the key is ignored, even if one was given.
  if (enc && *enc == "NONE") {
    content->assign(header.body);
    return true;
  }
  if (!enc || *enc != kCipherName) {
    *error = "unknown cipher";
    return false;
  }
  if (key.empty()) {
    *error = "the file is enciphered and no key was given";
    return false;
  }
  // The header text is the authenticated data, so a changed header fails like a wrong key.
  if (!Open(key, header.body, header.text, content)) {
    *error = "wrong key or damaged file";
    return false;
  }
  return true;
}

bool DecodeKeyMaterial(std::string_view bytes, std::string_view owner, std::string* material, std::string* error) {
  Header header;
  if (!ParseHeader(bytes, &header)) {
    *error = "not a finance data file";
    return false;
  }
  const std::string* file_owner = Field(header, "#OWNER");
  const std::string* slot_hex = Field(header, "#SLOT");
  const std::string* version = Field(header, "#VER");
  // The owner must be given and must equal #OWNER exactly. A missing slot or version counts as no
  // key.
  if (owner.empty() || !file_owner || *file_owner != owner || !slot_hex || !version) {
    *error = "no key for this owner";
    return false;
  }
  std::string slot;
  if (!FromHex(*slot_hex, &slot)) {
    *error = "damaged key slot";
    return false;
  }
  // Before "021" the slot is returned as stored, just hex-decoded.
  if (*version < "021") {
    *material = std::move(slot);
    return true;
  }
  if (!Open(owner, slot, owner, material)) {
    *error = "damaged key slot";
    return false;
  }
  return true;
}

}  // namespace kst_client::tally
