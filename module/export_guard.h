// ExportGuard: the one handler that keeps a failure from leaving the module
// through an export (InitModule's start-up, GetConfig, CallFunc).
//
// Run executes the body; whatever it throws is described
// (DescribeCurrentException), written to the log as an error at `location`
// and shown in an error box with an empty caption (InitDll::ShowError:
// localised when the language library is bound). Nothing passes on to the
// host. The answer is true when the body ran to its end.
#pragma once

#include <functional>

namespace ExportGuard {

bool Run(const char* location, const std::function<void()>& body, const char* unknown = "Unknown error.");

}  // namespace ExportGuard
