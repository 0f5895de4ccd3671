#include "host/common_format_file.h"

#include "core/t_exception.h"
#include "host/sys_info.h"
#include "host/vu_divod.h"

namespace Common {

std::string PlainFileName(const std::string& name) {
  const std::size_t cut = name.find_last_of("\\/:");
  std::string plain = cut == std::string::npos ? name : name.substr(cut + 1);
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
