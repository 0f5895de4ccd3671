// The stand-ins' reading of a profile's "key=value" text files (UTF-8, as a
// translator edits them), and of the one such file two stand-ins share: the
// language library's mapping catalogue.
//
// A line is cut at LF, a CR before the LF dropped, a byte-order mark at the
// start of the file dropped. Blank lines and lines whose first non-blank
// character is "#" or ";" are skipped; so are lines without "=". The key is
// trimmed of blanks and tabs; the value is taken as written. A file that
// cannot be read has no lines.
//
// The mapping catalogue ("txr/mapped.437.txt" of a profile): one whole
// Chinese text per line, in simplified characters as the module and the
// host's parameter tables write it, and its English name ("\n" in the name
// is a line break): "人民币=RMB". The language library looks texts up in it
// (its traditional form under 950, its English name under 437); the host
// services library holds its parameter tables in English by it under 437.
// Everything stays UTF-8 here: each stand-in converts to its code page and
// names a text without a form by the file and line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/native_path.h"

namespace kst_client::support {

// "" when every line of `text` ends with a line end (LF), else the refusal
// of the file it was read from, naming its last line: "<file>:<line>: the
// last line needs its line end (an editor may have left it out): check that
// the line is whole and end it". A file cut short while written or copied
// ends the same way, and its lost lines would go unnoticed, so no reader of
// a profile takes such a file; the text says what to do for either cause.
// Every line of a profile's text files ends with one. A text that holds a
// NUL byte is no text file at all (a program's own file such as Thumbs.db,
// or a text saved as UTF-16 such as a desktop.ini): it is refused as that,
// "<file>: not a text file ...", whatever its last byte.
std::string WhereCutShort(std::string_view text, std::string_view file);
// The same refusal for a file read as a stream, whose line `line` is its
// last and has no line end.
std::string LastLineWithoutEnd(std::string_view file, std::size_t line);
// The same refusal of a text without its file's name: "line <n>: the last
// line needs its line end ..." (or "not a text file ..."), or "" when every
// line ends with one.
std::string LastLineCutShort(std::string_view text);

// Opens a plain file for reading: its descriptor, or -1 with *why (the
// system's reason, with errno left as the system set it, or the file's
// kind: a folder, a named pipe, a socket, a device). The kind is looked at
// before the file is opened, so a named pipe never holds the reader
// waiting for a writer, nor a device is opened at all. Without
// `follow_links`, a symbolic link at the path is refused as "a symbolic
// link, not followed" (errno ELOOP).
int OpenPlainFile(const std::string& path, std::string* why, bool follow_links = true);
// The whole of a plain file, as OpenPlainFile opens it; false with *why.
// One over `bound` bytes is not read (errno EFBIG), *why naming it.
bool ReadPlainFile(const std::string& path, std::string* bytes, std::string* why, bool follow_links = true,
                   std::size_t bound = kst::kReadWholeBound);

// The lines of a profile file, the byte-order mark and CRs dropped; none
// for a file that cannot be read as a plain file.
std::vector<std::string> ProfileLines(const std::string& file);

// A blank line, or a comment ("#" or ";" first).
bool IsSkippedLine(std::string_view line);

// Blanks and tabs trimmed from both ends.
std::string TrimBlanksAndTabs(std::string_view text);

// "\n" (backslash, n) made a line break.
std::string UnescapeLineBreaks(std::string_view text);

struct ProfilePair {
  std::size_t line = 0;  // 1-based
  std::string key, value;
};
// A line of a file of "CODE=TEXT" pairs that is none, nor a comment or a
// blank line: a text cut in two, a fragment left behind by an edit.
struct NotAPair {
  std::size_t line = 0;  // 1-based
  std::string why;       // "no \"=\" ...", "no code before \"=\""
};
// The pairs of a file, in order; every other line that is not skipped is
// put in `others` (when given), never passed over unseen.
std::vector<ProfilePair> ReadProfilePairs(const std::string& file, std::vector<NotAPair>* others = nullptr);
// Why a line is no "CODE=TEXT" pair; "" when it is one.
std::string WhyNotAPair(std::string_view line);

struct MappedName {
  std::size_t line = 0;  // 1-based
  std::string chinese, english;
};
struct MappingCatalogue {
  std::string file;                // the path read
  std::vector<MappedName> names;   // in file order; a later line for a text wins
  std::vector<NotAPair> others;    // the lines that are no pair
};
// The mapping catalogue of a profile folder; none when the file is absent.
MappingCatalogue ReadMappingCatalogue(const std::string& profile_folder);

// A part of a profile that is there but lacks what a run needs of it (a
// file emptied or cut short): its file, relative to the profile folder, and
// what it lacks.
struct LackingPart {
  std::string file;
  std::string lacks;
};
// "lacks N of the M <what> a run needs: A, B, C and K more": `missing` in
// its order, the first few named.
std::string LacksOf(const std::vector<std::string>& missing, std::size_t of, std::string_view what);

}  // namespace kst_client::support
