/*
 * Reads a profile's text files and builds the refusals shown for them. ReadMappingCatalogue reads
 * through ReadProfilePairs, which reads through ProfileLines. ProfileLines reads through
 * ReadPlainFile, which opens the file with OpenPlainFile and reads it whole up to a bound. A file
 * that cannot be read gives no lines, and the reason is dropped there. WhereCutShort and
 * LastLineCutShort share the wording for a last line without its LF and for a file with NUL bytes,
 * and LacksOf summarises what a profile part is missing.
 */
#include "client/support/profile_pairs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/files/native_path.h"

namespace kst_client::support {

namespace {

constexpr std::string_view kNeedsItsEnd =
    "the last line needs its line end (an editor may have left it out): check that the line is whole and end it";
constexpr std::string_view kNotText =
    "not a text file (it holds NUL bytes, as a program's own file such as Thumbs.db or a text saved as UTF-16 "
    "does): save it as plain UTF-8 text, or move it out of the profile";

// One NUL byte anywhere makes the text count as no text.
bool IsText(std::string_view text) { return text.find('\0') == std::string_view::npos; }

std::size_t LastLine(std::string_view text) {
  // The number of the line after the last LF: "a\nb" gives 2, which is the unended line when the
  // last byte is no LF.
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

std::string LastLineWithoutEnd(std::string_view file, std::size_t line) {
  return std::string(file) + ":" + std::to_string(line) + ": " + std::string(kNeedsItsEnd);
}

std::string WhereCutShort(std::string_view text, std::string_view file) {
  // The NUL test comes first, so a binary file is named as no text whatever its last byte.
  if (!IsText(text)) return std::string(file) + ": " + std::string(kNotText);
  if (text.empty() || text.back() == '\n') return "";
  return LastLineWithoutEnd(file, LastLine(text));
}

std::string LastLineCutShort(std::string_view text) {
  if (!IsText(text)) return std::string(kNotText);
  if (text.empty() || text.back() == '\n') return "";
  return "line " + std::to_string(LastLine(text)) + ": " + std::string(kNeedsItsEnd);
}

int OpenPlainFile(const std::string& path, std::string* why, bool follow_links) {
  const char* kLink = "it is a symbolic link, not followed";
  std::string refused;
  const int fd = kst::OpenPlainFile(path, O_RDONLY | (follow_links ? 0 : O_NOFOLLOW), 0, &refused);
  if (fd < 0) {
    // errno is saved before the strings are built, since strerror and allocation may change it,
    // and restored for the caller.
    const int error = errno;
    // A link refused in a folder others may write is named with where it
    // points.
    *why = !refused.empty() ? refused : error == ELOOP && !follow_links ? kLink : std::strerror(error);
    errno = error;
  }
  return fd;
}

bool ReadPlainFile(const std::string& path, std::string* bytes, std::string* why, bool follow_links,
                   std::size_t bound) {
  const int fd = OpenPlainFile(path, why, follow_links);
  if (fd < 0) return false;
  const bool read = kst::ReadToEnd(fd, bytes, bound);
  // The reason is taken from errno before close runs, since close may overwrite it.
  if (!read) *why = errno == EFBIG ? kst::TooLargeWords(path, bound, "") : std::strerror(errno);
  ::close(fd);
  return read;
}

std::vector<std::string> ProfileLines(const std::string& file) {
  std::string bytes, why;
  std::vector<std::string> lines;
  // The reason is dropped, so a missing file and an unreadable one both read as empty.
  if (!ReadPlainFile(file, &bytes, &why)) return lines;
  std::istringstream in(bytes);
  std::string line;
  // getline returns a last line that has no LF and adds no empty line after a final LF.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A byte-order mark is stripped only at the start of the first line.
    if (lines.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    lines.push_back(line);
  }
  return lines;
}

bool IsSkippedLine(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#' || line[first] == ';';
}

std::string TrimBlanksAndTabs(std::string_view text) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  const size_t e = text.find_last_not_of(" \t");
  // e is at least b here, since a non-blank character exists.
  return std::string(text.substr(b, e - b + 1));
}

std::string UnescapeLineBreaks(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only backslash followed by n is turned into a line break; a lone trailing backslash stays,
    // and no escape exists for a backslash itself.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string WhyNotAPair(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return "no \"=\" between a code and its text (CODE=TEXT)";
  if (TrimBlanksAndTabs(line.substr(0, eq)).empty()) return "no code before \"=\" (CODE=TEXT)";
  return "";
}

std::vector<ProfilePair> ReadProfilePairs(const std::string& file, std::vector<NotAPair>* others) {
  const std::vector<std::string> lines = ProfileLines(file);
  std::vector<ProfilePair> pairs;
  for (size_t n = 0; n < lines.size(); ++n) {
    if (IsSkippedLine(lines[n])) continue;
    // The reason names the line, as its 1-based number, in `others`; without `others` the line is
    // passed over.
    if (std::string why = WhyNotAPair(lines[n]); !why.empty()) {
      if (others) others->push_back({n + 1, std::move(why)});
      continue;
    }
    // The first "=" splits the line, so "a=b=c" has key "a" and value "b=c".
    const size_t eq = lines[n].find('=');
    pairs.push_back({n + 1, TrimBlanksAndTabs(std::string_view(lines[n]).substr(0, eq)), lines[n].substr(eq + 1)});
  }
  return pairs;
}

MappingCatalogue ReadMappingCatalogue(const std::string& profile_folder) {
  MappingCatalogue catalogue;
  // The path is fixed under the folder; a missing file gives an empty catalogue.
  catalogue.file = profile_folder + "/txr/mapped.437.txt";
  for (ProfilePair& pair : ReadProfilePairs(catalogue.file, &catalogue.others))
    catalogue.names.push_back({pair.line, std::move(pair.key), UnescapeLineBreaks(pair.value)});
  return catalogue;
}

std::string LacksOf(const std::vector<std::string>& missing, std::size_t of, std::string_view what) {
  constexpr std::size_t kNamed = 4;
  std::string text = "lacks " + std::to_string(missing.size()) + " of the " + std::to_string(of) + " " +
                     std::string(what) + " a run needs: ";
  for (std::size_t i = 0; i < missing.size() && i < kNamed; ++i) text += (i ? ", " : "") + missing[i];
  // With kNamed at 4, six missing of ten give "lacks 6 of the 10 ... : A, B, C, D and 2 more".
  if (missing.size() > kNamed) text += " and " + std::to_string(missing.size() - kNamed) + " more";
  return text;
}

}  // namespace kst_client::support
