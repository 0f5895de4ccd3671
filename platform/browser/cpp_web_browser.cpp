/*
 * Provides a browser control that reads pages instead of showing them. Navigate loads a local file
 * into a TBrowserDocument, which keeps the page source, maps each element id to its inline display
 * style, and can render the page's visible text. ExecWB records print commands with the document
 * and the stored page-setup header and footer. The output folder, the page counter and the list of
 * every print job are process-wide statics that a registered reset clears; setting a folder makes
 * Navigate copy each page it loads into a numbered file there.
 */
#include "platform/browser/cpp_web_browser.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/files/native_path.h"
#include "platform/process_state.h"
#include "platform/text/ascii_case.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/registry.h"

KST_VCL_CLASS_INFO(TCppWebBrowser, TWinControl)

namespace {

// Function-local statics exist before first use, so the reset registered during static
// initialization can reach them whatever order the translation units start in.
std::string& OutputFolder() {
  static std::string folder;
  return folder;
}

int& PagesWritten() {
  static int count = 0;
  return count;
}

std::vector<TBrowserPrintJob>& AllPrintJobs() {
  static std::vector<TBrowserPrintJob> jobs;
  return jobs;
}

// Registered at static initialization; a reset also restarts page numbering at page-1.
[[maybe_unused]] const bool kReset = kst::RegisterReset("browser output folder and print jobs", [] {
  OutputFolder().clear();
  PagesWritten() = 0;
  AllPrintJobs().clear();
});

// The value of attribute `name` inside one tag, "" when absent.
std::string Attribute(const std::string& tag, const std::string& name) {
  // Matches only a double-quoted value after a blank: in `div id="a" style="x"` the key ` id="` is
  // found and at moves past its five characters to "a"; unquoted, single-quoted or unterminated
  // values give "".
  const std::string key = name + "=\"";
  std::size_t at = tag.find(" " + key);
  if (at == std::string::npos) return "";
  at += key.size() + 1;
  const std::size_t end = tag.find('"', at);
  return end == std::string::npos ? "" : tag.substr(at, end - at);
}

// Reads the page-setup string value of the current user; a missing value gives "".
std::string StoredString(const char* name) {
  const auto value =
      kst::registry::GetValue(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\PageSetup", name);
  if (!value) return "";
  std::string text = value->bytes;
  // The stored bytes can end in a terminator, so the text stops at the first NUL.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace

bool TBrowserDocument::InitNew() {
  // The failure flag fires once: it is cleared, so the next call succeeds.
  if (fail_init_) {
    fail_init_ = false;
    return false;
  }
  SetSource("");
  return true;
}

bool TBrowserDocument::Load(const std::string& bytes) {
  if (fail_load_) {
    fail_load_ = false;
    return false;
  }
  // Only the bytes before the first NUL become the source; without a NUL the whole input is used.
  SetSource(bytes.substr(0, bytes.find('\0')));
  return true;
}

bool TBrowserDocument::GetDisplay(const std::string& id, std::string& display) const {
  const auto it = displays_.find(id);
  if (it == displays_.end()) return false;
  display = it->second;
  return true;
}

// Only ids found by SetSource can change; an unknown id returns false and adds no entry.
bool TBrowserDocument::SetDisplay(const std::string& id, const std::string& display) {
  const auto it = displays_.find(id);
  if (it == displays_.end()) return false;
  it->second = display;
  return true;
}

namespace {

// The text of a character reference (after "&", up to ";"); "" when it is
// none this reader knows.
std::string Reference(const std::string& name) {
  // Named references; "nbsp" becomes a plain space, so later folding treats it as a blank.
  static const std::map<std::string, std::string> kNamed = {{"lt", "<"},    {"gt", ">"},   {"amp", "&"},
                                                            {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  if (auto it = kNamed.find(name); it != kNamed.end()) return it->second;
  // A numeric reference needs "#" and at least one more character; "#x" alone leaves code 0 and is
  // rejected below.
  if (name.size() < 2 || name[0] != '#') return "";
  const bool hex = name[1] == 'x' || name[1] == 'X';
  char32_t code = 0;
  for (size_t i = hex ? 2 : 1; i < name.size(); ++i) {
    const char c = name[i];
    const int digit = c >= '0' && c <= '9'          ? c - '0'
                      : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                    : -1;
    // Checked before each multiply, so code never exceeds 0x10FFFF*16+15, which still fits; any
    // bad digit makes the whole reference unknown.
    if (digit < 0 || code > 0x10FFFF) return "";
    code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
  }
  // Only code points from 1 to 0xFFFF are taken, each as one UTF-16 unit turned into the system
  // code page: "#65" and "#x41" both give "A".
  if (code == 0 || code > 0xFFFF) return "";
  return kst::win32::FromWide(CP_ACP, std::u16string(1, static_cast<char16_t>(code)));
}

}  // namespace

// Drops comments, tags and head, style and script blocks, decodes known references, turns
// line-breaking tags into newlines and cell ends into blanks, then folds blanks line by line.
std::string TBrowserDocument::Text() const {
  static const char* const kBreaks[] = {"br",  "/p",  "p",   "/div", "div", "/tr",    "/li",   "/h1",
                                        "/h2", "/h3", "/h4", "/h5",  "/h6", "/table", "/title"};
  static const char* const kSkipped[] = {"head", "style", "script"};
  std::string raw;
  const std::string& s = source_;
  // Tags and the ends of skipped blocks are found in a lowered copy made
  // once: lowering keeps every byte's place.
  const std::string lowered = kst::text::AsciiLowered(s);
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, 4, "<!--") == 0) {
      const size_t end = s.find("-->", i + 4);
      // A comment with no end drops the rest of the source.
      i = end == std::string::npos ? s.size() : end + 3;
      continue;
    }
    if (s[i] == '<') {
      const size_t end = s.find('>', i);
      // A "<" with no ">" ends the text; what follows it is dropped.
      if (end == std::string::npos) break;
      std::string tag = lowered.substr(i + 1, end - i - 1);
      // The name stops at the first blank or "/", but a leading "/" is kept so closing tags stay
      // distinct: "<P class=x>" gives "p" and "<br/>" gives "br".
      tag = tag.substr(0, tag.find_first_of(" \t\r\n/", tag[0] == '/' ? 1 : 0));
      i = end + 1;
      bool skipped = false;
      for (const char* block : kSkipped) {
        if (tag != block) continue;
        const size_t close = lowered.find(std::string("</") + block, i);
        // Jumps past the ">" of the block's closing tag; with no closing tag the rest is dropped,
        // and a closing tag without ">" makes npos+1 wrap to 0, which the next line turns into the
        // end.
        i = close == std::string::npos ? s.size() : s.find('>', close) + 1;
        if (i == 0) i = s.size();
        skipped = true;
      }
      if (skipped) continue;
      // Opening and closing p and div both break, so runs of newlines can occur; the empty lines
      // they make are dropped below.
      for (const char* brk : kBreaks)
        if (tag == brk) raw += '\n';
      // A blank after each cell keeps neighbouring cells from running together.
      if (tag == "/td" || tag == "/th") raw += ' ';
      continue;
    }
    if (s[i] == '&') {
      const size_t end = s.find(';', i);
      // A reference must end within ten characters; otherwise, or when it is unknown, the "&" is
      // copied as it is.
      if (end != std::string::npos && end - i <= 10) {
        const std::string text = Reference(s.substr(i + 1, end - i - 1));
        if (!text.empty()) {
          raw += text;
          i = end + 1;
          continue;
        }
      }
    }
    raw += s[i++];
  }
  // Blanks made one within each line; lines trimmed; empty ones dropped.
  std::string text;
  std::istringstream lines(raw);
  for (std::string line; std::getline(lines, line);) {
    std::string folded;
    for (char c : line) {
      // Spaces, tabs and carriage returns fold to one space, leading blanks are dropped and
      // trailing ones trimmed: " a \t b \r" becomes "a b".
      const bool blank = c == ' ' || c == '\t' || c == '\r';
      if (blank && (folded.empty() || folded.back() == ' ')) continue;
      folded += blank ? ' ' : c;
    }
    while (!folded.empty() && folded.back() == ' ') folded.pop_back();
    // Empty lines are dropped and the rest joined with single newlines, with no trailing one.
    if (!folded.empty()) text += (text.empty() ? "" : "\n") + folded;
  }
  return text;
}

// Replacing the source rebuilds the display map, so displays set before are lost.
void TBrowserDocument::SetSource(std::string source) {
  source_ = std::move(source);
  displays_.clear();
  for (std::size_t open = source_.find('<'); open != std::string::npos; open = source_.find('<', open + 1)) {
    const std::size_t close = source_.find('>', open);
    if (close == std::string::npos) break;
    const std::string tag = source_.substr(open, close - open);
    const std::string id = Attribute(tag, "id");
    if (id.empty()) continue;
    const std::string style = Attribute(tag, "style");
    std::string display;
    if (const std::size_t at = style.find("display:"); at != std::string::npos) {
      // The value runs from after "display:" to the next ";" or, when there is none, to the end of
      // the style, because npos makes the length huge: "display:none" gives "none" and "display:
      // none;" gives " none", blank kept.
      display = style.substr(at + 8, style.find(';', at) - at - 8);
    }
    // With duplicate ids the first tag's display stays.
    displays_.emplace(id, display);
  }
}

TCppWebBrowser::TCppWebBrowser(TComponent* AOwner) : TWinControl(AOwner) {}

TCppWebBrowser::~TCppWebBrowser() = default;

void TCppWebBrowser::Navigate(const std::u16string& wide) {
  // A path the module builds is 8-bit text in the system's code page.
  const std::string target = kst::win32::FromWide(CP_ACP, wide);
  // Every target is recorded, including about:blank and files that cannot be read.
  navigations_.push_back(target);
  if (!document_) document_ = std::make_unique<TBrowserDocument>();
  if (target == "about:blank") {
    document_->SetSource("");
    return;
  }
  // A missing or unreadable file leaves an empty source rather than a failure.
  std::ifstream in(kst::NativePath(target), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  document_->SetSource(in ? bytes.str() : "");
  if (!OutputFolder().empty() && in) {
    // A copy for a person to look at: whole or not at all, and never a
    // reason for the navigation itself to fail.
    std::error_code ignored;
    std::filesystem::create_directories(OutputFolder(), ignored);
    // The counter is raised before use, so the first copy after a folder is set is page-1.html.
    const auto copy = std::filesystem::path(OutputFolder()) / ("page-" + std::to_string(++PagesWritten()) + ".html");
    kst::WriteFileAtomic(copy.string(), document_->Source());
  }
}

bool TCppWebBrowser::ExecWB(int command, int) {
  // Only commands 6 and 7 are recorded; any other returns false, and the second argument is not
  // used.
  if (command != 6 && command != 7) return false;
  TBrowserPrintJob job;
  job.browser = Name();
  job.command = command;
  // Without a document the job keeps an empty source and no displays.
  if (document_) {
    job.source = document_->Source();
    job.displays = document_->Displays();
  }
  job.header = StoredString("header");
  job.footer = StoredString("footer");
  // The job is copied into the process-wide list before it is moved into the control's own list.
  AllPrintJobs().push_back(job);
  print_jobs_.push_back(std::move(job));
  return true;
}

namespace kst::browser {

// Page numbering restarts for the new folder; an empty folder turns copying off.
void SetOutputFolder(const std::string& folder) {
  OutputFolder() = folder;
  PagesWritten() = 0;
}

// Holds the jobs of every browser since the last reset, in the order they were made.
const std::vector<TBrowserPrintJob>& PrintJobs() { return AllPrintJobs(); }

}  // namespace kst::browser
