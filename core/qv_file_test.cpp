/*
 * Checks QVUtil's file routines against a fresh temporary folder per process and the scripted
 * desktop of kst::desktop. File tests write and read real bytes there. Dialog tests script the
 * chosen file, filter pair or message-box answer first, call SelectFile, then compare the returned
 * path with the dialog requests and message boxes the desktop recorded. desktop::Reset clears that
 * record between cases, so FileDialogs().at(0) and MessageBoxes() describe only the call under
 * test.
 */
#include "core/qv_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/chinese_literal.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/win32/common_dialogs.h"
#include "platform/win32/files.h"
#include "platform/win32/message_box.h"
#include "tests/file_contents.h"

namespace {

namespace fs = std::filesystem;
namespace desktop = kst::desktop;

class QVFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test processes out of each other's folder; remove_all first
    // clears what an interrupted run left.
    dir_ = fs::temp_directory_path() / ("kst_qv_file_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Paths as the module builds them: folder, "\", name.
  std::string Path(const std::string& name) const { return dir_.string() + "\\" + name; }
  void Make(const std::string& name, const std::string& bytes) const { std::ofstream(dir_ / name) << bytes; }

  fs::path dir_;
};

TEST(GetFileExt, BytesAfterTheLastDotUpperCased) {
  struct Case {
    const char* name;
    std::string path, ext;
  } cases[] = {
      {"TwoDots", "a.b.txt", "TXT"},
      {"TrailingDot", "report.", ""},
      {"NoDot", "C:\\r\\report", ""},
      {"DotInFolderOnly", "C:\\x.old\\f", "OLD\\F"},
      {"MixedCase", "a.Xls", "XLS"},
  };
  for (const auto& c : cases) EXPECT_EQ(QVUtil::GetFileExt(c.path), c.ext) << c.name;
}

TEST(FilterHelpers, ExtensionAndIndexOfThePairs) {
  const std::string filter = GBK("Excel文件(*.xls)|*.xls|文本文件(*.txt)|*.txt");
  struct ExtCase {
    int n;
    std::string ext;
  } exts[] = {{1, "xls"}, {2, "txt"}, {3, ""}, {0, ""}};
  // Pair 3 does not exist and 0 is below the 1-based range; both give "".
  for (const auto& c : exts) EXPECT_EQ(QVUtil::GetFilterExt(filter, c.n), c.ext) << c.n;
  // A pattern list keeps everything after its first dot, which is why such an extension is never
  // appended on save.
  EXPECT_EQ(QVUtil::GetFilterExt("All|*.txt;*.csv;*.xls", 1), "txt;*.csv;*.xls");
  EXPECT_EQ(QVUtil::GetFilterExt("All|*", 1), "");
  EXPECT_EQ(QVUtil::GetFilterExt("", 1), "");

  struct IndexCase {
    const char* name;
    std::string path;
    int index;
  } indexes[] = {{"Txt", "a.txt", 2}, {"UpperXls", "a.XLS", 1}, {"Unknown", "a.doc", 1}, {"NoExtension", "a", 1}};
  // a.XLS fits pair 1 regardless of case; an unknown extension or none falls back to 1.
  for (const auto& c : indexes) EXPECT_EQ(QVUtil::GetFilterIndex(filter, c.path), c.index) << c.name;

  // The first pair lists every extension: its pattern fits before any later
  // description is counted.
  const std::string all =
      GBK("所有支持的文件|*.txt;*.csv;*.xls|文本文件(*.txt;*.csv)|*.txt;*.csv|Excel文件(*.xls)|*.xls");
  // Trace: the first description has no "(", so the count is still 1 when the pattern piece after
  // it matches "*.CSV".
  EXPECT_EQ(QVUtil::GetFilterIndex(all, "b.csv"), 1);
}

TEST_F(QVFile, ReadAndWriteWholeFilesExactly) {
  // A NUL, CR LF and a high byte: a text-mode read or one stopping at NUL would change the length
  // or the content.
  const QVString bytes(std::string("a\0b\r\n\xFF", 6));
  ASSERT_TRUE(QVUtil::WriteFile(Path("data.bin"), bytes));
  QVString out;
  ASSERT_TRUE(QVUtil::ReadFile(Path("data.bin"), out, "rb"));
  EXPECT_EQ(out, bytes);

  Make("long.txt", "a much longer old content");
  // A longer file replaced by a shorter one must keep no old bytes.
  ASSERT_TRUE(QVUtil::WriteFile(Path("long.txt"), QVString("new")));
  EXPECT_EQ(kst_test::ReadFile(dir_ / "long.txt"), "new");

  Make("empty.txt", "");
  // A non-empty `out` shows the empty file's read really overwrites it.
  out = "old";
  EXPECT_TRUE(QVUtil::ReadFile(Path("empty.txt"), out));
  EXPECT_EQ(out, "");
}

TEST_F(QVFile, FailuresLeaveTheDataUnchanged) {
  QVString out("old");
  EXPECT_FALSE(QVUtil::ReadFile(Path("missing.txt"), out));
  // The folder fails the regular-file check, and `out` keeps "old" through both failures.
  EXPECT_FALSE(QVUtil::ReadFile(dir_.string(), out)) << "a folder is not a file";
  EXPECT_EQ(out, "old");
  EXPECT_FALSE(QVUtil::WriteFile(Path("no\\such\\f.txt"), QVString("x")));
}

TEST_F(QVFile, ExistsAndDelete) {
  Make("a.txt", "x");
  EXPECT_TRUE(QVUtil::FileExists(Path("a.txt")));
  EXPECT_TRUE(QVUtil::FileExists(dir_.string())) << "folders count";
  EXPECT_FALSE(QVUtil::FileExists(Path("b.txt")));

  kst::files::SetLocked(Path("a.txt"), true);
  EXPECT_FALSE(QVUtil::DeleteFile(Path("a.txt")));
  kst::files::SetLocked(Path("a.txt"), false);
  EXPECT_TRUE(QVUtil::DeleteFile(Path("a.txt")));
  // The file is already gone, so the second delete fails.
  EXPECT_FALSE(QVUtil::DeleteFile(Path("a.txt")));
}

const std::string& ExcelOrText() { return GBK("Excel文件(*.xls)|*.xls|文本文件(*.txt)|*.txt"); }

TEST_F(QVFile, OpenDialogRequest) {
  auto* owner = reinterpret_cast<HWND>(0x10);
  Make("in.txt", "x");
  desktop::ChooseFile(Path("in.txt"));
  EXPECT_EQ(QVUtil::SelectFile(owner, false, ExcelOrText(), Path("in.txt"), false), Path("in.txt"));

  const auto d = desktop::FileDialogs().at(0);
  EXPECT_FALSE(d.save);
  EXPECT_EQ(d.struct_size, 88u);
  EXPECT_EQ(d.owner, owner);
  // Each "|" becomes a NUL and one more NUL follows the last pattern.
  EXPECT_EQ(d.filter, GBK("Excel文件(*.xls)") + '\0' + "*.xls" + '\0' + GBK("文本文件(*.txt)") + '\0' + "*.txt" + '\0');
  // in.txt fits the text pair, so the dialog starts on pair 2.
  EXPECT_EQ(d.filter_index, 2u);
  EXPECT_EQ(d.file, Path("in.txt")) << "an existing file is proposed";
  // An existing file is proposed, so no start folder is given.
  EXPECT_FALSE(d.initial_dir.has_value());
  EXPECT_EQ(d.max_file, 1024u);
  EXPECT_FALSE(d.has_file_title);
  EXPECT_EQ(d.default_ext, "lll");
  // An owner adds the help button; open mode adds both must-exist flags.
  EXPECT_EQ(d.flags, OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
}

TEST_F(QVFile, DialogSetUpByModeAndInitialPath) {
  struct Case {
    const char* name;
    bool save, multi, owner;
    std::string initial;
    std::optional<std::string> initial_dir;
    std::string proposed;
    DWORD flags;
  } cases[] = {
      {"OpenMissingFileInFolder", false, false, false, Path("new.txt"), dir_.string() + "\\", "", 0x1804},
      {"SaveMissingFileIsProposed", true, false, false, Path("new.txt"), std::nullopt, Path("new.txt"), 0x4},
      {"OpenFolder", false, true, false, dir_.string(), dir_.string(), "", 0x81A04},
      {"SaveFolder", true, false, true, dir_.string(), dir_.string(), "", 0x14},
      {"SaveMissingFolderEndingInBackslash", true, false, false, Path("none\\"), std::nullopt, "", 0x4},
      {"EmptyPathStartsInCurrentFolder", false, false, false, "", QVUtil::GetCurrentDir(), "", 0x1804},
  };
  // In the table, 0x4 is OFN_HIDEREADONLY alone (save, no owner), 0x14 adds OFN_SHOWHELP, 0x1804
  // adds open mode's two must-exist flags, and 0x81A04 also the explorer and multi-select flags.
  for (const auto& c : cases) {
    desktop::Reset();
    HWND owner = c.owner ? reinterpret_cast<HWND>(0x10) : nullptr;
    // Nothing is scripted after Reset, so each dialog cancels and returns ""; only the recorded
    // request matters.
    EXPECT_EQ(QVUtil::SelectFile(owner, c.save, ExcelOrText(), c.initial, c.multi), "") << c.name;
    const auto d = desktop::FileDialogs().at(0);
    EXPECT_EQ(d.save, c.save) << c.name;
    EXPECT_EQ(d.initial_dir, c.initial_dir) << c.name;
    EXPECT_EQ(d.file, c.proposed) << c.name;
    EXPECT_EQ(d.flags, c.flags) << c.name;
  }
}

TEST_F(QVFile, OlderSystemsGetTheShortRecord) {
  // Major version 4 keeps the version at or below 499, so the 76-byte record is used.
  kst::desktop::CurrentSettings().version_major = 4;  // NT 4: 499
  QVUtil::SelectFile(nullptr, false, "", "", false);
  EXPECT_EQ(desktop::FileDialogs().at(0).struct_size, 76u);
}

TEST_F(QVFile, InitialPathThatDoesNotFitIsRefused) {
  EXPECT_EQ(QVUtil::SelectFile(nullptr, true, ExcelOrText(), std::string(1024, 'a'), false), "");
  // 1024 bytes leave no room for the terminator: refused before any dialog, so nothing is
  // recorded.
  EXPECT_TRUE(desktop::Record().empty());
  QVUtil::SelectFile(nullptr, true, ExcelOrText(), std::string(1023, 'a'), false);
  // 1023 bytes fit and are proposed whole, as a missing save name not ending in "\".
  EXPECT_EQ(desktop::FileDialogs().at(0).file.size(), 1023u);
}

TEST_F(QVFile, MultiSelectJoinsFolderAndNames) {
  desktop::ChooseFiles("C:\\d", {"a.txt", "b.txt"});
  EXPECT_EQ(QVUtil::SelectFile(nullptr, false, ExcelOrText(), "", true), "C:\\d|a.txt|b.txt");
  desktop::ChooseFiles("C:\\d", {"a.txt"});
  EXPECT_EQ(QVUtil::SelectFile(nullptr, false, ExcelOrText(), "", true), "C:\\d|a.txt");
}

TEST_F(QVFile, SaveAppendsTheChosenPairsExtension) {
  struct Case {
    const char* name;
    std::string filter, chosen;
    DWORD pair;
    std::string result;
  } cases[] = {
      {"Missing", ExcelOrText(), Path("report"), 1, Path("report.xls")},
      {"SameInOtherCase", ExcelOrText(), Path("report.XLS"), 1, Path("report.XLS")},
      {"Different", ExcelOrText(), Path("report.txt"), 1, Path("report.txt.xls")},
      {"SecondPair", ExcelOrText(), Path("report"), 2, Path("report.txt")},
      {"WildcardNeverAppended", "All(*.*)|*.*", Path("report.dat"), 1, Path("report.dat")},
      {"PatternWithoutDotAppendsNothing", "All(*)|*", Path("report.dat"), 1, Path("report.dat")},
      {"NoFilterNothingAppended", "", Path("report"), 1, Path("report")},
  };
  for (const auto& c : cases) {
    // The second argument is the filter pair the dialog reports as chosen.
    desktop::ChooseFile(c.chosen, c.pair);
    EXPECT_EQ(QVUtil::SelectFile(nullptr, true, c.filter, "", false), c.result) << c.name;
  }
  // None of the results exists in the fresh folder, so no replace question is asked.
  EXPECT_TRUE(desktop::MessageBoxes().empty());
}

TEST_F(QVFile, CancelGivesEmpty) {
  desktop::CancelDialog();
  EXPECT_EQ(QVUtil::SelectFile(nullptr, false, ExcelOrText(), "", false), "");
  EXPECT_EQ(QVUtil::SelectFile(nullptr, true, ExcelOrText(), "", false), "") << "unscripted: Cancel";
}

TEST_F(QVFile, ReplacingAnExistingFileAsksAndKeepsItForTheWriter) {
  auto* owner = reinterpret_cast<HWND>(0x10);
  Make("report.xls", "old");
  desktop::ChooseFile(Path("report"), 1);
  // Cancel on the replace question gives ""; the next call answers OK.
  desktop::AnswerBox(IDCANCEL);
  EXPECT_EQ(QVUtil::SelectFile(owner, true, ExcelOrText(), "", false), "");

  desktop::ChooseFile(Path("report"), 1);
  desktop::AnswerBox(IDOK);
  EXPECT_EQ(QVUtil::SelectFile(owner, true, ExcelOrText(), "", false), Path("report.xls"));
  EXPECT_EQ(kst_test::ReadFile(dir_ / "report.xls"), "old") << "the old file stays until the new one is written";

  const auto boxes = desktop::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, Path("report.xls") + GBK("文件存在，是否要覆盖？"));
  EXPECT_EQ(boxes[0].caption, "");
  // 17 is MB_OKCANCEL | MB_ICONSTOP.
  EXPECT_EQ(boxes[0].flags, 17u);
  EXPECT_EQ(boxes[0].owner, owner);
}

TEST_F(QVFile, ReplaceQuestionIsEnglishOutsideTheGbkCodePage) {
  // 950 is not 936, so the question is in English.
  kst::desktop::CurrentSettings().ansi_code_page = 950;
  Make("r.txt", "old");
  desktop::ChooseFile(Path("r.txt"), 2);
  QVUtil::SelectFile(nullptr, true, ExcelOrText(), "", false);
  EXPECT_EQ(desktop::MessageBoxes().at(0).text, Path("r.txt") + " exists, do you want to replace it?");
}

// A file held by another program is reported, not replaced; a link at the
// chosen name in a folder others may write is never written through, and
// is told as a link, not as a file another program holds.
TEST_F(QVFile, FileHeldByAnotherProgramOrALinkIsReportedNotReplaced) {
  struct Case {
    const char* name;
    std::uint32_t acp;
    const char* file;
    std::string failure;
  } cases[] = {
      {"Gbk", 936, "r.txt", GBK("覆盖文件 ") + Path("r.txt") + GBK(" 失败，是否有其它程序正在使用该文件？")},
      {"English", 437, "r.txt", "Fail to replace the file " + Path("r.txt") + ", is it being used by other programs?"},
      {"a link, Gbk", 936, "l.txt",
       GBK("覆盖文件 ") + Path("l.txt") + GBK(" 失败：该位置是一个符号链接，不会经由它写入。")},
      {"a link, English", 437, "l.txt",
       "Fail to replace the file " + Path("l.txt") + ": it is a symbolic link, which is not written through."},
  };
  Make("r.txt", "old");
  // r.txt is held, so CanReplace fails as for a file another program uses.
  kst::files::SetLocked(Path("r.txt"), true);
  Make("owners.txt", "the owner's");
  fs::create_symlink(dir_ / "owners.txt", dir_ / "l.txt");
  // l.txt links to another file, and the folder opened to all puts the link where others may
  // write.
  fs::permissions(dir_, fs::perms::all);
  for (const auto& c : cases) {
    desktop::Reset();
    kst::desktop::CurrentSettings().ansi_code_page = c.acp;
    // Pair 2's extension is txt, which both names already end in, so nothing is appended.
    desktop::ChooseFile(Path(c.file), 2);
    desktop::AnswerBox(IDOK);
    EXPECT_EQ(QVUtil::SelectFile(nullptr, true, ExcelOrText(), "", false), "") << c.name;
    const auto boxes = desktop::MessageBoxes();
    // Box 0 is the replace question, box 1 the failure report.
    ASSERT_EQ(boxes.size(), 2u) << c.name;
    EXPECT_EQ(boxes[1].text, c.failure) << c.name;
    // 16 is MB_ICONERROR with the default OK button.
    EXPECT_EQ(boxes[1].flags, 16u) << c.name;
    EXPECT_EQ(boxes[1].caption, "") << c.name;
  }
  // Neither the held file nor the link's target has changed.
  EXPECT_EQ(kst_test::ReadFile(dir_ / "r.txt"), "old");
  EXPECT_EQ(kst_test::ReadFile(dir_ / "owners.txt"), "the owner's");
}

}  // namespace
