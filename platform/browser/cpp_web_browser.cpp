#include "platform/browser/cpp_web_browser.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/files/native_path.h"
#include "platform/process_state.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/registry.h"

KST_VCL_CLASS_INFO(TCppWebBrowser, TWinControl)

namespace {

std::string& OutputFolder() {
  static std::string folder;
  return folder;
}

int& PagesWritten() {
  static int count = 0;
  return count;
}

[[maybe_unused]] const bool kReset = kst::RegisterReset("browser output folder", [] {
  OutputFolder().clear();
  PagesWritten() = 0;
});

// The value of attribute `name` inside one tag, "" when absent.
std::string Attribute(const std::string& tag, const std::string& name) {
  const std::string key = name + "=\"";
  std::size_t at = tag.find(" " + key);
  if (at == std::string::npos) return "";
  at += key.size() + 1;
  const std::size_t end = tag.find('"', at);
  return end == std::string::npos ? "" : tag.substr(at, end - at);
}

std::string StoredString(const char* name) {
  const auto value =
      kst::registry::GetValue(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\PageSetup", name);
  if (!value) return "";
  std::string text = value->bytes;
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace

bool TBrowserDocument::InitNew() {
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
  SetSource(bytes.substr(0, bytes.find('\0')));
  return true;
}

bool TBrowserDocument::GetDisplay(const std::string& id, std::string& display) const {
  const auto it = displays_.find(id);
  if (it == displays_.end()) return false;
  display = it->second;
  return true;
}

bool TBrowserDocument::SetDisplay(const std::string& id, const std::string& display) {
  const auto it = displays_.find(id);
  if (it == displays_.end()) return false;
  it->second = display;
  return true;
}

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
      display = style.substr(at + 8, style.find(';', at) - at - 8);
    }
    displays_.emplace(id, display);
  }
}

TCppWebBrowser::TCppWebBrowser(TComponent* AOwner) : TWinControl(AOwner) {}

TCppWebBrowser::~TCppWebBrowser() = default;

void TCppWebBrowser::Navigate(const std::u16string& wide) {
  // A path the module builds is 8-bit text in the system's code page.
  const std::string target = kst::win32::FromWide(CP_ACP, wide);
  navigations_.push_back(target);
  if (!document_) document_ = std::make_unique<TBrowserDocument>();
  if (target == "about:blank") {
    document_->SetSource("");
    return;
  }
  std::ifstream in(kst::NativePath(target), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  document_->SetSource(in ? bytes.str() : "");
  if (!OutputFolder().empty() && in) {
    // A copy for a person to look at: whole or not at all, and never a
    // reason for the navigation itself to fail.
    std::error_code ignored;
    std::filesystem::create_directories(OutputFolder(), ignored);
    const auto copy = std::filesystem::path(OutputFolder()) / ("page-" + std::to_string(++PagesWritten()) + ".html");
    kst::WriteFileAtomic(copy.string(), document_->Source());
  }
}

bool TCppWebBrowser::ExecWB(int command, int) {
  if (command != 6 && command != 7) return false;
  TBrowserPrintJob job;
  job.command = command;
  if (document_) {
    job.source = document_->Source();
    job.displays = document_->Displays();
  }
  job.header = StoredString("header");
  job.footer = StoredString("footer");
  print_jobs_.push_back(std::move(job));
  return true;
}

namespace kst::browser {

void SetOutputFolder(const std::string& folder) {
  OutputFolder() = folder;
  PagesWritten() = 0;
}

}  // namespace kst::browser
