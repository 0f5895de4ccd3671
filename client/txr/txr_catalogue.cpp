#include "client/txr/txr_catalogue.h"

#include <fstream>
#include <sstream>

#include "client/support/code_page_text.h"

namespace kst_client::txr {
namespace {

constexpr int kCodePages[] = {936, 950, 437};

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lines.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a byte-order mark
    lines.push_back(line);
  }
  return lines;
}

bool Skipped(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  return first == std::string::npos || line[first] == '#' || line[first] == ';';
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Calls fn(line number, key, value) for every "key=value" line of a file;
// the key is trimmed, the value taken as written.
template <class Fn>
void ForEachPair(const std::string& file, Fn fn) {
  const std::vector<std::string> lines = Lines(file);
  for (size_t n = 0; n < lines.size(); ++n) {
    if (Skipped(lines[n])) continue;
    const size_t eq = lines[n].find('=');
    if (eq != std::string::npos) fn(n + 1, Trim(lines[n].substr(0, eq)), lines[n].substr(eq + 1));
  }
}

// A catalogue text in a code page; one that has no form there is the
// catalogue's fault, kept as the first error and left out.
struct Converter {
  Catalogue& cat;
  bool operator()(const std::string& file, size_t line, int cp, const std::string& utf8, std::string* out) const {
    try {
      *out = support::Utf8ToCodePage(cp, utf8);
      return true;
    } catch (const support::CodePageError& e) {
      if (cat.error.empty()) cat.error = file + ":" + std::to_string(line) + ": " + e.what();
      return false;
    }
  }
};

}  // namespace

Catalogue LoadCatalogue(const std::string& profile_folder) {
  Catalogue cat;
  const std::string dir = profile_folder + "/txr/";
  ForEachPair(dir + "settings.txt", [&](size_t, const std::string& key, const std::string& raw) {
    if (key != "Charset") return;
    const std::string value = Trim(raw);
    if (value == "936" || value == "950" || value == "437") {
      cat.charset = std::stoi(value);
    } else if (cat.error.empty()) {
      cat.error = dir + "settings.txt: Charset=" + value + " is not 936, 950 or 437";
    }
  });
  const Converter convert{cat};
  std::string text;
  for (int cp : kCodePages) {
    auto& messages = cat.messages[cp];
    const std::string messages_file = dir + "messages." + std::to_string(cp) + ".txt";
    ForEachPair(messages_file, [&](size_t n, const std::string& code, const std::string& value) {
      if (convert(messages_file, n, cp, Unescape(value), &text)) messages[code] = text;
    });
    auto& forms = cat.forms[cp];
    std::vector<FormText>* section = nullptr;
    const std::string forms_file = dir + "forms." + std::to_string(cp) + ".txt";
    const std::vector<std::string> form_lines = Lines(forms_file);
    for (size_t n = 0; n < form_lines.size(); ++n) {
      if (Skipped(form_lines[n])) continue;
      std::string line = Trim(form_lines[n]);
      if (line.front() == '[' && line.back() == ']') {
        section = &forms[line.substr(1, line.size() - 2)];
        continue;
      }
      size_t dot = line.find('.');
      size_t eq = line.find('=');
      if (!section || dot == std::string::npos || eq == std::string::npos || dot > eq) continue;
      if (convert(forms_file, n + 1, cp, Unescape(line.substr(eq + 1)), &text))
        section->push_back({line.substr(0, dot), Trim(line.substr(dot + 1, eq - dot - 1)), text});
    }
  }
  const std::string mapped_file = dir + "mapped.437.txt";
  std::string key;
  ForEachPair(mapped_file, [&](size_t n, const std::string& chinese, const std::string& english) {
    if (convert(mapped_file, n, 936, chinese, &key) && convert(mapped_file, n, 437, Unescape(english), &text))
      cat.english[key] = text;
  });
  return cat;
}

}  // namespace kst_client::txr
