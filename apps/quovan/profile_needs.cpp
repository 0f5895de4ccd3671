/*
 * Reads and writes the list of what a run needs of a profile, one tab-separated line per need
 * whose first field names the profile's file. RunNeedLines cuts a text into such lines, and
 * ReadRunNeeds sorts each line by its file into RunNeeds, gathering a message for each line it
 * cannot take. BuiltInRunNeeds parses the shell's built-in text through both, once per process.
 * RunNeedLinesHeldBy goes the other way: it writes lines for everything a given profile holds, in
 * the form ReadRunNeeds takes back.
 */
#include "apps/quovan/profile_needs.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "apps/quovan/path_check.h"
#include "apps/quovan/registry_seed.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

// Splits at every tab and keeps empty fields, so "a\t\tb" gives "a", "", "b"; a line without a tab
// gives itself alone, so parts[0] always exists.
std::vector<std::string> Parts(const std::string& line) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

// "kv/tables/SYS.PROP.CITY.ini" -> "SYS:PROP:CITY", when the file is one of
// that folder with that extension.
bool KeyOfFile(const std::string& file, const std::string& folder, const std::string& extension, std::string* key) {
  // The file must start with the folder, end with the extension and hold at least one character
  // between them; "kv/tables/.ini" is refused.
  if (file.rfind(folder, 0) != 0 || file.size() <= folder.size() + extension.size() ||
      file.compare(file.size() - extension.size(), extension.size(), extension) != 0)
    return false;
  *key = file.substr(folder.size(), file.size() - folder.size() - extension.size());
  // A name in a subfolder, such as "kv/tables/a/b.ini", is refused; *key has already been
  // overwritten by then.
  if (key->find('/') != std::string::npos) return false;
  std::replace(key->begin(), key->end(), '.', ':');
  return true;
}

// The reverse of KeyOfFile: "SYS:PROP:CITY" with "kv/tables/" and ".ini" gives
// "kv/tables/SYS.PROP.CITY.ini".
std::string FileOfKey(std::string key, const std::string& folder, const std::string& extension) {
  std::replace(key.begin(), key.end(), ':', '.');
  return folder + key + extension;
}

// The keys of a table a profile may leave out, since the module takes their
// absence as a case of its own: the bank's web addresses of
// SYS:PROP:SYSPARAM. A page of [VIDOZEURL] whose address is missing opens
// nothing, and the module logs which key the section lacks
// (HKCommon::OpenBankWebPage): a bank may offer some of the pages only; a
// link of [LINKER] left out (or empty, as the demo's HOME) takes the
// module's built-in address (TSysProperty::GetLinker). The sections
// themselves are needed.
bool MayBeLeftOut(const std::string& table, const std::string& section) {
  return table == "SYS:PROP:SYSPARAM" && (section == "VIDOZEURL" || section == "LINKER");
}

}  // namespace

// The static is built on the first call only, once even when several threads call first, and every
// later call returns that same object.
const RunNeeds& BuiltInRunNeeds() {
  // A line the shell cannot read is a fault of its build, which the list's
  // test refuses; here it names nothing.
  static const RunNeeds needs = [] {
    std::vector<std::string> errors;
    return ReadRunNeeds(RunNeedLines(BuiltInRunNeedsText()), &errors);
  }();
  return needs;
}

// CRLF text reads like LF text, since a trailing '\r' is dropped. Empty lines, including one of
// only "\r", and lines starting with '#' are skipped. A last line without '\n' is still taken.
std::vector<std::string> RunNeedLines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

RunNeeds ReadRunNeeds(const std::vector<std::string>& lines, std::vector<std::string>* errors) {
  RunNeeds needs;
  std::set<std::string> lists, record_lists;
  for (const std::string& line : lines) {
    const std::vector<std::string> parts = Parts(line);
    const std::string& file = parts[0];
    // The counts include the file field, so the message subtracts one: takes(2, 3) reads "takes 1
    // or 2 names after it". Any empty field, as from two tabs in a row, also fails.
    auto takes = [&](std::size_t least, std::size_t most) {
      const bool fits = parts.size() >= least && parts.size() <= most &&
                        std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); });
      if (!fits)
        errors->push_back(line + ": " + file + " takes " + std::to_string(least - 1) +
                          (most > least ? " or " + std::to_string(most - 1) : std::string()) + " names after it");
      return fits;
    };
    std::string key;
    if (file == "registry.txt") {
      // Registry pairs and record fields are kept as often as they appear; only lists and record
      // lists below are kept once.
      if (takes(3, 3)) needs.registry.emplace_back(parts[1], parts[2]);
    } else if (file == "kv/records.txt") {
      if (takes(3, 3)) needs.kv.records[parts[1]].push_back(parts[2]);
    } else if (file == "kv/lists.txt") {
      // The set keeps each list once, in the order first met; a repeated name is dropped without
      // an error.
      if (takes(2, 2) && lists.insert(parts[1]).second) needs.kv.lists.push_back(parts[1]);
    } else if (file == "kv/recordlists.txt") {
      if (takes(2, 2) && record_lists.insert(parts[1]).second) needs.kv.record_lists.push_back(parts[1]);
    } else if (KeyOfFile(file, "kv/tables/", ".ini", &key)) {
      if (!takes(2, 3)) continue;
      auto& sections = needs.kv.tables[key];
      auto section = std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.name == parts[1]; });
      // A section is added on its first mention, so several lines for the same section gather all
      // its keys. A two-field line only makes sure the section exists.
      if (section == sections.end()) section = sections.insert(sections.end(), {parts[1], {}});
      if (parts.size() == 3) section->keys.push_back(parts[2]);
    } else if (KeyOfFile(file, "kv/texts/", ".txt", &key)) {
      if (takes(2, 2)) needs.kv.texts[key].push_back(parts[1]);
    } else if (file == "txr/messages") {
      if (takes(2, 2)) needs.txr.messages.push_back(parts[1]);
    } else if (file == "txr/forms") {
      if (takes(3, 3)) needs.txr.forms.emplace_back(parts[1], parts[2]);
    } else if (file == "txr/mapped.437.txt") {
      if (takes(2, 2)) needs.txr.mapped.push_back(parts[1]);
    } else {
      errors->push_back(line + ": no part of a profile is named \"" + file + "\"");
    }
  }
  return needs;
}

// Throws runtime_error naming registry.txt or the catalogue when either cannot be read or parsed.
std::vector<std::string> RunNeedLinesHeldBy(const std::string& profile) {
  std::vector<std::string> lines;
  auto add = [&lines](std::initializer_list<std::string> parts) {
    std::string line;
    for (const std::string& part : parts) line += (line.empty() ? "" : "\t") + part;
    lines.push_back(line);
  };
  std::string text, why;
  if (!ReadWholeFile((fs::path(profile) / "registry.txt").string(), &text, &why))
    throw std::runtime_error(profile + "/registry.txt: " + why);
  const ParsedSeed registry = ParseRegistrySeed(text, 437);
  if (!registry.error.empty()) throw std::runtime_error(profile + "/registry.txt: " + registry.error);
  for (const SeedValue& value : registry.values) {
    const std::string named = value.Named();
    // Named() ends with the value's name after one separator character; cutting both off leaves
    // the key, so each value becomes a line of key and name.
    add({"registry.txt", named.substr(0, named.size() - value.name.size() - 1), value.name});
  }

  const kst_client::kv::ProfileNeeds kv = kst_client::kv::WhatTheProfileHolds(profile);
  for (const auto& [record, fields] : kv.records)
    for (const std::string& field : fields) add({"kv/records.txt", record, field});
  for (const std::string& list : kv.lists) add({"kv/lists.txt", list});
  for (const std::string& list : kv.record_lists) add({"kv/recordlists.txt", list});
  for (const auto& [table, sections] : kv.tables) {
    const std::string file = FileOfKey(table, "kv/tables/", ".ini");
    for (const auto& section : sections) {
      add({file, section.name});
      // For the tables and sections MayBeLeftOut names, only the section's line is written, so a
      // profile lacking one of its keys still meets the list.
      if (MayBeLeftOut(table, section.name)) continue;
      for (const std::string& key : section.keys) add({file, section.name, key});
    }
  }
  for (const auto& [text_key, sections] : kv.texts)
    for (const std::string& section : sections) add({FileOfKey(text_key, "kv/texts/", ".txt"), section});

  // What any character set's catalogues hold: the test of the list finds a
  // text one of them lacks.
  const kst_client::txr::Catalogue catalogue = kst_client::txr::LoadCatalogue(profile);
  if (!catalogue.error.empty()) throw std::runtime_error(catalogue.error);
  std::vector<std::string> messages, forms, mapped;
  for (int charset : {936, 950, 437}) {
    const kst_client::txr::CatalogueNeeds held = kst_client::txr::WhatTheCatalogueHolds(catalogue, charset);
    // Keeps only the first occurrence, so a text held under several character sets yields one
    // line.
    auto merge = [](std::vector<std::string>& into, const std::string& line) {
      if (std::find(into.begin(), into.end(), line) == into.end()) into.push_back(line);
    };
    for (const std::string& code : held.messages) merge(messages, "txr/messages\t" + code);
    for (const auto& [section, text] : held.forms) merge(forms, "txr/forms\t" + section + "\t" + text);
    for (const std::string& chinese : held.mapped) merge(mapped, "txr/mapped.437.txt\t" + chinese);
  }
  // Messages, then forms, then mapped names follow the kv lines, each group in the order first met
  // across 936, 950 and 437.
  for (const auto* kind : {&messages, &forms, &mapped}) lines.insert(lines.end(), kind->begin(), kind->end());
  return lines;
}

}  // namespace quovan
