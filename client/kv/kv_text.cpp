/*
 * Escapes line breaks, splits and trims lines, reads INI text and sectioned record texts into
 * sections, composes the latter back, and converts UTF-8 to a Chinese code page. Both parsers run
 * over Lines and TrimBlanks and keep a pointer to the section being filled, which is looked up
 * again by name when a header repeats. The record-text helpers share ForEachRecordLine, so
 * RecordTextSize counts exactly the bytes AppendRecordText writes.
 */
#include "client/kv/kv_text.h"

#include <algorithm>

#include "client/support/code_page_text.h"

namespace kst_client::kv {
namespace {

constexpr std::string_view kCrLfEscape = "<+Rx7Ytsc/>";
constexpr std::string_view kLfEscape = "<+Nx7Ytsc/>";

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(text.substr(pos));
  return out;
}

bool IsHeader(const std::string& trimmed) {
  // At least two characters, so "[" alone is not a header while "[]" is one with an empty name.
  return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

}  // namespace

std::string EscapeBreaks(std::string_view text) {
  // CR LF goes first: replacing LF first would leave its CR behind, as "\r" followed by the LF
  // escape. A lone CR stays as it is.
  return ReplaceAll(ReplaceAll(text, "\r\n", kCrLfEscape), "\n", kLfEscape);
}

std::string UnescapeBreaks(std::string_view text) {
  return ReplaceAll(ReplaceAll(text, kCrLfEscape, "\r\n"), kLfEscape, "\n");
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  for (size_t lf; (lf = text.find('\n', start)) != std::string_view::npos; start = lf + 1) {
    // The lf > start test keeps an empty line from looking back at the previous line's byte. A
    // text ending in LF yields a final empty line: "A\r\nB\n" gives "A", "B", "".
    size_t end = (lf > start && text[lf - 1] == '\r') ? lf - 1 : lf;
    lines.emplace_back(text.substr(start, end - start));
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

std::string TrimBlanks(std::string_view text) { return support::TrimBlanksAndTabs(text); }

std::vector<IniSection> ParseIni(std::string_view text) {
  std::vector<IniSection> sections;
  IniSection* current = nullptr;
  for (const std::string& raw : Lines(text)) {
    std::string line = TrimBlanks(raw);
    // Lines drops only a CR right before an LF, so a CR can still end a line, as in "K=1\r" at the
    // end of the text or "K=1\r\r\n"; it is removed here and the rest trimmed again.
    if (!line.empty() && line.back() == '\r') line = TrimBlanks(line.substr(0, line.size() - 1));
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (IsHeader(line)) {
      std::string name = TrimBlanks(std::string_view(line).substr(1, line.size() - 2));
      // A name that trims to nothing, as in "[ ]", leaves no current section, so the pairs under
      // it are skipped until the next header.
      current = nullptr;
      if (name.empty()) continue;
      // A repeated header continues the first section of that name, so its pairs follow the
      // earlier ones.
      for (auto& s : sections)
        if (s.name == name) current = &s;
      if (!current) current = &sections.emplace_back(IniSection{name, {}});
      continue;
    }
    if (!current) continue;
    size_t eq = line.find('=');
    // A line without "=" becomes a key, the whole trimmed line, with an empty value.
    if (eq == std::string::npos)
      current->pairs.emplace_back(line, "");
    else
      current->pairs.emplace_back(TrimBlanks(line.substr(0, eq)), TrimBlanks(line.substr(eq + 1)));
  }
  return sections;
}

std::vector<TextSection> ParseSectionedText(std::string_view text) {
  std::vector<TextSection> sections;
  TextSection* current = nullptr;
  for (const std::string& raw : Lines(text)) {
    std::string line = TrimBlanks(raw);
    if (line.empty()) continue;
    if (IsHeader(line)) {
      // Unlike ParseIni, the name inside the brackets is not trimmed and may be empty; lines
      // before any header are dropped.
      std::string name = line.substr(1, line.size() - 2);
      current = nullptr;
      for (auto& s : sections)
        if (s.name == name) current = &s;
      // The section keeps the first one's place: "[A]..[B]..[A]" composes as A, then B.
      if (current)
        current->body.clear();  // a repeated section replaces the earlier one
      else
        current = &sections.emplace_back(TextSection{name, {}});
      continue;
    }
    if (current) current->body.append(line).append("\r\n");
  }
  return sections;
}

std::string ComposeSectionedText(const std::vector<TextSection>& sections) {
  size_t size = 0;
  // The 4 counts "[" and "]\r\n": name "A" with body "K=1\r\n" reserves 1 + 4 + 5 = 10 bytes.
  for (const auto& s : sections) size += s.name.size() + 4 + s.body.size();
  std::string text;
  text.reserve(size);
  for (const auto& s : sections) text.append("[").append(s.name).append("]\r\n").append(s.body);
  return text;
}

namespace {

// Each record line of a section's text, in order: cut at LF, a CR before
// the LF dropped with it, a line of blanks and tabs alone skipped.
template <class Take>
void ForEachRecordLine(std::string_view text, Take take) {
  auto line = [&](std::string_view l) {
    if (l.find_first_not_of(" \t") != std::string_view::npos) take(l);
  };
  size_t start = 0;
  for (size_t lf; (lf = text.find('\n', start)) != std::string_view::npos; start = lf + 1)
    line(text.substr(start, ((lf > start && text[lf - 1] == '\r') ? lf - 1 : lf) - start));
  // The piece after the last LF goes through the same blank test, so it adds a line only when it
  // has content. "A\r\r\n" gives "A\r": only the CR next to the LF goes.
  line(text.substr(start));
}

}  // namespace

size_t RecordTextSize(std::string_view text) {
  size_t size = 0;
  // Each kept line plus its CR LF: "A=1\nC" counts 3 + 2 + 1 + 2 = 8.
  ForEachRecordLine(text, [&](std::string_view l) { size += l.size() + 2; });
  return size;
}

void AppendRecordText(std::string& out, std::string_view text) {
  ForEachRecordLine(text, [&](std::string_view l) { out.append(l).append("\r\n"); });
}

std::string RecordText(std::string_view text) {
  std::string body;
  body.reserve(RecordTextSize(text));
  AppendRecordText(body, text);
  return body;
}

std::string FromUtf8(std::string_view text, int code_page, std::string_view source) {
  try {
    // Any code page other than 950 is converted as 936.
    return support::SimplifiedUtf8ToCodePage(code_page == 950 ? 950 : 936, text);
  } catch (const support::CodePageError& e) {
    // Without a source the original error goes on unchanged; with one, a new error carries the
    // source, ": " and the original message.
    if (source.empty()) throw;
    throw support::CodePageError(std::string(source) + ": " + e.what());
  }
}

}  // namespace kst_client::kv
