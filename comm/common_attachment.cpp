#include "comm/common_attachment.h"

#include <vector>

#include "comm/file_transfer.h"
#include "core/byte_text.h"
#include "core/qv_file.h"
#include "core/record_text.h"
#include "core/t_exception.h"
#include "host/common_format_file.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/common_shell.h"
#include "host/log.h"
#include "host/parameter_tables.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "platform/win32/files.h"

namespace Common {
namespace {

// Types whose default action runs code: never opened from an attachment,
// whatever the parameter table lists.
const char* const kProgramTypes[] = {
    "exe", "com", "bat", "cmd", "pif", "scr", "cpl", "msi", "msp", "mst", "msc", "dll", "sys", "ocx",
    "jar", "js",  "jse", "vb",  "vbs", "vbe", "wsf", "wsh", "ws",  "wsc", "sct", "ps1", "psm1", "psd1",
    "hta", "lnk", "url", "reg", "inf", "scf", "chm", "hlp", "shs", "shb", "application", "gadget",
    "appref-ms", "settingcontent-ms", "library-ms", "search-ms", "job", "xbap", "cab", "iso", "vhd", "vhdx", "diagcab"};

std::string Folder(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// The host's name of the file, reduced to a plain file name.
std::string PlainName(const std::string& name) {
  const std::string plain = PlainFileName(name);
  if (plain.empty()) throw TException("not a file name: " + name);
  return plain;
}

std::string CachePath(const std::string& number, const std::string& name) {
  // The number names the cached copy: one that is not a plain name could
  // make two attachments share a file.
  if (number.empty() || PlainFileName(number) != number) throw TException("not a file number: " + number);
  return Folder(g_SysInfo->LocalFile.GetTempDir()) + number + "-" + PlainName(name);
}

// Fetches the attachment unless a file is cached; the transfer writes the
// file only when complete, so a cached file is a whole one.
void Fetch(const std::string& number, const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  TFileTransfer().ReceiveFile(number, path);
}

}  // namespace

bool CanOpenAttachment(const std::string& name) {
  const std::string plain = PlainFileName(name);
  const std::size_t dot = plain.find_last_of('.');
  if (dot == std::string::npos) return false;
  const std::string extension = ByteText::LowerCase(plain.substr(dot + 1));
  if (extension.empty()) return false;
  for (const char* program : kProgramTypes)
    if (extension == program) return false;
  for (const auto& [type, value] : Common::ParameterTables().GetSysParam("FILETRANSFER")) {
    std::vector<std::string> pieces;
    RecordText::SplitUnescape(value, ":", pieces);
    if (pieces.size() < 2) continue;
    std::vector<std::string> suffixes;
    RecordText::SplitUnescape(TFileTransfer::SuffixesOf(pieces[1]), ";", suffixes);
    // "*.*" lists every extension; the program types are already refused.
    for (const std::string& suffix : suffixes)
      if (suffix == "*" || ByteText::LowerCase(suffix) == extension) return true;
  }
  return false;
}

void ViewFile(const std::string& number, const std::string& name) {
  try {
    const std::string path = CachePath(number, name);
    Fetch(number, path);
    if (!CanOpenAttachment(name)) {
      Log::Error("not an attachment type that may be opened, kept in the cache: " + path, "Common::ViewFile");
      ShowInfoBox("QVMF145", "");
      return;
    }
    OpenDocument(path);
  } catch (const TException& e) {
    Log::Error(e.Message, "Common::ViewFile");
    ShowErrorBox("QVMF014", "");
  }
}

void DownloadFile(HWND owner, const std::string& number, const std::string& name) {
  try {
    const std::string cache = CachePath(number, name);
    const std::string filter = Common::ParameterTables().GetFilter(GetMessageText("QVMF139", true));
    const std::string proposal = Folder(g_SysInfo->LocalFile.GetDataDir()) + PlainName(name);
    const std::string target = QVUtil::SelectFile(owner, true, filter, proposal, false);
    if (target.empty()) return;
    Fetch(number, cache);
    QVString bytes;
    if (!QVUtil::ReadFile(cache, bytes)) throw TException("cannot read " + cache);
    if (!QVUtil::WriteFile(target, bytes)) throw TException("cannot write " + target);
  } catch (const TException& e) {
    Log::Error(e.Message, "Common::DownloadFile");
    ShowErrorBox("QVMF014", "");
  }
}

}  // namespace Common
