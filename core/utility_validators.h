// Utility: the word table and the validators of typed and imported texts.
//
// The word table holds every Chinese word that the Utility routines write or
// look for (province and city endings, financial numerals, place units, money
// and date words), each as a pair: the simplified form in GBK and the
// traditional form in Big5. GetWord picks the form at every call from the
// system's ANSI code page (Big5 under 950, GBK under 936, 437 or any other);
// nothing is cached. The table is read-only and lives for the whole process.
//
// The validators are pure functions of bytes: they never decode double-byte
// characters, never throw, and answer false for anything that does not fit.
#pragma once

#include <cstdint>
#include <string>

namespace Utility {

enum class Word {
  // Province endings.
  Province,
  Municipality,
  AutonomousRegion,
  // City and county endings (the city ending is Municipality).
  County,
  Prefecture,
  League,
  District,
  Port,
  ForestDistrict,
  Taiwan,
  Unit,
  // Financial numerals, in digit order.
  Zero,
  One,
  Two,
  Three,
  Four,
  Five,
  Six,
  Seven,
  Eight,
  Nine,
  // Place units.
  Ten,
  Hundred,
  Thousand,
  TenThousand,
  HundredMillion,
  TenThousandZero,
  HundredMillionZero,
  // Money words.
  Whole,
  Yuan,
  Jiao,
  Fen,
  Euro,
  Pound,
  Pence,
  Krona,
  Ore,
  Franc,
  // Date words.
  Year,
  Month,
  Day,
  Hour,
  Minute,
  Second,
};

struct WordPair {
  std::string gbk;
  std::string big5;
};

// Builds the table; later calls do nothing. Any reader builds it on demand.
void InitTables();
const WordPair& GetWordPair(Word word);
// The word in the form of the system's ANSI code page.
const std::string& GetWord(Word word);
// The numeral word of a digit 0..9.
Word Numeral(int digit);

int32_t Min(int32_t a, int32_t b);

// Every byte is "0".."9"; the empty text is true.
bool IsDigits(const std::string& text);
// Exactly 8 digits YYYYMMDD making a valid date of the years 1..9999.
bool IsDate(const std::string& text);
bool IsValidDate(int32_t year, int32_t month, int32_t day);
// Exactly 6 digits HHMMSS, hours 0..23, minutes and seconds 0..59.
bool IsTime(const std::string& text);
// An optional leading "+" or "-", 1..13 integer digits, and optionally "."
// with at most 2 decimals; nothing else ("12." passes, ".5" and "1,234" do not).
bool IsAmount(const std::string& text);
// Holds "@", the first "@" is not the last byte, and at most 35 bytes.
bool IsEmail(const std::string& text);
// At most 20 bytes, and the first occurrence of one of the province endings
// (GBK forms first, then Big5) ends the text.
bool IsProvince(const std::string& text);
// 1..21 bytes ending in one of the city or county endings, GBK or Big5.
bool IsCityOrCounty(const std::string& text);

}  // namespace Utility
