// Stand-in for the spreadsheet program: the enciphered workbook file, which
// a workbook with a password is saved as. The format is the stand-in's own:
// the whole workbook file (.xlsx or .xls) enciphered with AES-256-GCM under a key that
// PBKDF2-HMAC-SHA256 derives from the password on a random salt:
//   "KSTXLENC" | version 1 | iterations (4 bytes, big-endian) | salt (16)
//   | nonce (12) | enciphered workbook | tag (16)
// The header is authenticated with the workbook, so a changed byte anywhere
// refuses the file as a wrong password does.
//
// The program never keeps a password: setting one derives a WorkbookKey at
// once (and the caller wipes the password); a workbook opened with its
// password keeps the key its file was made with, so saving it again needs
// no password. A key's bytes are wiped when it goes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kst::excel {

class WorkbookKey {
 public:
  // The key of the password on a new random salt.
  static WorkbookKey ForPassword(std::string_view password);

  WorkbookKey(const WorkbookKey& other) = default;
  WorkbookKey& operator=(const WorkbookKey& other) = default;
  ~WorkbookKey();

 private:
  friend std::string Encipher(std::string_view workbook, const WorkbookKey& key);
  friend bool Decipher(std::string_view file, std::string_view password, std::string& workbook,
                       std::optional<WorkbookKey>& key, std::string& error);
  WorkbookKey() = default;

  std::uint32_t iterations_ = 0;
  std::array<unsigned char, 16> salt_{};
  std::array<unsigned char, 32> key_{};
};

// True when the bytes are an enciphered workbook file.
bool IsEnciphered(std::string_view file);

// The file of the workbook's bytes under the key (a new nonce each time);
// "" when the cipher fails.
std::string Encipher(std::string_view workbook, const WorkbookKey& key);

// The workbook's bytes and the file's key; false with the reason for a
// wrong password or a damaged file (and nothing set).
bool Decipher(std::string_view file, std::string_view password, std::string& workbook, std::optional<WorkbookKey>& key,
              std::string& error);

inline constexpr char kWrongPassword[] =
    "The password you supplied is not correct. Verify that the CAPS LOCK key is off and be sure to use the correct "
    "capitalization.";
inline constexpr char kNeedsPassword[] = "The workbook is protected by a password.";

}  // namespace kst::excel
