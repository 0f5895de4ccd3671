#include "hk/services/hk_common_web.h"

#include "core/qv_property.h"
#include "host/common_shell.h"
#include "host/sys_command.h"

namespace HKCommon {

void OpenBankWebPage(const QVString& key) {
  QVProperty pages;
  SysCommand::GetIniSection("SYS:PROP:SYSPARAM", "VIDOZEURL", pages);
  auto page = pages.find(key);
  if (page == pages.end()) return;
  Common::ShellOpen(page->second);
}

}  // namespace HKCommon
