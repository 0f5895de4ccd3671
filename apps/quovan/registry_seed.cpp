/*
 * Parses a seed text of [ROOT\path] key lines and Name = value lines into SeedValues, then writes
 * to the registry only the values it does not hold yet. ParseRegistrySeed stops at the first bad
 * line and returns its error with no values, so SeedRegistry then writes nothing. The kRoots table
 * serves both ways: names to handles while parsing, and handles back to names in Named. Unless the
 * code page is 437, each value is converted from UTF-8 to that code page before it is stored.
 */
#include "apps/quovan/registry_seed.h"

#include <sstream>

#include "apps/quovan/script_text.h"
#include "client/support/code_page_text.h"
#include "client/support/profile_pairs.h"
#include "platform/win32/registry.h"

namespace quovan {
namespace {

struct Root {
  const char* name;
  HKEY root;
};

// The first name of each root is its written-out one.
const Root kRoots[] = {
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKCU", HKEY_CURRENT_USER},
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKCR", HKEY_CLASSES_ROOT},
    {"HKEY_USERS", HKEY_USERS},
    {"HKU", HKEY_USERS},
};

// An exact, case-sensitive match; any other name gives nullptr, including the empty one that "[]"
// or "[\path]" yields.
HKEY RootByName(const std::string& name) {
  for (const Root& root : kRoots)
    if (name == root.name) return root.root;
  return nullptr;
}

}  // namespace

// Takes the first kRoots entry with this handle, which is the written-out name, since each long
// name precedes its short one; "?" when none matches. An empty path gives "HKCU Name", with no
// backslash.
std::string SeedValue::Named() const {
  std::string root_name = "?";
  for (const Root& r : kRoots)
    if (r.root == root) {
      root_name = r.name;
      break;
    }
  return root_name + (path.empty() ? "" : "\\" + path) + " " + name;
}

ParsedSeed ParseRegistrySeed(const std::string& text, int code_page) {
  ParsedSeed parsed;
  auto bad = [](int number, const std::string& why) {
    return ParsedSeed{{}, "line " + std::to_string(number) + ": " + why};
  };
  // The mark would stand, unseen, before the first key.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0)
    return bad(1, "the file starts with a byte-order mark: save it without one, as plain UTF-8");
  // A file cut short (mid-value) would seed what is left of its last value.
  if (std::string cut = kst_client::support::LastLineCutShort(text); !cut.empty()) return ParsedSeed{{}, cut};
  // Stays null until the first key line, so any value above it is refused.
  HKEY root = nullptr;
  std::string path;
  std::istringstream lines(text);
  std::string line;
  // Every line is counted, skipped blanks and comments too, so an error names the file's own line
  // number.
  for (int number = 1; std::getline(lines, line); ++number) {
    line = TrimLine(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      // A lone "[" fails here too, since its last character is "[" itself.
      if (line.back() != ']') return bad(number, "a key is written [ROOT\\path]");
      const std::string key = line.substr(1, line.size() - 2);
      // For "HKLM\SOFTWARE\X" the separator is at 4: root "HKLM", path "SOFTWARE\X"; for "HKLM"
      // alone substr takes the whole key and the path is "".
      const auto separator = key.find('\\');
      root = RootByName(key.substr(0, separator));
      if (!root) return bad(number, "unknown root in [" + key + "]");
      path = separator == std::string::npos ? "" : key.substr(separator + 1);
      continue;
    }
    // The first "=" splits the line, so a value may contain "=" but a name cannot.
    const auto equals = line.find('=');
    if (equals == std::string::npos) return bad(number, "a value is written Name = text");
    if (!root) return bad(number, "a value before the first [key]");
    SeedValue value{root, path, TrimLine(line.substr(0, equals)), TrimLine(line.substr(equals + 1)), number};
    if (code_page != 437) {
      try {
        value.bytes = kst_client::support::Utf8ToCodePage(code_page, value.bytes);
      } catch (const kst_client::support::CodePageError& e) {
        // bytes still holds the UTF-8 text here, because the conversion threw before assigning it.
        return bad(number, value.name + " = " + value.bytes + ": " + e.what());
      }
    }
    parsed.values.push_back(std::move(value));
  }
  return parsed;
}

SeedResult SeedRegistry(const std::string& text, int code_page) {
  const ParsedSeed parsed = ParseRegistrySeed(text, code_page);
  SeedResult result;
  if (!parsed.error.empty()) {
    result.error = parsed.error;
    return result;
  }
  for (const SeedValue& value : parsed.values) {
    // A value already present, of any type, is left as it is and not counted.
    if (kst::registry::GetValue(value.root, value.path, value.name)) continue;
    // Stops at the first failed write: the values before it stay written and are counted in
    // written.
    if (!kst::registry::SetString(value.root, value.path, value.name, value.bytes)) {
      result.save_error = kst::registry::FileError();
      return result;
    }
    ++result.written;
  }
  return result;
}

}  // namespace quovan
