/*
 * Binds the print library's two entries into namespace-wide pointers, then lets Preview fill a
 * caller's header from the host's system info and pass the serialized rows and header to the bound
 * preview entry. BindLibrary must run before Preview, which checks both the binding and g_SysInfo.
 * A registered reset clears both pointers, so after a process reset BindLibrary is needed again.
 */
#include "documents/qv_print.h"

#include "core/string_util.h"
#include "core/utility_date.h"
#include "host/sys_command.h"
#include "host/sys_info.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace QVPrint {

PreviewEntry previewEntry = nullptr;
FARPROC setupEntry = nullptr;

namespace {

constexpr int kErrorTextSize = 256;
const char kCompanyNames[] = "SYS:CORP:PROPCORPS";

const bool registered = kst::RegisterReset("QVPrint entries", [] {
  previewEntry = nullptr;
  setupEntry = nullptr;
});

}  // namespace

void BindLibrary(HMODULE library) {
  previewEntry = kst::libraries::EntryAs<PreviewEntry>(GetProcAddress(library, "Preview"));
  setupEntry = GetProcAddress(library, "Setup");
  if (!previewEntry || !setupEntry) throw TException("QVMF105");
}

void Preview(const QVPropertyVector& rows, QVProperty& header, const QVString& templateName) {
  // Reached only through windows of a started module; a call before that
  // fails like a missing binding instead of calling through null.
  if (!previewEntry || !g_SysInfo) throw TException("QVMF105");
  // Zero-filled so that a failing library which writes no message produces an empty exception
  // text.
  char error[kErrorTextSize] = {};
  const TCorpInfo& corp = g_SysInfo->CorpInfo;

  const std::string stamp = g_SysInfo->BaseInfo.GetServerTime().GetDateTimeStr();
  header["MAKEDATE"] = Utility::FormatDateTime(stamp, true, true, false);
  if (!header.ContainsKey("COUNT")) header["COUNT"] = StringUtil::IntToStr(static_cast<int32_t>(rows.size()));
  if (!header.ContainsKey("CORPNAME")) header["CORPNAME"] = SysCommand::GetItemField(kCompanyNames, corp.GetRelNbr());
  if (corp.GetCorpType() == 'G') {
    if (!header.ContainsKey("GROUPNAME"))
      header["GROUPNAME"] = SysCommand::GetItemField(kCompanyNames, corp.GetGrpRelNbr());
  } else {
    header["GROUPNAME"] = "";
  }

  QVPropertyVector printed = rows;
  // rows is const, so line breaks are replaced in a copy.
  printed.ReplaceInValues("\r\n", " ");
  const QVString rowsText = printed.Serialize(" ;", "\r\n", true);
  const QVString headerText = header.Serialize(" ;", false, true);

  if (!previewEntry(rowsText.c_str(), headerText.c_str(), templateName.c_str(), error)) {
    // Forces a terminator into the last byte, so a message that fills all 256 bytes is still read
    // as a C string.
    error[kErrorTextSize - 1] = '\0';
    throw TException(error);
  }
}

}  // namespace QVPrint
