/*
 * Tests QVIniPlus, a container of named sections that each hold a list of records. The in-memory
 * tests cover how PutField, PutProperty, SetVecProperty and PutSection create, set or append, and
 * check that the readers leave the container unchanged. The text tests compare Serialize output
 * byte for byte and check that Parse is lenient. The file tests save and load in a fresh directory
 * per test, and count the entries there to show that nothing else is left behind.
 */
#include "core/qv_ini_plus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/chinese_literal.h"
#include "tests/file_contents.h"

namespace {

namespace fs = std::filesystem;

// Parses into a fresh container, so each case starts from an empty one.
QVIniPlus Read(const std::string& text) {
  QVIniPlus ini;
  ini.Parse(text);
  return ini;
}

// --- sections and records in memory ---

TEST(QVIniPlus, PutFieldCreatesSetsOrAppends) {
  QVIniPlus ini;
  // Index 5 on a missing section creates the section and appends one record; index 1 then appends
  // a second. Index 0 sets the field inside record 0, and a key already there is overwritten ("A"
  // becomes "9").
  ini.PutField("S", "A", "1", 5);
  EXPECT_EQ(ini.GetSectionSize("S"), 1);
  ini.PutField("S", "B", "2", 1);
  EXPECT_EQ(ini.GetSectionSize("S"), 2);
  ini.PutField("S", "C", "3", 0);
  ini.PutField("S", "A", "9", 0);
  EXPECT_EQ(ini["S"][0], (QVProperty{{"A", "9"}, {"C", "3"}}));
  EXPECT_EQ(ini["S"][1], (QVProperty{{"B", "2"}}));
  // The largest index is past any count, so it appends a third record.
  ini.PutField("S", "D", "4", static_cast<std::uint32_t>(-1));
  EXPECT_EQ(ini["S"][2], (QVProperty{{"D", "4"}}));
}

TEST(QVIniPlus, PutPropertyReplacesOrAppends) {
  QVIniPlus ini;
  // Both indexes are past the count and append; index 0 then replaces record 0 as a whole rather
  // than merging into it.
  ini.PutProperty("S", QVProperty{{"A", "1"}, {"B", "2"}}, 7);
  ini.PutProperty("S", QVProperty{{"C", "3"}}, 99999);
  EXPECT_EQ(ini.GetSectionSize("S"), 2);
  ini.PutProperty("S", QVProperty{{"X", "x"}}, 0);
  EXPECT_EQ(ini["S"][0], (QVProperty{{"X", "x"}}));
  // A record of the very list, replaced onto itself or appended.
  ini.PutProperty("S", ini["S"][1], 1);
  ini.PutProperty("S", ini["S"][1], 99999);
  EXPECT_EQ(ini["S"], (QVPropertyVector{{{"X", "x"}}, {{"C", "3"}}, {{"C", "3"}}}));
}

TEST(QVIniPlus, SetVecPropertyReplacesWholeSection) {
  QVIniPlus ini;
  ini.PutField("S", "A", "1", 0);
  // An empty list keeps the section present with zero records.
  ini.SetVecProperty("S", QVPropertyVector());
  EXPECT_TRUE(ini.IsSectionExist("S"));
  EXPECT_EQ(ini.GetSectionSize("S"), 0);
  // An empty record counts toward the section size just like a filled one.
  ini.PutSection("T", QVPropertyVector{{{"B", "2"}}, {}});
  EXPECT_EQ(ini.GetSectionSize("T"), 2);
  // Assigning a section its own list keeps both records.
  ini.SetVecProperty("T", ini["T"]);
  EXPECT_EQ(ini.GetSectionSize("T"), 2);
}

TEST(QVIniPlus, ReadersNeverCreate) {
  QVIniPlus ini;
  ini.PutField("S", "A", "1", 0);
  QVProperty out{{"KEEP", "me"}};
  // The largest index, an index equal to the count and a missing section all fail and leave out as
  // it was.
  EXPECT_FALSE(ini.GetProperty(out, "S", static_cast<std::uint32_t>(-1)));
  EXPECT_FALSE(ini.GetProperty(out, "S", 1));
  EXPECT_FALSE(ini.GetProperty(out, "MISSING", 0));
  EXPECT_EQ(out, (QVProperty{{"KEEP", "me"}}));
  EXPECT_TRUE(ini.GetProperty(out, "S", 0));
  EXPECT_EQ(out, (QVProperty{{"A", "1"}}));

  EXPECT_EQ(ini.GetField("MISSING", "A", 0), "");
  EXPECT_EQ(ini.GetField("S", "A", 1), "");
  EXPECT_EQ(ini.GetField("S", "B", 0), "");
  EXPECT_EQ(ini.GetField("S", "A", 0), "1");
  // A missing section reports -1, not 0, so it can be told apart from an empty section.
  EXPECT_EQ(ini.GetSectionSize("MISSING"), -1);
  EXPECT_FALSE(ini.IsSectionExist("MISSING"));
  // The container still has one section, and that section one field, so none of the reads above
  // inserted anything.
  EXPECT_EQ(ini.size(), 1u);
  EXPECT_EQ(ini["S"][0].size(), 1u);
}

TEST(QVIniPlus, RemoveSection) {
  QVIniPlus ini;
  ini.PutField("S", "A", "1", 0);
  // Removing an absent section does nothing.
  ini.RemoveSection("T");
  EXPECT_EQ(ini.size(), 1u);
  ini.RemoveSection("S");
  EXPECT_TRUE(ini.empty());
}

// --- record text ---

// Two records with a line break in a value, one record, no records.
QVIniPlus Example() {
  QVIniPlus ini;
  ini.PutProperty("NTQPYACCZ", QVProperty{{"ACCNBR", "12345"}, {"CCYNBR", "10"}, {"NARTXT", "first\r\nsecond"}}, 0);
  ini.PutProperty("NTQPYACCZ", QVProperty{{"ACCNBR", "67890"}, {"CCYNBR", "21"}, {"NARTXT", ""}}, 9999);
  ini.PutField("NTOPRMODX", "BUSMOD", "00001", 0);
  ini.SetVecProperty("EMPTY", QVPropertyVector());
  return ini;
}

// Sections come out in byte order, and EMPTY is written as its header alone. Fields are in key
// order joined by " ;", the CR LF inside a value is escaped, and an empty value keeps its "=".
const char kExampleText[] =
    "[EMPTY]\r\n"
    "[NTOPRMODX]\r\n"
    "BUSMOD=00001\r\n"
    "[NTQPYACCZ]\r\n"
    "ACCNBR=12345 ;CCYNBR=10 ;NARTXT=first<+Rx7Ytsc/>second\r\n"
    "ACCNBR=67890 ;CCYNBR=21 ;NARTXT=\r\n";

TEST(QVIniPlusText, ExampleBothWays) {
  EXPECT_EQ(Example().Serialize(), kExampleText);
  const QVIniPlus read = Read(kExampleText);
  // Reading the text back gives a container equal to the one built in memory, so the two
  // directions agree.
  EXPECT_EQ(read, Example());
}

TEST(QVIniPlusText, EmptyBothWays) {
  EXPECT_EQ(QVIniPlus().Serialize(), "");
  QVIniPlus ini = Example();
  // Parsing an empty text still empties a filled container; the old sections are not kept.
  ini.Parse("");
  EXPECT_TRUE(ini.empty());
}

TEST(QVIniPlusText, EscapesAndGbkRoundTrip) {
  QVIniPlus ini;
  ini.PutField(GBK("账户"), GBK("名称"), "a\r\nb\nc\rd" + GBK("中文"), 0);
  const QVString text = ini.Serialize();
  // The GBK bytes of names and values pass through unchanged. Only CR LF and a lone LF are
  // escaped, and the lone CR in "c\rd" stays a raw byte.
  EXPECT_EQ(text, "[" + GBK("账户") + "]\r\n" + GBK("名称") + "=a<+Rx7Ytsc/>b<+Nx7Ytsc/>c\rd" + GBK("中文") + "\r\n");
  EXPECT_EQ(Read(text).GetField(GBK("账户"), GBK("名称"), 0), "a\r\nb\nc\rd" + GBK("中文"));
}

struct HeaderCase {
  const char* name;
  const char* line;
  bool isHeader;
  std::string sectionName;
};

// The cases show the rules. A header is a line that starts with "[" and ends with "]" once the
// outer blanks, tabs and CR are gone. It fails when that "]" follows another "]" with only blanks
// between them. The name is everything between the brackets, untrimmed.
TEST(QVIniPlusText, HeaderLines) {
  const HeaderCase cases[] = {
      {"plain", "[A]", true, "A"},
      {"blanks_around", "  [A]  ", true, "A"},
      {"tabs_and_cr_after", "\t[A]\t \r", true, "A"},
      {"blanks_inside_kept", "[ A ]", true, " A "},
      {"text_before", "x[A]", false, ""},
      {"double_close", "[A]]", false, ""},
      {"close_after_blank", "[A] ]", false, ""},
      {"close_after_text", "[A]x]", true, "A]x"},
      {"empty_name", "[]", true, ""},
      {"text_after", "[A]x", false, ""},
      {"not_closed", "[A", false, ""},
      // Recognition is byte by byte: a trail byte 0x5D counts as "]".
      {"gbk_trail_byte_then_close", "[\xC4\x5D]", false, ""},
      {"gbk_trail_byte_inside", "[\xC4\x5Dx]", true, "\xC4\x5Dx"},
  };
  for (const auto& c : cases) {
    // Each line is followed by a record. A recognised header files that record under its name;
    // otherwise no section is open, so nothing is kept.
    const QVIniPlus ini = Read(std::string(c.line) + "\nK=V\n");
    if (c.isHeader) {
      ASSERT_EQ(ini.size(), 1u) << c.name;
      EXPECT_EQ(ini.begin()->first, c.sectionName) << c.name;
      EXPECT_EQ(ini.begin()->second, (QVPropertyVector{{{"K", "V"}}})) << c.name;
    } else {
      EXPECT_TRUE(ini.empty()) << c.name;
    }
  }
}

struct TextCase {
  const char* name;
  std::string text;
  std::string expected;  // the container written back
};

// Output always ends lines in CR LF. Lines before the first header are dropped, and a repeated
// header replaces the earlier section. Comment lines and lines of fewer than two bytes add
// nothing, and "B" sorts before "b".
TEST(QVIniPlusText, LenientReader) {
  const TextCase cases[] = {
      {"crlf", "[A]\r\nX=1 ;Y=2\r\n[B]\r\n", "[A]\r\nX=1 ;Y=2\r\n[B]\r\n"},
      {"lf_only", "[A]\nX=1 ;Y=2\n[B]\n", "[A]\r\nX=1 ;Y=2\r\n[B]\r\n"},
      {"text_before_first_header", "junk\r\nK=V\r\n[A]\r\nK=V\r\n", "[A]\r\nK=V\r\n"},
      {"repeated_section_replaces", "[A]\r\nX=1\r\n[A]\r\nY=2\r\n", "[A]\r\nY=2\r\n"},
      {"last_header_without_break", "[A]\r\nX=1\r\n[B]", "[A]\r\nX=1\r\n[B]\r\n"},
      {"no_final_break", "[A]\r\nX=1", "[A]\r\nX=1\r\n"},
      {"comments", "[A]\r\n#note\r\n \t;note\r\n K=V\r\n", "[A]\r\nK=V\r\n"},
      {"one_byte_line", "[A]\r\nX\r\n", "[A]\r\n"},
      {"empty_lines", "[A]\r\n\r\n\r\nK=V\r\n\r\n[B]\r\n\r\n", "[A]\r\nK=V\r\n[B]\r\n"},
      {"sections_sorted", "[b]\r\nK=1\r\n[B]\r\nK=2\r\n", "[B]\r\nK=2\r\n[b]\r\nK=1\r\n"},
      {"no_header", "K=V\r\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.text).Serialize(), c.expected) << c.name;
}

TEST(QVIniPlusText, RecordLinesOfABody) {
  // "A" and "1" lose their blanks, and "B=x=y" splits at its first "=". The pairs "=z" and "N" are
  // dropped. The two-byte line "XY" still adds an empty record, unlike the one-byte line above.
  const QVIniPlus ini = Read("[A]\r\n A = 1  ;B=x=y ;=z ;N\r\nC=3\r\n[B]\r\nXY\r\n");
  EXPECT_EQ(ini.at("A"), (QVPropertyVector{{{"A", "1"}, {"B", "x=y"}}, {{"C", "3"}}}));
  EXPECT_EQ(ini.at("B"), (QVPropertyVector{{}}));
}

// --- files ---

class QVIniPlusFile : public ::testing::Test {
 protected:
  // The directory is named after the test and removed first, so leftovers from an earlier run
  // cannot change EntryCount.
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("qv_ini_plus_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  // Binary mode writes the bytes with no newline translation.
  void WriteRaw(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string ReadRaw(const std::string& name) const {
    return kst_test::ReadFile(dir_ / name);
  }
  // Counts only the direct entries of the directory, to show that a save leaves no side files.
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
};

TEST_F(QVIniPlusFile, SaveThenLoad) {
  ASSERT_TRUE(Example().SaveToFile(PathOf("a.txt"), true));
  EXPECT_EQ(ReadRaw("a.txt"), kExampleText);
  QVIniPlus loaded;
  // The OLD section must disappear: loading replaces everything held before.
  loaded.PutField("OLD", "K", "V", 0);
  ASSERT_TRUE(loaded.LoadFromFile(PathOf("a.txt")));
  EXPECT_EQ(loaded.Serialize(), kExampleText);
}

TEST_F(QVIniPlusFile, SaveReplacesWholeFileAndLeavesNothingElse) {
  // The old file is longer than the new text, so an exact read proves that no tail of it survives.
  WriteRaw("a.txt", std::string(5000, 'x'));
  QVIniPlus ini;
  ini.PutField("S", "K", "V", 0);
  ASSERT_TRUE(ini.SaveToFile(PathOf("a.txt")));
  EXPECT_EQ(ReadRaw("a.txt"), "[S]\r\nK=V\r\n");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(QVIniPlusFile, FailedSaveReportsFalse) {
  fs::create_directory(dir_ / "taken");
  WriteRaw("taken/inside", "keep");
  // A directory cannot be replaced by the file. The save fails and the directory keeps its
  // content.
  EXPECT_FALSE(Example().SaveToFile(PathOf("taken")));
  EXPECT_EQ(ReadRaw("taken/inside"), "keep");
  EXPECT_FALSE(Example().SaveToFile(PathOf("missing/a.txt")));
  // The only entry is the directory "taken": neither failed save left a file.
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(QVIniPlusFile, HomePlatformSeparators) {
  // A path joined with a backslash saves and loads back the same text.
  const std::string path = dir_.string() + "\\b.txt";
  ASSERT_TRUE(Example().SaveToFile(path));
  QVIniPlus loaded;
  ASSERT_TRUE(loaded.LoadFromFile(path));
  EXPECT_EQ(loaded.Serialize(), kExampleText);
}

TEST_F(QVIniPlusFile, FailedLoadLeavesContainer) {
  QVIniPlus ini;
  ini.PutField("OLD", "K", "V", 0);
  EXPECT_FALSE(ini.LoadFromFile(PathOf("missing.txt")));
  // A missing file and a directory both fail, and the OLD section survives each.
  EXPECT_FALSE(ini.LoadFromFile(dir_.string()));
  EXPECT_EQ(ini.GetField("OLD", "K", 0), "V");
}

TEST_F(QVIniPlusFile, EmptyFileLoadsEmpty) {
  WriteRaw("empty.txt", "");
  QVIniPlus ini;
  ini.PutField("OLD", "K", "V", 0);
  // An empty file counts as a successful load and empties the container.
  ASSERT_TRUE(ini.LoadFromFile(PathOf("empty.txt")));
  EXPECT_TRUE(ini.empty());
}

TEST_F(QVIniPlusFile, LoadStopsAtNul) {
  const char raw[] = "[A]\r\nK=V\r\n[B]\r\nX=1\0[C]\r\nY=2\r\n";
  // Taking sizeof minus one drops only the literal's terminator and keeps the embedded NUL. The
  // expected text shows that everything after the NUL is ignored.
  WriteRaw("nul.txt", std::string(raw, sizeof(raw) - 1));
  QVIniPlus ini;
  ASSERT_TRUE(ini.LoadFromFile(PathOf("nul.txt")));
  EXPECT_EQ(ini.Serialize(), "[A]\r\nK=V\r\n[B]\r\nX=1\r\n");
}

}  // namespace
