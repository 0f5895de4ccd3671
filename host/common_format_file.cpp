#include "host/common_format_file.h"

#include "core/t_exception.h"
#include "host/sys_info.h"
#include "host/vu_divod.h"

namespace Common {

std::string ReadFormatFile(const std::string& name) {
  if (!g_VUDivod || !g_SysInfo) throw TException("The cryptography wrapper is not loaded.");
  std::string folder = g_SysInfo->LocalFile.GetPropDir();
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  std::string text;
  g_VUDivod->ReadQVEncryptedFile(folder + "formats\\" + name, text);
  return text;
}

}  // namespace Common
