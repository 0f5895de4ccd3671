/*
 * Tests DataProcessor on definition texts, filtered lines, buffers and records. kDefinition gives
 * key PAY three fields in section 20 and a field Z under section 30, whose lookups in section 20
 * must fail. Each table-driven test reports its cases by name. Failure paths are checked to leave
 * the caller's outputs as they were.
 */
#include <gtest/gtest.h>

#include "core/t_exception.h"
#include "documents/data_processor.h"

namespace {

// Key PAY: A, B, C defined; C also with a 9-byte name, B optional.
const std::string kDefinition =
    "[DBF]\r\n"
    "PAY=ACCNBR,C,20\r\n"
    "[20]\r\n"
    "PAY=C:Third:Y:c:jgt0:0x10:5 ;A:First:y:N::1:9 ;B:Second:Y:L::0:0 ;ABCDEFGHI:Nine:N:C::1:9 ;\r\n"
    "[30]\r\n"
    "PAY=Z:Other:N:C::1:9\r\n";

// The 4-byte buffer forces most lines to grow it, and the definitions include the 9-byte name that
// key matching cuts to.
std::string Line(std::string line) {
  std::vector<char> buffer(4);
  int32_t size = 4;
  const DataProcessor::FieldDefs defs{{"A", {}}, {"C", {}}, {"ABCDEFGHI", {}}};
  EXPECT_TRUE(DataProcessor::ProcessLine(line, defs, buffer, size));
  return line;
}

TEST(ImportDefinitions, ReadsFieldDefinitions) {
  DataProcessor processor(kDefinition);
  EXPECT_EQ(processor.GetFieldNames("PAY"), "C; A; B; ABCDEFGHI");  // written order
  EXPECT_EQ(processor.GetFieldNames("NONE"), "");
  EXPECT_EQ(processor.GetDBFFields("PAY"), "ACCNBR,C,20");

  // The vector starts with one entry, so the results are shown to be appended after it.
  FldDef kept;
  kept.title = "kept";
  std::vector<FldDef> defs{kept};
  ASSERT_TRUE(processor.GetFieldsDef("PAY", 20, defs));
  ASSERT_EQ(defs.size(), 5u);  // appended, not replaced
  EXPECT_EQ(defs[0].title, "kept");
  const FldDef& c = defs[1];
  EXPECT_EQ(c.title, "Third");
  EXPECT_TRUE(c.allowEmpty);
  EXPECT_EQ(c.dataType, "C");
  EXPECT_EQ(c.checkRule, "JGT0");
  // The minimum "0x10" is read as 16 and exceeds the maximum of 5; nothing refuses that.
  EXPECT_EQ(c.minLength, 16);
  EXPECT_EQ(c.maxLength, 5);
  EXPECT_FALSE(defs[2].allowEmpty);  // "y" is not "Y"
  EXPECT_EQ(defs[3].checkRule, "");

  // Each failed call must leave both `names` and `defs` unchanged.
  std::vector<std::string> names{"x"};
  EXPECT_FALSE(processor.GetFields("PAY", 10, names));
  EXPECT_FALSE(processor.GetFields("NONE", 20, names));
  // Section 30 holds definitions for PAY, but only section 20 is answered.
  EXPECT_FALSE(processor.GetFieldsDef("PAY", 30, defs));
  EXPECT_EQ(names, std::vector<std::string>{"x"});
  EXPECT_EQ(defs.size(), 5u);
  ASSERT_TRUE(processor.GetFields("PAY", 20, names));
  EXPECT_EQ(names, (std::vector<std::string>{"C", "A", "B", "ABCDEFGHI"}));

  // The new DBF map replaces the old one entirely.
  processor.ProcessDBFFormat({{"NEW", "1"}});
  EXPECT_EQ(processor.GetDBFFields("PAY"), "");
  EXPECT_EQ(processor.GetDBFFields("NEW"), "1");
}

TEST(ImportDefinitions, DefinitionTexts) {
  const struct {
    const char* name;
    std::string text;
    bool refused;
    std::string names;  // of key K
  } cases[] = {
      {"DBF is never parsed", "[DBF]\nK=no definition\n", false, ""},
      {"dbf is", "[dbf]\nK=no definition\n", true, ""},
      {"fewer than seven parts", "[20]\nK=A:a:Y:C::1:9 ;B:b:Y:C::1\n", true, ""},
      {"blank pieces are passed over", "[20]\nK=A:a:Y:C::1:9 ; ;B:b:Y:C::1:9 ; \n", false, "A; B"},
      {"a repeated name keeps its place twice", "[20]\nK=A:a:Y:C::1:9 ;B:b:Y:C::1:9 ;A:c:Y:C::1:9\n", false, "A; B; A"},
      {"an entry of no field defines nothing", "[20]\nK=\nL\n", false, ""},
      {"a later duplicate key wins", "[20]\nK=A:a:Y:C::1:9\nK=B:b:Y:C::1:9\n", false, "B"},
  };
  // Each text either builds, and its names for K are compared, or throws QVFR016 for the cases
  // marked refused.
  for (const auto& c : cases) {
    try {
      DataProcessor processor(c.text);
      EXPECT_FALSE(c.refused) << c.name;
      EXPECT_EQ(processor.GetFieldNames("K"), c.names) << c.name;
    } catch (const TException& e) {
      EXPECT_TRUE(c.refused) << c.name;
      EXPECT_EQ(e.GetMessage(), "QVFR016") << c.name;
    }
  }
  // A repeated name is defined by its last definition.
  DataProcessor processor(cases[4].text);
  std::vector<FldDef> defs;
  ASSERT_TRUE(processor.GetFieldsDef("K", 20, defs));
  ASSERT_EQ(defs.size(), 3u);
  EXPECT_EQ(defs[0].title, "c");
  EXPECT_EQ(defs[1].title, "b");
}

// Worked cases: in "A= x  ;C=", the separator takes one of A's two trailing blanks, leaving "A= x
// ". In "A ;C= ;A=1", only the last field has both an '=' and a value, and it had no separator
// after it.
TEST(ImportDefinitions, ProcessLine) {
  const struct {
    const char* name;
    std::string line;
    std::string expected;
  } cases[] = {
      {"first and third kept", "A=1 ;B=2 ;C=3", "A=1 ;C=3"},
      {"a trailing separator stays", "A=1 ;B=2 ;", "A=1 ;"},
      {"no trailing separator added", "A=1 ;B=2", "A=1"},
      {"blank value dropped", "B=2 ;A=   ;X=1", ""},
      {"blanks around a value kept", "A= x  ;C=", "A= x "},
      {"no = or nothing after it", "A ;C= ;A=1", "A=1"},
      {"key matched on its first 9 bytes", "ABCDEFGHIJ=1 ;ABCDEFGH=2", "ABCDEFGHIJ=1"},
      {"header line unchanged", "#B=1 ;X=2", "#B=1 ;X=2"},
      {"empty line", "", ""},
      {"longer than the work buffer", "C=" + std::string(100, 'x'), "C=" + std::string(100, 'x')},
  };
  // Every case passes through the same 4-byte start, so the 100-byte line shows the buffer
  // growing.
  for (const auto& c : cases) EXPECT_EQ(Line(c.line), c.expected) << c.name;

  // The buffer grows to the line's length plus one, and serves on.
  std::vector<char> buffer(8);
  // A 12-byte line needs 13 bytes, and both the size and the vector become 13.
  int32_t size = 8;
  std::string line = "A=1234567890";
  DataProcessor::ProcessLine(line, {{"A", {}}}, buffer, size);
  EXPECT_EQ(size, 13);
  EXPECT_EQ(buffer.size(), 13u);
  line = "A=1";
  // A shorter line reuses the grown buffer, leaving the size at 13.
  DataProcessor::ProcessLine(line, {{"A", {}}}, buffer, size);
  EXPECT_EQ(size, 13);
  // A size the buffer does not have is not believed.
  size = 1000;
  line = "A=" + std::string(20, '1');
  // The vector holds only 13 bytes despite the claimed 1000, so the buffer is rebuilt to 23 and
  // the line comes back whole.
  DataProcessor::ProcessLine(line, {{"A", {}}}, buffer, size);
  EXPECT_EQ(line, "A=" + std::string(20, '1'));
  EXPECT_EQ(size, 23);
}

TEST(ImportDefinitions, ProcessBuf) {
  DataProcessor processor(kDefinition);
  const struct {
    const char* name;
    std::string input;
    std::string expected;
  } cases[] = {
      {"lines filtered, header and empty line kept", "#H=1 ;X=2\r\nA=1 ;X=2\r\n\r\nX=3 ;C=4",
       "#H=1 ;X=2\r\nA=1\r\n\r\nC=4"},
      {"a final CR LF stays", "A=1\r\n", "A=1\r\n"},
      {"line breaks inside a line stay escaped", "A=a<+Rx7Ytsc/>b<+Nx7Ytsc/>c ;X=1\r\nA=2",
       "A=a<+Rx7Ytsc/>b<+Nx7Ytsc/>c\r\nA=2"},
      {"a bare LF is written escaped", "A=1\nC=2", "A=1<+Nx7Ytsc/>C=2"},
  };
  for (const auto& c : cases) {
    std::string output = "old";
    // The return value is the output's length, and the header and empty lines are kept as written.
    EXPECT_EQ(processor.ProcessBuf(c.input, output, "PAY"), static_cast<int>(c.expected.size())) << c.name;
    EXPECT_EQ(output, c.expected) << c.name;
  }
  std::string output = "old";
  EXPECT_EQ(processor.ProcessBuf("A=1", output, "NONE"), -1);
  EXPECT_EQ(processor.ProcessBuf("", output, "PAY"), -1);
  EXPECT_EQ(processor.ProcessBuf("Z=1", output, "30"), -1);  // only the section "20"
  // None of the three failures wrote to `output`.
  EXPECT_EQ(output, "old");
}

TEST(ImportDefinitions, Filter) {
  DataProcessor processor(kDefinition);
  // A (spaces only) and C (empty) are dropped as blank, and X as undefined. B keeps the blanks
  // around its value, and ABCDEFGHI is kept by its full name.
  Property record{{"A", "  "}, {"B", " x "}, {"C", ""}, {"ABCDEFGHI", "9"}, {"X", "1"}};
  ASSERT_TRUE(processor.Filter(record, "PAY"));
  EXPECT_EQ(record, (Property{{"B", " x "}, {"ABCDEFGHI", "9"}}));

  Property untouched{{"X", "1"}};
  EXPECT_FALSE(processor.Filter(untouched, "NONE"));
  EXPECT_EQ(untouched, (Property{{"X", "1"}}));

  // The second record's only field is blank, so the record becomes empty but stays in place.
  VecProperty records{{{"A", "1"}, {"X", "2"}}, {{"C", " "}}};
  ASSERT_TRUE(processor.Filter(records, "PAY"));
  EXPECT_EQ(records, (VecProperty{{{"A", "1"}}, {}}));
  VecProperty none;
  // An empty vector returns false even for a defined key.
  EXPECT_FALSE(processor.Filter(none, "PAY"));
  EXPECT_FALSE(processor.Filter(records, "NONE"));
}

}  // namespace
