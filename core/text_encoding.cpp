#include "core/text_encoding.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "core/chinese_literal.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/last_error.h"

namespace TextEncoding {

namespace {

// What a character of a reading is, as text of a payee file, and its
// price: about the number of nats a clerk's file spends on such a
// character (how rare the kind is, and how many characters it holds).
enum Kind { kCommon, kKnown, kSymbol, kOtherHan, kForeign, kKinds };
constexpr std::array<long long, kKinds> kCost = {9, 13, 13, 17, 20};
// A unit of bytes the reading cannot decode.
constexpr long long kUndecodable = 25;
// A family name where a name may begin: more than kClearly below a common
// character, so that one name of a family decides between two readings of
// common characters alike.
constexpr long long kFamilyName = 1;

// The Chinese characters of the lists of common ones and of the second
// levels (GB2312's, Big5's), as the code pages' tables give them.
struct HanLists {
  std::bitset<0x10000> common;
  std::bitset<0x10000> known;
};

bool Han(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x3134F);
}

void AddCodes(std::bitset<0x10000>& set, UINT codePage, unsigned first, unsigned last) {
  for (unsigned code = first; code <= last; ++code) {
    const unsigned trail = code & 0xFF;
    if (!(trail >= 0x40 && trail <= 0x7E) && !(trail >= 0xA1 && trail <= 0xFE)) continue;
    const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(trail)};
    char16_t wide[2];
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, 2, wide, 2) == 1 && Han(wide[0]))
      set.set(wide[0]);
  }
}

HanLists MakeLists() {
  HanLists lists;
  // GB2312's levels hold trail bytes A1-FE only.
  for (unsigned lead = 0xB0; lead <= 0xD7; ++lead) AddCodes(lists.common, 936, lead << 8 | 0xA1, lead << 8 | 0xFE);
  for (unsigned lead = 0xD8; lead <= 0xF7; ++lead) AddCodes(lists.known, 936, lead << 8 | 0xA1, lead << 8 | 0xFE);
  AddCodes(lists.common, 950, 0xA440, 0xC67E);
  AddCodes(lists.known, 950, 0xC940, 0xF9D5);
  return lists;
}

const HanLists& Lists() {
  static const HanLists lists = MakeLists();
  return lists;
}

// A reading gives Chinese text: more Chinese characters than letters of
// other scripts with undecodable units.
bool Chinese(const Price& reading) { return reading.han > reading.foreign; }

bool Symbol(char32_t c) {
  return c == 0xB7 || (c >= 0x2010 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20CF) || c == 0x2103 || c == 0x2116 ||
         (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
         (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F000 && c <= 0x1FAFF);
}

Kind KindOf(char32_t c, const HanLists& lists) {
  if (c < 0x10000 && lists.common.test(c)) return kCommon;
  if (c < 0x10000 && lists.known.test(c)) return kKnown;
  if (Han(c)) return kOtherHan;
  if (Symbol(c)) return kSymbol;
  return kForeign;
}

// The family names that begin most payees' names, in both scripts: names
// begin with few characters, and far more often than any other text does.
const std::bitset<0x10000>& FamilyNames() {
  static const std::bitset<0x10000> names = [] {
    std::bitset<0x10000> set;
    const std::pair<UINT, const std::string*> lists[] = {
        {936, &GBK("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁"
                   "任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔"
                   "向汤区麦岑伍温关欧邝冼甘翁容霍骆")},
        {950, &BIG5("王李張劉陳楊黃趙吳周徐孫馬朱胡郭何高林羅鄭梁謝宋唐許韓馮鄧曹彭曾蕭田董袁潘于蔣蔡余杜葉程蘇魏呂丁"
                    "任沈姚盧姜崔鍾譚陸汪范金石廖賈夏韋付方白鄒孟熊秦邱江尹薛段雷侯龍史陶黎賀顧毛郝龔邵萬錢嚴覃武戴莫孔"
                    "向湯區麥岑伍溫關歐鄺冼甘翁容霍駱")}};
    for (const auto& [codePage, text] : lists)
      for (const char16_t c : kst::win32::ToWide(codePage, *text)) set.set(c);
    return set;
  }();
  return names;
}

// Each character of the Basic Multilingual Plane's kind, with kFamilyBit
// where it is a family name: a reading prices every character of a file
// three times over, and one load costs less than the lists' tests.
constexpr std::uint8_t kFamilyBit = 0x8;
const std::array<std::uint8_t, 0x10000>& BmpKinds() {
  static const std::array<std::uint8_t, 0x10000> kinds = [] {
    std::array<std::uint8_t, 0x10000> table{};
    const HanLists& lists = Lists();
    const std::bitset<0x10000>& familyNames = FamilyNames();
    for (char32_t c = 0; c < 0x10000; ++c)
      table[c] = static_cast<std::uint8_t>(KindOf(c, lists) | (familyNames.test(c) ? kFamilyBit : 0));
    return table;
  }();
  return kinds;
}

// The place of the first byte beyond ASCII from `i` (the line's size where
// there is none), found eight bytes at a time: a payee file's runs of
// ASCII between Chinese text (separators, numbers, blanks) are short, and a
// byte at a time they cost a mispredicted branch each.
std::size_t AsciiRun(std::string_view line, std::size_t i) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  for (std::uint64_t word; i + 8 <= line.size(); i += 8) {
    std::memcpy(&word, line.data() + i, 8);
    if (const std::uint64_t high = word & kHigh; high != 0) {
      const int before = std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high);
      return i + static_cast<std::size_t>(before) / 8;
    }
  }
  while (i < line.size() && static_cast<unsigned char>(line[i]) < 0x80) ++i;
  return i;
}

bool Ascii(std::string_view bytes) { return AsciiRun(bytes, 0) == bytes.size(); }

// How a character read from bytes beyond ASCII prices: its kind, with
// kFamilyBit, or one of these.
constexpr std::uint8_t kClassMask = 0x7;
constexpr std::uint8_t kAsciiLike = 5;  // a character below 80 other than "?"
constexpr std::uint8_t kQuestion = 6;   // "?", an undecodable unit
std::uint8_t EntryOf(char32_t c) {
  if (c == U'?') return kQuestion;
  if (c < 0x80) return kAsciiLike;
  if (c < 0x10000) return BmpKinds()[c];
  return static_cast<std::uint8_t>(KindOf(c, Lists()));
}

// Each byte beyond ASCII of a Chinese code page and the byte after it, as
// its converter reads them in a line: one character of the two bytes, or
// one of the first byte alone (an ill-formed pair: the converter reads the
// second byte again as the first of what follows), priced as EntryOf, with
// kOneByte where the first byte is read alone and kWhole where the pair
// is a character by the strict reading; kNoStep where the converter alone
// tells (a character beyond the plane, a "?" of the line's own taken into a
// pair, which no code page here does). `last`: a byte beyond ASCII at a
// line's end. The code pages keep no state between characters, so a pair
// reads alike wherever it stands in a line.
constexpr std::uint8_t kOneByte = 0x10;
constexpr std::uint8_t kWhole = 0x20;
constexpr std::uint8_t kNoStep = 0xFF;
struct Steps {
  std::array<std::uint8_t, 0x80 * 0x100> pair{};
  std::array<std::uint8_t, 0x80> last{};
};

std::optional<Steps> MakeSteps(UINT codePage) {
  // The bytes that are no pair set the thread's error: it is the caller's.
  struct KeptError {
    DWORD error = GetLastError();
    ~KeptError() { SetLastError(error); }
  } kept;
  // ASCII must read as itself for a table to read a line.
  char ascii[0x80];
  char16_t asWide[0x80];
  for (int b = 0; b < 0x80; ++b) ascii[b] = static_cast<char>(b);
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, ascii, 0x80, asWide, 0x80) != 0x80) return std::nullopt;
  for (int b = 0; b < 0x80; ++b)
    if (asWide[b] != b) return std::nullopt;
  auto read = [&](const char* bytes, int length, char16_t* wide) {
    return MultiByteToWideChar(codePage, 0, bytes, length, wide, 2);
  };
  Steps steps;
  std::array<std::array<char16_t, 2>, 0x100> alone{};
  std::array<int, 0x100> aloneUnits{};
  for (unsigned b = 0; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    aloneUnits[b] = read(&byte, 1, alone[b].data());
  }
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    steps.last[lead - 0x80] =
        aloneUnits[lead] == 1 && !U16_IS_SURROGATE(alone[lead][0]) ? EntryOf(alone[lead][0]) : kNoStep;
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      std::uint8_t& entry = steps.pair[(lead - 0x80) << 8 | trail];
      // Most pairs are characters by the strict reading, which reads them
      // as the other does: one call to the converter each.
      char16_t wide[2];
      if (lead != 0x80 && lead != 0xFF && trail != '?' &&
          MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, 2, wide, 2) == 1 && wide[0] != 0 &&
          !U16_IS_SURROGATE(wide[0])) {
        entry = EntryOf(wide[0]) | kWhole;
        continue;
      }
      const int units = read(bytes, 2, wide);
      entry = kNoStep;
      if (units == 1 && !U16_IS_SURROGATE(wide[0]) && trail != '?')
        entry = EntryOf(wide[0]);
      else if (units == 2 && !U16_IS_SURROGATE(wide[0]) && aloneUnits[trail] == 1 && wide[1] == alone[trail][0])
        entry = EntryOf(wide[0]) | kOneByte;
    }
  }
  return steps;
}

const Steps* StepsOf(UINT codePage) {
  static const std::optional<Steps> gbk = MakeSteps(936), big5 = MakeSteps(950);
  switch (codePage) {
    case 936: return gbk ? &*gbk : nullptr;
    case 950: return big5 ? &*big5 : nullptr;
    default: return nullptr;
  }
}

// Whether the line is whole characters of the code page, by a walk that
// needs no converter: UTF-8 that is well formed or not (the converter's
// strict reading fails on each part the macros find ill-formed); in GBK
// and Big5, ASCII and pairs that are characters by the strict reading.
// Nothing where a line of GBK or Big5 holds anything else (a byte beyond
// ASCII that begins no such pair): the converter alone tells.
std::optional<bool> WalkedWhole(UINT codePage, std::string_view line) {
  if (line.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  if (codePage == CP_UTF8) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const auto length = static_cast<std::int32_t>(line.size());
    for (std::int32_t i = static_cast<std::int32_t>(AsciiRun(line, 0)); i < length;) {
      UChar32 c;
      U8_NEXT(bytes, i, length, c);
      if (c < 0) return false;
      if (i < length && bytes[i] < 0x80) i = static_cast<std::int32_t>(AsciiRun(line, static_cast<std::size_t>(i)));
    }
    return true;
  }
  const Steps* steps = StepsOf(codePage);
  if (steps == nullptr) return std::nullopt;
  // Pair after pair while bytes beyond ASCII begin them, each one's place
  // known before the entry before it is loaded (as PricedWalk does).
  std::uint8_t broken = 0;
  for (std::size_t i = AsciiRun(line, 0); i < line.size(); i = AsciiRun(line, i)) {
    do {
      if (i + 1 == line.size()) return std::nullopt;
      const auto lead = static_cast<unsigned char>(line[i]);
      broken |=
          (steps->pair[(lead - 0x80u) << 8 | static_cast<unsigned char>(line[i + 1])] ^ kWhole) & (kWhole | kOneByte);
      i += 2;
    } while (i < line.size() && static_cast<unsigned char>(line[i]) >= 0x80);
  }
  if (broken != 0) return std::nullopt;
  return true;
}

// Adds a character read from bytes beyond ASCII (an entry of EntryOf) to
// the price: a "?" counts apart, for the line's own to be taken from
// them; a Chinese character that begins a run of them (after ASCII: a
// separator, a blank, a digit) and is a family name costs kFamilyName.
struct Pricer {
  Price price;
  long long questions = 0;
  bool begins = true;
  void Add(std::uint8_t entry) {
    const std::uint8_t kind = entry & kClassMask;
    if (kind >= kAsciiLike) {
      begins = true;
      questions += kind == kQuestion;
      return;
    }
    price.cost += begins && (entry & kFamilyBit) != 0 ? kFamilyName : kCost[kind];
    begins = false;
    price.han += kind == kCommon || kind == kKnown || kind == kOtherHan;
    price.foreign += kind == kForeign;
  }
  // The undecodable units: the "?" beyond the line's own (`own` of
  // them, where those were read as characters).
  Price Done(long long own) {
    const long long undecodable = std::max(0LL, questions - own);
    price.cost += undecodable * kUndecodable;
    price.foreign += undecodable;
    return price;
  }
};

// The line's price by a walk of its bytes, where that needs no converter.
std::optional<Price> PricedWalk(UINT codePage, std::string_view line) {
  if (line.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  Pricer pricer;
  if (codePage == CP_UTF8) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    const auto length = static_cast<std::int32_t>(line.size());
    for (std::int32_t i = static_cast<std::int32_t>(AsciiRun(line, 0)); i < length;) {
      UChar32 c;
      U8_NEXT(bytes, i, length, c);
      // Each ill-formed part is one "?", as the converter makes it: the
      // macros part ill-formed bytes as it does.
      pricer.Add(c < 0 ? kQuestion : EntryOf(static_cast<char32_t>(c)));
      if (i < length && bytes[i] < 0x80) {
        pricer.begins = true;
        i = static_cast<std::int32_t>(AsciiRun(line, static_cast<std::size_t>(i)));
      }
    }
    return pricer.Done(0);
  }
  const Steps* steps = StepsOf(codePage);
  if (steps == nullptr) return std::nullopt;
  // Pair after pair while bytes beyond ASCII begin them: the next pair's
  // place is known before this one's entry is loaded. Where a first byte
  // was read alone after all (or the converter must tell), the line is
  // walked again step by step.
  std::uint8_t seen = 0;
  for (std::size_t i = AsciiRun(line, 0); i < line.size();) {
    do {
      const auto lead = static_cast<unsigned char>(line[i]);
      const std::uint8_t entry = i + 1 == line.size()
                                     ? steps->last[lead - 0x80u]
                                     : steps->pair[(lead - 0x80u) << 8 | static_cast<unsigned char>(line[i + 1])];
      seen |= entry;
      pricer.Add(entry);
      i += 2;
    } while (i < line.size() && static_cast<unsigned char>(line[i]) >= 0x80);
    if (i < line.size()) {
      pricer.begins = true;
      i = AsciiRun(line, i);
    }
  }
  if ((seen & kOneByte) == 0) return pricer.Done(0);
  pricer = Pricer();
  for (std::size_t i = AsciiRun(line, 0); i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const std::uint8_t entry = i + 1 == line.size()
                                   ? steps->last[lead - 0x80u]
                                   : steps->pair[(lead - 0x80u) << 8 | static_cast<unsigned char>(line[i + 1])];
    if (entry == kNoStep) return std::nullopt;
    pricer.Add(entry);
    i += (entry & kOneByte) != 0 ? 1 : 2;
    if (i < line.size() && static_cast<unsigned char>(line[i]) < 0x80) {
      pricer.begins = true;
      i = AsciiRun(line, i);
    }
  }
  return pricer.Done(0);
}

}  // namespace

Price PriceCharacters(std::u16string_view characters, std::string_view line) {
  Pricer pricer;
  for (std::size_t i = 0; i < characters.size();) {
    char32_t c;
    U16_NEXT(characters.data(), i, characters.size(), c);
    pricer.Add(EntryOf(c));
  }
  return pricer.Done(std::count(line.begin(), line.end(), '?'));
}

Price PriceLine(UINT codePage, std::string_view line) {
  if (const std::optional<Price> walked = PricedWalk(codePage, line)) return *walked;
  return PriceCharacters(kst::win32::ToWide(codePage, line), line);
}

bool Readable(UINT codePage, std::string_view bytes) {
  if (Ascii(bytes)) return true;
  if (const std::optional<bool> whole = WalkedWhole(codePage, bytes)) return *whole;
  if ((codePage == 936 || codePage == 950) && bytes.find('\xFF') != std::string_view::npos) return false;
  if (codePage == 950) {
    // A lone 80: a lead byte takes the byte after it, whatever it is.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x80) return false;
      if (byte > 0x80) ++i;
    }
  }
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) >
         0;
}

std::optional<Mark> MarkOf(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return Mark{CP_UTF8, 3};
  if (text.starts_with("\xFF\xFE")) return Mark{kUtf16Le, 2};
  if (text.starts_with("\xFE\xFF")) return Mark{kUtf16Be, 2};
  return std::nullopt;
}

std::string Utf8OfUtf16(std::string_view bytes, bool bigEndian) {
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> char16_t {
    const auto first = static_cast<unsigned char>(bytes[2 * i]), second = static_cast<unsigned char>(bytes[2 * i + 1]);
    return static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
  };
  std::string out;
  out.reserve(units * 3 + 1);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (U16_IS_LEAD(c) && i + 1 < units && U16_IS_TRAIL(unit(i + 1))) {
      c = U16_GET_SUPPLEMENTARY(c, unit(i + 1));
      ++i;
    } else if (U16_IS_SURROGATE(c)) {
      out += '\xFF';
      continue;
    }
    char utf8[U8_MAX_LENGTH];
    std::size_t length = 0;
    U8_APPEND_UNSAFE(utf8, length, c);
    out.append(utf8, length);
  }
  if (bytes.size() % 2 != 0) out += '\xFF';
  return out;
}

Verdict Weigh(const std::vector<std::string_view>& lines, std::span<const UINT> codePages) {
  Verdict verdict;
  if (codePages.empty()) return verdict;
  std::vector<Price> readings(codePages.size());
  for (const std::string_view line : lines) {
    if (Ascii(line)) continue;
    for (std::size_t c = 0; c < codePages.size(); ++c) readings[c] += PriceLine(codePages[c], line);
  }
  std::u16string wide;
  auto clearlyBetter = [&](std::size_t a, std::size_t b) { return readings[a].cost + kClearly <= readings[b].cost; };
  std::size_t best = 0;
  for (std::size_t c = 1; c < readings.size(); ++c)
    if (readings[c].cost < readings[best].cost) best = c;
  // The lines the readings `a` and `b` read differently, from the first.
  std::u16string other;
  auto firstDifference = [&](std::size_t a, std::size_t b) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (Ascii(lines[i])) continue;
      kst::win32::ToWide(codePages[a], lines[i], wide);
      kst::win32::ToWide(codePages[b], lines[i], other);
      if (other != wide) return i;
    }
    return std::nullopt;
  };
  // The user's code page, unless another reading is clearly better; one
  // of Chinese text not clearly worse contests it.
  if (!clearlyBetter(best, 0)) {
    verdict.codePage = codePages[0];
    for (std::size_t c = 1; c < readings.size(); ++c) {
      if (!Chinese(readings[c]) || clearlyBetter(0, c)) continue;
      if (const std::optional<std::size_t> line = firstDifference(0, c)) {
        verdict.candidates = {codePages[0], codePages[c]};
        verdict.firstDifference = *line;
        break;
      }
    }
    return verdict;
  }
  std::vector<std::size_t> plausible;
  std::size_t tied = 0;
  for (std::size_t c = 0; c < readings.size(); ++c) {
    if (clearlyBetter(best, c)) continue;
    ++tied;
    if (Chinese(readings[c])) plausible.push_back(c);
  }
  if (tied == 1 || plausible.size() < 2) {
    verdict.codePage = codePages[plausible.size() == 1 ? plausible[0] : best];
    return verdict;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (Ascii(lines[i])) continue;
    kst::win32::ToWide(codePages[plausible[0]], lines[i], wide);
    const bool differ = std::any_of(plausible.begin() + 1, plausible.end(), [&](std::size_t c) {
      kst::win32::ToWide(codePages[c], lines[i], other);
      return other != wide;
    });
    if (differ) {
      for (const std::size_t c : plausible) verdict.candidates.push_back(codePages[c]);
      verdict.firstDifference = i;
      return verdict;
    }
  }
  // They read every line alike: one text.
  verdict.codePage = codePages[plausible[0]];
  return verdict;
}

std::string NameOf(UINT codePage) {
  switch (codePage) {
    case 936: return "GBK";
    case 950: return "Big5";
    case CP_UTF8: return "UTF-8";
    case kUtf16Le: return "UTF-16LE";
    case kUtf16Be: return "UTF-16BE";
    default: return std::to_string(codePage);
  }
}

bool SpreadsheetInUtf8(std::string_view titles, bool beyondAscii) { return beyondAscii && Ascii(titles); }

bool IsAscii(std::string_view bytes) { return Ascii(bytes); }

std::string SpreadsheetText(std::string_view titles, std::string text) {
  if (!SpreadsheetInUtf8(titles, !Ascii(text))) return text;
  return "\xEF\xBB\xBF" + kst::win32::FromWide(CP_UTF8, kst::win32::ToWide(CP_ACP, text));
}

}  // namespace TextEncoding
