#include "client/txr/txr_catalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "client/support/code_page_text.h"
#include "client/support/profile_pairs.h"

namespace kst_client::txr {
namespace {

constexpr int kCodePages[] = {936, 950, 437};

using support::ProfileLines;
using support::TrimBlanksAndTabs;
using support::UnescapeLineBreaks;

// Names a file at fault among the catalogue's faults, once, with its first
// fault: "line 12: ...", or what is wrong with the whole file.
void AddFault(Catalogue& cat, const std::string& file, const std::string& why) {
  const std::string relative = "txr/" + std::filesystem::path(file).filename().string();
  if (std::none_of(cat.faults.begin(), cat.faults.end(),
                   [&](const support::LackingPart& fault) { return fault.file == relative; }))
    cat.faults.push_back({relative, why});
}

// A fault of a catalogue file at `line` (0: the whole file's); the first
// fault of all is the catalogue's error.
void Fault(Catalogue& cat, const std::string& file, size_t line, const std::string& why) {
  const std::string at = line ? std::to_string(line) + ": " : "";
  if (cat.error.empty()) cat.error = file + ":" + (line ? at : " ") + why;
  AddFault(cat, file, (line ? "line " + at : "") + why);
}

// The lines of a catalogue file that are no text of it: each is a fault,
// never passed over (a text cut in two would lose its end unseen).
void RefuseLines(Catalogue& cat, const std::string& file, const std::vector<support::NotAPair>& others) {
  for (const support::NotAPair& line : others) Fault(cat, file, line.line, line.why);
}

// A file whose last line has no line end may have been cut short: the texts
// it lost would go unnoticed.
// One that is not a plain file is left to the check that names it, unread.
void RefuseIfCutShort(Catalogue& cat, const std::string& file) {
  std::string bytes, why;
  if (!support::ReadPlainFile(file, &bytes, &why)) return;
  const std::string cut = support::LastLineCutShort(bytes);
  if (cut.empty()) return;
  if (cat.error.empty()) cat.error = support::WhereCutShort(bytes, file);
  AddFault(cat, file, cut);
}

// A catalogue text in a code page; one that has no form there is the
// catalogue's fault, kept as the first error and left out. `simplified`:
// the text is written in simplified characters, so Big5 takes their
// traditional forms.
struct Converter {
  Catalogue& cat;
  bool operator()(const std::string& file, size_t line, int cp, const std::string& utf8, std::string* out,
                  bool simplified = false) const {
    try {
      *out = simplified ? support::SimplifiedUtf8ToCodePage(cp, utf8) : support::Utf8ToCodePage(cp, utf8);
      return true;
    } catch (const support::CodePageError& e) {
      Fault(cat, file, line, e.what());
      return false;
    }
  }
};

}  // namespace

Catalogue LoadCatalogue(const std::string& profile_folder) {
  Catalogue cat;
  const std::string dir = profile_folder + "/txr/";
  RefuseIfCutShort(cat, dir + "settings.txt");
  std::vector<support::NotAPair> others;
  for (const support::ProfilePair& pair : support::ReadProfilePairs(dir + "settings.txt", &others)) {
    if (pair.key != "Charset") continue;
    const std::string value = TrimBlanksAndTabs(pair.value);
    if (value == "936" || value == "950" || value == "437") {
      cat.charset = std::stoi(value);
    } else {
      Fault(cat, dir + "settings.txt", 0, "Charset=" + value + " is not 936, 950 or 437");
    }
  }
  RefuseLines(cat, dir + "settings.txt", others);
  const Converter convert{cat};
  std::string text;
  for (int cp : kCodePages) {
    auto& messages = cat.messages[cp];
    const std::string messages_file = dir + "messages." + std::to_string(cp) + ".txt";
    RefuseIfCutShort(cat, messages_file);
    others.clear();
    // A code given twice would show whichever line came last: both lines
    // are named, and the code is left out.
    std::map<std::string, size_t> first_line;
    for (const support::ProfilePair& pair : support::ReadProfilePairs(messages_file, &others)) {
      if (const auto [at, added] = first_line.emplace(pair.key, pair.line); !added) {
        Fault(cat, messages_file, pair.line,
              pair.key + " is given twice, on lines " + std::to_string(at->second) + " and " +
                  std::to_string(pair.line) + ": keep one of them");
        messages.erase(pair.key);
        continue;
      }
      if (convert(messages_file, pair.line, cp, UnescapeLineBreaks(pair.value), &text)) messages[pair.key] = text;
    }
    RefuseLines(cat, messages_file, others);
    auto& forms = cat.forms[cp];
    std::vector<FormText>* section = nullptr;
    const std::string forms_file = dir + "forms." + std::to_string(cp) + ".txt";
    RefuseIfCutShort(cat, forms_file);
    const std::vector<std::string> form_lines = ProfileLines(forms_file);
    for (size_t n = 0; n < form_lines.size(); ++n) {
      if (support::IsSkippedLine(form_lines[n])) continue;
      std::string line = TrimBlanksAndTabs(form_lines[n]);
      if (line.front() == '[' && line.back() == ']') {
        section = &forms[line.substr(1, line.size() - 2)];
        continue;
      }
      size_t dot = line.find('.');
      size_t eq = line.find('=');
      if (!section || dot == std::string::npos || eq == std::string::npos || dot > eq || dot == 0) {
        Fault(cat, forms_file, n + 1,
              !section ? "a text before the first [section] names its window"
                       : "no Control.Property=Text (a \".\" and then \"=\" after the control's name)");
        continue;
      }
      if (convert(forms_file, n + 1, cp, UnescapeLineBreaks(line.substr(eq + 1)), &text))
        section->push_back({line.substr(0, dot), TrimBlanksAndTabs(line.substr(dot + 1, eq - dot - 1)), text});
    }
  }
  const support::MappingCatalogue mapping = support::ReadMappingCatalogue(profile_folder);
  RefuseIfCutShort(cat, mapping.file);
  RefuseLines(cat, mapping.file, mapping.others);
  std::string key, traditional;
  for (const support::MappedName& name : mapping.names) {
    if (convert(mapping.file, name.line, 936, name.chinese, &key) &&
        convert(mapping.file, name.line, 950, name.chinese, &traditional, true) &&
        convert(mapping.file, name.line, 437, name.english, &text)) {
      cat.mapped[950][key] = traditional;
      cat.mapped[437][key] = text;
    }
  }
  return cat;
}

CatalogueNeeds WhatTheCatalogueHolds(const Catalogue& catalogue, int charset) {
  CatalogueNeeds held;
  if (const auto messages = catalogue.messages.find(charset); messages != catalogue.messages.end())
    for (const auto& [code, text] : messages->second)
      if (!text.empty()) held.messages.push_back(code);
  if (const auto forms = catalogue.forms.find(charset); forms != catalogue.forms.end())
    for (const auto& [section, texts] : forms->second)
      for (const FormText& text : texts) held.forms.emplace_back(section, text.control + "." + text.property);
  if (const auto mapped = catalogue.mapped.find(charset); charset != 936 && mapped != catalogue.mapped.end())
    for (const auto& [gbk, name] : mapped->second)
      if (!gbk.empty() && !name.empty())  // no text is looked up by no name
        held.mapped.push_back(support::CodePageToUtf8(936, gbk, support::Loss::kQuestionMark));
  return held;
}

std::vector<support::LackingPart> WhatTheCatalogueLacks(const Catalogue& catalogue, const CatalogueNeeds& needs,
                                                        int charset) {
  std::vector<support::LackingPart> lacking;
  const std::string cp = std::to_string(charset);
  auto page = [charset](const auto& by_code_page) {
    const auto it = by_code_page.find(charset);
    return it == by_code_page.end() ? nullptr : &it->second;
  };
  // A text held, and not empty.
  auto has_text = [](const std::map<std::string, std::string>* held, const std::string& key) {
    const auto own = held ? held->find(key) : std::map<std::string, std::string>::const_iterator{};
    return held && own != held->end() && !own->second.empty();
  };
  std::vector<std::string> messages;
  for (const std::string& code : needs.messages)
    if (!has_text(page(catalogue.messages), code)) messages.push_back(code);
  if (!messages.empty())
    lacking.push_back(
        {"txr/messages." + cp + ".txt", support::LacksOf(messages, needs.messages.size(), "message texts")});
  // A window's texts: its section, and each control's text in it.
  std::vector<std::string> forms_missing;
  const auto* forms = page(catalogue.forms);
  for (const auto& need : needs.forms) {
    const std::string& section = need.first;
    const std::string& text = need.second;
    const std::vector<FormText>* held = nullptr;
    if (forms)
      if (const auto own = forms->find(section); own != forms->end()) held = &own->second;
    const bool there = held && std::any_of(held->begin(), held->end(), [&](const FormText& own) {
                         return own.control + "." + own.property == text;
                       });
    if (!there) forms_missing.push_back("[" + section + "] " + text);
  }
  if (!forms_missing.empty())
    lacking.push_back(
        {"txr/forms." + cp + ".txt", support::LacksOf(forms_missing, needs.forms.size(), "window texts")});
  if (charset != 936) {
    std::vector<std::string> mapped;
    for (const std::string& chinese : needs.mapped) {
      std::string gbk;
      try {
        gbk = support::Utf8ToCodePage(936, chinese);
      } catch (const support::CodePageError&) {
      }
      if (gbk.empty() || !has_text(page(catalogue.mapped), gbk)) mapped.push_back(chinese);
    }
    if (!mapped.empty())
      lacking.push_back(
          {"txr/mapped.437.txt", support::LacksOf(mapped, needs.mapped.size(), "names of Chinese texts")});
  }
  return lacking;
}

}  // namespace kst_client::txr
