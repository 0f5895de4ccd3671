// Stand-in for the spreadsheet program: the escapes of the workbook format's
// texts. A character that XML cannot hold (CR, the other control characters
// but tab and line feed, NUL) is written as _xHHHH_, its UTF-16 unit in hex
// (either case); an underscore that would otherwise start what reads as such
// an escape is written _x005F_. Every conforming reader turns them back.
#pragma once

#include <string>
#include <string_view>

namespace kst::excel {

// The text with every escape turned back into its unit. What only looks
// like one ("_x41_", "_x004G_", "_x0041" at the end) stays as it is.
std::u16string Unescaped(std::u16string_view text);

// The text as libxlsxwriter must be given it: libxlsxwriter escapes the
// control characters itself but leaves a text that reads as an escape
// ("_x0041_") as it is, which a reader would take for "A", and cannot carry
// a NUL. Both are escaped here.
std::u16string EscapedForWriter(std::u16string_view text);

}  // namespace kst::excel
