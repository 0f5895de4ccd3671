#include "client/kv/kv_profile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "client/support/code_page_text.h"
#include "client/support/profile_pairs.h"

namespace kst_client::kv {
namespace {

namespace fs = std::filesystem;

// A profile file's text. An editor may start a UTF-8 file with a
// byte-order mark (EF BB BF), which no code page of the host has a code
// for: such a file is refused with what to do, rather than by that
// character's code.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  std::string text = out.str();
  if (text.rfind("\xEF\xBB\xBF", 0) == 0)
    throw support::CodePageError(path.string() +
                                 ":1: the file starts with a byte-order mark: save it without one, as plain UTF-8");
  return text;
}

// Calls fn(section, line) for every data line of a "[KEY]"-sectioned file.
template <class Fn>
void ForEachSectionLine(const std::string& text, Fn fn) {
  std::string section;
  for (const std::string& raw : Lines(text)) {
    std::string line = TrimBlanks(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      section = TrimBlanks(line.substr(1, line.size() - 2));
      continue;
    }
    if (!section.empty()) fn(section, line);
  }
}

std::pair<std::string, std::string> SplitPair(const std::string& line) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return {line, ""};
  return {TrimBlanks(line.substr(0, eq)), TrimBlanks(line.substr(eq + 1))};
}

std::string KeyOfFile(const fs::path& file) {
  std::string key = file.stem().string();
  for (char& c : key)
    if (c == '.') c = ':';
  return key;
}

template <class Fn>
void ForEachFile(const fs::path& folder, const std::string& extension, Fn fn) {
  if (!fs::is_directory(folder)) return;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == extension) fn(entry.path());
}

// The tables the client's loader converts into the user's language: under
// 437 their values take their English names. The loader leaves the
// province sections (and the city tables) as read under 437.
constexpr const char* kLocalizedTables[] = {"SYS:PROP:HOSTPARAM", "SYS:PROP:NEWHOSTPARAM", "SYS:PROP:SYSPARAM",
                                            "SYS:PROP:FINANCEFMT",
                                            // derived from the host parameters already converted
                                            "SYS:PROP:HOSTEXPAND"};
constexpr const char* kLocalizedTexts[] = {"SYS:PROP:REPCONTENT", "SYS:PROP:REPDESCRIPT"};
constexpr const char* kSectionsKept[] = {"PBPVCCOD", "SYPVCLST"};

template <size_t N>
bool Listed(const char* const (&list)[N], const std::string& name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// Simplified Chinese (UTF-8) -> English name in code page 437.
using EnglishNames = std::map<std::string, std::string>;

EnglishNames EnglishNamesOf(const std::string& profile_folder) {
  const support::MappingCatalogue catalogue = support::ReadMappingCatalogue(profile_folder);
  EnglishNames names;
  for (const support::MappedName& name : catalogue.names) {
    try {
      names[name.chinese] = support::Utf8ToCodePage(437, name.english);
    } catch (const support::CodePageError& e) {
      throw support::CodePageError(catalogue.file + ":" + std::to_string(name.line) + ": " + e.what());
    }
  }
  return names;
}

// [begin, end) of the text between `from` and `to` without its blanks (and
// the CR of a line break).
std::pair<size_t, size_t> TrimmedSpan(std::string_view line, size_t from, size_t to) {
  while (from < to && (line[from] == ' ' || line[from] == '\t')) ++from;
  while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t' || line[to - 1] == '\r')) --to;
  return {from, to};
}

// The values of one line of a table: the text after the first "=" of an INI
// pair, or of each ";"-separated "NAME=value" piece of a record line.
std::vector<std::pair<size_t, size_t>> ValuesOf(std::string_view line, bool records) {
  std::vector<std::pair<size_t, size_t>> values;
  for (size_t start = 0; start <= line.size();) {
    size_t end = records ? line.find(';', start) : std::string_view::npos;
    if (end == std::string_view::npos) end = line.size();
    const size_t eq = line.substr(start, end - start).find('=');
    if (eq != std::string_view::npos) values.push_back(TrimmedSpan(line, start + eq + 1, end));
    start = end + 1;
  }
  return values;
}

// A table as the client's loader stores it under 437: in GBK, each value
// the catalogue names in English. Every line is converted piece by piece,
// so a value's English and its line's Chinese each take their own code page.
std::string WithEnglishNames(std::string_view utf8, bool records, const EnglishNames& names,
                             const std::string& source) {
  std::string out, section;
  for (size_t start = 0;;) {
    const size_t lf = utf8.find('\n', start);
    const std::string_view line = utf8.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    const auto [first, last] = TrimmedSpan(line, 0, line.size());
    const std::string_view trimmed = line.substr(first, last - first);
    std::vector<std::pair<size_t, size_t>> values;
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      section = TrimBlanks(trimmed.substr(1, trimmed.size() - 2));
    } else if (!section.empty() && !trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '#' &&
               (records || !Listed(kSectionsKept, section))) {
      values = ValuesOf(line, records);
    }
    size_t at = 0;
    for (const auto& [begin, end] : values) {
      out += FromUtf8(line.substr(at, begin - at), 936, source);
      const std::string value(line.substr(begin, end - begin));
      const auto name = names.find(value);
      // A name of several lines keeps the table's lines, as any value does.
      out += name == names.end() ? FromUtf8(value, 936, source) : EscapeBreaks(name->second);
      at = end;
    }
    out += FromUtf8(line.substr(at), 936, source);
    if (lf == std::string_view::npos) break;
    out += '\n';
    start = lf + 1;
  }
  return out;
}

void LoadFolder(const std::string& folder, int code_page, const EnglishNames& english, Store& store) {
  fs::path root = fs::path(folder) / "kv";
  if (!fs::is_directory(folder)) throw std::runtime_error("kv profile folder not found: " + folder);
  auto text_of = [&](const fs::path& path) { return FromUtf8(ReadWhole(path), code_page, path.string()); };
  // A converted table under 437.
  auto table_of = [&](const fs::path& path, bool records) {
    return WithEnglishNames(ReadWhole(path), records, english, path.string());
  };

  // A last item without its line end may be one cut short: the file is
  // refused rather than read without the items it lost.
  const fs::path items = root / "items.txt";
  const std::string items_text = ReadWhole(items);
  if (std::string cut = WhereCutShort(items_text, items.string()); !cut.empty()) throw std::runtime_error(cut);
  for (const std::string& raw : Lines(FromUtf8(items_text, code_page, items.string()))) {
    std::string line = TrimBlanks(raw);
    if (line.empty() || line[0] == '#') continue;
    auto [key, value] = SplitPair(line);
    store.SetItem(key, value);
  }
  ForEachSectionLine(text_of(root / "records.txt"), [&](const std::string& key, const std::string& line) {
    auto [field, value] = SplitPair(line);
    store.SetRecordField(key, field, value);
  });
  std::map<std::string, std::vector<std::string>> lists, record_lists;
  ForEachSectionLine(text_of(root / "lists.txt"),
                     [&](const std::string& key, const std::string& line) { lists[key].push_back(line); });
  ForEachSectionLine(text_of(root / "recordlists.txt"),
                     [&](const std::string& key, const std::string& line) { record_lists[key].push_back(line); });
  for (auto& [key, items] : lists) store.SetList(key, std::move(items));
  for (auto& [key, lines] : record_lists) store.SetRecordLines(key, std::move(lines));

  const bool english_tables = code_page == 437;
  ForEachFile(root / "tables", ".ini", [&](const fs::path& file) {
    const std::string key = KeyOfFile(file);
    store.SetIni(key, english_tables && Listed(kLocalizedTables, key) ? table_of(file, false) : text_of(file));
  });
  ForEachFile(root / "texts", ".txt", [&](const fs::path& file) {
    const std::string key = KeyOfFile(file);
    store.SetText(key, english_tables && Listed(kLocalizedTexts, key) ? table_of(file, true) : text_of(file));
  });
}

}  // namespace

void LoadProfile(const std::string& profile_folder, int code_page, Store& store) {
  LoadProfileForUser(profile_folder, "", code_page, store);
}

std::string UserFolder(const std::string& profile_folder, const std::string& user) {
  if (user.empty() || user.size() > 64) return "";
  for (const char c : user)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return "";
  return (fs::path(profile_folder) / "users" / user).string();
}

std::vector<std::string> ProfileUsers(const std::string& profile_folder) {
  std::vector<std::string> users;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(profile_folder) / "users", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (std::error_code kind; it->is_directory(kind) && !UserFolder(profile_folder, name).empty())
      users.push_back(name);
  }
  std::sort(users.begin(), users.end());
  return users;
}

std::string WhyNoUser(const std::string& profile_folder, const std::string& user) {
  if (user.empty()) return "";
  const std::string folder = UserFolder(profile_folder, user);
  std::error_code ec;
  if (!folder.empty() && fs::is_directory(folder, ec)) return "";
  std::string known;
  for (const std::string& name : ProfileUsers(profile_folder)) known += (known.empty() ? "" : ", ") + name;
  return "the profile " + profile_folder + " has no user \"" + user + "\" (its users: " +
         (known.empty() ? "none but its own" : known) + ")";
}

void LoadProfileForUser(const std::string& profile_folder, const std::string& user, int code_page, Store& store) {
  // A user's folder holds no language library: the profile's catalogue names its tables too.
  const EnglishNames english = code_page == 437 ? EnglishNamesOf(profile_folder) : EnglishNames{};
  LoadFolder(profile_folder, code_page, english, store);
  if (user.empty()) return;
  if (std::string why = WhyNoUser(profile_folder, user); !why.empty()) throw std::runtime_error(why);
  LoadFolder(UserFolder(profile_folder, user), code_page, english, store);
}

ProfileNeeds WhatTheProfileHolds(const std::string& profile_folder) {
  Store store;
  LoadProfile(profile_folder, 936, store);
  // The store holds GBK, which reads back as the UTF-8 the files hold.
  auto utf8 = [](const std::string& gbk) {
    return support::CodePageToUtf8(936, gbk, support::Loss::kQuestionMark);
  };
  ProfileNeeds held;
  for (const auto& [key, fields] : store.Records())
    for (const auto& [field, value] : fields) held.records[utf8(key)].push_back(utf8(field));
  for (const auto& [key, items] : store.Lists())
    if (!items.empty()) held.lists.push_back(utf8(key));
  for (const auto& [key, lines] : store.RecordLists())
    if (!lines.empty()) held.record_lists.push_back(utf8(key));
  for (const auto& [key, table] : store.Tables()) {
    std::vector<ProfileNeeds::Section>& sections = held.tables[utf8(key)];
    for (const IniSection& section : table.sections) {
      sections.push_back({utf8(section.name), {}});
      for (const auto& [name, value] : section.pairs) sections.back().keys.push_back(utf8(name));
    }
  }
  for (const auto& [key, sections] : store.Texts())
    for (const TextSection& section : sections) held.texts[utf8(key)].push_back(utf8(section.name));
  return held;
}

std::vector<support::LackingPart> WhatTheProfileLacks(const std::string& profile_folder, const std::string& user,
                                                      int code_page, const ProfileNeeds& needs) {
  Store profile;
  LoadProfileForUser(profile_folder, user, code_page, profile);
  std::vector<support::LackingPart> lacking;
  // A name as the run's store holds it; one without a form in the code
  // page cannot be held.
  auto held_as = [code_page](const std::string& utf8) -> std::optional<std::string> {
    try {
      return FromUtf8(utf8, code_page);
    } catch (const support::CodePageError&) {
      return std::nullopt;
    }
  };
  auto find = [&](const auto& held, const std::string& utf8) {
    const std::optional<std::string> name = held_as(utf8);
    return name ? held.find(*name) : held.end();
  };
  // The file a key of a kind comes from; a user's file of that name may
  // hold it as well.
  auto file = [&](const std::string& name) {
    std::error_code ec;
    const std::string own = "users/" + user + "/kv/" + name;
    return user.empty() || !fs::exists(fs::path(profile_folder) / own, ec) ? "kv/" + name : "kv/" + name + " or " + own;
  };

  // The record items, and the fields of those held.
  std::vector<std::string> records, fields;
  std::size_t fields_of = 0;
  for (const auto& [key, needed] : needs.records) {
    fields_of += needed.size();
    const auto own = find(profile.Records(), key);
    if (own == profile.Records().end()) {
      records.push_back("[" + key + "]");
      continue;
    }
    for (const std::string& field : needed)
      if (find(own->second, field) == own->second.end()) fields.push_back(field + " of [" + key + "]");
  }
  std::string records_lack = records.empty() ? "" : support::LacksOf(records, needs.records.size(), "record items");
  if (!fields.empty())
    records_lack += (records_lack.empty() ? "" : "; it ") + support::LacksOf(fields, fields_of, "fields");
  // The log is written where its record says.
  if (const auto log = profile.Records().find("SYS:BASE:LOGCFG"); log != profile.Records().end()) {
    const auto path = log->second.find("LOGPATH");
    if (path != log->second.end() && path->second.empty())
      records_lack +=
          (records_lack.empty() ? "" : "; it ") + std::string("lacks LOGPATH of [SYS:BASE:LOGCFG], the log's file");
  }
  if (!records_lack.empty()) lacking.push_back({file("records.txt"), records_lack});

  auto without_lines = [&](const auto& held, const std::vector<std::string>& needed) {
    std::vector<std::string> missing;
    for (const std::string& key : needed)
      if (const auto own = find(held, key); own == held.end() || own->second.empty()) missing.push_back("[" + key + "]");
    return missing;
  };
  if (auto lists = without_lines(profile.Lists(), needs.lists); !lists.empty())
    lacking.push_back({file("lists.txt"), support::LacksOf(lists, needs.lists.size(), "lists")});
  if (auto rights = without_lines(profile.RecordLists(), needs.record_lists); !rights.empty())
    lacking.push_back({file("recordlists.txt"), support::LacksOf(rights, needs.record_lists.size(),
                                                                 "record lists (the user's rights, "
                                                                 "which make the menu)")});

  // Each table by its sections and the keys of each section it holds: one
  // cut short loses the sections after the cut, and the keys of the section
  // it was cut in. A section's keys are named (and counted) only where the
  // section is there: a section missing lacks them all.
  auto file_of = [](std::string key, const char* folder, const char* extension) {
    std::replace(key.begin(), key.end(), ':', '.');
    return std::string("kv/") + folder + "/" + key + extension;
  };
  for (const auto& [key, needed] : needs.tables) {
    const std::optional<std::string> name = held_as(key);
    const Store::IniTable* own = name ? profile.Ini(*name) : nullptr;
    std::vector<std::string> sections, keys;
    std::size_t keys_of = 0;
    for (const ProfileNeeds::Section& section : needed) {
      const std::optional<std::string> section_name = held_as(section.name);
      const IniSection* held = own && section_name ? own->Section(*section_name) : nullptr;
      if (!held) {
        sections.push_back("[" + section.name + "]");
        continue;
      }
      keys_of += section.keys.size();
      for (const std::string& wanted : section.keys) {
        const std::optional<std::string> key_name = held_as(wanted);
        if (!key_name || std::none_of(held->pairs.begin(), held->pairs.end(),
                                      [&](const auto& pair) { return pair.first == *key_name; }))
          keys.push_back("[" + section.name + "] " + wanted);
      }
    }
    std::string lack = sections.empty() ? "" : support::LacksOf(sections, needed.size(), "sections");
    if (!keys.empty())
      lack += (lack.empty() ? "" : "; it ") + support::LacksOf(keys, keys_of, "keys");
    if (!lack.empty()) lacking.push_back({file_of(key, "tables", ".ini"), lack});
  }
  // A record text by its sections: their records are the profile's data.
  for (const auto& [key, needed] : needs.texts) {
    const auto own = find(profile.Texts(), key);
    std::vector<std::string> sections;
    for (const std::string& section : needed) {
      const std::optional<std::string> section_name = held_as(section);
      if (own == profile.Texts().end() || !section_name ||
          std::none_of(own->second.begin(), own->second.end(),
                       [&](const TextSection& held) { return held.name == *section_name; }))
        sections.push_back("[" + section + "]");
    }
    if (!sections.empty())
      lacking.push_back({file_of(key, "texts", ".txt"), support::LacksOf(sections, needed.size(), "sections")});
  }
  return lacking;
}

}  // namespace kst_client::kv
