/*
 * Tests the TXR wrappers against kst_client's registered test language library. SetUp binds it and
 * gives two message codes 936 texts. Bytes builds the count-prefixed form GetVCLString reads, so
 * tests can hand it exact buffers, broken ones included. TearDown checks that no library buffer is
 * left outstanding.
 */
#include "host/txr.h"

#include <gtest/gtest.h>

#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "host/library_binding.h"

namespace {

class TxrWrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_client::txr::Register();
    EasyCom::LoadTxr("txr.dll");
    kst_client::txr::SetMessage(936, "QVFR003", "prompt");
    kst_client::txr::SetMessage(936, "QVMF101", "date %1 invalid");
  }
  void TearDown() override { EXPECT_EQ(kst_client::txr::OutstandingBuffers(), 0); }

  static std::string Bytes(std::initializer_list<std::string> strings) {
    std::string out;
    for (const auto& s : strings) {
      uint32_t n = static_cast<uint32_t>(s.size());
      // Each string is preceded by its length as four little-endian bytes: "OK" becomes 02 00 00
      // 00 followed by O and K.
      for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
      out += s;
    }
    return out;
  }
};

TEST_F(TxrWrappers, OnlyMessageCodesReachTheLibrary) {
  struct Case {
    const char* name;
    std::string text;
    bool looked_up;
    std::string expected;
  } cases[] = {
      {"seven bytes", "QVFR003", true, "prompt"},
      {"blank as eighth byte", "QVFR003 ", true, "prompt"},
      {"code with arguments, passed whole", "QVMF101  ;20110230", true, "date 20110230 invalid"},
      {"letter as eighth byte", "QVFR003X", false, "QVFR003X"},
      {"six bytes", "QVFR00", false, "QVFR00"},
      {"empty", "", false, ""},
      {"unknown code comes back unchanged", "1234567", true, "1234567"},
  };
  for (const auto& c : cases) {
    // Counting calls before and after tells whether the text reached the library at all.
    const int before = kst_client::txr::CallCount("GetString");
    EXPECT_EQ(TXR::GetString(c.text, 936, true), c.expected) << c.name;
    EXPECT_EQ(kst_client::txr::CallCount("GetString") - before, c.looked_up ? 1 : 0) << c.name;
  }
  // The last recorded call is the unknown code, the final case that was looked up; the constant
  // argument and the true flag both arrive as 1.
  const auto& last = kst_client::txr::Calls().back();
  EXPECT_EQ(last.text, "1234567");
  EXPECT_EQ(last.one, 1);
  EXPECT_EQ(last.flag, 1);
}

TEST_F(TxrWrappers, MissingEntryAndFailingCharsetThrow) {
  // Nulling the slot in the shared table is enough for the next GetString to throw before any
  // other check.
  EasyCom::EntryPoints().TXRGetString = nullptr;
  try {
    TXR::GetString("QVFR003", 936, false);
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "Get function address failed for GetString in TXR.");
  }
  kst_client::txr::InjectedFaults().charset = true;
  try {
    TXR::GetCurrentCharset();
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "Get current charset failed.");
  }
}

TEST_F(TxrWrappers, ControlTextsGroupByControlInBufferOrder) {
  // btnOK's two texts are split by lbl's; the result still holds them in one section, Caption
  // first.
  kst_client::txr::SetRawFormBuffer(
      "TFrm", Bytes({"btnOK", "Caption", "OK", "lbl", "Caption", "Name", "btnOK", "Hint", "Press"}));
  QVIniPlus out;
  // A stale section in out must vanish, since GetVCLString replaces the whole container.
  out["stale"];
  TXR::GetVCLString(out, "Kestrum", 936, "TFrm");
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out.GetSectionSize("btnOK"), 2);
  EXPECT_EQ(out.GetField("btnOK", "property", 0), "Caption");
  EXPECT_EQ(out.GetField("btnOK", "content", 1), "Press");
  EXPECT_EQ(out.GetField("lbl", "content", 0), "Name");
}

TEST_F(TxrWrappers, ShortControlTextBufferEndsTheReading) {
  struct Case {
    const char* name;
    std::string bytes;
    int records;
  } cases[] = {
      {"count past the end", Bytes({"a", "b", "c"}) + Bytes({"d", "e"}) + std::string("\x09\0\0\0xy", 6), 1},
      {"fewer than four bytes for a count", Bytes({"a", "b", "c"}) + std::string("\x01\0", 2), 1},
      {"three stray bytes at the end", Bytes({"a", "b", "c"}) + std::string("\x01\0\0", 3), 1},
      {"empty answer", "", 0},
  };
  // Each non-empty case keeps only the complete first triple: a count claiming 9 bytes with 2
  // left, or fewer than four bytes for a count, ends the reading.
  for (const auto& c : cases) {
    kst_client::txr::SetRawFormBuffer("TFrm", c.bytes);
    QVIniPlus out;
    TXR::GetVCLStrings(out, "TFrm");
    // GetSectionSize reports -1 for a section that is not there, which is what the empty answer
    // leaves.
    EXPECT_EQ(out.GetSectionSize("a"), c.records == 0 ? -1 : c.records) << c.name;
    EXPECT_EQ(out.size(), c.records == 0 ? 0u : 1u) << c.name;
  }
}

TEST_F(TxrWrappers, MappingByCodePage) {
  const std::string& gb = GBK("港币");  // a text of the library's catalogue
  const std::string& big5 = BIG5("港幣");
  EXPECT_EQ(TXR::GetMappedString(gb, 936), gb);
  // Under 936 the library is never asked.
  EXPECT_EQ(kst_client::txr::CallCount("GetMappedString"), 0);
  EXPECT_EQ(TXR::GetMappedString(gb, 950), big5);
  EXPECT_EQ(TXR::GetMappedString(gb, 437), "HKD");
  // What the library answers is taken, also a text it gives back unchanged.
  EXPECT_EQ(TXR::GetMappedString(GBK("国"), 950), GBK("国"));

  // With the mapping entry failing, 950 falls back to GB2Big5 and 437 returns the text unchanged.
  kst_client::txr::InjectedFaults().mapped = true;
  EXPECT_EQ(TXR::GetMappedString(gb, 950), big5);  // through GB2Big5
  EXPECT_EQ(TXR::GetMappedString(gb, 437), gb);
  // Once GB2Big5 fails too, the 950 fallback gives "" while Big52GB still works.
  kst_client::txr::InjectedFaults().gb2big5 = true;
  EXPECT_EQ(TXR::GB2Big5(gb), "");
  EXPECT_EQ(TXR::GetMappedString(gb, 950), "");
  EXPECT_EQ(TXR::Big52GB(big5), gb);
}

TEST_F(TxrWrappers, XmlCodePageIsBig5OnlyUnderBig5) {
  // Only 950 maps to itself; 437 and 936 both give 936.
  for (auto [charset, expected] : {std::pair{437, 936}, {936, 936}, {950, 950}}) {
    kst_client::txr::SetCharset(charset);
    EXPECT_EQ(TXR::GetXmlCodePage(), expected) << charset;
  }
}

}  // namespace
