/*
 * Exercises the page path end to end on a browser control inside a test window. It covers charset
 * marking case by case, where and how page files are written, deletion when the window closes,
 * refusals that leave the browser alone, clearing, printing, and a window destroyed without
 * closing. The fixture writes a detail.htm template and derives the page folder under its own
 * directory. Each step is checked by reading back the manager's register and the control's
 * navigations, document source and print jobs.
 */
#include "documents/ie_browser_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "client/vudivod/vudivod.h"
#include "core/t_exception.h"
#include "documents/ie_buffer_manager.h"
#include "host/common_message_text.h"
#include "host/sys_info.h"
#include "host/vu_divod.h"
#include "platform/browser/cpp_web_browser.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/files/machine_folder.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"
#include "tests/browser_window_support.h"
#include "tests/file_contents.h"
#include "ui/base_template_frm.h"

namespace {

namespace fs = std::filesystem;

class BrowserPage : public kst_test::BrowserWindow {
 protected:
  BrowserPage() : BrowserWindow("ie_page_") {}
  void SetUp() override {
    BrowserWindow::SetUp();
    WriteTemplate("detail.htm", "<html><head><title>$A$</title></head><body>$A$</body></html>");
  }
  // Mirrors the name PageFolder builds, under the fixture's Temp directory, so the test can
  // inspect the files the code wrote.
  fs::path Folder() const { return dir_ / "Temp" / ("KestrumPages" + std::to_string(::getpid())); }
};

TEST_F(BrowserPage, SetCharsetMeta) {
  const std::string gb = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />";
  const struct {
    const char* name;
    std::uint32_t acp;
    std::string page;
    bool ok;
    std::string expected;
  } cases[] = {
      {"inserted after <head>", 936, "<html><head><title>t</title></head>", true,
       "<html><head>" + gb + "<title>t</title></head>"},
      {"a meta of another kind replaced", 936, "<head><meta http-equiv=\"refresh\" content=\"5\" /><b>", true,
       "<head>" + gb + "<b>"},
      {"a meta ending in > swallows up to the next />", 936, "<meta http-equiv=\"x\"><p>a<br/>b", true, gb + "b"},
      {"a meta without /> refused, even with <head>", 936, "<head><meta http-equiv=\"x\">", false, ""},
      {"<HEAD> is no head", 936, "<HEAD></HEAD>", false, ""},
      {"the default table has no head", 936, "<table></table>", false, ""},
      {"950 is big5", 950, "<head>",
       true, "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\" />"},
      {"any other code page is UTF-8", 1252, "<head>", true,
       "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />"},
  };
  for (const auto& c : cases) {
    // Each case sets its own code page before the call, since the meta is chosen from it.
    kst::desktop::CurrentSettings().ansi_code_page = c.acp;
    std::string page = c.page;
    EXPECT_EQ(IE::SetCharsetMeta(page), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(page, c.expected) << c.name;
    }
  }
}

TEST_F(BrowserPage, PagesAreShownFromPrivateFilesDeletedWhenTheWindowCloses) {
  int earlier_calls = 0;
  bool files_gone_first = false;
  const fs::path named = Folder() / "detail.htm";
  // Records how often the earlier handler runs and whether the named file was already gone by
  // then. This shows the manager deletes files before passing the close on.
  window_->OnClose = TCloseEvent([&](TObject*, TCloseAction&) {
    ++earlier_calls;
    files_gone_first = !fs::exists(named);
  });
  kst::clock::SetLocal(2026, 12, 14, 9, 5, 7);
  // With no file name this page gets the timed name. Its template "a\r\n" becomes "a\r\r\n" on
  // disk, and the value "<x>\n" is escaped with its LF turned into <br>.
  IE::PrintSingleRowData(browser_, {{"_format", "<head></head>a\r\n$A$"}, {"A", "<x>\n"}});
  // A template name is cut to its last component: the page stays in the folder.
  IE::PrintSingleRowData(browser_, {{"_formatfile", "..\\..\\detail.htm"}, {"A", "1"}});

  // The clock set above at 09:05:07 with no milliseconds yields this name.
  const fs::path timed = Folder() / "20261214090507000.html";
  ASSERT_TRUE(fs::exists(timed));
  ASSERT_TRUE(fs::exists(named));
  struct stat st {};
  ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
  // Only the owner may read, write or enter the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string written = kst_test::ReadFile(timed);
  EXPECT_NE(written.find("a\r\r\n&lt;x&gt;<br>"), std::string::npos) << written;
  EXPECT_NE(written.find("charset=gb2312"), std::string::npos);
  ASSERT_EQ(browser_->Navigations().size(), 2u);
  // The browser shows the later of the two pages.
  EXPECT_EQ(browser_->Document()->Source(), kst_test::ReadFile(named));

  IEBufferManager* manager = IEBufferManager::Existing();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->AttachedWindow(), window_.get());
  // Both pages were registered while the window was attached.
  EXPECT_EQ(manager->Files().size(), 2u);
  window_->Show();
  window_->Close();
  EXPECT_FALSE(fs::exists(timed));
  EXPECT_FALSE(fs::exists(named));
  EXPECT_EQ(earlier_calls, 1);
  EXPECT_TRUE(files_gone_first);
  EXPECT_EQ(manager->AttachedWindow(), nullptr);

  // Attached again, the manager does not take its own handler for an
  // earlier one (which would call itself without end).
  IE::ClearPage(browser_);
  window_->Show();
  window_->Close();
  // The first close cleared the saved handler, so a second close cannot run it again.
  EXPECT_EQ(earlier_calls, 1);
  EXPECT_EQ(manager->AttachedWindow(), nullptr);
}

TEST_F(BrowserPage, RefusedPagesChangeNothing) {
  IE::PrintSingleRowData(browser_, {{"_format", "<head></head>first"}});
  const std::string shown = browser_->Document()->Source();
  // This record has neither a template file nor "_format", and the default table has no <head>. So
  // the charset step throws before anything is written or navigated.
  EXPECT_THROW(IE::PrintSingleRowData(browser_, {{"A", "default table"}}), TException);
  EXPECT_EQ(browser_->Document()->Source(), shown);
  EXPECT_EQ(browser_->Navigations().size(), 1u);
}

TEST_F(BrowserPage, ClearingAndPrinting) {
  IE::ClearPage(browser_);
  // With no document yet, clearing navigates, and that first navigation attaches the manager to
  // the window.
  EXPECT_EQ(browser_->Navigations(), std::vector<std::string>{"about:blank"});
  EXPECT_EQ(IEBufferManager::Existing()->AttachedWindow(), window_.get());
  IE::PrintSingleRowData(browser_, {{"_format", "<head></head><img id=\"LOGOIMG\" style=\"display:none\">"}});
  IE::ClearPage(browser_);
  // Once a document exists, clearing loads a single space in place, with no new navigation.
  EXPECT_EQ(browser_->Document()->Source(), " ");
  EXPECT_EQ(browser_->Navigations().size(), 2u);

  IE::PrintPage(browser_, true);
  IE::PrintPage(browser_, false);
  ASSERT_EQ(browser_->PrintJobs().size(), 2u);
  EXPECT_EQ(browser_->PrintJobs()[0].command, 6);
  EXPECT_EQ(browser_->PrintJobs()[1].command, 7);
  // The header written before printing reaches the job; the footer is empty.
  EXPECT_EQ(browser_->PrintJobs()[0].header, "&b" + std::string(Common::GetMessageText("QVPR000", true)) + "&p/&P");
  EXPECT_EQ(browser_->PrintJobs()[0].footer, "");
}

TEST_F(BrowserPage, AWindowDestroyedWithoutClosingDetachesTheManager) {
  IE::ClearPage(browser_);
  // A window destroyed without closing reaches the manager only through the free notification.
  window_.reset();
  EXPECT_EQ(IEBufferManager::Existing()->AttachedWindow(), nullptr);
  // A browser with no parent has no form to attach to. The manager stays detached, and the page
  // file waits for shut-down.
  IE::PrintSingleRowData(browser_ = new TCppWebBrowser(nullptr), {{"_format", "<head></head>x"}});
  // "about:blank" of the clearing and the new page.
  EXPECT_EQ(IEBufferManager::Existing()->Files().size(), 2u);
  // Shut-down deletes the files, removes the now empty folder and frees the manager.
  IE::DeletePageFiles();
  EXPECT_FALSE(fs::exists(Folder()));
  EXPECT_EQ(IEBufferManager::Existing(), nullptr);
  delete browser_;
}

}  // namespace
