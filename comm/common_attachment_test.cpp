/*
 * Drives Common::ViewFile, Common::DownloadFile and Common::CanOpenAttachment against stubbed
 * host, shell, dialog and box layers. Each test gets its own folder with a cache and a data
 * subfolder. The fixture points the cache and data settings at those folders, installs two
 * FILETRANSFER attachment types and the message texts, and makes the host answer every fetch
 * alike. Tests then check what landed on disk, the recorded shell calls, dialogs and boxes, the
 * log, and the fetch count, which tells a cache hit from a fetch.
 */
#include "comm/common_attachment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/revav/revav.h"
#include "client/txr/txr.h"
#include "comm/qv_com.h"
#include "comm/transfer_fixture_test.h"
#include "core/chinese_literal.h"
#include "core/qv_file.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "platform/desktop/desktop.h"
#include "platform/win32/libraries.h"
#include "platform/win32/message_box.h"

namespace {

namespace fs = std::filesystem;
namespace revav = kst_client::revav;
namespace desktop = kst::desktop;

class Attachment : public kst_test::TransferRoad {
 protected:
  // Both folder settings end in a backslash, matching how Temp() and the dialog's expected path
  // join folder and file name.
  void SetUp() override {
    TransferRoad::SetUp();
    desktop::Reset();
    fs::create_directories(dir_ / "temp");
    fs::create_directories(dir_ / "data");
    auto& kv = kst_client::kv::Data();
    kv.SetItem("SYS:LOCALFILE:TEMPDIR", (dir_ / "temp").string() + "\\");
    kv.SetItem("SYS:LOCALFILE:DATADIR", (dir_ / "data").string() + "\\");
    // Two types: a catch-all whose filter is *.*, and a receipt type listing pdf, EXE and txt. The
    // EXE entry lets a test show that a listed program type is still refused.
    kv.SetIni("SYS:PROP:SYSPARAM", "[FILETRANSFER]\r\n" + GBK("附件") + "=ATTACH:All (*.*)|*.*:ALL:9\r\n" +
                                       "R=RECEIPT:PDF (*.pdf)|*.pdf;*.EXE|Text|*.txt:PDF:9\r\n");
    kst_client::txr::SetMessage(936, "QVMF014", "E014");
    // QVMF139 names the attachment type whose filter the save dialog gets. Here that is the
    // catch-all's name, so the dialog expects "All (*.*)".
    kst_client::txr::SetMessage(936, "QVMF139", GBK("附件"));
    kst_client::txr::SetMessage(936, "QVMF145", "I145");
    AnswerHello();
  }
  // The host answers "Hello" for any number.
  static void AnswerHello() {
    // Every request gets the same data records regardless of its code or number, and the tests
    // expect the cached file to hold "Hello".
    revav::SetCommHandler([](const revav::CommRequest&, std::string& reply, std::string&) {
      reply = "[NTFILDTAY]\r\nFILDTA=SGVs ;\r\nFILDTA=bG8= ;\r\n[NTRCVIFSZ]\r\nFILLEN=8 ;\r\n";
      return true;
    });
  }
  // Fetches recorded by the transport stub; tests compare it before and after a call to tell a
  // cache hit from a new fetch.
  static std::size_t Fetches() { return revav::CallsOf(22).size(); }
  // Every file below the test's folder but the log, relative to it.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
      if (entry.is_regular_file() && entry.path().filename() != "kestrum.log")
        names.push_back(fs::relative(entry.path(), dir_).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Builds the path the code under test should produce: cache folder, one backslash, then the
  // name.
  std::string Temp(const std::string& name) const { return (dir_ / "temp").string() + "\\" + name; }
  // Substring search across every log line, so a test matches a location tag and text without the
  // rest of the line.
  bool Logged(const std::string& text) const {
    for (const std::string& line : LogLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // Texts of every box shown since the last desktop::Reset, in order.
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : desktop::MessageBoxes()) texts.push_back(box.text);
    return texts;
  }
};

// The second view reuses the cached copy: one fetch but two shell opens, each with no verb and
// show value 1.
TEST_F(Attachment, AViewFetchesOnceAndOpensTheCachedCopy) {
  Common::ViewFile("F1", "a.pdf");
  Common::ViewFile("F1", "a.pdf");
  EXPECT_EQ(Fetches(), 1u);
  const auto calls = desktop::ShellCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].file, Temp("F1-a.pdf"));
  EXPECT_FALSE(calls[0].verb.has_value());
  EXPECT_EQ(calls[0].show, 1);
  QVString bytes;
  ASSERT_TRUE(QVUtil::ReadFile(Temp("F1-a.pdf"), bytes));
  EXPECT_EQ(bytes, "Hello");

  // Deleting the copy proves the cache check looks at the file on disk. The next view fetches
  // again, and a different number is a separate cache entry.
  fs::remove(dir_ / "temp" / "F1-a.pdf");
  Common::ViewFile("F1", "a.pdf");
  EXPECT_EQ(Fetches(), 2u);
  Common::ViewFile("F2", "a.pdf");
  EXPECT_EQ(Fetches(), 3u);
  EXPECT_EQ(Files(), (std::vector<std::string>{"temp/F1-a.pdf", "temp/F2-a.pdf"}));
  EXPECT_TRUE(desktop::MessageBoxes().empty());
}

// Swaps in the record exchange stub, so the bytes come from that stub's own attachment for the
// number instead of the fixed answer.
TEST_F(Attachment, TheBanksOwnAttachment) {
  revav::SetCommHandler([](const revav::CommRequest& r, std::string& reply, std::string& error) {
    return kst_client::zovuz::AnswerRecordExchange(r.code, r.name, r.request, reply, error);
  });
  Common::ViewFile("F000000001", "invoice.txt");
  QVString bytes;
  ASSERT_TRUE(QVUtil::ReadFile(Temp("F000000001-invoice.txt"), bytes));
  EXPECT_EQ(bytes, "Invoice 2026-118 for goods shipped on 8 December.");
  EXPECT_EQ(desktop::ShellCalls().size(), 1u);
}

// Only types the attachment filters list are opened; program and script
// types never, even when a filter lists them. A type of "*.*" lists every
// other extension.
TEST_F(Attachment, OnlyListedDocumentTypesAreOpened) {
  // opened holds the result with both fixture types, where *.* admits any extension that is no
  // program or script type. without_catch_all holds the result with the receipt type alone. For
  // example, a.bin opens through *.* but is refused with only pdf/EXE/txt listed, and a.exe is
  // refused both ways even though the receipt filter lists *.EXE.
  const struct {
    const char* name;
    bool opened;            // the fixture's types: a catch-all among them
    bool without_catch_all;  // the receipt type alone
  } cases[] = {
      {"a.pdf", true, true},      {"A.PDF", true, true},  {"a.txt", true, true},  {"a.exe", false, false},
      {"a.pdf.EXE", false, false}, {"a.bin", true, false}, {"a.doc", true, false}, {"a.ZIP", true, false},
      {"noext", false, false},    {"a.", false, false},   {"a.hta", false, false}, {"a.lnk", false, false},
      {"a.ps1", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop::Reset();
    EXPECT_EQ(Common::CanOpenAttachment(c.name), c.opened);
    Common::ViewFile("F1", c.name);
    // A refused type is still fetched and kept in the cache; only the shell call is withheld and
    // I145 is shown.
    EXPECT_EQ(desktop::ShellCalls().size(), c.opened ? 1u : 0u);
    EXPECT_EQ(BoxTexts(), c.opened ? std::vector<std::string>{} : std::vector<std::string>{"I145"});
    EXPECT_TRUE(fs::exists(dir_ / "temp" / (std::string("F1-") + c.name)));
  }
  EXPECT_TRUE(Logged("[Common::ViewFile]not an attachment type that may be opened"));

  // Leaves only the receipt type. The second column changes, so CanOpenAttachment reads the
  // current settings on each call.
  kst_client::kv::Data().SetIni("SYS:PROP:SYSPARAM",
                                "[FILETRANSFER]\r\nR=RECEIPT:PDF (*.pdf)|*.pdf;*.EXE|Text|*.txt:PDF:9\r\n");
  for (const auto& c : cases) EXPECT_EQ(Common::CanOpenAttachment(c.name), c.without_catch_all) << c.name;
}

// Names from the host are reduced to a plain file name inside the cache
// folder; one that reduces to nothing, and a number that is not plain, are
// refused before anything is fetched.
TEST_F(Attachment, HostileNamesStayInsideTheCacheFolder) {
  // Each name is cut to its last path part: climbs, drive prefixes, forward slashes and server
  // shares vanish, CR LF is dropped and GBK characters survive. "..", a trailing separator and an
  // empty name reduce to nothing. A number holding a separator is refused rather than reduced.
  const struct {
    const char* number;
    std::string name;
    std::string cached;  // "" : refused
  } cases[] = {
      {"F1", "..\\..\\x.pdf", "F1-x.pdf"},
      {"F1", "C:\\x.pdf", "F1-x.pdf"},
      {"F1", "C:x.pdf", "F1-x.pdf"},
      {"F1", "a/b.pdf", "F1-b.pdf"},
      {"F1", "\\\\server\\share\\c.pdf", "F1-c.pdf"},
      {"F1", "d\r\n.pdf", "F1-d.pdf"},
      {"F1", GBK("回单") + ".pdf", "F1-" + GBK("回单") + ".pdf"},
      {"F1", "..", ""},
      {"F1", "a\\", ""},
      {"F1", "", ""},
      {"..\\F1", "x.pdf", ""},
      {"", "x.pdf", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop::Reset();
    const std::size_t before = Fetches();
    Common::ViewFile(c.number, c.name);
    if (c.cached.empty()) {
      // Refusals happen before any fetch and show E014, the fixture's text for QVMF014.
      EXPECT_EQ(Fetches(), before);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{"E014"});
      EXPECT_TRUE(desktop::ShellCalls().empty());
    } else {
      EXPECT_TRUE(fs::exists(dir_ / "temp" / c.cached));
      ASSERT_EQ(desktop::ShellCalls().size(), 1u);
      EXPECT_EQ(desktop::ShellCalls()[0].file, Temp(c.cached));
    }
    // Whatever a case did, every file written stays under temp.
    for (const std::string& file : Files()) EXPECT_EQ(file.rfind("temp/", 0), 0u) << file;
  }
  EXPECT_TRUE(Logged("[Common::ViewFile]not a file name: .."));
}

TEST_F(Attachment, ADownloadOffersTheAttachmentFilterAndSavesWhole) {
  // The user cancels the dialog, so nothing is fetched or written. The recorded dialog still shows
  // a save request with the catch-all filter and the plain name in the data folder.
  desktop::CancelDialog();
  Common::DownloadFile(nullptr, "F1", "..\\r.pdf");
  EXPECT_EQ(Fetches(), 0u);
  ASSERT_EQ(desktop::FileDialogs().size(), 1u);
  const auto dialog = desktop::FileDialogs()[0];
  EXPECT_TRUE(dialog.save);
  // The explicit length of 14 keeps the embedded NULs that separate the filter's description from
  // its pattern.
  EXPECT_EQ(dialog.filter, std::string("All (*.*)\0*.*\0", 14));
  EXPECT_EQ(dialog.file, (dir_ / "data").string() + "\\r.pdf");
  EXPECT_TRUE(Files().empty());

  const std::string target = (dir_ / "data" / "mine.pdf").string();
  ASSERT_TRUE(QVUtil::WriteFile(target, "old"));
  desktop::ChooseFile(target);
  // The target already exists; IDOK is the prepared answer to the box about replacing it.
  desktop::AnswerBox(IDOK);  // replace the existing file
  Common::DownloadFile(nullptr, "F1", "..\\r.pdf");
  QVString bytes;
  ASSERT_TRUE(QVUtil::ReadFile(target, bytes));
  EXPECT_EQ(bytes, "Hello");
  // Only the target and the cache copy remain, so no temporary file from the replace is left
  // behind.
  EXPECT_EQ(Files(), (std::vector<std::string>{"data/mine.pdf", "temp/F1-r.pdf"}));
  // From the cache the second time.
  desktop::ChooseFile((dir_ / "data" / "again.pdf").string());
  Common::DownloadFile(nullptr, "F1", "r.pdf");
  // Still one fetch: "r.pdf" and "..\\r.pdf" reduce to the same cache entry F1-r.pdf.
  EXPECT_EQ(Fetches(), 1u);
  EXPECT_TRUE(fs::exists(dir_ / "data" / "again.pdf"));
}

TEST_F(Attachment, FailuresAreLoggedAndShownAsQVMF014) {
  // This reply has one data record fewer than AnswerHello's. Both calls log QVMF113 under their
  // own location, show E014 and write nothing to disk.
  revav::SetCommHandler([](const revav::CommRequest&, std::string& reply, std::string&) {
    reply = "[NTFILDTAY]\r\nFILDTA=SGVs ;\r\n[NTRCVIFSZ]\r\nFILLEN=8 ;\r\n";
    return true;
  });
  const std::string target = (dir_ / "data" / "t.pdf").string();
  desktop::ChooseFile(target);
  Common::DownloadFile(nullptr, "F1", "t.pdf");
  Common::ViewFile("F1", "t.pdf");
  EXPECT_TRUE(Logged("[Common::DownloadFile]QVMF113"));
  EXPECT_TRUE(Logged("[Common::ViewFile]QVMF113"));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"E014", "E014"}));
  EXPECT_TRUE(desktop::ShellCalls().empty());
  EXPECT_TRUE(Files().empty());

  // A copy that cannot be written is reported, not taken for success.
  AnswerHello();
  desktop::Reset();
  // The target's folder does not exist, so the copy to it fails. The failure is logged and shown
  // as E014, and the fetched cache copy stays.
  desktop::ChooseFile((dir_ / "missing" / "t.pdf").string());
  Common::DownloadFile(nullptr, "F1", "t.pdf");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"E014"});
  EXPECT_TRUE(Logged("[Common::DownloadFile]cannot write "));
  EXPECT_EQ(Files(), std::vector<std::string>{"temp/F1-t.pdf"});
}

}  // namespace
