/*
 * Runs each SysCommand wrapper against the library that kst_client::RegisterKv registers and that
 * SetUp loads as kv.dll. The tests seed its items through Data() and read back the arguments of
 * each entry through CallsOf. They count its buffers through Buffers() and make chosen entries
 * fail through FailOrdinal. Across the cases they check the answer, the exact arguments sent, that
 * one buffer is handed out and one released per reader, and that a failing entry throws the host's
 * text and leaves the output as it was.
 */
#include "host/sys_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "client/kv/kv.h"
#include "core/t_ini.h"
#include "core/t_ini_plus.h"
#include "host/kv.h"
#include "platform/win32/libraries.h"

namespace {

using kst_client::kv::Data;

// Every test of this fixture binds KV to a fresh kv.dll before it runs; the plain TEST suites
// below skip this step, so they can bind their own library or none.
class SysCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
  }

  // Returns the arguments of the most recent call of that ordinal. When there was none it returns
  // "<no call>", so EXPECT_EQ reports a mismatch instead of reading an empty list.
  static std::vector<std::string> ArgsOfLastCall(int ordinal) {
    auto calls = kst_client::kv::CallsOf(ordinal);
    return calls.empty() ? std::vector<std::string>{"<no call>"} : calls.back().args;
  }

  // Turns a TException into its message so that expectations can compare texts. A call that
  // returns normally gives "<nothing thrown>". Other exception types are not caught here.
  static std::string Thrown(const std::function<void()>& call) {
    try {
      call();
    } catch (const TException& e) {
      return e.Message;
    }
    return "<nothing thrown>";
  }
};

TEST_F(SysCommandTest, TextReadersCopyTheAnswerAndGiveEveryBufferBack) {
  // Built with an explicit length of 3 so the NUL stays inside. The wrapper has to copy the length
  // the library reports, not stop at the first NUL.
  Data().SetItem("S", std::string("a\0b", 3));
  Data().SetRecordField("R", "ID", "demo");
  Data().SetList("L", {"x", "y\r\nz"});
  Data().SetRecordLines("V", {"BUSCOD=N20010 ;OPRSTP=1", "BUSCOD=N20020"});
  // Section S1 holds codes 01 and 02, and S1.01 is the level below code 01, holding 011 and 012
  // for GetChildren.
  Data().SetIni("T", "[S1]\r\n01=One\r\n02=Two\r\n[S1.01]\r\n011=A\r\n012=B\r\n");
  // NAME holds an escaped line break. GetText into a string returns it untouched, while the
  // TIniPlus and section readers give "n\r\nm".
  Data().SetText("X", "[HKRECVINFO]\r\nCRTSQN=1 ;NAME=n<+Rx7Ytsc/>m ;\r\n");
  struct Case {
    const char* name;
    std::function<std::string()> call;
    std::string expected;
    int ordinal;
    std::vector<std::string> args;
  } cases[] = {
      {"string keeps a NUL inside its length",
       [] { return SysCommand::GetString("S"); },
       std::string("a\0b", 3),
       160,
       {"S"}},
      {"record field", [] { return SysCommand::GetItemField("R", "ID"); }, "demo", 204, {"R", "ID"}},
      {"list split at blank semicolon",
       [] {
         std::vector<std::string> items;
         SysCommand::GetList("L", items);
         return items.size() == 2 ? items[0] + "|" + items[1] : "?";
       },
       "x|y\r\nz",
       210,
       {"L"}},
      {"records as standard records",
       [] {
         VecProperty records;
         SysCommand::GetRecords("V", records);
         return records.size() == 2 ? records[0]["OPRSTP"] + records[1]["BUSCOD"] : "?";
       },
       "1N20020",
       220,
       {"V"}},
      {"records as the maker's records",
       [] {
         QVPropertyVector records;
         // Filled with five records first: the expected size of 2 shows the vector is replaced,
         // not appended to.
         records.resize(5);
         SysCommand::GetRecords("V", records);
         return records.size() == 2 ? records[1]["BUSCOD"] : "?";
       },
       "N20020",
       220,
       {"V"}},
      {"whole table",
       [] {
         TIni ini;
         SysCommand::GetIni("T", ini);
         return ini.GetProperty("S1.01", "012");
       },
       "B",
       300,
       {"T"}},
      {"table section as the maker's record",
       [] {
         QVProperty record;
         SysCommand::GetIniSection("T", "S1", record);
         return record["01"] + record["02"];
       },
       "OneTwo",
       306,
       {"T", "S1"}},
      {"value of a code", [] { return SysCommand::GetIniValue("T", "S1", "02"); }, "Two", 308, {"T", "S1", "02"}},
      {"code of a value", [] { return SysCommand::GetIniKey("T", "S1", "One"); }, "01", 309, {"T", "S1", "One"}},
      {"children at CR LF",
       [] {
         std::vector<std::string> children;
         SysCommand::GetChildren("T", "S1.01", children);
         return children.size() == 2 ? children[0] + children[1] : "?";
       },
       "011012",
       311,
       {"T", "S1.01"}},
      {"whole sectioned text",
       [] {
         std::string text;
         SysCommand::GetText("X", text);
         return text;
       },
       "[HKRECVINFO]\r\nCRTSQN=1 ;NAME=n<+Rx7Ytsc/>m ;\r\n",
       350,
       {"X"}},
      {"sectioned text read as TIniPlus",
       [] {
         TIniPlus text;
         SysCommand::GetText("X", text);
         return text.GetField("HKRECVINFO", "NAME", 0);
       },
       "n\r\nm",
       350,
       {"X"}},
      {"one section as the maker's records",
       [] {
         QVPropertyVector records;
         SysCommand::GetIniPlusSection("X", "HKRECVINFO", records);
         return records.size() == 1 ? records[0]["NAME"] : "?";
       },
       "n\r\nm",
       355,
       {"X", "HKRECVINFO"}},
      {"one section as standard records",
       [] {
         VecProperty records;
         SysCommand::GetIniPlusSection("X", "HKRECVINFO", records);
         return records.size() == 1 ? records[0]["CRTSQN"] : "?";
       },
       "1",
       355,
       {"X", "HKRECVINFO"}},
  };
  // Calls are cleared for each case so ArgsOfLastCall sees only that case. Buffer counts are
  // compared as differences from before the call, since earlier cases raise the totals.
  for (const auto& c : cases) {
    kst_client::kv::ClearCalls();
    auto before = kst_client::kv::Buffers();
    EXPECT_EQ(c.call(), c.expected) << c.name;
    EXPECT_EQ(ArgsOfLastCall(c.ordinal), c.args) << c.name;
    auto after = kst_client::kv::Buffers();
    EXPECT_EQ(after.handed_out - before.handed_out, 1) << c.name;
    EXPECT_EQ(after.released - before.released, 1) << c.name;
    EXPECT_EQ(after.live, 0) << c.name;
    EXPECT_EQ(after.bad_releases, 0) << c.name;
  }
}

TEST_F(SysCommandTest, ZeroLengthAnswerIsEmptyAndItsBufferStillGoesBack) {
  Data().SetItem("EMPTY", "");
  EXPECT_EQ(SysCommand::GetString("EMPTY"), "");
  // Even a zero-length answer must go back through the release entry exactly once.
  EXPECT_EQ(kst_client::kv::Buffers().release_calls, 1);
  EXPECT_EQ(kst_client::kv::Buffers().live, 0);
}

TEST_F(SysCommandTest, FailingEntryThrowsTheHostTextAndChangesNoOutput) {
  Data().SetIni("T", "[S]\r\nA=1\r\n");
  Data().SetItem("K", "7");
  struct Case {
    const char* name;
    int ordinal;
    std::function<std::string()> call;  // the output after the call, as text
  } cases[] = {
      {"value of a code", 308,
       [] {
         // Each output is built inside its call, so 'output' staying "<thrown nothing>" proves the
         // wrapper threw before returning anything.
         std::string out = "kept";
         out = SysCommand::GetIniValue("T", "S", "A");
         return out;
       }},
      {"list", 210,
       [] {
         std::vector<std::string> out{"kept"};
         SysCommand::GetList("K", out);
         return out[0];
       }},
      {"table section", 306,
       [] {
         Property out{{"kept", "1"}};
         SysCommand::GetIniSection("T", "S", out);
         return out.begin()->first;
       }},
      {"whole table", 300,
       [] {
         TIni out;
         out.WriteProperty("kept", "k", "v");
         SysCommand::GetIni("T", out);
         return out.GetSectionName(0);
       }},
      {"integer", 120, [] { return std::to_string(SysCommand::GetInt("K")); }},
  };
  for (const auto& c : cases) {
    kst_client::kv::ClearFailures();
    // Only this case's ordinal fails, and its text names that ordinal, so a message raised by a
    // different entry would not match.
    kst_client::kv::FailOrdinal(c.ordinal, "host refused " + std::to_string(c.ordinal));
    std::string output = "<thrown nothing>";
    EXPECT_EQ(Thrown([&] { output = c.call(); }), "host refused " + std::to_string(c.ordinal)) << c.name;
    EXPECT_EQ(output, "<thrown nothing>") << c.name;
    EXPECT_EQ(kst_client::kv::Buffers().live, 0) << c.name;
  }
  // The output objects above are built inside the calls; check "untouched"
  // on a caller's object directly as well.
  kst_client::kv::FailOrdinal(355, "no store");
  // A caller's vector of two records must keep its size when the entry fails.
  QVPropertyVector records(2);
  EXPECT_EQ(Thrown([&] { SysCommand::GetIniPlusSection("X", "S", records); }), "no store");
  EXPECT_EQ(records.size(), 2u);
}

TEST_F(SysCommandTest, FailureWithoutTextDoesNotShowAnEarlierText) {
  Data().SetItem("K", "v");
  kst_client::kv::FailOrdinal(160, "first failure");
  EXPECT_EQ(Thrown([] { SysCommand::GetString("K"); }), "first failure");
  // Passing no text makes the entry fail without writing one. Because every call starts from a
  // zeroed error text, the message is empty instead of "first failure".
  kst_client::kv::FailOrdinal(160, std::nullopt);
  EXPECT_EQ(Thrown([] { SysCommand::GetString("K"); }), "");
}

// A library that fills the whole error text without a NUL.
int FloodingGetString(const char*, char**, int*, char* error) {
  // Writes all kErrorTextSize bytes with no NUL anywhere, so the wrapper must stop reading at the
  // last byte on its own.
  std::memset(error, 'E', KV::kErrorTextSize);
  return -1;
}
// Answers -1 for each bound ordinal other than 160; none of them is called in this test.
int Unused() { return -1; }

TEST(SysCommandErrorText, IsReadNoFurtherThanItsLastByte) {
  std::vector<kst::libraries::Export> exports;
  // Registers an export under each ordinal KV::IsBoundOrdinal accepts, up to 361, so flood.dll
  // offers every entry KV binds.
  for (int ordinal = 1; ordinal <= 361; ++ordinal)
    if (KV::IsBoundOrdinal(ordinal))
      exports.push_back(ordinal == 160 ? kst::libraries::Entry("", ordinal, FloodingGetString)
                                       : kst::libraries::Entry("", ordinal, Unused));
  kst::libraries::Register("flood.dll", exports);
  KV::Instance(LoadLibraryA("flood.dll"));
  try {
    SysCommand::GetString("K");
    FAIL() << "nothing thrown";
  } catch (const TException& e) {
    // 256 bytes filled, 255 read: the message is the text up to, but not including, its last byte.
    EXPECT_EQ(e.Message, std::string(KV::kErrorTextSize - 1, 'E'));
  }
}

TEST_F(SysCommandTest, ListsGoOutJoinedByCrLfAndComeBackSplitAtBlankSemicolon) {
  SysCommand::SetList("L", {"a", "b\r\nc", "d\ne"});
  // The items are joined by CR LF with nothing after the last one. A CR LF inside an item and a
  // lone LF are each replaced by their own escape text.
  EXPECT_EQ(ArgsOfLastCall(211), (std::vector<std::string>{"L", "a\r\nb<+Rx7Ytsc/>c\r\nd<+Nx7Ytsc/>e"}));
  struct Case {
    const char* name;
    std::vector<std::string> stored;
    std::vector<std::string> read;
  } cases[] = {
      {"text without separator is one item", {"whole text"}, {"whole text"}},
      {"empty text is one empty item", {""}, {""}},
      {"escapes undone", {"x", "y\r\nz"}, {"x", "y\r\nz"}},
  };
  for (const auto& c : cases) {
    Data().SetList("L", c.stored);
    // Starts holding "old" so each expectation also shows the vector is replaced. An empty stored
    // text gives one empty item, not zero items.
    std::vector<std::string> items{"old"};
    SysCommand::GetList("L", items);
    EXPECT_EQ(items, c.read) << c.name;
  }
}

TEST_F(SysCommandTest, WritersSendExactlyTheirText) {
  SysCommand::SetInt("SYS:BASE:MAINTHREADID", -42);
  EXPECT_EQ(ArgsOfLastCall(121), (std::vector<std::string>{"SYS:BASE:MAINTHREADID", "-42"}));
  // Reading -42 back shows SetInt sends the value as signed decimal text.
  EXPECT_EQ(SysCommand::GetInt("SYS:BASE:MAINTHREADID"), -42);

  TIni ini;
  ini.WriteProperty("B", "k", "v");
  ini.WriteProperty("A", "x", "1");
  SysCommand::SetIni("T", ini);
  // Section B is written first but sent second: the text TIni sends here lists its sections in
  // name order.
  EXPECT_EQ(ArgsOfLastCall(301), (std::vector<std::string>{"T", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"}));

  TIniPlus plus;
  plus.PutField("INFO", "MEMO", "a\r\nb", 0);
  SysCommand::SetText("P", plus);
  // The TIniPlus text ends each record line with " ;" and sends MEMO's line break escaped.
  EXPECT_EQ(ArgsOfLastCall(351), (std::vector<std::string>{"P", "[INFO]\r\nMEMO=a<+Rx7Ytsc/>b ;\r\n"}));

  QVPropertyVector records(2);
  records[0]["CRTSQN"] = "1";
  records[0]["NAME"] = "n";
  records[1]["CRTSQN"] = "2";
  SysCommand::SetIniPlusSection("X", "HKRECVINFO", records);
  // The section form sends only the record lines, with fields in key order joined by " ;". Each
  // line ends in CR LF, with no trailing " ;" as the TIniPlus text has.
  EXPECT_EQ(ArgsOfLastCall(356), (std::vector<std::string>{"X", "HKRECVINFO", "CRTSQN=1 ;NAME=n\r\nCRTSQN=2\r\n"}));
}

// What the module's read-back of a section says the store gives back is
// what the host library gives back, also after the store's text was taken
// whole and read again (a restart): values it carries as they are, and
// values it does not.
TEST_F(SysCommandTest, ASectionReadBackIsWhatTheStoreGivesBackAfterARestart) {
  const std::string values[] = {"plain",       "a, b = c (d);e", "two\r\nlines", "lone\nbreak",    "holds ;A=1",
                                "ends blank ", " starts blank",  "<+Nx7Ytsc/>",  "holds ; nothing"};
  QVPropertyVector records;
  for (const std::string& value : values) records.push_back(QVProperty{{"CRTSQN", "1"}, {"CRTNDR", value}});
  SysCommand::SetIniPlusSection("X", "HKRECVINFO", records);
  // Storing the store's whole text back into it stands for a restart: the section is then read
  // from that text rather than from what was just set.
  Data().SetText("X", Data().Text("X").value());
  QVPropertyVector stored;
  SysCommand::GetIniPlusSection("X", "HKRECVINFO", stored);
  const QVPropertyVector read = SysCommand::IniPlusSectionReadBack(records);
  EXPECT_EQ(read, stored);
  ASSERT_EQ(read.size(), records.size());
  // Only the first four values, from "plain" to "lone\nbreak", must survive. A value holding " ;",
  // blanks at its ends, or the escape text itself comes back changed.
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(read[i] == records[i], i < 4) << values[i];
}

// A book held packed reaches the store as the same bytes as its records,
// and comes back as the records do, whatever sections lie around it.
TEST_F(SysCommandTest, APackedBookIsStoredAndReadAsItsRecordsAre) {
  const std::string values[] = {"plain", "a, b = c (d);e", "two\r\nlines", "lone\nbreak", "holds ;A=1", "ends blank ",
                                "",      "<+Nx7Ytsc/>"};
  QVPropertyVector records;
  for (const std::string& value : values) records.push_back(QVProperty{{"CRTSQN", "1"}, {"CRTNDR", value}});
  // A last record holding only an empty AGNNDR checks that a record with nothing but an empty
  // value is kept.
  records.push_back(QVProperty{{"AGNNDR", ""}});
  // The sections before and after must survive, and HKRECVINFO's OLD=1 must be replaced, in both
  // writes.
  const std::string around = "[A]\r\nK=1\r\n[HKRECVINFO]\r\nOLD=1\r\n[Z]\r\nK=2\r\n";
  Data().SetText("X", around);
  SysCommand::SetIniPlusSection("X", "HKRECVINFO", records);
  const std::string asRecords = Data().Text("X").value();
  // Restored so that the packed book's write starts from the same text as the records' write did.
  Data().SetText("X", around);
  SysCommand::SetIniPlusSection("X", "HKRECVINFO", RecordBook(records));
  EXPECT_EQ(Data().Text("X").value(), asRecords);

  QVPropertyVector read;
  SysCommand::GetIniPlusSection("X", "HKRECVINFO", read);
  RecordBook book;
  // Holds a record first, so the size check shows the book is replaced, not appended to.
  book.push_back(QVProperty{{"GONE", "x"}});
  SysCommand::GetIniPlusSection("X", "HKRECVINFO", book);
  EXPECT_TRUE(book == read);
  EXPECT_EQ(book.size(), records.size());
}

// The store reaches its file as a NUL-terminated text: a value holding a
// NUL comes back cut there, the fields written after it (in key order) and
// every later record not at all.
TEST_F(SysCommandTest, ASectionReadBackEndsAtTheFirstNul) {
  const QVPropertyVector records{QVProperty{{"CRTSQN", "N01"}, {"CRTNDR", std::string("NA\0ME", 5)}},
                                 QVProperty{{"CRTSQN", "N02"}, {"CRTNDR", "CLEAN TWO"}}};
  const QVPropertyVector read = SysCommand::IniPlusSectionReadBack(records);
  // CRTNDR sorts before CRTSQN, so the first record keeps only CRTNDR cut to "NA", and the second
  // record is lost with the rest of the text.
  EXPECT_EQ(read, QVPropertyVector{(QVProperty{{"CRTNDR", "NA"}})});
}

TEST_F(SysCommandTest, ScalarItemsAndHandles) {
  Data().SetItem("B", "1");
  EXPECT_TRUE(SysCommand::GetBool("B"));
  int marker = 0;
  EXPECT_FALSE(SysCommand::HasHandle("H"));
  SysCommand::SetHandle("H", &marker);
  EXPECT_TRUE(SysCommand::HasHandle("H"));
  EXPECT_EQ(SysCommand::GetHandle("H"), &marker);
  SysCommand::RemoveHandle("H");
  // Removing a handle that is no longer there must not throw.
  SysCommand::RemoveHandle("H");  // reports nothing
  EXPECT_FALSE(SysCommand::HasHandle("H"));
  // Asking for a missing handle throws a text that names its key.
  EXPECT_EQ(Thrown([] { SysCommand::GetHandle("H"); }), "kv: no handle \"H\"");
}

TEST_F(SysCommandTest, EmptyTableSectionLeavesTheMakersRecordButReplacesTheMap) {
  Data().SetIni("T", "[S]\r\nA=1\r\n");
  QVProperty record;
  record["kept"] = "1";
  // MISSING answers an empty text: the QVProperty form keeps "kept", while the map form below is
  // emptied.
  SysCommand::GetIniSection("T", "MISSING", record);
  EXPECT_EQ(record["kept"], "1");
  Property map{{"kept", "1"}};
  SysCommand::GetIniSection("T", "MISSING", map);
  EXPECT_TRUE(map.empty());
}

// Runs without the fixture, so KV::Instance is not called in this test. GetString must throw,
// while HasHandle answers false and RemoveHandle returns quietly.
TEST(SysCommandUnbound, ThrowsExceptTheHandleQueries) {
  EXPECT_THROW(SysCommand::GetString("K"), TException);
  EXPECT_FALSE(SysCommand::HasHandle("K"));
  SysCommand::RemoveHandle("K");
}

}  // namespace
