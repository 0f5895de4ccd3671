// Stand-in for the class library's browser control (TCppWebBrowser, the
// system's web browser control), headless.
//
// Navigate: "about:blank" gives an empty document; a file path (either
// separator) is loaded synchronously, its bytes becoming the document's
// source; a missing file leaves an empty document. Every target is recorded.
// Document() is null before the first navigation. The document stands for
// IPersistStreamInit: InitNew empties it, Load replaces the source with the
// bytes up to the first NUL; each can be told to fail.
// Text() is what a reader of the page sees of it (see below).
// GetElementById finds an element by its id attribute; its style.display
// starts from an inline "display:..." in the same tag and can be changed.
// ExecWB 6 (print) and 7 (preview) record a print job with the document's
// source, the display of every element and the current user's browser page
// header and footer at that moment, in the control and in the process's
// record of print jobs (kst::browser::PrintJobs, emptied by the reset);
// other commands are refused (false).
// With an output folder set, every page loaded by navigation is also written
// there (page-<n>.html) for a person to open in a real browser.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/win_control.h"

class TBrowserDocument {
 public:
  const std::string& Source() const { return source_; }
  // The page as a reader sees it, in the source's bytes (the system's ANSI
  // code page): the markup, comments, and the head, style and script blocks
  // left out; a line break for <br> and at the end of a paragraph, heading,
  // row, list item or block; cells of a row apart by one blank; character
  // references decoded; blanks and line breaks inside a line made one blank;
  // lines trimmed and empty ones dropped.
  std::string Text() const;
  bool InitNew();
  bool Load(const std::string& bytes);
  // The next InitNew / Load answers false and changes nothing.
  void FailInitNew() { fail_init_ = true; }
  void FailLoad() { fail_load_ = true; }

  // The display of the element with this id; false when there is none.
  bool GetDisplay(const std::string& id, std::string& display) const;
  bool SetDisplay(const std::string& id, const std::string& display);
  const std::map<std::string, std::string>& Displays() const { return displays_; }

 private:
  friend class TCppWebBrowser;
  void SetSource(std::string source);

  std::string source_;
  std::map<std::string, std::string> displays_;
  bool fail_init_ = false;
  bool fail_load_ = false;
};

struct TBrowserPrintJob {
  std::string browser;  // the control's Name
  int command = 0;      // 6 print, 7 preview
  std::string source;
  std::map<std::string, std::string> displays;
  std::string header;
  std::string footer;
};

class TCppWebBrowser : public TWinControl {
  KST_VCL_CLASS(TCppWebBrowser)

  explicit TCppWebBrowser(TComponent* AOwner);
  ~TCppWebBrowser() override;

  void Navigate(const std::u16string& target);
  TBrowserDocument* Document() const { return document_.get(); }
  bool ExecWB(int command, int option);

  const std::vector<std::string>& Navigations() const { return navigations_; }
  const std::vector<TBrowserPrintJob>& PrintJobs() const { return print_jobs_; }

 private:
  std::unique_ptr<TBrowserDocument> document_;
  std::vector<std::string> navigations_;
  std::vector<TBrowserPrintJob> print_jobs_;
};

namespace kst::browser {

// "" (the default, also after the reset) writes nothing.
void SetOutputFolder(const std::string& folder);
// Every print job of every browser control of the process, in order.
const std::vector<TBrowserPrintJob>& PrintJobs();

}  // namespace kst::browser
