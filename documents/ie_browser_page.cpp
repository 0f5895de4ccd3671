/*
 * Turns records into an HTML page, marks it with a charset meta, writes it to a per-process temp
 * folder and points the browser control at that file. PrintSingleRowData and PrintMultiRowData
 * copy their input and pass it to the page builder. ShowHtml checks the charset before anything
 * touches disk, so a refused page leaves the browser as it was. Each opened target is registered
 * with the IEBufferManager singleton, which attaches to the browser's window if it holds none yet.
 * DeletePageFiles is the shut-down step that empties that register and removes the folder.
 */
#include "documents/ie_browser_page.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "core/qv_file.h"
#include "core/qv_system_info.h"
#include "core/qv_wide_string.h"
#include "core/t_exception.h"
#include "documents/ie_buffer_manager.h"
#include "documents/ie_page_template.h"
#include "host/common_format_file.h"
#include "host/common_message_text.h"
#include "host/log.h"
#include "platform/browser/cpp_web_browser.h"
#include "platform/desktop/clock.h"
#include "platform/win32/files.h"
#include "platform/win32/registry.h"

namespace IE {
namespace {

// Local time of the desktop clock as seventeen digits, year down to millisecond: 2026-12-14
// 09:05:07.000 gives "20261214090507000". The millisecond term is folded into 0..999 even for a
// negative count, e.g. now = -1 gives (-1 + 1000) % 1000 = 999.
std::string TimeText() {
  const std::int64_t now = kst::clock::NowMilliseconds();
  const std::time_t seconds = static_cast<std::time_t>(now / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[80];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>((now % 1000 + 1000) % 1000));
  return text;
}

}  // namespace

void PrintSingleRowData(TCppWebBrowser* browser, const QVProperty& record) {
  QVProperty fields;
  CopyRecord(record, fields);
  ShowSingleRowPage(browser, fields);
}

void PrintMultiRowData(TCppWebBrowser* browser, const QVProperty& header, const QVPropertyVector& records) {
  QVPropertyVector rows;
  CopyRows(records, rows);
  QVProperty fields;
  CopyRecord(header, fields);
  ShowMultiRowPage(browser, fields, rows);
}

void CopyRecord(const QVProperty& record, QVProperty& fields) {
  for (const auto& [name, value] : record) fields[name] = value;
}

void CopyRows(const QVPropertyVector& records, QVPropertyVector& rows) {
  for (const QVProperty& record : records) {
    QVProperty fields;
    CopyRecord(record, fields);
    rows.push_back(fields);
  }
}

void ShowSingleRowPage(TCppWebBrowser* browser, const QVProperty& fields) {
  ShowHtml(browser, BuildSingleRowPage(fields), fields.GetValue("_formatfile"));
}

void ShowMultiRowPage(TCppWebBrowser* browser, const QVProperty& header, const QVPropertyVector& rows) {
  ShowHtml(browser, BuildMultiRowPage(header, rows), header.GetValue("_formatfile"));
}

// The page is taken by value, so the charset edit works on a copy. The throw comes before
// WriteTempPage, so on refusal no file is written and the browser is left untouched.
void ShowHtml(TCppWebBrowser* browser, std::string page, const std::string& name) {
  if (!SetCharsetMeta(page)) throw TException("QVMF055");
  WriteTempPage(browser, page, name);
}

bool SetCharsetMeta(std::string& page) {
  const char* meta = QVUtil::IsGBCodePage()
                         ? "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />"
                     : QVUtil::IsBig5CodePage()
                         ? "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\" />"
                         : "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />";
  // Only the first "<meta http-equiv" counts, whatever its kind. Everything from it through the
  // next "/>" is replaced, so a meta ending in a bare ">" takes the following text up to some
  // later "/>" with it.
  const std::size_t at = page.find("<meta http-equiv");
  if (at != std::string::npos) {
    const std::size_t end = page.find("/>", at);
    if (end == std::string::npos) return false;
    page = page.substr(0, at) + meta + page.substr(end + 2);
    return true;
  }
  // Without a meta, the tag must be exactly "<head>", with case and attributes as written. The
  // meta goes right after its six characters.
  const std::size_t head = page.find("<head>");
  if (head == std::string::npos) return false;
  page.insert(head + 6, meta);
  return true;
}

void WriteTempPage(TCppWebBrowser* browser, const std::string& page, const std::string& name) {
  const std::string folder = PageFolder();
  // Only the last component: a template name never leads the page out of the folder.
  const std::string plain = Common::PlainFileName(name);
  // With no usable name the file is timestamped, so untitled pages shown in different milliseconds
  // get different files.
  const std::string path = folder + (plain.empty() ? TimeText() + ".html" : plain);
  // An empty folder means PageFolder failed. Clearing the browser keeps an earlier page from
  // staying on show as if it were the new one.
  if (folder.empty() || !WriteTextFile(path, page)) {
    Log::Error("The page could not be written: " + path, "IE::WriteTempPage");
    ClearPage(browser);
    return;
  }
  OpenPage(browser, path);
}

bool WriteTextFile(const std::string& path, const std::string& text) {
  // The text mode of the home platform: every LF goes out as CR LF.
  std::string bytes;
  // Reserves room for one extra CR per 16 characters; a text with more line ends simply grows the
  // string.
  bytes.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return QVUtil::WriteFile(path, bytes);
}

void OpenPage(TCppWebBrowser* browser, const std::string& target) {
  // Navigation starts before the target is registered. The manager hooks this browser's window
  // only if it holds no window yet, and the target joins the files deleted on close or at
  // shut-down.
  browser->Navigate(QVWideString(target.data(), static_cast<int>(target.size()), 0));
  IEBufferManager* manager = IEBufferManager::Instance();
  manager->Attach(browser);
  manager->AddFile(target);
}

// With no document there is nothing to blank in place, so it navigates instead. That also attaches
// the manager and registers "about:blank" as one of its files.
void ClearPage(TCppWebBrowser* browser) {
  if (browser->Document())
    LoadDocumentText(browser, " ");
  else
    OpenPage(browser, "about:blank");
}

void LoadDocumentText(TCppWebBrowser* browser, const std::string& text) {
  TBrowserDocument* document = browser->Document();
  if (!document) return;
  // The document reads its stream up to the first NUL.
  std::string buffer = text;
  buffer.push_back('\0');
  // If the document cannot be reset, nothing is loaded and the old content stays.
  if (!document->InitNew()) return;
  document->Load(buffer);
}

void PrintPage(TCppWebBrowser* browser, bool direct) {
  // The registry values are written before the command so the job picks up this header and footer;
  // direct selects command 6, otherwise 7.
  SetPageSetup();
  browser->ExecWB(direct ? 6 : 7, 0);
}

void SetPageSetup() {
  const std::string header = "&b" + std::string(Common::GetMessageText("QVPR000", true)) + "&p/&P";
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\PageSetup", &key) != ERROR_SUCCESS)
    return;
  // Both sizes count the terminating NUL, so the footer is a single NUL byte, an empty string. If
  // the key cannot be opened or created, PrintPage still prints with whatever settings exist.
  RegSetValueExA(key, "header", 0, REG_SZ, reinterpret_cast<const BYTE*>(header.c_str()),
                 static_cast<DWORD>(header.size() + 1));
  RegSetValueExA(key, "footer", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  RegCloseKey(key);
}

std::string PageFolder() {
  char temp[260] = {};
  // GetTempPathA returns the length without the NUL, or the size it needs when the buffer is too
  // small. So 0 or any value of 260 or more means no usable path.
  const DWORD length = GetTempPathA(sizeof temp, temp);
  if (length == 0 || length >= sizeof temp) return "";
  // The process id in the name keeps the folders of concurrently running processes apart.
  const std::string folder = std::string(temp) + "KestrumPages" + std::to_string(::getpid());
  // Any non-null security argument asks for the owner-only folder.
  static int owner_only = 0;
  if (!CreateDirectoryA(folder.c_str(), &owner_only)) return "";
  return folder + "\\";
}

void DeletePageFiles() {
  IEBufferManager* manager = IEBufferManager::Existing();
  if (!manager) return;  // no page was ever shown
  manager->DeleteAll();
  // The register is freed before the folder goes. RemoveDirectoryA only removes an empty
  // directory, so any file DeleteAll could not delete keeps the folder in place too.
  IEBufferManager::Release();
  char temp[260] = {};
  const DWORD length = GetTempPathA(sizeof temp, temp);
  if (length == 0 || length >= sizeof temp) return;
  RemoveDirectoryA((std::string(temp) + "KestrumPages" + std::to_string(::getpid())).c_str());
}

}  // namespace IE
