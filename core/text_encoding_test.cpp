#include "core/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <unicode/utf8.h>

#include "platform/win32/code_pages.h"

namespace {

std::string In(UINT codePage, const std::u16string& text) { return kst::win32::FromWide(codePage, text); }

TEST(TextEncoding, ReadableIsWholeCharactersOfTheCodePage) {
  const struct {
    const char* name;
    UINT codePage;
    std::string bytes;
    bool readable;
  } cases[] = {
      {"ASCII", 950, "NAME, \"X\"", true},
      {"a Big5 character", 950, "\xA4\x40", true},
      {"a user-defined Big5 character", 950, "\x81\x40", true},
      {"a lone 80 in Big5", 950, "NAME\x80", false},
      {"80 as a Big5 trail byte", 950, "\x81\x80", false},
      {"80 in GBK, the euro", 936, "EUR\x80", true},
      {"a lone FF in GBK", 936, "A\xFF", false},
      {"a lone FF in Big5", 950, "A\xFF", false},
      {"a lead byte before a quote in GBK", 936, "NAME\x81\"X\"", false},
      {"a lead byte before a quote in Big5", 950, "NAME\x81\"X\"", false},
      {"a lead byte at the end", 936, "AB\x81", false},
      {"UTF-8", CP_UTF8, "\xE9\x99\x88", true},
      {"an overlong UTF-8 form", CP_UTF8, "\xC0\x80", false},
      {"FF as a GBK trail byte", 936, "\xB0\xFF", false},
      {"FF as a Big5 trail byte", 950, "\xA4\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TextEncoding::Readable(c.codePage, c.bytes), c.readable) << c.name;
}

// The lines of a text, each the answer of Weigh over the user's code page
// (936 or 950), the other Chinese one and UTF-8: the code page, or none
// with the equally plausible readings and the index of the first line
// they read differently.
TEST(TextEncoding, TheReadingsOfEveryLineAreWeighedAgainstEachOther) {
  const std::string titles = "Payee No.,Account,Name and address";
  const std::u16string book = u"陈大文 香港湾仔告士打道128号祥丰大厦15楼,上海申江有限公司,深圳分行";
  const std::u16string traditional = u"陳大文 香港灣仔告士打道128號祥豐大廈15樓,上海申江有限公司,深圳分行";
  // Two characters of UTF-8 ("誓鱬"), which GBK reads as three ("瑾撻爆")
  // and Big5 not at all.
  const std::string tie = "\xE8\xAA\x93\xE9\xB1\xAC";
  const struct {
    const char* name;
    UINT user;
    std::vector<std::string> lines;
    UINT codePage;
    std::vector<UINT> candidates;
    std::size_t first;
  } cases[] = {
      {"ASCII alone", 936, {titles, "E01,A01,NAME"}, 936, {}, 0},
      {"ASCII alone under 950", 950, {titles, "E01,A01,NAME"}, 950, {}, 0},
      {"a GBK book", 936, {titles, "E01,A01," + In(936, book)}, 936, {}, 0},
      {"a GBK book under 950", 950, {titles, "E01,A01," + In(936, book)}, 936, {}, 0},
      {"a Big5 book", 950, {titles, "E01,A01," + In(950, traditional)}, 950, {}, 0},
      {"a Big5 book under 936", 936, {titles, "E01,A01," + In(950, traditional)}, 950, {}, 0},
      {"a UTF-8 book", 936, {titles, "E01,A01," + In(CP_UTF8, book)}, CP_UTF8, {}, 0},
      {"a UTF-8 book under 950", 950, {titles, "E01,A01," + In(CP_UTF8, traditional)}, CP_UTF8, {}, 0},
      // "лС÷": letters of another script and a Latin-1 symbol.
      {"GBK that is valid UTF-8", 936, {titles, "E01,A01," + In(936, u"谢小梅"), "E02,A02," + In(936, u"肖小梅")}, 936,
       {}, 0},
      {"two GBK characters, valid UTF-8 and Big5 too", 936, {titles, "E02,A02," + In(936, u"谢小")}, 936, {}, 0},
      {"two GBK characters under 950, rare ones in Big5", 950, {titles, "E02,A02," + In(936, u"谢小")}, 936, {}, 0},
      {"a company in GBK, rarer characters in Big5", 950, {titles, "E01,A01," + In(936, u"深圳华南贸易有限公司")}, 936,
       {}, 0},
      // "綠瓣地": as common in GBK as in Big5, but only Big5's begins with a
      // family name.
      {"a Big5 name GBK reads as common characters", 936, {titles, "E01,A01," + In(950, u"鄭國華")}, 950, {}, 0},
      // "景豪": common characters in Big5 as well, and neither begins with a
      // family name: the user's code page is contested, the clerk decides.
      {"a GBK name Big5 reads as common characters", 950, {titles, "E01,A01," + In(936, u"春花")}, 950, {950, 936},
       1},
      {"a Big5 name under 950", 950, {titles, "E01,A01," + In(950, u"鄭國華")}, 950, {}, 0},
      {"two UTF-8 characters, valid GBK too", 936, {titles, "E01,A01," + In(CP_UTF8, u"陈大")}, CP_UTF8, {}, 0},
      {"a UTF-8 emoji, two rare characters in GBK", 936, {titles, "E01,A01,EMOJI " + In(CP_UTF8, u"\U0001F600")},
       CP_UTF8, {}, 0},
      {"a line only GBK reads", 936, {titles, "E01,A01,\x81\x80", "E02,A02," + In(936, u"谢小")}, 936, {}, 0},
      {"a line none reads", 936, {titles, "E01,A01,A\xFF"}, 936, {}, 0},
      {"a Big5 line with a lone 80", 950, {titles, "E01,A01," + In(950, u"其他銀行") + ",NAME\x80"}, 950, {}, 0},
      {"as plausible in GBK as in UTF-8, under 936", 936, {titles, "E01,A01," + tie}, 936, {936, CP_UTF8}, 1},
      {"as plausible in GBK as in UTF-8, which Big5 does not read",
       950,
       {titles, "E01,A01,NAME", "E02,A02," + tie},
       0,
       {936, CP_UTF8},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<UINT> pages{c.user, c.user == 936 ? 950u : 936u, CP_UTF8};
    std::vector<std::string_view> lines(c.lines.begin(), c.lines.end());
    const TextEncoding::Verdict verdict = TextEncoding::Weigh(lines, pages);
    EXPECT_EQ(verdict.codePage, c.codePage);
    EXPECT_EQ(verdict.candidates, c.candidates);
    if (!c.candidates.empty()) {
      EXPECT_EQ(verdict.firstDifference, c.first);
    }
  }
}

// A "?" a line holds itself is no undecodable unit of any reading: a short
// list whose names or addresses hold one is weighed as one without it.
TEST(TextEncoding, AFilesOwnQuestionMarkWeighsNothing) {
  const std::string titles = "Payee No.,Account,Name and address";
  const struct {
    const char* name;
    UINT user;
    std::u16string text;
    UINT written;
  } cases[] = {
      {"one Big5 character under 936", 936, u"陳", 950},
      {"one GBK character under 950", 950, u"陈", 936},
      // "景" in Big5: both common, no family name; the readings contest.
      {"one GBK character under 950, no family name", 950, u"春", 936},
      {"a Big5 name under 936", 936, u"鄭國華", 950},
      {"a GBK name and address under 950", 950, u"陈大文 香港", 936},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<UINT> pages{c.user, c.user == 936 ? 950u : 936u, CP_UTF8};
    const std::string plain = "E01,A01," + In(c.written, c.text);
    const TextEncoding::Verdict without = TextEncoding::Weigh({titles, plain}, pages);
    for (const std::string& marked : {plain + "?", "E01,A01,?" + In(c.written, c.text), plain + " ROOM ? ?"}) {
      const TextEncoding::Verdict with = TextEncoding::Weigh({titles, marked}, pages);
      EXPECT_EQ(with.codePage, without.codePage) << marked;
      EXPECT_EQ(with.candidates, without.candidates) << marked;
    }
  }
}

// A long text is weighed whole: many Big5 lines outweigh a few GBK
// characters, and one line that Big5 cannot read does not hand the text
// to GBK, which reads everything.
TEST(TextEncoding, ALongTextIsWeighedWhole) {
  std::vector<std::string> text{"Payee No.,Account,Name and address"};
  for (int i = 0; i < 2000; ++i) text.push_back("E" + std::to_string(i) + ",A01," + In(950, u"陳大文 香港灣仔"));
  text.push_back("E9,A09," + In(936, u"谢小"));
  text.push_back("E10,A10,NAME\xA4\x80");
  std::vector<std::string_view> lines(text.begin(), text.end());
  for (const UINT user : {936u, 950u}) {
    const std::vector<UINT> pages{user, user == 936 ? 950u : 936u, CP_UTF8};
    EXPECT_EQ(TextEncoding::Weigh(lines, pages).codePage, 950u) << user;
  }
}

// A byte-order mark decides UTF-8 or UTF-16 in either byte order; UTF-16
// reads as UTF-8 of its characters, a unit that is none as FF.
TEST(TextEncoding, AByteOrderMarkDecidesAndUtf16ReadsAsUtf8) {
  const struct {
    const char* name;
    std::string text;
    UINT codePage;  // 0: no mark
    std::string utf8;
  } cases[] = {
      {"UTF-8", "\xEF\xBB\xBF" "A", CP_UTF8, ""},
      {"UTF-16LE", std::string("\xFF\xFE" "A\0\x08\x4E", 6), TextEncoding::kUtf16Le, "A" + In(CP_UTF8, u"丈")},
      {"UTF-16BE", std::string("\xFE\xFF\0A\x4E\x08", 6), TextEncoding::kUtf16Be, "A" + In(CP_UTF8, u"丈")},
      {"a pair of surrogates", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), TextEncoding::kUtf16Be,
       In(CP_UTF8, u"\U0001F600")},
      {"a lone surrogate", std::string("\xFF\xFE\x3D\xD8" "A\0", 6), TextEncoding::kUtf16Le, "\xFF" "A"},
      {"a trail surrogate first", std::string("\xFF\xFE\x00\xDE\x3D\xD8", 6), TextEncoding::kUtf16Le, "\xFF\xFF"},
      {"an odd last byte", std::string("\xFF\xFE" "A\0B", 5), TextEncoding::kUtf16Le, "A\xFF"},
      {"a NUL", std::string("\xFF\xFE\0\0", 4), TextEncoding::kUtf16Le, std::string(1, '\0')},
      {"no mark", "AB", 0, ""},
      {"a UTF-16 mark cut short", "\xFF", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TextEncoding::Mark> mark = TextEncoding::MarkOf(c.text);
    ASSERT_EQ(mark ? mark->codePage : 0u, c.codePage);
    if (!mark || mark->codePage == CP_UTF8) continue;
    EXPECT_EQ(TextEncoding::Utf8OfUtf16(std::string_view(c.text).substr(mark->length),
                                        mark->codePage == TextEncoding::kUtf16Be),
              c.utf8);
  }
}

// Weigh reads a line of ASCII and GBK or Big5 pairs from a table of each
// pair read alone, and UTF-8 by ICU's macros, not by the converter: that
// holds only while the converter reads a pair alike wherever it stands and
// makes one "?" of each ill-formed part of UTF-8 where the macros see one;
// Readable tells UTF-8 by the macros alone, as the strict reading would.
TEST(TextEncoding, TheConverterReadsAsTheReadingsTablesAssume) {
  for (const UINT codePage : {936u, 950u}) {
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0; trail <= 0xFF; ++trail) {
        const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
        // The table answers Readable before its rule against FF is asked.
        if (trail == 0xFF) {
          EXPECT_FALSE(TextEncoding::Readable(codePage, pair)) << codePage << ": " << std::hex << lead;
        }
        char16_t alone[2];
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, pair.data(), 2, alone, 2) != 1) continue;
        EXPECT_EQ(kst::win32::ToWide(codePage, "A" + pair + pair + "," + pair),
                  std::u16string(u"A") + alone[0] + alone[0] + u',' + alone[0])
            << codePage << ": " << std::hex << lead << ' ' << trail;
      }
    }
  }
  // Every string of up to three bytes of those that begin, continue or
  // break UTF-8 sequences (an ASCII byte after a cut sequence included).
  const unsigned char bytes[] = {0x41, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::vector<std::string> texts{""};
  for (int length = 0; length < 3; ++length)
    for (std::size_t t = texts.size(); t-- > 0;)
      if (texts[t].size() == static_cast<std::size_t>(length))
        for (const unsigned char byte : bytes) texts.push_back(texts[t] + static_cast<char>(byte));
  for (std::string text : texts) {
    text = "\xE4\xB8\x88" + text + "\xEF\xBC\x8C";
    std::u16string macros;
    const auto* units = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::int32_t i = 0, n = static_cast<std::int32_t>(text.size()); i < n;) {
      UChar32 c;
      U8_NEXT(units, i, n, c);
      if (c < 0) c = u'?';
      macros += static_cast<char16_t>(c);
    }
    std::string shown;
    for (const char byte : text) shown += std::to_string(static_cast<unsigned char>(byte)) + ' ';
    EXPECT_EQ(kst::win32::ToWide(CP_UTF8, text), macros) << shown;
    EXPECT_EQ(TextEncoding::Readable(CP_UTF8, text), MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                                         static_cast<int>(text.size()), nullptr, 0) > 0)
        << shown;
  }
}

// A line's price read from its bytes is the price of the characters the
// converter reads in it, for every line: ill-formed pairs and bytes of GBK
// and Big5, ill-formed UTF-8, the line's own "?" (after a lead byte among
// them), family names where a name may begin and elsewhere.
TEST(TextEncoding, ALinesPriceIsThatOfTheConvertersReading) {
  const std::vector<std::string> lines = {
      "",
      "E01,A01,NAME?",
      "E01,A01," + In(936, u"陈大文 香港湾仔,陈") + "?" + In(936, u"陈"),
      "E01,A01," + In(950, u"陳大文 香港灣仔,鄭國華"),
      "E01,A01," + In(CP_UTF8, u"陈大文,\U0001F600 лС÷"),
      // A GBK pair Big5 does not read, before ASCII, a pair and a lead.
      "\x81\x80" "A\xB0\xA1\x81\x40\x81",
      "\x80\x80\xFF\xFF\x81\xFF\x81?\xA4?\xA4\x40\xA4",
      "A\xFF" "B\x80" "C\x81" "\"X\"\x81\x81\x81",
      "?\x81?" "?\xC0\x80?" "\xE0\x80" "A\xED\xA0\x80\xF4\x90\x80\x80\xE9\x99",
      "\xE8\xAA\x93\xE9\xB1\xAC" "," "\xE9\x99\x88",
      std::string("NUL\0\x81\0\xA4\0", 9),
  };
  auto check = [](UINT codePage, const std::string& line) {
    EXPECT_EQ(TextEncoding::PriceLine(codePage, line),
              TextEncoding::PriceCharacters(kst::win32::ToWide(codePage, line), line))
        << codePage << ": " << ::testing::PrintToString(line);
  };
  for (const std::string& line : lines)
    for (const UINT codePage : {936u, 950u, static_cast<UINT>(CP_UTF8)}) check(codePage, line);
  // Every byte beyond ASCII before every byte, twice over and before a
  // "?", then that byte before what follows it and alone at the end.
  for (const UINT codePage : {936u, 950u}) {
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
      for (unsigned trail = 0; trail <= 0xFF; ++trail) {
        const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
        check(codePage, "A" + pair + pair + "?" + pair + std::string(1, static_cast<char>(lead)));
      }
    }
  }
}

}  // namespace
