#include "apps/quovan/profile_check.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "apps/quovan/host_setup.h"
#include "apps/quovan/module_log.h"
#include "apps/quovan/path_check.h"
#include "apps/quovan/profile_needs.h"
#include "apps/quovan/registry_seed.h"
#include "apps/quovan/server_years.h"
#include "client/kv/kv_profile.h"
#include "client/kv/kv_property_files.h"
#include "client/kv/kv_text.h"
#include "client/support/code_page_text.h"
#include "client/support/profile_pairs.h"
#include "client/txr/txr_catalogue.h"
#include "client/zovuz/bank_data.h"
#include "client/zovuz/zovuz.h"
#include "platform/desktop/clock.h"
#include "platform/files/machine_folder.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

// The host's items the shell itself writes into before the module starts:
// a profile without them is found before the machine folder is touched.
constexpr const char* kFoldersTheShellFills[] = {"SYS:LOCALFILE:PROPDIR", "SYS:LOCALFILE:IMGDIR"};

struct Part {
  std::string file;  // relative to the profile
  std::string holds;
};

// The parts in the order a person would check them. The templates and the
// logo are the ones the module asks the client's folders for by name.
std::vector<Part> PartsOfARun(int charset, const std::string& user) {
  std::vector<Part> parts = {
      {"registry.txt", "the registry's values: the keys the module and the client's libraries read"},
      {"kv/items.txt", "the host's items of the profile"},
      {"kv/records.txt", "the host's record items: the log's configuration, the company"},
      {"kv/lists.txt", "the host's list items"},
      {"kv/recordlists.txt", "the host's record lists: the user's rights"},
  };
  // A further user's identity and rights are the user's own.
  if (!user.empty()) {
    parts.push_back({"users/" + user + "/kv/items.txt",
                     "the identity of the user " + user + " at the bank, SYS:USER:ICNO, the user's id-card number"});
    parts.push_back(
        {"users/" + user + "/kv/recordlists.txt", "the rights of the user " + user + ", which make the menu"});
  }
  for (const kst_client::kv::PropertyFile& table : kst_client::kv::kPropertyFiles) {
    std::string name = table.table;
    std::replace(name.begin(), name.end(), ':', '.');
    parts.push_back(
        {(table.ini ? "kv/tables/" + name + ".ini" : "kv/texts/" + name + ".txt"),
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
  parts.push_back({"bank/ledger.txt", "the bank data of the profile"});
  return parts;
}

// A whole number of milliseconds as the module and the bank both read it
// alike: an optional sign, then at most 18 digits.
bool IsMilliseconds(const std::string& text) {
  const std::size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  return text.size() > digits && text.size() - digits <= 18 &&
         text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// The year of the server's date now, by this machine's clock (as the run
// sets it) and the offset; nothing for one the C library cannot break down.
std::optional<long long> ServerYear(long long offset_milliseconds) {
  const long long now = kst::clock::NowMilliseconds();
  const long long at = now + offset_milliseconds;  // within 64 bits: the offset has at most 18 digits
  const std::time_t seconds = static_cast<std::time_t>(at / 1000 - (at % 1000 < 0 ? 1 : 0));
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return std::nullopt;
  return local.tm_year + 1900LL;
}

// "SYS:BASE:SERVERTIMEDIFFERENT" of the host's items that is no offset the
// run can take: the file, its line and why (CheckServerClockOffset).
struct OffsetFault {
  std::string file;
  std::size_t line = 0;
  std::string why;
};

std::optional<OffsetFault> ServerClockOffsetFault(const std::string& profile, const std::string& user) {
  constexpr const char* kOffset = "SYS:BASE:SERVERTIMEDIFFERENT";
  std::vector<std::string> files{(fs::path(profile) / "kv" / "items.txt").string()};
  if (!user.empty())
    files.push_back((fs::path(kst_client::kv::UserFolder(profile, user)) / "kv" / "items.txt").string());
  // The user's items replace the profile's; within a file the last line wins.
  std::optional<OffsetFault> where;
  std::optional<std::string> value;
  for (const std::string& file : files)
    for (const auto& pair : kst_client::support::ReadProfilePairs(file))
      if (pair.key == kOffset) {
        where = OffsetFault{file, pair.line, ""};
        value = kst_client::support::TrimBlanksAndTabs(pair.value);
      }
  if (!value) return std::nullopt;
  if (!IsMilliseconds(*value)) {
    where->why = std::string(kOffset) + " = " + *value +
                 " is not a number of milliseconds (the server clock's offset from this machine's clock, a whole "
                 "number such as 0 or -3600000); the module would take it for 0";
    return where;
  }
  // A server's date outside those years shows as no date ("3371-50-91"),
  // or as none at all where the home system's clock ends.
  const std::optional<long long> year = ServerYear(std::stoll(*value));
  if (year && *year >= kFirstServerYear && *year <= kLastServerYear) return std::nullopt;
  where->why = std::string(kOffset) + " = " + *value + " puts the server's date " +
               (year ? "in the year " + std::to_string(*year) : std::string("beyond any year")) +
               ", outside what a date shows (the years " + std::to_string(kFirstServerYear) + " to " +
               std::to_string(kLastServerYear) +
               "): the windows would show wrong dates. The offset is in milliseconds (an hour is 3600000)";
  return where;
}

}  // namespace

bool CheckProfileParts(const std::string& profile, const std::string& user, int charset, std::string* error) {
  const fs::path root(profile);
  // A file a run cannot take as it is (not there, not readable, cut short,
  // with a byte-order mark, a text the code page lacks), named for that
  // alone; then what each file that is taken lacks, read as the run reads
  // it.
  std::vector<kst_client::support::LackingPart> refused, lacking;
  auto refuse = [&refused](const std::string& file, const std::string& why) {
    if (std::none_of(refused.begin(), refused.end(), [&](const auto& part) { return part.file == file; }))
      refused.push_back({file, why});
  };
  const std::vector<Part> parts = PartsOfARun(charset, user);
  for (const Part& part : parts)
    if (std::string why = WhyNotReadableFile((root / part.file).string()); !why.empty()) refuse(part.file, why);
  // Every other file a run reads: the stand-ins would take one they cannot
  // read for an empty one.
  std::vector<fs::path> folders{root / "kv", root / "txr", root / "formats"};
  if (!user.empty()) folders.push_back(fs::path(kst_client::kv::UserFolder(profile, user)) / "kv");
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::recursive_directory_iterator walk(folder, ec), end;
    for (; !ec && walk != end; walk.increment(ec)) {
      if (std::error_code kind; walk->is_directory(kind)) continue;
      const std::string file = walk->path().lexically_relative(root).generic_string();
      if (std::string why = WhyNotReadableFile(walk->path().string()); !why.empty()) refuse(file, why);
    }
    if (ec && ec != std::errc::no_such_file_or_directory)
      refuse(folder.lexically_relative(root).generic_string() + "/", ec.message());
  }

  const int code_page = AnsiCodePage(charset);
  auto text_of = [&](const std::string& file, std::string* text) {
    std::string why;
    return WhyNotReadableFile((root / file).string()).empty() && ReadWholeFile((root / file).string(), text, &why);
  };
  std::string registry_text;
  const bool registry_read = text_of("registry.txt", &registry_text);
  const ParsedSeed registry = ParseRegistrySeed(registry_text, code_page);
  if (registry_read && !registry.error.empty()) refuse("registry.txt", registry.error);
  // The page templates, converted as the run enciphers them.
  std::error_code ec;
  for (fs::directory_iterator it(root / "formats", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = "formats/" + it->path().filename().string();
    std::string text;
    if (std::error_code kind; !it->is_regular_file(kind) || !text_of(file, &text)) continue;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
      refuse(file, "line 1: the file starts with a byte-order mark: save it without one, as plain UTF-8");
      continue;
    }
    if (std::string cut = kst_client::support::LastLineCutShort(text); !cut.empty()) {
      refuse(file, cut);
      continue;
    }
    try {
      kst_client::kv::FromUtf8(text, code_page);
    } catch (const kst_client::support::CodePageError& e) {
      refuse(file, e.what());
    }
  }
  for (auto& part : kst_client::kv::WhatTheProfileRefuses(profile, user, code_page)) refuse(part.file, part.lacks);
  const kst_client::txr::Catalogue catalogue = kst_client::txr::LoadCatalogue(profile);
  for (const auto& part : catalogue.faults) refuse(part.file, part.lacks);
  // The bank data, checked as the bank loads it when it makes its ledger
  // (data the machine folder's ledger was made from, unchanged since, is
  // taken unread): a fault of it is named with the others', by its line
  // ("bank/ledger.txt:9: ..."), not at a later step of the start.
  // A missing or unreadable file is refused with the other parts above.
  if (const fs::path bank_data = kst_client::zovuz::BankDataFile(profile);
      WhyNotReadableFile(bank_data.string()).empty()) {
    const std::string part = bank_data.lexically_relative(root).generic_string();
    if (std::string fault =
            kst_client::zovuz::CheckBankData(profile, kst_client::zovuz::BankFileIn(kst::MachineFolder()));
        !fault.empty()) {
      const std::string head = bank_data.string() + ":";
      const std::size_t line_end = fault.rfind(head, 0) == 0 ? fault.find(": ", head.size()) : std::string::npos;
      if (line_end == std::string::npos)
        refuse(part, fault);
      else
        refuse(part + ":" + fault.substr(head.size(), line_end - head.size()), fault.substr(line_end + 2));
    }
  }

  // What a run needs of the other parts: the shell's own list, whatever
  // the profile (the demo's own folder too) holds.
  const RunNeeds& needs = BuiltInRunNeeds();
  try {
    for (auto& part : kst_client::kv::WhatTheProfileLacks(profile, user, charset, needs.kv))
      lacking.push_back(std::move(part));
  } catch (const std::runtime_error& e) {
    lacking.push_back({"kv/", e.what()});
  }
  for (auto& part : kst_client::txr::WhatTheCatalogueLacks(catalogue, needs.txr, charset))
    lacking.push_back(std::move(part));
  std::vector<std::string> values;
  for (const auto& [key, name] : needs.registry) {
    const std::string value = key + " " + name;
    if (std::none_of(registry.values.begin(), registry.values.end(),
                     [&value](const SeedValue& own) { return own.Named() == value; }))
      values.push_back(value);
  }
  if (registry_read && registry.error.empty() && !values.empty())
    lacking.push_back({"registry.txt", kst_client::support::LacksOf(values, needs.registry.size(), "values")});
  // The settings a stand-in would otherwise replace quietly, of the files
  // the run takes: a part refused above is left out, not read, and the
  // others are all looked at, so that one refused part hides no fault of
  // another (what a refused part lacks is not told beside its refusal).
  kst_client::kv::Store store;
  try {
    kst_client::kv::LoadProfileLeniently(profile, user, 936, store);
    for (const char* item : kFoldersTheShellFills)
      if (auto folder = store.Item(item); !folder || folder->empty())
        lacking.push_back({"kv/items.txt", std::string("no ") + item +
                                               ", the folder the shell fills before the "
                                               "module starts"});
    if (auto size = store.RecordField(kLogConfig, "MAXSIZE"); size && !IsLogSize(*size))
      lacking.push_back({"kv/records.txt", "MAXSIZE=" + *size + " of " + kLogConfig +
                                               " is not a size in bytes (a positive number, decimal or 0x "
                                               "hexadecimal)"});
  } catch (const std::runtime_error&) {
    // No folder or no such user: told before the parts are read.
  }
  if (const std::optional<OffsetFault> offset = ServerClockOffsetFault(profile, user))
    lacking.push_back({fs::path(offset->file).lexically_relative(root).generic_string(),
                       "line " + std::to_string(offset->line) + ": " + offset->why});

  std::string missing;
  std::vector<bool> told(lacking.size(), false);
  // Each fault of a file, with what the file holds when it is a part; a
  // file refused is named for that alone.
  auto faults_of = [&](const std::string& file, const std::string& holds) {
    const std::string named = "\n  " + file + (holds.empty() ? "" : " (" + holds + ")") + ": ";
    const auto own = std::find_if(refused.begin(), refused.end(), [&](const auto& part) { return part.file == file; });
    if (own != refused.end()) missing += named + own->lacks;
    for (std::size_t i = 0; i < lacking.size(); ++i) {
      if (told[i] || lacking[i].file.substr(0, lacking[i].file.find(' ')) != file) continue;
      told[i] = true;
      if (own == refused.end())
        missing += "\n  " + lacking[i].file + (holds.empty() ? "" : " (" + holds + ")") + ": " + lacking[i].lacks;
    }
  };
  for (const Part& part : parts) faults_of(part.file, part.holds);
  for (const auto& part : refused)
    if (std::none_of(parts.begin(), parts.end(), [&](const Part& p) { return p.file == part.file; }))
      faults_of(part.file, "");
  for (std::size_t i = 0; i < lacking.size(); ++i)
    if (!told[i]) faults_of(lacking[i].file.substr(0, lacking[i].file.find(' ')), "");
  if (missing.empty()) return true;
  *error = "the profile " + profile + " lacks what a run needs; nothing was written:" + missing +
           "\nput it back (the demo profile, profiles/demo of the source tree, holds every part), or name "
           "another --profile";
  return false;
}

bool CheckServerClockOffset(const std::string& profile, const std::string& user, std::string* error) {
  const std::optional<OffsetFault> fault = ServerClockOffsetFault(profile, user);
  if (fault) *error = fault->file + ":" + std::to_string(fault->line) + ": " + fault->why;
  return !fault;
}

}  // namespace quovan
