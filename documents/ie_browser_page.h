// IE browser pages: shows records as HTML pages in a browser control, clears
// and prints them.
//
// PrintSingleRowData / PrintMultiRowData build the page (ie_page_template.h),
// mark it with the Content-Type of the system's ANSI code page (936 gb2312,
// 950 big5, else UTF-8) and show it by navigating to a file written in the
// module's private page folder (owner-only rights, one per process). The
// file is named after the last path component of "_formatfile", else after
// the local time ("yyyyMMddhhmmsszzz.html"); LF is written CR LF. The page
// is refused with TException("QVMF055") when its first "<meta http-equiv"
// has no "/>" after it, or when it has neither that nor "<head>"; nothing is
// written then and the browser keeps what it showed. A page that cannot be
// written is logged and the browser is cleared, so no other page stays on
// show. Every shown file is registered with IEBufferManager and deleted when
// the attached window closes, or at shut-down (DeletePageFiles).
//
// ClearPage loads " " into the current document, or navigates to
// "about:blank" when there is none. PrintPage writes the current user's
// browser page header ("&b" + QVPR000 + "&p/&P") and footer ("") and prints
// (6) or previews (7). Failures of the template reader pass through.
#pragma once

#include <string>

#include "core/qv_property.h"
#include "core/qv_property_vector.h"

class TCppWebBrowser;

namespace IE {

void PrintSingleRowData(TCppWebBrowser* browser, const QVProperty& record);
void PrintMultiRowData(TCppWebBrowser* browser, const QVProperty& header, const QVPropertyVector& records);
void ClearPage(TCppWebBrowser* browser);
void PrintPage(TCppWebBrowser* browser, bool direct);

void CopyRecord(const QVProperty& record, QVProperty& fields);
void CopyRows(const QVPropertyVector& records, QVPropertyVector& rows);
void ShowSingleRowPage(TCppWebBrowser* browser, const QVProperty& fields);
void ShowMultiRowPage(TCppWebBrowser* browser, const QVProperty& header, const QVPropertyVector& rows);
void ShowHtml(TCppWebBrowser* browser, std::string page, const std::string& name);
bool SetCharsetMeta(std::string& page);
void WriteTempPage(TCppWebBrowser* browser, const std::string& page, const std::string& name);
bool WriteTextFile(const std::string& path, const std::string& text);
void OpenPage(TCppWebBrowser* browser, const std::string& target);
void LoadDocumentText(TCppWebBrowser* browser, const std::string& text);
void SetPageSetup();

// The private folder of the page files, with a trailing "\"; "" when it
// cannot be made.
std::string PageFolder();
// Shut-down: every page file left is deleted, and the folder with them; the
// register of the files is freed.
void DeletePageFiles();

}  // namespace IE
