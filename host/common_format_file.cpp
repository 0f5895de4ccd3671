#include "host/common_format_file.h"

#include "core/t_exception.h"
#include "core/utility_charset.h"
#include "host/sys_info.h"
#include "host/vu_divod.h"

namespace Common {

std::size_t FileNameStart(std::string_view path) {
  // A byte of 0x81..0xFE starts a double-byte character whose second byte may
  // be "\\" or "|" (GBK and Big5 both): that byte is part of the name, not a
  // separator. Only a byte that can be a second byte is taken as one: "/",
  // ":", NUL or a control byte after a lead byte keeps its own meaning.
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (i + 1 < path.size() && Utility::IsGBKPair(c, static_cast<unsigned char>(path[i + 1]))) {
      ++i;
    } else if (c == '\\' || c == '/' || c == ':') {
      start = i + 1;
    }
  }
  return start;
}

std::string PlainFileName(const std::string& name) {
  // A lead byte without its second byte is no character and is dropped, so a
  // control byte dropped after it cannot pair it with what follows.
  std::string plain;
  for (std::size_t i = FileNameStart(name); i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x81 && c <= 0xFE) {
      if (i + 1 < name.size() && Utility::IsGBKPair(c, static_cast<unsigned char>(name[i + 1]))) {
        plain += name[i];
        plain += name[++i];
      }
    } else if (c >= 0x20 && c != 0x7F) {
      plain += name[i];
    }
  }
  return plain == "." || plain == ".." ? std::string() : plain;
}

std::string ReadFormatFile(const std::string& name) {
  if (!g_VUDivod || !g_SysInfo) throw TException("The cryptography wrapper is not loaded.");
  std::string folder = g_SysInfo->LocalFile.GetPropDir();
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  // A template name is a plain file name: it never leads out of "formats".
  const std::string plain = PlainFileName(name);
  std::string text;
  if (plain.empty()) return text;
  g_VUDivod->ReadQVEncryptedFile(folder + "formats\\" + plain, text);
  return text;
}

}  // namespace Common
