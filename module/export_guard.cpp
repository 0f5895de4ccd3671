/*
 * Runs a callable inside a catch-all, so a throw of any type becomes one error line in the log at
 * `location`, an error box and a false result.
 */
#include "module/export_guard.h"

#include <string>

#include "core/t_exception.h"
#include "host/log.h"
#include "module/init_dll.h"

namespace ExportGuard {

bool Run(const char* location, const std::function<void()>& body, const char* unknown) {
  try {
    body();
    return true;
  } catch (...) {
    const std::string text = DescribeCurrentException(unknown);
    Log::Error(text, location);
    InitDll::ShowError(text);
    return false;
  }
}

}  // namespace ExportGuard
