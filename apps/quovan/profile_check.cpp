#include "apps/quovan/profile_check.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "apps/quovan/path_check.h"
#include "client/kv/kv_profile.h"
#include "client/kv/kv_property_files.h"
#include "client/support/profile_pairs.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

struct Part {
  std::string file;  // relative to the profile
  std::string holds;
};

// The parts in the order a person would check them. The templates and the
// logo are the ones the module asks the client's folders for by name.
std::vector<Part> PartsOfARun(int charset) {
  std::vector<Part> parts = {
      {"registry.txt", "the registry's values: the keys the module and the client's libraries read"},
      {"kv/records.txt", "the host's record items: the log's configuration, the company"},
      {"kv/lists.txt", "the host's list items"},
      {"kv/recordlists.txt", "the host's record lists: the user's rights"},
  };
  for (const kst_client::kv::PropertyFile& table : kst_client::kv::kPropertyFiles) {
    std::string name = table.table;
    std::replace(name.begin(), name.end(), ':', '.');
    parts.push_back({(table.ini ? "kv/tables/" + name + ".ini" : "kv/texts/" + name + ".txt"),
                     std::string("the parameter table ") + table.table + ", " + table.file + " of the property folder"});
  }
  const std::string cp = std::to_string(charset);
  parts.push_back({"txr/messages." + cp + ".txt", "the message texts of character set " + cp});
  parts.push_back({"txr/forms." + cp + ".txt", "the windows' texts of character set " + cp});
  if (charset != 936)
    parts.push_back({"txr/mapped.437.txt", "the names of the module's Chinese texts under character set " + cp});
  parts.push_back({"formats/KST_DEPOSIT.html", "the detail page of a fixed deposit"});
  parts.push_back({"formats/KST_TRANSFER.html", "the detail page of a transfer"});
  parts.push_back({"formats/KST_REMIT.html", "the detail page of a remittance"});
  parts.push_back({"image/logo.jpg", "the bank's logo of printed detail pages and exported workbooks"});
  return parts;
}

// A whole number of milliseconds as the module and the bank both read it
// alike: an optional sign, then at most 18 digits.
bool IsMilliseconds(const std::string& text) {
  const std::size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  return text.size() > digits && text.size() - digits <= 18 &&
         text.find_first_not_of("0123456789", digits) == std::string::npos;
}

}  // namespace

bool CheckProfileParts(const std::string& profile, int charset, std::string* error) {
  std::string missing;
  for (const Part& part : PartsOfARun(charset)) {
    const std::string why = WhyNotReadableFile((fs::path(profile) / part.file).string());
    if (!why.empty()) missing += "\n  " + part.file + " (" + part.holds + "): " + why;
  }
  if (missing.empty()) return true;
  *error = "the profile " + profile + " lacks what a run needs; nothing was written:" + missing +
           "\nput it back (the demo profile, profiles/demo of the source tree, holds every part), or name "
           "another --profile";
  return false;
}

bool CheckServerClockOffset(const std::string& profile, const std::string& user, std::string* error) {
  constexpr const char* kOffset = "SYS:BASE:SERVERTIMEDIFFERENT";
  std::vector<std::string> files{(fs::path(profile) / "kv" / "items.txt").string()};
  if (!user.empty()) files.push_back((fs::path(kst_client::kv::UserFolder(profile, user)) / "kv" / "items.txt").string());
  // The user's items replace the profile's; within a file the last line wins.
  std::optional<std::string> where, value;
  for (const std::string& file : files)
    for (const auto& pair : kst_client::support::ReadProfilePairs(file))
      if (pair.key == kOffset) {
        where = file + ":" + std::to_string(pair.line);
        value = kst_client::support::TrimBlanksAndTabs(pair.value);
      }
  if (!value || IsMilliseconds(*value)) return true;
  *error = *where + ": " + kOffset + " = " + *value +
           " is not a number of milliseconds (the server clock's offset from this machine's clock, a whole number "
           "such as 0 or -3600000); the module would take it for 0";
  return false;
}

}  // namespace quovan
