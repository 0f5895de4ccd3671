// Common::ViewFile / Common::DownloadFile: the attachments of a pending
// request, fetched from the bank's host at most once into the cache folder
// ("SYS:LOCALFILE:TEMPDIR") as file number + "-" + file name, and worked on
// from that copy.
//
// The number and the name come from the host: both are reduced to a plain
// file name (Common::PlainFileName) before they touch a path, so an
// attachment never lands outside the cache folder, and the save dialog
// proposes the plain name in the data folder. A number that is not already a
// plain name, or a name that reduces to nothing, is refused.
//
// ViewFile opens the cached file with its program only when its extension
// (any case) is one of the suffixes that the "FILETRANSFER" attachment
// types' filters list ("*.*" lists every one) and is no program or script
// type (CanOpenAttachment); otherwise the file stays in the cache, the refusal is
// logged and the information box "QVMF145" shown.
//
// DownloadFile offers the filter of the attachment type that "QVMF139"
// names, fetches into the cache when the user chose a target, and replaces
// the target whole (temporary file, then rename).
//
// A TException of either (a refused name, the fetch's "QVMF113"/"QVMF114",
// a host failure, a failed copy) is logged with the location
// "Common::ViewFile" or "Common::DownloadFile" and shown as the error box
// "QVMF014"; nothing is half-written.
#pragma once

#include <string>

#include "platform/win32/win_types.h"

namespace Common {

void ViewFile(const std::string& number, const std::string& name);
void DownloadFile(HWND owner, const std::string& number, const std::string& name);

// Whether an attachment of this file name may be handed to the shell.
bool CanOpenAttachment(const std::string& name);

}  // namespace Common
