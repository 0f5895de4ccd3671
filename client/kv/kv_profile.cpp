#include "client/kv/kv_profile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kst_client::kv {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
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

}  // namespace

void LoadProfile(const std::string& profile_folder, int code_page, Store& store) {
  fs::path root = fs::path(profile_folder) / "kv";
  if (!fs::is_directory(profile_folder)) throw std::runtime_error("kv profile folder not found: " + profile_folder);
  auto text_of = [&](const fs::path& path) { return FromUtf8(ReadWhole(path), code_page, path.string()); };

  for (const std::string& raw : Lines(text_of(root / "items.txt"))) {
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

  ForEachFile(root / "tables", ".ini", [&](const fs::path& file) { store.SetIni(KeyOfFile(file), text_of(file)); });
  ForEachFile(root / "texts", ".txt", [&](const fs::path& file) { store.SetText(KeyOfFile(file), text_of(file)); });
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
  LoadProfile(profile_folder, code_page, store);
  if (user.empty()) return;
  if (std::string why = WhyNoUser(profile_folder, user); !why.empty()) throw std::runtime_error(why);
  LoadProfile(UserFolder(profile_folder, user), code_page, store);
}

}  // namespace kst_client::kv
