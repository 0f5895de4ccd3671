// ByteText: the one implementation of the byte-level string routines.
//
// StringUtil (core/string_util.h), QVUtil (core/qv_util.h), the QVString
// members and the record readers all forward here, so a rule is written once
// and the families cannot drift apart. Texts are bytes (GBK, Big5 or ASCII);
// nothing here knows about double-byte characters but TrimAll, which knows
// the full-width blank of the code page it is given and where that page's
// characters start, and FindCharacters, which knows that too. Every routine reads its arguments only; the views
// returned point into the argument.
//
// Where the families' rules differ, the difference is an argument here:
//  - Trim*: which bytes count as blanks. Both families trim the blank 0x20
//    alone (kBlank); StringUtil::TrimAll strips NUL, TAB, LF, CR and blank
//    (kTrimAllBytes), the CSV reader's lines the same but NUL, the record
//    readers blank and TAB (kBlankOrTab), and the texts typed into the
//    windows every byte up to the blank (kBlankOrControl).
//  - The line readers: whether empty lines are kept (QVUtil::SplitLines's
//    flag); the record readers always keep them.
// Everything else (case mapping, replacing, StrToInt and its "%x" rule) is the
// same rule in every family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ByteText {

inline constexpr std::string_view kBlank = " ";
inline constexpr std::string_view kBlankOrTab = " \t";
inline constexpr std::string_view kTrimAllBytes{"\0\t\n\r ", 5};
// The class library's Trim: the blank and every control character below it.
inline constexpr std::string_view kBlankOrControl{
    "\0\x01\x02\x03\x04\x05\x06\x07\x08\t\n\x0B\x0C\r\x0E\x0F"
    "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F ",
    33};

// True when the byte is one of the set's. The sets are a few bytes: looked
// through directly, not by a library search per byte of the text, which the
// record readers would pay on every field.
inline bool InSet(char c, std::string_view set) {
  for (const char s : set) {
    if (s == c) return true;
  }
  return false;
}

// The text without its leading, trailing, or both runs of bytes from `set`.
inline std::string_view TrimLeft(std::string_view text, std::string_view set = kBlank) {
  std::size_t first = 0;
  while (first < text.size() && InSet(text[first], set)) ++first;
  return text.substr(first);
}
inline std::string_view TrimRight(std::string_view text, std::string_view set = kBlank) {
  std::size_t end = text.size();
  while (end > 0 && InSet(text[end - 1], set)) --end;
  return text.substr(0, end);
}
inline std::string_view Trim(std::string_view text, std::string_view set = kBlank) {
  return TrimLeft(TrimRight(text, set), set);
}
// The class library's Trim of what is typed into a window: blanks and
// control characters off both ends.
inline std::string_view TrimControls(std::string_view text) { return Trim(text, kBlankOrControl); }
// The code page's full-width blank: GBK's A1 A1 (936), Big5's A1 40
// (950), UTF-8's E3 80 80 (65001); none in another code page. Big5's A1 A1
// is the character "﹛", no blank.
std::string_view FullWidthBlank(unsigned codePage);
// The set's bytes off both ends, then the code page's full-width blanks off
// the end, one by one, where each is a whole character: in GBK and Big5 a
// character starts where the walk from the text's start finds one (a trail
// byte may have any value from 0x40, so "A1 40" may be a trail byte and
// "@"). The steps are not repeated: a set's byte that comes to stand at the
// end stays, and so do full-width blanks at the front.
std::string_view TrimAll(std::string_view text, unsigned codePage, std::string_view set = kTrimAllBytes);

// Where the part first stands in the text as whole characters of the code
// page (npos when nowhere): in GBK and Big5 a match starts and ends where
// the walk from the text's start finds a character's start, so a
// character's bytes never match the end of one character and the start of
// the next (a GBK "中" across two others), nor a character's trail byte
// (an ASCII "J" that ends a Big5 character); in any other code page the
// bytes alone. An empty part stands at 0. Case counts.
std::size_t FindCharacters(std::string_view text, std::string_view part, unsigned codePage);

// The "C" locale's case mappings, byte by byte: only A-Z / a-z change, so a
// GBK trail byte in that range is mapped like ASCII. Written out so that a
// process locale set by someone else cannot change them.
inline char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);

// Every non-overlapping occurrence of pattern, left to right, replaced; the
// inserted text is never searched again ("aaa", "aa" -> "b" gives "ba";
// "abab", "ab" -> "abab" gives "abababab"). An empty pattern changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);

// The C runtime's "%x" into a 32-bit value that starts at 0: leading white
// space, one sign and an optional "0x"/"0X" (taken only when a hexadecimal
// digit follows it) are accepted; digits accumulate modulo 2^32; reading
// stops at the first other byte, so no digit gives 0. A sign negates modulo
// 2^32 ("-1" gives 0xFFFFFFFF).
std::uint32_t ScanHex(std::string_view text);

// "0x"/"0X" followed by text read by ScanHex (so "0x0x1A" is 26, "0x-1" is
// -1 and 80000000..FFFFFFFF come out negative); any other text as a decimal
// number: leading white space and one sign, reading stops at the first
// non-digit, saturating at the 32-bit limits as the home platform's strtol
// does. Text that is no number gives 0; never fails.
std::int32_t StrToInt(std::string_view text);

// Calls piece(view) for each piece of the text cut at separator: one piece
// more than there are separators, empty ones included. An empty separator
// gives the whole text as the one piece.
template <class F>
void ForEachPiece(std::string_view text, std::string_view separator, F&& piece) {
  std::size_t start = 0;
  // An empty separator would match everywhere and never advance.
  if (!separator.empty()) {
    for (std::size_t pos; (pos = text.find(separator, start)) != std::string_view::npos;
         start = pos + separator.size()) {
      piece(text.substr(start, pos - start));
    }
  }
  piece(text.substr(start));
}

// Calls line(view) for each line of a non-empty text: a line ends at LF, and
// a CR directly before that LF is not part of it (any other CR is). The bytes
// after the last LF are the last line, also when there are none. An empty
// text has no lines.
template <class F>
void ForEachLine(std::string_view text, F&& line) {
  if (text.empty()) return;
  std::size_t start = 0;
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string_view::npos; start = lf + 1) {
    const std::size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
    line(text.substr(start, end - start));
  }
  line(text.substr(start));
}

}  // namespace ByteText
