/*
 * Keeps the GBK and Big5 forms of place, numeral, currency and date-time words in one table
 * indexed by the Word enumeration, built once on first use. GetWord serves the form for the
 * current code page. The place-name checks try both forms, so a name passes in either encoding.
 * The other checks read fixed-length digit texts as dates and times, amounts by their digit counts
 * around one point, and e-mail texts by their '@' and length.
 */
#include "core/utility_validators.h"

#include <array>

#include "core/chinese_literal.h"
#include "core/qv_system_info.h"

namespace Utility {
namespace {

// Sized from the last enumerator, so Word::Second must stay last; more pairs in BuildTable than
// this would not compile.
constexpr size_t kWordCount = static_cast<size_t>(Word::Second) + 1;
using Table = std::array<WordPair, kWordCount>;

// The pairs in the order of the Word enumeration.
Table BuildTable() {
  return Table{{
      {GBK("省"), BIG5("省")},     {GBK("市"), BIG5("市")},     {GBK("自治区"), BIG5("自治區")},
      {GBK("县"), BIG5("縣")},     {GBK("州"), BIG5("州")},     {GBK("盟"), BIG5("盟")},
      {GBK("地区"), BIG5("地區")}, {GBK("口岸"), BIG5("口岸")}, {GBK("林区"), BIG5("林區")},
      {GBK("台湾"), BIG5("台灣")}, {GBK("单位"), BIG5("單位")}, {GBK("零"), BIG5("零")},
      {GBK("壹"), BIG5("壹")},     {GBK("贰"), BIG5("貳")},     {GBK("叁"), BIG5("參")},
      {GBK("肆"), BIG5("肆")},     {GBK("伍"), BIG5("伍")},     {GBK("陆"), BIG5("陸")},
      {GBK("柒"), BIG5("柒")},     {GBK("捌"), BIG5("捌")},     {GBK("玖"), BIG5("玖")},
      {GBK("拾"), BIG5("拾")},     {GBK("佰"), BIG5("佰")},     {GBK("仟"), BIG5("仟")},
      {GBK("万"), BIG5("萬")},     {GBK("亿"), BIG5("億")},     {GBK("万零"), BIG5("萬零")},
      {GBK("亿零"), BIG5("億零")}, {GBK("整"), BIG5("整")},     {GBK("元"), BIG5("元")},
      {GBK("角"), BIG5("角")},     {GBK("分"), BIG5("分")},     {GBK("欧元"), BIG5("歐元")},
      {GBK("镑"), BIG5("鎊")},     {GBK("便士"), BIG5("便士")}, {GBK("克郎"), BIG5("克郎")},
      {GBK("欧尔"), BIG5("歐爾")}, {GBK("法郎"), BIG5("法郎")}, {GBK("年"), BIG5("年")},
      {GBK("月"), BIG5("月")},     {GBK("日"), BIG5("日")},     {GBK("时"), BIG5("時")},
      {GBK("分"), BIG5("分")},     {GBK("秒"), BIG5("秒")},
  }};
}

// Built once on the first call as a function-local static, so every later call returns the same
// table.
const Table& Words() {
  static const Table table = BuildTable();
  return table;
}

bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The digits of an all-digit text as a number.
int32_t DigitsValue(const std::string& text, size_t from, size_t count) {
  int32_t value = 0;
  // Expects every byte in range to be a digit, as IsDigits has checked: "20090715" read from 0 for
  // 4 gives 2009.
  for (size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

// Calling it builds the table ahead of the first word lookup.
void InitTables() { Words(); }

const WordPair& GetWordPair(Word word) { return Words()[static_cast<size_t>(word)]; }

const std::string& GetWord(Word word) {
  const WordPair& pair = GetWordPair(word);
  // The form is chosen on each call, so a code-page change takes effect with the next word.
  return QVUtil::IsBig5CodePage() ? pair.big5 : pair.gbk;
}

// Relies on the numeral words following Word::Zero in digit order, as the table lists 零 to 玖 after
// it.
Word Numeral(int digit) { return static_cast<Word>(static_cast<int>(Word::Zero) + digit); }

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

bool IsDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsValidDate(int32_t year, int32_t month, int32_t day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  int32_t length = 31;
  if (month == 4 || month == 6 || month == 9 || month == 11) {
    length = 30;
  } else if (month == 2) {
    // 2000 is a leap year and 1900 is not, so 19000229 fails and 20000229 passes.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    length = leap ? 29 : 28;
  }
  return day <= length;
}

bool IsDate(const std::string& text) {
  if (text.size() != 8 || !IsDigits(text)) return false;
  // Needs exactly eight digits: "20240230" reads as 2024, 2, 30 and fails on February's 29 days.
  return IsValidDate(DigitsValue(text, 0, 4), DigitsValue(text, 4, 2), DigitsValue(text, 6, 2));
}

bool IsTime(const std::string& text) {
  if (text.size() != 6 || !IsDigits(text)) return false;
  // Only upper bounds are needed because digits are never negative: "235959" passes and "240000"
  // fails.
  return DigitsValue(text, 0, 2) <= 23 && DigitsValue(text, 2, 2) <= 59 && DigitsValue(text, 4, 2) <= 59;
}

bool IsAmount(const std::string& text) {
  std::string amount = text;
  // One leading sign is dropped, then the first point splits the rest, so a second point lands in
  // the fraction and fails the digit test. "-123.45" passes, "12." passes with an empty fraction,
  // and ".5" fails for its empty whole part.
  if (!amount.empty() && (amount[0] == '+' || amount[0] == '-')) amount.erase(0, 1);
  const size_t point = amount.find('.');
  const std::string whole = amount.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : amount.substr(point + 1);
  if (whole.empty() || whole.size() > 13 || fraction.size() > 2) return false;
  return IsDigits(whole + fraction);
}

bool IsEmail(const std::string& text) {
  const size_t at = text.find('@');
  // Accepts any text of at most 35 bytes whose first '@' comes before its last byte.
  return at != std::string::npos && at + 1 < text.size() && text.size() <= 35;
}

bool IsProvince(const std::string& text) {
  // Lengths are in bytes, so 20 bytes hold ten double-byte characters.
  if (text.size() > 20) return false;
  static const Word endings[] = {Word::Province, Word::Municipality, Word::AutonomousRegion};
  // GBK forms are tried before Big5 forms, so either encoding of a name passes.
  for (bool big5 : {false, true}) {
    for (Word w : endings) {
      const std::string& ending = big5 ? GetWordPair(w).big5 : GetWordPair(w).gbk;
      // Only the first occurrence counts: "A省A省" does not end in its first 省.
      const size_t at = text.find(ending);
      if (at != std::string::npos && at + ending.size() == text.size()) return true;
    }
  }
  return false;
}

bool IsCityOrCounty(const std::string& text) {
  if (text.empty() || text.size() > 21) return false;
  static const Word endings[] = {Word::Municipality,   Word::County,   Word::Prefecture,
                                 Word::League,         Word::District, Word::Port,
                                 Word::ForestDistrict, Word::Taiwan,   Word::Unit};
  for (bool big5 : {false, true})
    for (Word w : endings)
      if (EndsWith(text, big5 ? GetWordPair(w).big5 : GetWordPair(w).gbk)) return true;
  return false;
}

}  // namespace Utility
