// The encoding of a text from outside (an imported text file) among those
// the module reads it in: the Chinese code pages 936 (GBK) and 950 (Big5)
// and UTF-8 (CP_UTF8).
//
// Readable: whether bytes are whole characters of a code page, by the
// code-page converter's strict reading (MB_ERR_INVALID_CHARS), and beyond
// it: a lone FF is none in GBK or Big5, nor a lone 80 in Big5, whatever
// private or control character the tables give them. ASCII alone reads in
// every code page.
//
// Weigh: which of the code pages the lines of a text are written in, from
// the evidence of every line, never of the first ones alone:
//  - the candidates are the code pages that read the most lines (where one
//    reads every line, those that read every line);
//  - one candidate is the answer, and so is the first of several that read
//    every line alike (no line holds a byte beyond ASCII that two of them
//    read);
//  - else ICU's charset detector weighs the lines the candidates read
//    differently, all of them (in pieces of at most kDetectorBytes, each
//    by its size): a candidate whose confidence is at least kDecides and
//    kMargin above each other's is the answer. UTF-8 that is valid over a
//    few characters only, or a text of a few Chinese characters, is no
//    such evidence: two characters of GBK are often valid UTF-8 ("谢小" is
//    "лС") and valid Big5 as well.
//  - otherwise there is no answer (codePage 0): the text reads as each
//    candidate, differently from line `firstDifference` on (an index into
//    `lines`).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/win_types.h"

namespace TextEncoding {

// ICU's detector looks at this many bytes of a text it is given.
inline constexpr std::size_t kDetectorBytes = 8000;
inline constexpr int kDecides = 90;
inline constexpr int kMargin = 30;

bool Readable(UINT codePage, std::string_view bytes);

struct Verdict {
  // The code page, or 0 when the evidence does not decide.
  UINT codePage = 0;
  // Without a code page: the candidates, in the order given, and the first
  // line they read differently.
  std::vector<UINT> candidates;
  std::size_t firstDifference = 0;
};

// `codePages` in the order of preference where the lines read alike; at
// least one.
Verdict Weigh(const std::vector<std::string_view>& lines, std::span<const UINT> codePages);

// "GBK", "Big5", "UTF-8", or the code page's number.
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

}  // namespace TextEncoding
