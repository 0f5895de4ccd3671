/*
 * Tests TIni reading, writing and lookups. A worked text checks trimming, the dropping of comments
 * and empty sections, duplicate keys and a continued header. A table of reader cases compares
 * ToString after loading, each case starting with a pair that the load must remove. Further tests
 * cover sections created by reads, GetSectionName's index limits, the writers and AddSection, what
 * a write and read back loses, ParseString, blank-only trimming and Clear.
 */
#include "core/t_ini.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chinese_literal.h"

namespace {

using Lines = std::vector<std::string>;
using VecPair = TIni::VecPair;

std::string CrLf(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// "Top=1" comes before any header and is dropped. "[Empty]" holds only a comment and is dropped,
// "[ Other ]" is read as Other, and the second "[Main]" continues the first.
const std::string kWorkedExample = CrLf({
    "; settings",
    "Top=1",
    "[Main]",
    "  Name = Alpha  ",
    "Name=Beta",
    "# note",
    "Path=C:\\a=b",
    "[Empty]",
    ";",
    "[ Other ]",
    "Flag",
    "=v",
    "[Main]",
    "Extra = 1",
});

TEST(TIni, WorkedExample) {
  TIni ini;
  ini.LoadFromStream(kWorkedExample);
  // Path keeps its inner "=" because a line splits at the first one.
  EXPECT_EQ(ini.GetSection("Main"),
            (VecPair{{"Name", "Alpha"}, {"Name", "Beta"}, {"Path", "C:\\a=b"}, {"Extra", "1"}}));
  EXPECT_EQ(ini.GetSection("Other"), (VecPair{{"Flag", ""}, {"", "v"}}));
  EXPECT_FALSE(ini.HasSection("Empty"));
  // GetProperty answers the first Name, operator[] the last.
  EXPECT_EQ(ini.GetProperty("Main", "Name"), "Alpha");
  EXPECT_EQ(ini["Main"]["Name"], "Beta");
  // Only Main and Other count; Empty had no data line.
  EXPECT_EQ(ini.GetSize(), 2);
  EXPECT_EQ(ini.ToString(),
            CrLf({"[Main]", "Name=Alpha", "Name=Beta", "Path=C:\\a=b", "Extra=1", "[Other]", "Flag=", "=v"}));
}

// Tabs are not blanks, so "\t[B]" and "[B]\t" are data lines whose whole text is the key. "[B] ;c"
// does not end in "]" and is a key too, and a lone CR inside a line stays data.
TEST(TIni, ReaderCases) {
  struct {
    const char* name;
    std::string text;
    std::string written;  // ToString after reading
  } cases[] = {
      {"Empty", "", ""},
      {"BlanksAndComments", "   \r\n; a\r\n# b\r\n", ""},
      {"NoHeader", "x=1", ""},
      {"RepeatedHeaderContinues", "[A]\r\nx=1\r\n[B]\r\n[A]\r\ny=2\r\n", "[A]\r\nx=1\r\ny=2\r\n"},
      {"LfOnly", "[A]\nx = 1\n", "[A]\r\nx=1\r\n"},
      {"LoneCrInsideLine", "[A]\r\na=1\rb=2\r\n", "[A]\r\na=1\rb=2\r\n"},
      {"CrLeftAfterTrimDropped", "[A]\r\na=1\r \n", "[A]\r\na=1\r\n"},
      {"TabBeforeBracketIsData", "[A]\r\n\t[B]\r\n", "[A]\r\n\t[B]=\r\n"},
      {"TabBeforeEqualsStaysInKey", "[A]\r\nk\t=v\r\n", "[A]\r\nk\t=v\r\n"},
      {"HeaderWithTrailingTabIsData", "[A]\r\n[B]\t\r\n", "[A]\r\n[B]\t=\r\n"},
      {"HeaderWithTrailingCommentIsData", "[A]\r\n[B] ;c\r\n", "[A]\r\n[B] ;c=\r\n"},
      {"EmptyNameDropsLines", "[]\r\nx=1\r\n[ ]\r\ny=2\r\n", ""},
      {"BracketInName", "[a]b]\r\nx=1\r\n", "[a]b]\r\nx=1\r\n"},
      {"InlineCommentIsValue", "[A]\r\nx=1 ;c #d\r\n", "[A]\r\nx=1 ;c #d\r\n"},
      {"ChineseBytesPassThrough", "[" + GBK("参数") + "]\r\n" + GBK("名") + "=" + GBK("值") + "\r\n",
       "[" + GBK("参数") + "]\r\n" + GBK("名") + "=" + GBK("值") + "\r\n"},
  };
  for (const auto& c : cases) {
    TIni ini;
    // The pair written here must be gone after each load.
    ini.WriteProperty("Stale", "k", "v");
    ini.LoadFromStream(c.text);
    EXPECT_EQ(ini.ToString(), c.written) << c.name;
  }
}

TEST(TIni, EmptySectionsAreCountedButNotPresent) {
  TIni ini;
  // ListKey creates A empty: HasSection is false, yet GetSize counts it.
  EXPECT_TRUE(ini.ListKey("A").empty());
  EXPECT_FALSE(ini.HasSection("A"));
  EXPECT_EQ(ini.GetSize(), 1);
  // Writing an empty map creates B empty.
  ini.WriteProperty("B", Property{});
  EXPECT_EQ(ini.ListSection(), (Lines{"A", "B"}));
  EXPECT_EQ(ini.ToString(), "[A]\r\n[B]\r\n");
  // Lookups create nothing.
  EXPECT_EQ(ini.GetProperty("C", "k"), "");
  EXPECT_FALSE(ini.ContainsKey("C", "k"));
  EXPECT_EQ(ini.GetKey("C", "v"), "");
  EXPECT_EQ(ini.GetSize(), 2);
}

TEST(TIni, GetSectionName) {
  TIni ini;
  EXPECT_EQ(ini.GetSectionName(0), "");
  ini.LoadFromStream("[b]\r\nx=1\r\n[a]\r\ny=2\r\n");
  // Names come in ascending order, not in reading order; a negative index gives the first.
  EXPECT_EQ(ini.GetSectionName(-1), "a");
  EXPECT_EQ(ini.GetSectionName(0), "a");
  EXPECT_EQ(ini.GetSectionName(1), "b");
  EXPECT_EQ(ini.GetSectionName(2), "");
}

TEST(TIni, WritingPairs) {
  TIni ini;
  ini.LoadFromStream("[S]\r\nk=1\r\nk=2\r\nv=x\r\n");
  // Only the first k is set, so operator[] still reports the second, 2.
  ini.WriteProperty("S", "k", "9");
  EXPECT_EQ(ini.GetSection("S"), (VecPair{{"k", "9"}, {"k", "2"}, {"v", "x"}}));
  EXPECT_EQ(ini["S"]["k"], "2");
  EXPECT_EQ(ini.GetKey("S", "x"), "v");
  EXPECT_TRUE(ini.ContainsKey("S", "v"));
  ini.WriteProperty("S", "new", " a ");
  ini.WriteProperty("T", "only", "1");
  EXPECT_EQ(ini.GetSection("S").back(), (TIni::StringPair{"new", " a "}));
  EXPECT_EQ(ini.GetSection("T"), (VecPair{{"only", "1"}}));

  // The map's entries are appended in key order, "only" before "z", duplicating the existing key.
  ini.AddProperty("T", Property{{"z", "1"}, {"only", "2"}});
  EXPECT_EQ(ini.GetSection("T"), (VecPair{{"only", "1"}, {"only", "2"}, {"z", "1"}}));
  // The map form leaves exactly its entries in the section.
  ini.WriteProperty("T", Property{{"b", "2"}, {"a", "1"}});
  EXPECT_EQ(ini.GetSection("T"), (VecPair{{"a", "1"}, {"b", "2"}}));

  // Lines are trimmed and split at the first "="; an empty line becomes an empty key with an empty
  // value.
  ini.AddSection("U", {"a = 1 ", "b", "", "=x=y"});
  EXPECT_EQ(ini.GetSection("U"), (VecPair{{"a", "1"}, {"b", ""}, {"", ""}, {"", "x=y"}}));
  EXPECT_EQ(ini.ListKey("U"), (Lines{"a", "b", "", ""}));
}

TEST(TIni, WrittenTextReadsBackExceptAtTheFormsLimits) {
  TIni ini;
  ini.AddSection("S", {"k=1", "k=2", "b=x"});
  ini.WriteProperty("S", "a=b", "c");      // key with "=" splits at its first "="
  ini.WriteProperty("S", "#k", "lost");    // reads back as a comment
  ini.WriteProperty("S", "lf", "x\ny");    // the LF starts a line of its own
  ini.WriteProperty("S", " pad ", " v ");  // outer blanks are lost
  ini.WriteProperty(" T ", "t", "1");      // the name comes back trimmed
  ini.WriteProperty("", "gone", "1");      // "[]": its pairs are dropped
  ini.ListKey("Z");                        // written as a header alone, absent after reading

  TIni back;
  back.LoadFromStream(ini.ToString());
  // The "lf" value breaks into "lf=x" and a line "y" without "=", which reads as key y with an
  // empty value.
  EXPECT_EQ(back.GetSection("S"),
            (VecPair{{"k", "1"}, {"k", "2"}, {"b", "x"}, {"a", "b=c"}, {"lf", "x"}, {"y", ""}, {"pad", "v"}}));
  EXPECT_EQ(back.ListSection(), (Lines{"S", "T"}));
}

TEST(TIni, ParseStringKeepsEmptyPieces) {
  struct {
    const char* name;
    std::string text;
    std::string separator;
    Lines expected;
  } cases[] = {
      {"Empty", "", ",", {""}},
      {"EmptyPieces", "a,,b,", ",", {"a", "", "b", ""}},
      {"LongSeparator", " a ;b", " ;", {" a", "b"}},
      {"EmptySeparatorEnds", "abc", "", {"abc"}},
  };
  for (const auto& c : cases) {
    Lines pieces = {"stale"};
    TIni::ParseString(c.text, pieces, c.separator);
    EXPECT_EQ(pieces, c.expected) << c.name;
  }
}

TEST(TIni, TrimsBlanksOnly) {
  EXPECT_EQ(TIni::Trim("  a b  "), "a b");
  // The tab is not a blank, so the text stays whole.
  EXPECT_EQ(TIni::Trim("\t  a"), "\t  a");
  EXPECT_EQ(TIni::TrimLeft("  a "), "a ");
  EXPECT_EQ(TIni::TrimRight("  a "), "  a");
}

TEST(TIni, ClearEmpties) {
  TIni ini;
  ini.LoadFromStream("[A]\r\nx=1\r\n");
  ini.Clear();
  EXPECT_EQ(ini.GetSize(), 0);
  EXPECT_EQ(ini.ToString(), "");
}

}  // namespace
