#include "client/txr/txr.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "client/txr/txr_text.h"
#include "core/chinese_literal.h"
#include "platform/win32/libraries.h"

namespace {

using GetStringFn = int (*)(const char*, int, int, int, unsigned char, char**, int*);
using ConvertFn = int (*)(const char*, int, char**);
using MappedFn = int (*)(const char*, int, int, char**, int*);
using VclFn = int (*)(const char*, int, int, const char*, int, char**, int*);
using CharsetFn = int (*)(int32_t*);
using FreeFn = void (*)(void*);

template <class F>
F Bind(const char* name) {
  HMODULE h = LoadLibraryA("txr.dll");
  return kst::libraries::EntryAs<F>(GetProcAddress(h, name));
}

class Txr : public ::testing::Test {
 protected:
  void SetUp() override { kst_client::txr::Register(); }

  // Calls GetString and returns (result, text), releasing the buffer.
  std::pair<int, std::string> Message(const std::string& text, int cp) {
    char* buf = nullptr;
    int len = 0;
    int r = Bind<GetStringFn>("GetString")(text.data(), static_cast<int>(text.size()), cp, 1, 0, &buf, &len);
    std::string out = buf ? std::string(buf, len) : "";
    if (buf) Bind<FreeFn>("FreeBuffer")(buf);
    return {r, out};
  }
};

// The demo catalogues hold the same codes in all three languages, every
// line of them is read (a text, a comment or a blank line: none is refused),
// and every traditional text has a Big5 form (a missing character would
// come out "?").
TEST_F(Txr, DemoCataloguesAreCompleteInEveryCodePage) {
  const kst_client::txr::Catalogue cat = kst_client::txr::LoadCatalogue(kst_client::txr::ProfileFolder());
  EXPECT_EQ(cat.error, "");
  EXPECT_TRUE(cat.faults.empty()) << cat.faults.front().file << " " << cat.faults.front().lacks;
  ASSERT_FALSE(cat.messages.at(936).empty());
  std::set<std::string> codes;
  for (const auto& [code, text] : cat.messages.at(936)) codes.insert(code);
  for (int cp : {950, 437}) {
    std::set<std::string> other;
    for (const auto& [code, text] : cat.messages.at(cp)) other.insert(code);
    EXPECT_EQ(other, codes) << cp;
  }
  for (int cp : {936, 950})
    for (const auto& [code, text] : cat.messages.at(cp))
      EXPECT_EQ(kst_client::txr::ToUtf8(cp, text).find('?'), std::string::npos) << cp << " " << code;
  EXPECT_EQ(cat.charset, 936);
}

TEST_F(Txr, MessageArgumentsFillTheirPlaces) {
  kst_client::txr::SetMessage(936, "KSTT001", "from %1 to %2");
  kst_client::txr::SetMessage(936, "KSTT002", "plain");
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"code alone", "KSTT002", "plain"},
      {"semicolon arguments", "KSTT001  ;a ;b", "from a to b"},
      {"blank argument", "KSTT001 x", "from x to "},
      {"blank argument, then semicolon arguments", "KSTT001 x ;y", "from x to y"},
      {"argument without a place is appended", "KSTT002  ;9999", "plain 9999"},
  };
  for (const auto& c : cases) {
    auto [r, text] = Message(c.text, 936);
    EXPECT_EQ(r, 0) << c.name;
    EXPECT_EQ(text, c.expected) << c.name;
  }
  EXPECT_NE(Message("KSTT999", 936).first, 0);
  EXPECT_NE(Message("KSTT002", 1252).first, 0);
  EXPECT_EQ(kst_client::txr::OutstandingBuffers(), 0);
}

TEST_F(Txr, DemoMessagesAnswerInTheAskedCodePage) {
  EXPECT_EQ(Message("QVFR003", 936).second, "\xCC\xE1\xCA\xBE");  // GBK
  EXPECT_EQ(Message("QVFR003", 950).second, "\xB4\xA3\xA5\xDC");  // Big5
  EXPECT_EQ(Message("QVFR011 9999", 437).second, "More than 9999 rows; the data cannot be processed.");
}

// The mapped strings are a look-up in the library's resources, not a
// conversion: a text of the catalogue comes in the asked code page, any
// other text (a table value already in the user's language, or one the
// catalogue lacks) comes back as it is.
TEST_F(Txr, MappedStringsAreALookUp) {
  const struct {
    const char* name;
    std::string text;
    int cp;
    std::string expected;
  } rows[] = {
      {"catalogue text under 950", GBK("港币"), 950, BIG5("港幣")},
      {"catalogue text under 437", GBK("港币"), 437, "HKD"},
      {"catalogue text under 936", GBK("港币"), 936, GBK("港币")},
      {"already traditional under 950", BIG5("港幣"), 950, BIG5("港幣")},
      {"already English under 437", "HKD", 437, "HKD"},
      {"text the catalogue lacks under 950", GBK("国家"), 950, GBK("国家")},
      {"text the catalogue lacks under 437", GBK("国家"), 437, GBK("国家")},
      {"part of a catalogue text", GBK("港"), 950, GBK("港")},
      {"empty", "", 950, ""},
  };
  for (const auto& row : rows) {
    char* buf = nullptr;
    int len = -1;
    EXPECT_EQ(Bind<MappedFn>("GetMappedString")(row.text.data(), static_cast<int>(row.text.size()), row.cp, &buf, &len),
              0)
        << row.name;
    EXPECT_EQ(std::string(buf, len), row.expected) << row.name;
    Bind<FreeFn>("FreeBuffer")(buf);
  }
  EXPECT_EQ(kst_client::txr::OutstandingBuffers(), 0);
}

// A catalogue text needs a form in each code page the library answers in:
// one that Big5 cannot write is reported and left out of both.
TEST_F(Txr, AMappedTextWithoutATraditionalFormIsReported) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("txr_mapped_" + std::to_string(::getpid()));
  fs::create_directories(dir / "txr");
  std::ofstream(dir / "txr" / "mapped.437.txt") << "\xE6\xB8\xAF=port\n\xE2\x94\x85=dots\n";  // 港; U+2505
  const kst_client::txr::Catalogue cat = kst_client::txr::LoadCatalogue(dir.string());
  EXPECT_NE(cat.error.find("mapped.437.txt:2: U+2505"), std::string::npos) << cat.error;
  EXPECT_EQ(cat.mapped.at(950).size(), 1u);
  EXPECT_EQ(cat.mapped.at(437).size(), 1u);
  EXPECT_EQ(cat.mapped.at(437).at(GBK("港")), "port");
  fs::remove_all(dir);
}

TEST_F(Txr, GbBig5ConversionsKeepTheLength) {
  // "国 A" in GBK; "國 A" in Big5. The single-byte euro sign of GBK and a lone
  // lead byte at the end keep their one byte each.
  const std::string gbk = "\xB9\xFA A";
  char* buf = nullptr;
  ASSERT_EQ(Bind<ConvertFn>("GB2Big5")(gbk.data(), 4, &buf), 0);
  EXPECT_EQ(std::string(buf, 4), "\xB0\xEA A");
  std::string big5(buf, 4);
  Bind<FreeFn>("FreeBuffer")(buf);
  ASSERT_EQ(Bind<ConvertFn>("Big52GB")(big5.data(), 4, &buf), 0);
  EXPECT_EQ(std::string(buf, 4), gbk);
  Bind<FreeFn>("FreeBuffer")(buf);
  EXPECT_EQ(kst_client::txr::GbToBig5SameLength("\x80\xB9\xFA\xB9"), "?\xB0\xEA?");
  EXPECT_EQ(kst_client::txr::OutstandingBuffers(), 0);
}

// Characters both scripts write alike have nothing to become; the others
// take their usual other form.
TEST_F(Txr, GbBig5ConversionsChangeOnlyWhatTheOtherScriptWritesOtherwise) {
  struct Row {
    const char* name;
    std::string gbk, big5;
  } rows[] = {
      {"same in both", GBK("俱沉著藉姊阪舍杆喂挽漓箝跤"), BIG5("俱沉著藉姊阪舍杆喂挽漓箝跤")},
      {"club", GBK("俱乐部"), BIG5("俱樂部")},
      {"country", GBK("国家"), BIG5("國家")},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(kst_client::txr::GbToBig5SameLength(row.gbk), row.big5) << row.name;
    EXPECT_EQ(kst_client::txr::Big5ToGbSameLength(row.big5), row.gbk) << row.name;
  }
}

TEST_F(Txr, FormTextsComeAsLengthPrefixedTriples) {
  kst_client::txr::AddFormText(936, "Kestrum", "TFrm", {"btnOK", "Caption", "OK"});
  char* buf = nullptr;
  int len = 0;
  ASSERT_EQ(Bind<VclFn>("GetVCLString")("Kestrum", 7, 936, "TFrm", 4, &buf, &len), 0);
  const std::string expected("\x05\0\0\0btnOK\x07\0\0\0Caption\x02\0\0\0OK", 26);
  EXPECT_EQ(std::string(buf, len), expected);
  Bind<FreeFn>("FreeBuffer")(buf);
  buf = nullptr;
  EXPECT_EQ(Bind<VclFn>("GetVCLString")("Kestrum", 7, 950, "TFrm", 4, &buf, &len), 0);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(buf, nullptr);
}

TEST_F(Txr, CharsetComesFromProfileAndFailsOnRequest) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("txr_profile_" + std::to_string(::getpid()));
  fs::create_directories(dir / "txr");
  std::ofstream(dir / "txr" / "settings.txt") << "Charset=950\n";
  kst_client::txr::SetProfileFolder(dir.string());
  int32_t cp = -1;
  EXPECT_EQ(Bind<CharsetFn>("GetCurrentCharset")(&cp), 0);
  EXPECT_EQ(cp, 950);
  kst_client::txr::InjectedFaults().charset = true;
  EXPECT_NE(Bind<CharsetFn>("GetCurrentCharset")(&cp), 0);
  fs::remove_all(dir);
}

// A catalogue text that has no form in its code page is the catalogue's
// fault: named with its file and line, never handed out with "?" in it.
TEST_F(Txr, ACatalogueTextWithoutAFormIsReported) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("txr_catalogue_" + std::to_string(::getpid()));
  fs::create_directories(dir / "txr");
  std::ofstream(dir / "txr" / "messages.950.txt") << "# traditional\nKSTT001=ok\nKSTT002=\xE4\xBB\xAC\n";
  const kst_client::txr::Catalogue cat = kst_client::txr::LoadCatalogue(dir.string());
  EXPECT_NE(cat.error.find("messages.950.txt:3: U+4EEC"), std::string::npos) << cat.error;
  EXPECT_EQ(cat.messages.at(950).count("KSTT001"), 1u);
  EXPECT_EQ(cat.messages.at(950).count("KSTT002"), 0u);
  fs::remove_all(dir);
}

// Every line of a catalogue file is a text (CODE=TEXT; in the form texts
// Control.Property=Text under a [section]), a comment or blank: any other
// line (a text cut in two, a fragment an edit left behind) is refused,
// naming its file and line, never passed over.
TEST_F(Txr, ALineThatIsNoTextIsRefusedNamingItsFileAndLine) {
  namespace fs = std::filesystem;
  const struct {
    const char* file;
    const char* text;
    const char* error;
  } rows[] = {
      {"messages.936.txt", "KSTT001=ok\n\xE5\xAE\xB9\xE8\x87\xAA\n", "messages.936.txt:2: no \"=\" between a code"},
      {"messages.950.txt", "# a note\n\nKSTT001=ok\n=lost\n", "messages.950.txt:4: no code before \"=\""},
      {"messages.437.txt", "KSTT001=ok\n  the end of a text\n", "messages.437.txt:2: no \"=\""},
      {"messages.936.txt", "KSTT001=ok\nKSTT002=two\nKSTT001=dup\n",
       "messages.936.txt:3: KSTT001 is given twice, on lines 1 and 3: keep one of them"},
      {"mapped.437.txt", "\xE6\xB8\xAF=port\nharbour\n", "mapped.437.txt:2: no \"=\""},
      {"settings.txt", "Charset=936\nCharset 950\n", "settings.txt:2: no \"=\""},
      {"forms.936.txt", "[TFoo]\nbtnOk.Caption=OK\nCaption OK\n", "forms.936.txt:3: no Control.Property=Text"},
      {"forms.950.txt", "btnOk.Caption=OK\n[TFoo]\n", "forms.950.txt:1: a text before the first [section]"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const fs::path dir = fs::temp_directory_path() / ("txr_lines_" + std::to_string(::getpid()));
    fs::create_directories(dir / "txr");
    std::ofstream(dir / "txr" / row.file) << row.text;
    const kst_client::txr::Catalogue cat = kst_client::txr::LoadCatalogue(dir.string());
    EXPECT_NE(cat.error.find(row.error), std::string::npos) << cat.error;
    ASSERT_EQ(cat.faults.size(), 1u);
    EXPECT_EQ(cat.faults[0].file, std::string("txr/") + row.file);
    fs::remove_all(dir);
  }
}

TEST_F(Txr, ReleasingAForeignPointerIsCounted) {
  int x = 0;
  Bind<FreeFn>("FreeBuffer")(&x);
  EXPECT_EQ(kst_client::txr::UnknownFrees(), 1);
}

}  // namespace
