// Common: handing a web address or a document to the system shell.
//
// ShellOpen opens an address with the shell's "open" verb, no owner window,
// shown normally. The addresses come from the bank's host (its parameter
// tables), and the shell would run a program or open a local file just as
// readily, so ShellOpen opens only a web address (IsWebAddress); anything
// else is logged with Log::Error and not handed to the shell. Returns the
// shell's result code (above 32: success; SE_ERR_ACCESSDENIED when
// refused), which callers may ignore. Never throws.
#pragma once

#include <string>

namespace Common {

int ShellOpen(const std::string& target);

// Opens a local file with its type's default action (no verb), shown
// normally. The caller decides which files may be opened; returns the
// shell's result code. Never throws.
int OpenDocument(const std::string& path);

// "http://" or "https://" (scheme in any case) followed by a host, and no
// blank, control character or double quote anywhere — nothing that the
// browser's command line could take as more than the one address.
bool IsWebAddress(const std::string& target);

}  // namespace Common
