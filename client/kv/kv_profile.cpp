#include "client/kv/kv_profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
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
// The item that is a user's identity at the bank: the id-card number the
// bank knows its operator by. A further user holds it in their own folder.
constexpr const char* kIdentity = "SYS:USER:ICNO";

std::string ReadWhole(const fs::path& path) {
  std::string text, why;
  if (!support::ReadPlainFile(path.string(), &text, &why)) {
    // An absent file contributes nothing; one that cannot be read (a named
    // pipe, a folder) is never taken for an empty one.
    if (errno == ENOENT) return "";
    throw std::runtime_error(path.string() + ": " + why);
  }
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

// A text file of a folder's "kv/" and how the store takes it.
struct KvPart {
  enum class Kind { kItems, kRecords, kLists, kRecordLists, kTable, kText } kind;
  fs::path file;
};

// The folder's text files, in the order they are loaded: the four named
// files (absent ones too: they contribute nothing), then each table and
// record text.
std::vector<KvPart> PartsOf(const std::string& folder) {
  const fs::path root = fs::path(folder) / "kv";
  std::vector<KvPart> parts = {{KvPart::Kind::kItems, root / "items.txt"},
                               {KvPart::Kind::kRecords, root / "records.txt"},
                               {KvPart::Kind::kLists, root / "lists.txt"},
                               {KvPart::Kind::kRecordLists, root / "recordlists.txt"}};
  ForEachFile(root / "tables", ".ini", [&](const fs::path& file) { parts.push_back({KvPart::Kind::kTable, file}); });
  ForEachFile(root / "texts", ".txt", [&](const fs::path& file) { parts.push_back({KvPart::Kind::kText, file}); });
  return parts;
}

// The record list of the user's business rights, which make the menu.
constexpr const char* kRights = "SYS:USER:VPAUTY";

// A value as a refusal quotes it: a tab is shown, never left blank-like.
std::string Quoted(std::string_view value) {
  std::string shown = "\"";
  for (const char c : value) shown += c == '\t' ? std::string("<tab>") : std::string(1, c);
  return shown + "\"";
}

// Why the module reads no right in a line of the rights: it cuts a line at
// " ;" and each field at its first "=", trimming nothing, and grants a
// business's step only to a BUSCOD of letters and digits whose OPRSTP is
// BUSOPR (operate) or BUSAUT (authorise). "" when the line grants one.
std::string WhyNoRight(std::string_view line) {
  std::optional<std::string> code, step;
  for (size_t start = 0; start <= line.size();) {
    size_t end = line.find(" ;", start);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view piece = line.substr(start, end - start);
    if (const size_t eq = piece.find('='); eq != std::string_view::npos) {
      if (piece.substr(0, eq) == "BUSCOD") code = std::string(piece.substr(eq + 1));
      if (piece.substr(0, eq) == "OPRSTP") step = std::string(piece.substr(eq + 1));
    }
    start = end + 2;
  }
  const char* how = "; a right reads BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=... ;OPRSTP=BUSOPR (or BUSAUT): each "
                    "field NAME=value with no blank or tab around \"=\", the fields joined by a blank and \";\"";
  if (!code) return std::string("the module finds no field BUSCOD in it") + how;
  if (code->empty() || code->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") !=
                           std::string::npos)
    return "the module reads BUSCOD as " + Quoted(*code) + ", no business code" + how;
  if (!step) return std::string("the module finds no field OPRSTP in it") + how;
  if (*step != "BUSOPR" && *step != "BUSAUT")
    return "the module reads OPRSTP as " + Quoted(*step) + ", neither BUSOPR nor BUSAUT (in capitals)" + how;
  return "";
}

// Why a line is no "NAME = VALUE" pair (`form`): no "=", or no name before
// it; "" when it is one.
std::string WhyNoPair(const std::string& line, const char* name, const char* short_name, const char* form) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos)
    return std::string("no \"=\" between ") + name + " and its value (" + form + ")";
  if (TrimBlanks(std::string_view(line).substr(0, eq)).empty())
    return std::string("no ") + short_name + " before \"=\" (" + form + ")";
  return "";
}

// Each line of a part that its reader would pass over or take for what it
// does not say, with why: the refusal of the file naming each such line
// ("<file>:<line>: why; line <n>: why"), or "" when every line reads.
std::string UnreadableLines(const KvPart& part, std::string_view text) {
  using Kind = KvPart::Kind;
  std::vector<std::pair<size_t, std::string>> faults;
  std::string section;
  bool in_section = false;
  const std::vector<std::string> lines = Lines(text);
  size_t identity_line = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string line = TrimBlanks(lines[n]);
    if (line.empty() || line[0] == '#' || (part.kind == Kind::kTable && line[0] == ';')) continue;
    auto fault = [&](std::string why) { faults.emplace_back(n + 1, std::move(why)); };
    if (part.kind == Kind::kItems) {
      if (std::string why = WhyNoPair(line, "the item's key", "key", "KEY = VALUE"); !why.empty()) fault(why);
      // The identity the bank acts on comes from one line: a second would
      // silently win over the first, whoever wrote it.
      if (SplitPair(line).first == kIdentity) {
        if (identity_line)
          fault(std::string(kIdentity) + " given again (first on line " + std::to_string(identity_line) +
                "): the user's id-card number comes from one line alone; keep the right one and remove the other");
        else
          identity_line = n + 1;
      }
      continue;
    }
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = TrimBlanks(std::string_view(line).substr(1, line.size() - 2));
      in_section = !section.empty();
      if (!in_section) fault("a header \"[]\" without a name: the lines under it would belong to nothing");
      continue;
    }
    if (!in_section) {
      fault("a line before the first header \"[KEY]\": it belongs to nothing");
      continue;
    }
    if (part.kind == Kind::kRecords) {
      if (std::string why = WhyNoPair(line, "the field", "field", "FIELD = VALUE"); !why.empty()) fault(why);
    } else if (part.kind == Kind::kRecordLists && section == kRights) {
      if (std::string why = WhyNoRight(line); !why.empty()) fault("a line of [" + section + "] that grants nothing: " + why);
    }
  }
  if (faults.empty()) return "";
  // Lines at fault for one reason are named together, after the first.
  std::string refusal = part.file.string() + ":" + std::to_string(faults[0].first) + ": " + faults[0].second;
  std::vector<size_t> alike;
  for (size_t i = 1; i < faults.size(); ++i)
    if (faults[i].second == faults[0].second) alike.push_back(faults[i].first);
  for (size_t i = 0; i < alike.size() && i < 10; ++i)
    refusal += (i == 0 ? "; so are lines " : ", ") + std::to_string(alike[i]);
  if (alike.size() > 10) refusal += " and " + std::to_string(alike.size() - 10) + " more";
  for (size_t i = 1; i < faults.size(); ++i)
    if (faults[i].second != faults[0].second)
      refusal += "; line " + std::to_string(faults[i].first) + ": " + faults[i].second;
  return refusal;
}

// A part's text as the store takes it, in the code page (a table the
// client's loader converts: with its English names under 437). A last line
// without its line end may be one cut short: the file is refused rather
// than read without the lines it lost; so is a file with a line its reader
// would pass over or misread. Throws naming the file (and the lines).
std::string ReadPart(const KvPart& part, int code_page, const EnglishNames& english) {
  const std::string raw = ReadWhole(part.file);
  if (std::string cut = WhereCutShort(raw, part.file.string()); !cut.empty()) throw std::runtime_error(cut);
  if (std::string unread = UnreadableLines(part, raw); !unread.empty()) throw std::runtime_error(unread);
  const std::string key = KeyOfFile(part.file);
  if (code_page == 437 && part.kind == KvPart::Kind::kTable && Listed(kLocalizedTables, key))
    return WithEnglishNames(raw, false, english, part.file.string());
  if (code_page == 437 && part.kind == KvPart::Kind::kText && Listed(kLocalizedTexts, key))
    return WithEnglishNames(raw, true, english, part.file.string());
  return FromUtf8(raw, code_page, part.file.string());
}

// `lenient`: a part that is refused is left out, as an absent one (the
// check of a profile names it for its refusal, and what the others lack).
void LoadFolder(const std::string& folder, int code_page, const EnglishNames& english, Store& store,
                bool lenient = false, const std::set<KvPart::Kind>& refused = {}) {
  if (!fs::is_directory(folder)) throw std::runtime_error("kv profile folder not found: " + folder);
  // Every part is read before the store takes any: a refused one leaves
  // it as it was.
  std::vector<std::pair<KvPart, std::string>> texts;
  for (const KvPart& part : PartsOf(folder)) {
    if (refused.count(part.kind)) continue;
    try {
      texts.emplace_back(part, ReadPart(part, code_page, english));
    } catch (const std::runtime_error&) {
      if (!lenient) throw;
    }
  }
  std::map<std::string, std::vector<std::string>> lists, record_lists;
  for (const auto& [part, text] : texts) {
    switch (part.kind) {
      case KvPart::Kind::kItems:
        for (const std::string& raw : Lines(text)) {
          std::string line = TrimBlanks(raw);
          if (line.empty() || line[0] == '#') continue;
          auto [key, value] = SplitPair(line);
          store.SetItem(key, value);
        }
        break;
      case KvPart::Kind::kRecords:
        ForEachSectionLine(text, [&](const std::string& key, const std::string& line) {
          auto [field, value] = SplitPair(line);
          store.SetRecordField(key, field, value);
        });
        break;
      case KvPart::Kind::kLists:
        ForEachSectionLine(text, [&](const std::string& key, const std::string& line) { lists[key].push_back(line); });
        break;
      case KvPart::Kind::kRecordLists:
        ForEachSectionLine(text,
                           [&](const std::string& key, const std::string& line) { record_lists[key].push_back(line); });
        break;
      case KvPart::Kind::kTable: store.SetIni(KeyOfFile(part.file), text); break;
      case KvPart::Kind::kText: store.SetText(KeyOfFile(part.file), text); break;
    }
  }
  for (auto& [key, items] : lists) store.SetList(key, std::move(items));
  for (auto& [key, lines] : record_lists) store.SetRecordLines(key, std::move(lines));
}

// The record lists that are a user's own: their rights, which make the
// menu. A further user holds them in their own folder or has none.
bool IsUsersOwn(const std::string& record_list) { return record_list.rfind("SYS:USER:", 0) == 0; }


// Why a further user, laid over the profile, has no identity of their own:
// "" when the store holds one that is not blank.
std::string WhyNoIdentity(const std::string& profile_folder, const std::string& user, const Store& store) {
  if (const auto own = store.Item(kIdentity); own && !TrimBlanks(*own).empty()) return "";
  const fs::path file = fs::path(UserFolder(profile_folder, user)) / "kv" / "items.txt";
  std::error_code ec;
  const bool there = fs::exists(file, ec);
  return file.string() + (there ? " gives no " + std::string(kIdentity) + " (or leaves it blank)"
                                : " is not there, so nothing gives " + std::string(kIdentity)) +
         ": the user's id-card number, which the bank knows the user by, comes from the user's own items.txt alone, "
         "never from the profile's user's; write it there as \"" + kIdentity + " = <id-card number>\"";
}

// Why a further user's own items.txt, which gives their identity, is not
// taken: a link (to another user's file, whose identity would be taken),
// or a file other users may write (who could give it theirs). "" when it
// is taken, or is not there.
std::string WhyUsersOwnFileRefused(const std::string& profile_folder, const std::string& user, const char* name,
                                  const std::string& whose) {
  const fs::path file = fs::path(UserFolder(profile_folder, user)) / "kv" / name;
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return "";
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const fs::path to = fs::read_symlink(file, ec);
    return file.string() + " is a symbolic link" + (ec ? "" : " to " + to.string()) + ", which is not followed" +
           whose + "; put the user's own file in its place";
  }
  if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH))) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
    return file.string() + " may be written by users other than its owner (mode " + mode + ")" + whose +
           ", which no one else may change; its owner makes it theirs alone with \"chmod go-w '" + file.string() +
           "'\"";
  }
  return "";
}

std::string WhyIdentityFileRefused(const std::string& profile_folder, const std::string& user) {
  return WhyUsersOwnFileRefused(profile_folder, user, "items.txt",
                                ": the user's id-card number, which the bank knows the user by, comes from the user's "
                                "own items.txt alone");
}

// The same of a further user's own recordlists.txt, which gives their
// rights: one others may write could give the user anyone's rights.
std::string WhyRightsFileRefused(const std::string& profile_folder, const std::string& user) {
  return WhyUsersOwnFileRefused(profile_folder, user, "recordlists.txt",
                                ": the user's rights, which make the menu, come from the user's own recordlists.txt "
                                "alone");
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
  // A name no user's folder may have is told as such, not as a user the
  // profile lacks: the folder may well be there.
  if (folder.empty()) {
    const fs::path named = fs::path(profile_folder) / "users" / user;
    const bool there = user.size() <= 255 && user.find('/') == std::string::npos && user != "." && user != ".." &&
                       fs::is_directory(named, ec);
    return "\"" + user +
           "\" is not a name a user of the profile may have: a user's name, that of the folder users/NAME of the "
           "profile, is one to 64 letters, digits, \"-\" and \"_\" (no blank)" +
           (there ? "; rename the folder " + named.string() + " to such a name, and start with that --user" : "");
  }
  std::string known;
  for (const std::string& name : ProfileUsers(profile_folder)) known += (known.empty() ? "" : ", ") + name;
  return "the profile " + profile_folder + " has no user \"" + user + "\" (its users: " +
         (known.empty() ? "none but its own" : known) + ")";
}

namespace {

void LoadForUser(const std::string& profile_folder, const std::string& user, int code_page, Store& store,
                 bool lenient) {
  // A user's folder holds no language library: the profile's catalogue names its tables too.
  EnglishNames english;
  try {
    if (code_page == 437) english = EnglishNamesOf(profile_folder);
  } catch (const support::CodePageError&) {
    if (!lenient) throw;
  }
  if (user.empty()) {
    LoadFolder(profile_folder, code_page, english, store, lenient);
    return;
  }
  if (std::string why = WhyNoUser(profile_folder, user); !why.empty()) throw std::runtime_error(why);
  LoadFolder(profile_folder, code_page, english, store, lenient);
  // Never the profile's user's rights, nor their identity: a user whose own
  // are lost has none, and is refused rather than acting as that user.
  std::vector<std::string> owns;
  for (const auto& [key, lines] : store.RecordLists())
    if (IsUsersOwn(key)) owns.push_back(key);
  for (const std::string& key : owns) store.SetRecordLines(key, {});
  store.RemoveItem(kIdentity);
  // A file of the user's own that is refused is not read; the user's other
  // files still are (a lenient load, which tells each refused file once).
  std::set<KvPart::Kind> refused;
  if (std::string why = WhyIdentityFileRefused(profile_folder, user); !why.empty()) {
    if (!lenient) throw std::runtime_error(why);
    refused.insert(KvPart::Kind::kItems);
  }
  if (std::string why = WhyRightsFileRefused(profile_folder, user); !why.empty()) {
    if (!lenient) throw std::runtime_error(why);
    refused.insert(KvPart::Kind::kRecordLists);
  }
  LoadFolder(UserFolder(profile_folder, user), code_page, english, store, lenient, refused);
  if (refused.count(KvPart::Kind::kItems)) return;
  if (std::string why = WhyNoIdentity(profile_folder, user, store); !why.empty() && !lenient)
    throw std::runtime_error(why);
}

}  // namespace

void LoadProfileForUser(const std::string& profile_folder, const std::string& user, int code_page, Store& store) {
  LoadForUser(profile_folder, user, code_page, store, false);
}

void LoadProfileLeniently(const std::string& profile_folder, const std::string& user, int code_page, Store& store) {
  LoadForUser(profile_folder, user, code_page, store, true);
}

std::vector<support::LackingPart> WhatTheProfileRefuses(const std::string& profile_folder, const std::string& user,
                                                        int code_page) {
  std::vector<support::LackingPart> refused;
  EnglishNames english;
  if (code_page == 437) {
    try {
      english = EnglishNamesOf(profile_folder);
    } catch (const support::CodePageError&) {
      // The language library's check names the mapping catalogue's fault.
    }
  }
  std::vector<std::string> folders{profile_folder};
  if (!user.empty() && WhyNoUser(profile_folder, user).empty()) folders.push_back(UserFolder(profile_folder, user));
  for (const std::string& folder : folders) {
    if (!fs::is_directory(folder)) continue;
    for (const KvPart& part : PartsOf(folder)) {
      try {
        ReadPart(part, code_page, english);
      } catch (const std::runtime_error& e) {
        const std::string file = fs::path(part.file).lexically_relative(profile_folder).generic_string();
        std::string why = e.what();
        // The reason after the file's own name, which the entry names.
        if (why.rfind(part.file.string(), 0) == 0) why.erase(0, part.file.string().size());
        if (!why.empty() && why[0] == ':') why.erase(0, 1);
        if (!why.empty() && why[0] == ' ') why.erase(0, 1);
        if (const size_t digits = why.find_first_not_of("0123456789"); digits > 0 && digits != std::string::npos &&
                                                                        why.compare(digits, 2, ": ") == 0)
          why = "line " + why;
        refused.push_back({file, why});
      }
    }
  }
  if (!user.empty() && WhyNoUser(profile_folder, user).empty())
    for (const char* name : {"items.txt", "recordlists.txt"}) {
      std::string why = name[0] == 'i' ? WhyIdentityFileRefused(profile_folder, user)
                                       : WhyRightsFileRefused(profile_folder, user);
      if (why.empty()) continue;
      // After the file's own name, which the entry names.
      why.erase(0, (fs::path(UserFolder(profile_folder, user)) / "kv" / name).string().size() + 1);
      refused.push_back({"users/" + user + "/kv/" + name, why});
    }
  return refused;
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
  for (const auto& [key, item] : store.Texts())
    for (const auto& section : item.sections) held.texts[utf8(key)].push_back(utf8(section.name));
  return held;
}

std::vector<support::LackingPart> WhatTheProfileLacks(const std::string& profile_folder, const std::string& user,
                                                      int code_page, const ProfileNeeds& needs) {
  Store profile;
  LoadForUser(profile_folder, user, code_page, profile, true);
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
  // A user's identity is the user's own; a refused file of it is told as
  // refused (WhatTheProfileRefuses), not as lacking too.
  const bool items_refused = !user.empty() && !WhyIdentityFileRefused(profile_folder, user).empty();
  const bool rights_refused = !user.empty() && !WhyRightsFileRefused(profile_folder, user).empty();
  if (!user.empty() && !items_refused && !WhyNoIdentity(profile_folder, user, profile).empty())
    lacking.push_back({"users/" + user + "/kv/items.txt",
                       std::string("gives no ") + kIdentity +
                           " (or leaves it blank), the user's id-card number, which the bank knows the user by: a "
                           "further user's identity comes from their own items.txt alone, never the profile's "
                           "user's"});
  // A user's rights are the user's own.
  const std::string rights_file = user.empty() ? "kv/recordlists.txt" : "users/" + user + "/kv/recordlists.txt";
  if (auto rights = without_lines(profile.RecordLists(), needs.record_lists); !rights.empty() && !rights_refused)
    lacking.push_back({rights_file, support::LacksOf(rights, needs.record_lists.size(),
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
          std::none_of(own->second.sections.begin(), own->second.sections.end(),
                       [&](const auto& held) { return held.name == *section_name; }))
        sections.push_back("[" + section + "]");
    }
    if (!sections.empty())
      lacking.push_back({file_of(key, "texts", ".txt"), support::LacksOf(sections, needed.size(), "sections")});
  }
  return lacking;
}

}  // namespace kst_client::kv
