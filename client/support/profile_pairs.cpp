#include "client/support/profile_pairs.h"

#include <algorithm>
#include <fstream>

namespace kst_client::support {

namespace {

constexpr std::string_view kNeedsItsEnd =
    "the last line needs its line end (an editor may have left it out): check that the line is whole and end it";

std::size_t LastLine(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

std::string LastLineWithoutEnd(std::string_view file, std::size_t line) {
  return std::string(file) + ":" + std::to_string(line) + ": " + std::string(kNeedsItsEnd);
}

std::string WhereCutShort(std::string_view text, std::string_view file) {
  if (text.empty() || text.back() == '\n') return "";
  return LastLineWithoutEnd(file, LastLine(text));
}

std::string LastLineCutShort(std::string_view text) {
  if (text.empty() || text.back() == '\n') return "";
  return "line " + std::to_string(LastLine(text)) + ": " + std::string(kNeedsItsEnd);
}

std::vector<std::string> ProfileLines(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
  return std::string(text.substr(b, e - b + 1));
}

std::string UnescapeLineBreaks(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<ProfilePair> ReadProfilePairs(const std::string& file) {
  const std::vector<std::string> lines = ProfileLines(file);
  std::vector<ProfilePair> pairs;
  for (size_t n = 0; n < lines.size(); ++n) {
    if (IsSkippedLine(lines[n])) continue;
    const size_t eq = lines[n].find('=');
    if (eq != std::string::npos)
      pairs.push_back({n + 1, TrimBlanksAndTabs(std::string_view(lines[n]).substr(0, eq)), lines[n].substr(eq + 1)});
  }
  return pairs;
}

MappingCatalogue ReadMappingCatalogue(const std::string& profile_folder) {
  MappingCatalogue catalogue;
  catalogue.file = profile_folder + "/txr/mapped.437.txt";
  for (ProfilePair& pair : ReadProfilePairs(catalogue.file))
    catalogue.names.push_back({pair.line, std::move(pair.key), UnescapeLineBreaks(pair.value)});
  return catalogue;
}

std::string LacksOf(const std::vector<std::string>& missing, std::size_t of, std::string_view what) {
  constexpr std::size_t kNamed = 4;
  std::string text = "lacks " + std::to_string(missing.size()) + " of the " + std::to_string(of) + " " +
                     std::string(what) + " a run needs: ";
  for (std::size_t i = 0; i < missing.size() && i < kNamed; ++i) text += (i ? ", " : "") + missing[i];
  if (missing.size() > kNamed) text += " and " + std::to_string(missing.size() - kNamed) + " more";
  return text;
}

}  // namespace kst_client::support
