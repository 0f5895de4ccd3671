#include "apps/quovan/registry_seed.h"

#include <sstream>
#include <vector>

#include "apps/quovan/script_text.h"
#include "client/txr/txr_text.h"
#include "platform/win32/registry.h"

namespace quovan {
namespace {

HKEY RootByName(const std::string& name) {
  static const std::pair<const char*, HKEY> roots[] = {
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {"HKLM", HKEY_LOCAL_MACHINE},
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {"HKCU", HKEY_CURRENT_USER},
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKCR", HKEY_CLASSES_ROOT},
      {"HKEY_USERS", HKEY_USERS},
      {"HKU", HKEY_USERS},
  };
  for (const auto& [root_name, root] : roots)
    if (name == root_name) return root;
  return nullptr;
}

struct Value {
  HKEY root;
  std::string path, name, text;
};

}  // namespace

SeedResult SeedRegistry(const std::string& text, int code_page) {
  std::vector<Value> values;
  HKEY root = nullptr;
  std::string path;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = TrimLine(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    auto bad = [&](const std::string& why) { return SeedResult{0, "line " + std::to_string(number) + ": " + why, ""}; };
    if (line.front() == '[') {
      if (line.back() != ']') return bad("a key is written [ROOT\\path]");
      const std::string key = line.substr(1, line.size() - 2);
      const auto separator = key.find('\\');
      root = RootByName(key.substr(0, separator));
      if (!root) return bad("unknown root in [" + key + "]");
      path = separator == std::string::npos ? "" : key.substr(separator + 1);
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string::npos) return bad("a value is written Name = text");
    if (!root) return bad("a value before the first [key]");
    values.push_back({root, path, TrimLine(line.substr(0, equals)), TrimLine(line.substr(equals + 1))});
  }
  SeedResult result;
  for (const Value& value : values) {
    if (kst::registry::GetValue(value.root, value.path, value.name)) continue;
    const std::string bytes = code_page == 437 ? value.text : kst_client::txr::FromUtf8(code_page, value.text);
    if (!kst::registry::SetString(value.root, value.path, value.name, bytes)) {
      result.save_error = kst::registry::FileError();
      return result;
    }
    ++result.written;
  }
  return result;
}

}  // namespace quovan
