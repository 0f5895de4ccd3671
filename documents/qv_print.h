// QVPrint: printing a list through the client's print library (Outform.Dll).
//
// BindLibrary takes the library's "Preview" and "Setup" by name, once, at
// start-up (the host's handle "SYS:BASEDLL:PRINT"); either missing throws
// TException "QVMF105" (the pointers then hold what was found). The module
// calls only Preview; Setup is bound to prove the library complete.
//
// Preview completes the caller's header in place and hands rows and header
// to the library's preview as record text, with the print template's name:
//   MAKEDATE   always: the server time as "yyyymmdd-hh:nn:ss"
//   COUNT      the number of rows, only when the header has no COUNT key
//   CORPNAME   the company's name, only when the header has no CORPNAME key
//   GROUPNAME  group company ('G'): the group's name when the header has no
//              GROUPNAME key; any other company: always ""
// Rows: each row's pairs "key=value" in key order joined by " ;", CR LF
// after every row; CR LF in a value becomes one blank (the caller's rows are
// not changed), a remaining LF "<+Nx7Ytsc/>". Header: the same pairs without
// a line end, line breaks written "<+Rx7Ytsc/>" / "<+Nx7Ytsc/>". That text
// is the library's format: values are not otherwise escaped.
// A zero result of the library throws TException with the library's message
// (up to its first NUL; "" when it wrote none). A host lookup that fails
// throws before the library is called. Preview before a successful start-up
// (no binding, or no g_SysInfo) throws "QVMF105" instead of calling null.
#pragma once

#include "core/qv_types.h"
#include "platform/win32/win_types.h"

namespace QVPrint {

// bool Preview(rows, header, template name, char error[256])
using PreviewEntry = bool (*)(const char* rows, const char* header, const char* templateName, char* error);

// Empty until BindLibrary runs; the process reset empties them again.
extern PreviewEntry previewEntry;
extern FARPROC setupEntry;

void BindLibrary(HMODULE library);

void Preview(const QVPropertyVector& rows, QVProperty& header, const QVString& templateName);

}  // namespace QVPrint
