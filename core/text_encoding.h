// The encoding of a text from outside (an imported text file) among those
// the module reads it in: the Chinese code pages 936 (GBK) and 950 (Big5),
// UTF-8 (CP_UTF8), and UTF-16 (kUtf16Le, kUtf16Be), which only its
// byte-order mark tells.
//
// Readable: whether bytes are whole characters of a code page, by the
// code-page converter's strict reading (MB_ERR_INVALID_CHARS), and beyond
// it: a lone FF is none in GBK or Big5, nor a lone 80 in Big5, whatever
// private or control character the tables give them. ASCII alone reads in
// every code page.
//
// MarkOf: the encoding a byte-order mark at the text's start decides, and
// the mark's length. Utf8OfUtf16: UTF-16 text (after its mark) as UTF-8,
// line for line; a unit that is no character (a lone surrogate, an odd last
// byte) becomes the byte FF, which is no UTF-8, so that its line is told
// as not readable instead of losing the character in silence.
//
// Weigh: which of the code pages the lines of a text are written in, from
// what each reading of all the lines gives, weighed against the others,
// never against a bar of its own. Each reading's characters beyond ASCII
// are priced as text of a payee file: a Chinese character that one of the
// lists of common ones holds (GB2312's first level, GBK B0A1-D7FE; Big5's
// frequent characters, A440-C67E; any reading's characters are looked up
// in both) costs least, then one of the second levels, then Chinese
// punctuation and other symbols, then any other Chinese character; letters
// of other scripts, Latin-1 symbols, private-use and control characters
// cost most, and bytes the reading cannot decode more still. A family
// name where a name may begin (the first Chinese character after ASCII)
// costs least of all: names begin with few characters. A "?" the line
// holds itself is no undecodable unit of any reading. Each
// character costs something, so a reading that makes fewer characters of
// the same bytes (UTF-8's three bytes of one Chinese character, against
// the pair of rare ones GBK makes of them) is the cheaper. Then:
//  - the first code page (the user's) is the answer unless another
//    reading is clearly better (cheaper by at least kClearly); where a
//    reading of Chinese text (below) is not clearly worse and reads a
//    line otherwise, it contests the answer: `candidates` names the
//    user's code page and it, from line `firstDifference` on, and the
//    clerk decides, the user's code page the default;
//  - else the reading clearly better than every other is the answer;
//  - else, among the readings not clearly worse than the cheapest, those
//    that give Chinese text (more Chinese characters than letters of other
//    scripts and undecodable bytes) are equally plausible: where two are,
//    there is no answer (codePage 0) and `candidates` names them, reading
//    differently from line `firstDifference` on (an index into `lines`);
//    where one is, it is the answer, and where none is, the cheapest.
// Lines of ASCII alone read alike in every code page and weigh nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/win_types.h"

namespace TextEncoding {

// The home platform's numbers of UTF-16's two byte orders.
inline constexpr UINT kUtf16Le = 1200;
inline constexpr UINT kUtf16Be = 1201;

// How much cheaper a reading must be to be clearly better: more than a
// second-level character in place of a common one, less than a letter
// of another script.
inline constexpr long long kClearly = 7;

bool Readable(UINT codePage, std::string_view bytes);

struct Mark {
  UINT codePage;  // CP_UTF8, kUtf16Le or kUtf16Be
  std::size_t length;
};
std::optional<Mark> MarkOf(std::string_view text);

std::string Utf8OfUtf16(std::string_view bytes, bool bigEndian);

struct Verdict {
  // The code page, or 0 when the evidence does not decide.
  UINT codePage = 0;
  // Without a code page, or with one that is contested: the equally
  // plausible readings, in the order given (the contested code page
  // first), and the first line they read differently.
  std::vector<UINT> candidates;
  std::size_t firstDifference = 0;
};

// One reading of a line as Weigh prices it: what its characters beyond
// ASCII cost, how many are Chinese characters, how many letters of other
// scripts and undecodable units. PriceLine reads the line in the code
// page; PriceCharacters prices the characters a converter read of the
// line's bytes (`line`), whose own "?" are no undecodable unit. Both give
// the same for a line and the converter's reading of it.
struct Price {
  long long cost = 0;
  long long han = 0;
  long long foreign = 0;
  Price& operator+=(const Price& other) {
    cost += other.cost;
    han += other.han;
    foreign += other.foreign;
    return *this;
  }
  bool operator==(const Price&) const = default;
};
Price PriceLine(UINT codePage, std::string_view line);
Price PriceCharacters(std::u16string_view characters, std::string_view line);

// `codePages`: the user's first, then the others; at least one.
Verdict Weigh(const std::vector<std::string_view>& lines, std::span<const UINT> codePages);

// "GBK", "Big5", "UTF-8", "UTF-16LE", "UTF-16BE", or the code page's number.
std::string NameOf(UINT codePage);

// A text written in the system's code page, saved for a spreadsheet (an
// export, a saved list), in the form every file saved for one takes: as it
// is where its titles are written beyond ASCII in the system's code page,
// or where it holds nothing beyond ASCII; titles of ASCII alone (an English
// window's) over text beyond ASCII (Chinese names) make it UTF-8 with its
// byte-order mark, which tells every reader the encoding, where the
// system's code page would be read as another's. `titles` are the bytes of
// its title row.
std::string SpreadsheetText(std::string_view titles, std::string text);
// Whether such a text is written in UTF-8 with its mark: its titles are
// ASCII alone, and the text (titles and rows) holds bytes beyond ASCII
// (`beyondAscii`). For a writer of rows that holds no whole text.
bool SpreadsheetInUtf8(std::string_view titles, bool beyondAscii);
// Whether the bytes are ASCII alone.
bool IsAscii(std::string_view bytes);

}  // namespace TextEncoding
