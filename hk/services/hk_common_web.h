// HKCommon::OpenBankWebPage: opens one of the bank's web pages by its key.
//
// The addresses are host data: section "VIDOZEURL" of the parameter table
// "SYS:PROP:SYSPARAM", keys "DEPOSIT", "REMIT", "NETBANK", "FEE" (menu
// commands 14 to 17), "AMOUNT", "TIME", "PERSONAL" (window buttons); none is
// built into the module. The table is read at every call. A key the section
// lacks (exact comparison), or a section with no addresses, opens nothing
// and shows nothing but is logged with Log::Error; a stored value
// that is not an http or https address is logged and not opened
// (Common::ShellOpen). A failure of the host services library while reading
// the table throws TException, which the caller handles.
#pragma once

#include "core/qv_string.h"

namespace HKCommon {

void OpenBankWebPage(const QVString& key);

}  // namespace HKCommon
