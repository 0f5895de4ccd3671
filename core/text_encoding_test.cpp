#include "core/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  };
  for (const auto& c : cases) EXPECT_EQ(TextEncoding::Readable(c.codePage, c.bytes), c.readable) << c.name;
}

// The lines of a text, each the answer of Weigh over GBK, Big5 and UTF-8 in
// that order (the system's code page first): the code page, or none with
// the candidates and the index of the first line they read differently.
TEST(TextEncoding, TheEvidenceOfEveryLineDecidesOrNothingDoes) {
  const std::string titles = "Payee No.,Account,Name and address";
  const std::u16string book = u"陈大文 香港湾仔告士打道128号祥丰大厦15楼,上海申江有限公司,深圳分行";
  const std::u16string traditional = u"陳大文 香港灣仔告士打道128號祥豐大廈15樓,上海申江有限公司,深圳分行";
  const struct {
    const char* name;
    std::vector<std::string> lines;
    UINT codePage;
    std::vector<UINT> candidates;
    std::size_t first;
  } cases[] = {
      {"ASCII alone", {titles, "E01,A01,NAME"}, 936, {}, 0},
      {"a GBK book", {titles, "E01,A01," + In(936, book)}, 936, {}, 0},
      {"a Big5 book", {titles, "E01,A01," + In(950, traditional)}, 950, {}, 0},
      {"a UTF-8 book", {titles, "E01,A01," + In(CP_UTF8, book)}, CP_UTF8, {}, 0},
      {"a line only GBK reads", {titles, "E01,A01,\x81\x80", "E02,A02," + In(936, u"谢小")}, 936, {}, 0},
      {"a line none reads", {titles, "E01,A01,A\xFF"}, 936, {}, 0},
      {"two GBK characters, valid UTF-8 and Big5 too",
       {titles, "E01,A01,NAME", "E02,A02," + In(936, u"谢小")},
       0,
       {936, 950, CP_UTF8},
       2},
      {"ten GBK characters, valid Big5 too", {titles, "E01,A01," + In(936, u"深圳华南贸易有限公司")}, 0, {936, 950}, 1},
      {"two UTF-8 characters, valid GBK too", {titles, "E01,A01," + In(CP_UTF8, u"陈大")}, 0, {936, CP_UTF8}, 1},
  };
  const UINT pages[] = {936, 950, CP_UTF8};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string_view> lines(c.lines.begin(), c.lines.end());
    const TextEncoding::Verdict verdict = TextEncoding::Weigh(lines, pages);
    EXPECT_EQ(verdict.codePage, c.codePage);
    EXPECT_EQ(verdict.candidates, c.candidates);
    if (c.codePage == 0) {
      EXPECT_EQ(verdict.firstDifference, c.first);
    }
  }
}

// A text longer than the detector looks at is weighed in pieces, all of
// them: a book of many lines, each a few characters.
TEST(TextEncoding, ALongTextIsWeighedWhole) {
  std::vector<std::string> text{"Payee No.,Account,Name and address"};
  for (int i = 0; i < 2000; ++i) text.push_back("E" + std::to_string(i) + ",A01," + In(950, u"陳大文 香港灣仔"));
  std::vector<std::string_view> lines(text.begin(), text.end());
  const UINT pages[] = {936, 950, CP_UTF8};
  EXPECT_EQ(TextEncoding::Weigh(lines, pages).codePage, 950u);
  text.push_back("E9,A09," + In(936, u"谢小"));
  lines.assign(text.begin(), text.end());
  EXPECT_EQ(TextEncoding::Weigh(lines, pages).codePage, 950u) << "two GBK characters are no evidence against it";
}

}  // namespace
