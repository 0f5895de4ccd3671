/*
 * Tests TIniPlus by comparing whole containers: Dump renders every section and record as one
 * string, and CrLf builds texts of CR LF terminated lines. Loading is covered by one parameterized
 * fixture run over normal-mode and raw-break-mode cases. Each case starts from a container holding
 * a leftover section, so the expected Dump also shows that LoadStream clears it. Other tests pin
 * down ReplaceRetChar, the escape round trip, the record writers, both ParseString forms and which
 * accessors create sections.
 */
#include "core/t_ini_plus.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/chinese_literal.h"

namespace {

using Lines = std::vector<std::string>;

// Every line, the last included, gets CR LF, as ToStream writes them.
std::string CrLf(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Sections as "[name]" followed by one "k=v|k=v" entry per record, to compare
// whole containers in one line.
std::string Dump(TIniPlus& ini) {
  // ListSectionName creates nothing, and ini[name] only looks up names already present, so dumping
  // leaves the container unchanged.
  std::string out;
  for (const auto& name : ini.ListSectionName()) {
    out += "[" + name + "]";
    for (const Property& record : ini[name]) {
      // Braces are written even for a record without fields, so "{}" tells a fieldless record
      // apart from an empty section.
      out += "{";
      bool first = true;
      for (const auto& [key, value] : record) {
        out += (first ? "" : "|") + key + "=" + value;
        first = false;
      }
      out += "}";
    }
  }
  return out;
}

TEST(TIniPlus, WorkedExampleWritesSixLinesAndReadsBack) {
  TIniPlus ini;
  ini.PutProperty("INFO", Property{{"FUNNAM", "NTQPYACC"}, {"RETCOD", "0"}}, 0);
  // Creates NTOPRMODX empty; it is written as a header alone and, not being last, is read back as
  // an empty section.
  ini["NTOPRMODX"];
  ini.PutProperty("NTQPYACCZ", Property{{"ACCNBR", "1234"}, {"MEMO", "first\r\nsecond"}}, 0);
  // The fieldless record is written as the line " ;", which trims to ";" and reads as a comment,
  // so it is not read back.
  ini["NTQPYACCZ"].push_back(Property{});
  const std::string text = ini.ToStream();
  EXPECT_EQ(text, CrLf({"[INFO]", "FUNNAM=NTQPYACC ;RETCOD=0 ;", "[NTOPRMODX]", "[NTQPYACCZ]",
                        "ACCNBR=1234 ;MEMO=first<+Rx7Ytsc/>second ;", " ;"}));

  TIniPlus back;
  back.LoadStream(text);
  EXPECT_EQ(Dump(back), "[INFO]{FUNNAM=NTQPYACC|RETCOD=0}[NTOPRMODX][NTQPYACCZ]{ACCNBR=1234|MEMO=first\r\nsecond}");
}

struct LoadCase {
  const char* name;
  std::string text;
  bool raw;
  std::string expected;  // Dump after loading
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class TIniPlusLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(TIniPlusLoad, Loads) {
  TIniPlus ini;
  // This section must be gone after every load.
  ini.PutField("STALE", "K", "V", 0);
  ini.LoadStream(GetParam().text, GetParam().raw);
  EXPECT_EQ(Dump(ini), GetParam().expected);
}

// In RecordsBeforeFirstHeaderJoinIt, "A=1" waits until "[S]", so S gets two records. In
// HeaderWithTabIsAFieldlessRecord, "[T]\t" fails the header test and becomes a record with no "="
// piece, and the trailing "[U]" has no records, so it is not created. In CommentsSkipped, pieces
// starting with "#" or ";" are dropped. In FieldsNotTrimmedButLineIs, keys keep their blanks, and
// " B" sorts before "A ".
INSTANTIATE_TEST_SUITE_P(
    Normal, TIniPlusLoad,
    ::testing::Values(
        LoadCase{"Empty", "", false, ""}, LoadCase{"BlanksAndBreaks", " \r\n\t\r\n \n", false, ""},
        LoadCase{"NoHeader", "A=1 ;\r\nB=2 ;\r\n", false, ""},
        LoadCase{"RecordsBeforeFirstHeaderJoinIt", CrLf({"A=1 ;", "[S]", "B=2 ;"}), false, "[S]{A=1}{B=2}"},
        LoadCase{"EmptyNameMergesIntoNext", CrLf({"[]", "A=1 ;", "[S]", "B=2 ;"}), false, "[S]{A=1}{B=2}"},
        LoadCase{"EmptyNameLastIsDropped", CrLf({"[S]", "A=1 ;", "[]", "B=2 ;"}), false, "[S]{A=1}"},
        LoadCase{"HeaderWithBlanksAround", CrLf({"  [S]  ", "A=1 ;"}), false, "[S]{A=1}"},
        LoadCase{"HeaderWithTabIsAFieldlessRecord", CrLf({"[S]", "A=1 ;", "[T]\t", "[U]"}), false, "[S]{A=1}{}"},
        LoadCase{"NameNotTrimmed", CrLf({"[ S ]", "A=1 ;"}), false, "[ S ]{A=1}"},
        LoadCase{"RepeatWithRecordsReplaces", CrLf({"[S]", "A=1 ;", "[S]", "B=2 ;"}), false, "[S]{B=2}"},
        LoadCase{"RepeatBeforeHeaderEmpties", CrLf({"[S]", "A=1 ;", "[S]", "[T]", "C=3 ;"}), false, "[S][T]{C=3}"},
        LoadCase{"RepeatLastKeepsEarlier", CrLf({"[S]", "A=1 ;", "[T]", "C=3 ;", "[S]"}), false, "[S]{A=1}[T]{C=3}"},
        LoadCase{"EmptySectionBeforeAnother", CrLf({"[A]", "[B]", "X=1 ;"}), false, "[A][B]{X=1}"},
        LoadCase{"EmptySectionLastNotCreated", CrLf({"[A]", "X=1 ;", "[B]"}), false, "[A]{X=1}"},
        LoadCase{"CommentsSkipped", CrLf({"[S]", "#A=1 ;", ";B=2 ;", "C=3 ;#D=4 ;;E=5 ;"}), false, "[S]{C=3}"},
        LoadCase{"FieldsNotTrimmedButLineIs", CrLf({"[S]", "   A = 1  ; B=2  ;"}), false, "[S]{ B=2 |A = 1 }"},
        LoadCase{"SeparatorInValueCuts", CrLf({"[S]", "A=x ;y ;B=1 ;"}), false, "[S]{A=x|B=1}"},
        LoadCase{"EmptyKey", CrLf({"[S]", "=v ;"}), false, "[S]{=v}"},
        LoadCase{"Escapes", CrLf({"[S]", "A=a<+Rx7Ytsc/>b<+Nx7Ytsc/>c ;"}), false, "[S]{A=a\r\nb\nc}"},
        LoadCase{"LfOnlyAndTrailingFullWidthBlank", "[S]\nA=1 ;\n\xA1\xA1", false, "[S]{A=1}"},
        LoadCase{"ChineseBytes", CrLf({"[S]", "A=" + GBK("中文") + " ;"}), false, "[S]{A=" + GBK("中文") + "}"}),
    [](const auto& info) { return info.param.name; });

// In WorkedExample, the break after "first line" has neither " ;" before it nor "[" after it, so
// it is escaped, and ERRMSG gets CR LF back inside one record. CommentSwallowsNextLine joins
// "#note" with "A=1 ;" the same way. ValueEndingInBracketIsCut keeps the break after "x]" as after
// a header, leaving "y ;" as a record without fields.
INSTANTIATE_TEST_SUITE_P(
    RawBreaks, TIniPlusLoad,
    ::testing::Values(
        LoadCase{"WorkedExample", CrLf({"[INFO]", "ERRMSG=first line", "second line ;RETCOD=-1 ;"}), true,
                 "[INFO]{ERRMSG=first line\r\nsecond line|RETCOD=-1}"},
        LoadCase{"UnterminatedRecordJoinsNext", CrLf({"[S]", "A=1 ;B=2", "C=3 ;"}), true, "[S]{A=1|B=2\r\nC=3}"},
        LoadCase{"LineBeforeHeaderNotJoined", CrLf({"[S]", "A=1", "[T]", "B=2 ;"}), true, "[S]{A=1}[T]{B=2}"},
        LoadCase{"LfOnly", "[S]\nA=x\ny ;\n", true, "[S]{A=x\ny}"},
        LoadCase{"CommentSwallowsNextLine", CrLf({"[S]", "#note", "A=1 ;", "B=2 ;"}), true, "[S]{B=2}"},
        LoadCase{"BlankLinePrefixesNextKey", CrLf({"[S]", "A=1 ;", "", "B=2 ;"}), true, "[S]{A=1}{\r\nB=2}"},
        LoadCase{"ValueEndingInBracketIsCut", CrLf({"[S]", "A=x]", "y ;"}), true, "[S]{A=x]}{}"},
        LoadCase{"NotTrimmedFirst", " [S]\r\nA=1 ;\r\n ", true, "[S]{A=1}"},
        LoadCase{"BlanksAndBreaks", " \r\n \r\n", true, ""}),
    [](const auto& info) { return info.param.name; });

// Short escape texts keep the expected outputs readable; kept breaks are those after a header,
// before "[", or after " ;".
TEST(TIniPlus, ReplaceRetChar) {
  struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"Empty", "", ""},
      {"HeaderBreakKept", "[S]\r\nA", "[S]\r\nA"},
      {"RecordEndKept", "A=1 ;\r\nB", "A=1 ;\r\nB"},
      {"BeforeHeaderKept", "A=1\r\n[S]", "A=1\r\n[S]"},
      {"InnerCrLf", "A=1\r\nB", "A=1<CRLF>B"},
      {"InnerLf", "A=1\nB", "A=1<LF>B"},
      {"BreakAtStart", "\r\nA", "<CRLF>A"},
      {"TrailingBreak", "A=1\r\n", "A=1<CRLF>"},
      // A lone CR is a break of its own: the byte after it is kept.
      {"LoneCr", "A=1\rB", "A=1<CRLF>B"},
      {"LoneCrBeforeHeader", "A=1\r[S]", "A=1\r[S]"},
  };
  TIniPlus ini;
  for (const auto& c : cases) EXPECT_EQ(ini.ReplaceRetChar(c.text, "<CRLF>", "<LF>"), c.expected) << c.name;
}

// Each value is written with ToStream and read back in both modes.
TEST(TIniPlus, ValuesRoundTripThroughTheText) {
  const Property record = {{"CRLF", "a\r\nb"}, {"CR", "a\rb"},    {"LF", "a\nb"},
                           {"TAIL", "x  "},    {"", "empty key"}, {"MARK", "<+Nx7Ytsc/>"}};
  TIniPlus ini;
  ini.PutProperty("S", record, 0);
  for (bool raw : {false, true}) {
    TIniPlus back;
    back.LoadStream(ini.ToStream(), raw);
    Property expected = record;
    expected["CR"] = "a\r\nb";  // a lone CR comes back as CR LF
    expected["MARK"] = "\n";    // the escape texts themselves are not escaped
    EXPECT_EQ(back["S"], VecProperty{expected}) << raw;
  }
}

TEST(TIniPlus, RecordToString) {
  TIniPlus ini;
  // Fields come out in key order, A before B, though B was given first; the LF inside the value
  // uses the LF escape.
  EXPECT_EQ(ini.ToString(Property{{"B", "2"}, {"A", "x\ny"}}, ",", false), "A=x<+Nx7Ytsc/>y,B=2");
  // trailing adds the separator even to a record without fields.
  EXPECT_EQ(ini.ToString(Property{}, " ;", true), " ;");
  EXPECT_EQ(ini.ToString(Property{}, " ;", false), "");
  // Every record gets the trailing separator plus the record separator, so the empty second record
  // becomes "|\n".
  EXPECT_EQ(ini.ToString(VecProperty{{{"A", "1"}}, {}}, "|", "\n"), "A=1|\n|\n");
}

TEST(TIniPlus, ParseStringForms) {
  TIniPlus ini;
  Lines pieces = {"stale"};
  // The split form replaces the old contents, and a separator at the end yields an empty last
  // piece.
  ini.ParseString("a ;b ;", " ;", pieces);
  EXPECT_EQ(pieces, (Lines{"a", "b", ""}));
  ini.ParseString("", " ;", pieces);
  EXPECT_EQ(pieces, (Lines{""}));
  ini.ParseString("a ;b", "", pieces);
  EXPECT_EQ(pieces, (Lines{"a ;b"}));

  Property record = {{"stale", "1"}};
  // The record form drops "B", which has no "=", and the "#C=2" piece. It lets the later A=3
  // overwrite A=1, keeps an empty key, splits "k=x=y" at its first "=" and leaves escapes in
  // values untouched.
  ini.ParseString("A=1 ;B ;#C=2 ;A=3 ;=e<+Nx7Ytsc/> ;k=x=y", record, " ;");
  EXPECT_EQ(record, (Property{{"A", "3"}, {"", "e<+Nx7Ytsc/>"}, {"k", "x=y"}}));
}

TEST(TIniPlus, GetPropertyAddsIntoOutAndReportsTheCount) {
  TIniPlus ini;
  ini.PutProperty("S", Property{{"A", "1"}, {"B", "2"}}, 0);
  // Index 99999 is past the end, so the record is appended as record 1.
  ini.PutProperty("S", Property{{"A", "3"}}, 99999);

  Property out = {{"A", "old"}, {"Z", "kept"}};
  // Success merges into out: A is overwritten, Z stays.
  EXPECT_EQ(ini.GetProperty(out, "S", 1), 0);
  EXPECT_EQ(out, (Property{{"A", "3"}, {"Z", "kept"}}));
  // Out-of-range indexes, past the end or negative, give the count 2 and leave out alone.
  EXPECT_EQ(ini.GetProperty(out, "S", 2), 2);
  EXPECT_EQ(ini.GetProperty(out, "S", -1), 2);
  EXPECT_EQ(out, (Property{{"A", "3"}, {"Z", "kept"}}));

  // An empty or missing section asked for index 0 also answers 0 and creates it.
  EXPECT_EQ(ini.GetProperty(out, "MISSING", 0), 0);
  EXPECT_TRUE(ini.IsSectionExist("MISSING"));
  EXPECT_EQ(out.size(), 2u);
}

TEST(TIniPlus, ReadersThatCreateSections) {
  TIniPlus ini;
  EXPECT_FALSE(ini.IsSectionExist("A"));
  EXPECT_TRUE(ini.ListSectionName().empty());
  EXPECT_EQ(ini.size(), 0);
  // GetField goes through GetProperty, which creates A.
  EXPECT_EQ(ini.GetField("A", "K", 0), "");
  EXPECT_EQ(ini.GetSectionSize("B"), 0);
  EXPECT_TRUE(ini["C"].empty());
  // A, B and C were each created by a read.
  EXPECT_EQ(ini.size(), 3);
  // Empty sections are written as headers alone.
  EXPECT_EQ(ini.ToStream(), "[A]\r\n[B]\r\n[C]\r\n");
}

TEST(TIniPlus, PutFieldByIndex) {
  struct {
    const char* name;
    const char* section;
    int index;
    std::string expected;
  } cases[] = {
      {"PastTheEndAppends", "S", 5, "[S]{A=1}{A=2}{K=V}"},
      {"InsideSetsTheField", "S", 1, "[S]{A=1}{A=2|K=V}"},
      {"NegativeAppends", "S", -1, "[S]{A=1}{A=2}{K=V}"},
      {"MissingSectionCreated", "T", 1, "[S]{A=1}{A=2}[T]{K=V}"},
  };
  for (const auto& c : cases) {
    TIniPlus ini;
    ini.LoadStream("[S]\r\nA=1 ;\r\nA=2 ;\r\n");
    // S starts with {A=1} and {A=2}; only index 1 names an existing record.
    ini.PutField(c.section, "K", "V", c.index);
    EXPECT_EQ(Dump(ini), c.expected) << c.name;
  }
  TIniPlus ini;
  ini.LoadStream("[S]\r\nA=1 ;K=old ;\r\n");
  // Setting one field keeps the record's other fields.
  ini.PutField("S", "K", "new", 0);
  EXPECT_EQ(ini.GetField("S", "K", 0), "new");
  EXPECT_EQ(ini.GetField("S", "A", 0), "1");
}

TEST(TIniPlus, PutPropertyReplacesTheWholeRecord) {
  TIniPlus ini;
  ini.LoadStream("[S]\r\nA=1 ;B=2 ;\r\n");
  // The whole record is replaced, so A and B are gone; index 1 then equals the count and appends.
  ini.PutProperty("S", Property{{"C", "3"}}, 0);
  EXPECT_EQ(Dump(ini), "[S]{C=3}");
  ini.PutProperty("S", Property{{"D", "4"}}, 1);
  EXPECT_EQ(Dump(ini), "[S]{C=3}{D=4}");
}

TEST(TIniPlus, SetVecPropertyAndAdd) {
  TIniPlus ini;
  ini.SetVecProperty("S", VecProperty{{{"A", "1"}}});
  // Assigning a section from a reference to itself leaves it unchanged.
  ini.SetVecProperty("S", ini["S"]);
  TIniPlus other;
  other.LoadStream(CrLf({"[E]", "[S]", "B=2 ;", "[T]", "C=3 ;"}));
  // Add creates the empty E as well and appends S's record after the existing one; other is left
  // as it was.
  ini.Add(other);
  EXPECT_EQ(Dump(ini), "[E][S]{A=1}{B=2}[T]{C=3}");
  EXPECT_EQ(Dump(other), "[E][S]{B=2}[T]{C=3}");
  // Adding the container to itself doubles each section's records.
  ini.Add(ini);
  EXPECT_EQ(Dump(ini), "[E][S]{A=1}{B=2}{A=1}{B=2}[T]{C=3}{C=3}");
}

}  // namespace
