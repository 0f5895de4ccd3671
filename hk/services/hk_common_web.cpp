#include "hk/services/hk_common_web.h"

#include "core/qv_property.h"
#include "host/common_shell.h"
#include "host/log.h"
#include "host/sys_command.h"

namespace HKCommon {
namespace {

constexpr const char* kTable = "SYS:PROP:SYSPARAM";
constexpr const char* kSection = "VIDOZEURL";
constexpr const char* kWhere = "HKCommon::OpenBankWebPage";

}  // namespace

void OpenBankWebPage(const QVString& key) {
  QVProperty pages;
  SysCommand::GetIniSection(kTable, kSection, pages);
  // The user sees nothing when a page is missing; the log is where the host's
  // administrator finds out why the menu entry did nothing.
  if (pages.empty()) {
    Log::Error(std::string("no page opened for ") + key + ": " + kTable + " has no addresses in [" + kSection + "]",
               kWhere);
    return;
  }
  auto page = pages.find(key);
  if (page == pages.end()) {
    Log::Error(std::string("no page opened: [") + kSection + "] of " + kTable + " has no key " + key, kWhere);
    return;
  }
  Common::ShellOpen(page->second);
}

}  // namespace HKCommon
