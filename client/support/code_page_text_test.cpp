#include "client/support/code_page_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using kst_client::support::CodePageError;
using kst_client::support::CodePageToUtf8;
using kst_client::support::Loss;
using kst_client::support::Utf8ToCodePage;

TEST(CodePageText, ConvertsBothWaysWithTheHomeTables) {
  const struct {
    const char* name;
    int code_page;
    std::string utf8, bytes;
  } rows[] = {
      {"GBK", 936, "A\xE6\xB1\x87", "A\xBB\xE3"},                     // A汇
      {"Big5", 950, "\xE5\x8C\xAF", "\xB6\xD7"},                      // 匯
      {"GBK euro sign, one byte", 936, "\xE2\x82\xAC", "\x80"},       // €
      {"437 upper half", 437, "caf\xC3\xA9", "caf\x82"},              // café
      {"empty", 936, "", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Utf8ToCodePage(row.code_page, row.utf8), row.bytes) << row.name;
    EXPECT_EQ(CodePageToUtf8(row.code_page, row.bytes), row.utf8) << row.name;
  }
}

// What cannot be converted is an error by default, a visible '?' on request;
// never the input passed on, never an empty text.
TEST(CodePageText, WhatCannotBeConvertedIsRefusedOrMarked) {
  const struct {
    const char* name;
    bool to_code_page;
    int code_page;
    std::string input;
    std::string marked;
    const char* reason;
  } rows[] = {
      {"simplified character in Big5", true, 950, "x\xE6\xB1\x87", "x?", "U+6C47"},
      {"outside the BMP in GBK", true, 936, "\xF0\x9F\x98\x80", "?", "U+1F600"},
      {"Chinese in 437", true, 437, "\xE5\x9B\xBD", "?", "U+56FD"},
      {"malformed UTF-8", true, 936, "a\xFF", "a?", "not valid UTF-8"},
      {"lone lead byte of GBK", false, 936, "a\xBB", "a?", "no text of code page 936"},
      {"unassigned Big5 code", false, 950, "\xA3\xFE", "?", "no text of code page 950"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto convert = [&](Loss loss) {
      return row.to_code_page ? Utf8ToCodePage(row.code_page, row.input, loss)
                              : CodePageToUtf8(row.code_page, row.input, loss);
    };
    try {
      convert(Loss::kRefuse);
      ADD_FAILURE() << "converted";
    } catch (const CodePageError& e) {
      EXPECT_NE(std::string(e.what()).find(row.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(convert(Loss::kQuestionMark), row.marked);
  }
  EXPECT_THROW(Utf8ToCodePage(1252, "a", Loss::kQuestionMark), CodePageError);
}

// Every piece a code page cannot hold is named once, in its order; bytes
// that are no UTF-8 end where a character could no longer go on, so the
// text after them is read as it is.
TEST(CodePageText, EachPieceWithoutCodeIsNamedOnce) {
  const std::string jian = "\xE7\xAE\x80", dan = "\xE5\x8D\x95";  // 简 单: no Big5 codes
  const struct {
    const char* name;
    int code_page;
    std::string utf8;
    std::vector<std::string> named;
  } rows[] = {
      {"two simplified characters in Big5, each once", 950, jian + dan + " CO" + jian, {"U+7B80", "U+5355"}},
      {"a text Big5 holds", 950, "\xE5\x8C\xAF A", {}},
      {"outside the BMP in GBK", 936, "a\xF0\x9F\x98\x80", {"U+1F600"}},
      {"a lead byte before a letter keeps the letter", 950, "\xE4" "A" + jian,
       {"the byte 0xE4, which is no UTF-8", "U+7B80"}},
      {"a character cut short", 936, "\xE4\xB8" "AB", {"the bytes 0xE4 0xB8, which are no UTF-8"}},
      {"a byte that starts none", 936, "a\xFF\xFF", {"the byte 0xFF, which is no UTF-8"}},
  };
  for (const auto& row : rows) {
    std::vector<std::string> named;
    for (const auto& piece : kst_client::support::PiecesWithoutCode(row.code_page, row.utf8)) {
      EXPECT_NE(row.utf8.find(piece.bytes), std::string::npos) << row.name;
      named.push_back(piece.name);
    }
    EXPECT_EQ(named, row.named) << row.name;
  }
  EXPECT_THROW(kst_client::support::PiecesWithoutCode(1252, "a"), CodePageError);
}

TEST(CodePageText, WhereATextStopsBeingUtf8) {
  const struct {
    const char* name;
    std::string text;
    std::optional<std::size_t> at;
  } rows[] = {
      {"ASCII", "window TFrm", std::nullopt},
      {"Chinese in UTF-8", "type x \xE4\xBD\xA0\xE5\xA5\xBD", std::nullopt},
      {"the same in GBK", "type x \xC4\xE3\xBA\xC3", 7},
      {"a character cut short at the end", "ab\xE4\xBD", 2},
      {"a byte that starts none", "\xFF", 0},
  };
  for (const auto& row : rows) EXPECT_EQ(kst_client::support::FirstByteThatIsNoUtf8(row.text), row.at) << row.name;
}

// Simplified text read by a Big5 reader takes the traditional forms.
TEST(CodePageText, SimplifiedTextForABig5Reader) {
  const std::string huanqiu = "\xE7\x8E\xAF\xE7\x90\x83";  // 环球
  EXPECT_EQ(kst_client::support::SimplifiedUtf8ToCodePage(950, huanqiu), "\xC0\xF4\xB2\x79");
  EXPECT_EQ(kst_client::support::SimplifiedUtf8ToCodePage(936, huanqiu), "\xBB\xB7\xC7\xF2");
  // Malformed UTF-8 is refused, or marked, as by the plain conversion.
  EXPECT_THROW(kst_client::support::SimplifiedUtf8ToCodePage(950, "a\xFF" + huanqiu), CodePageError);
  EXPECT_EQ(kst_client::support::SimplifiedUtf8ToCodePage(950, "a\xFF" + huanqiu, Loss::kQuestionMark),
            "a?\xC0\xF4\xB2\x79");
}

}  // namespace
