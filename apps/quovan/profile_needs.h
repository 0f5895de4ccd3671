// What a run needs of a profile: the shell's own list of it, kept in
// apps/quovan/profile_needs.txt and built into the shell as it is, so that
// the check of a profile (CheckProfileParts, profile_check.h) never takes
// what a run needs from a profile, the one it checks or the demo: editing
// the demo profile changes nothing here. A test holds the list to what the
// demo profile holds (profile_needs_test.cpp says how to bring it up to
// date).
//
// The list is a text of lines, one thing a run needs per line, its parts
// parted by a TAB, the first naming the profile's file; blank lines and
// lines starting with "#" are skipped:
//   registry.txt        ROOT\key path   value name
//   kv/records.txt      record item     field
//   kv/lists.txt        list            (a line at least)
//   kv/recordlists.txt  record list     (a line at least)
//   kv/tables/X.ini     section         [key]   (a section; a key of it)
//   kv/texts/X.txt      section
//   txr/messages        message code    (in messages.<cp>.txt of the run)
//   txr/forms           Module:Class    control.property
//   txr/mapped.437.txt  Chinese text    (its name, under 950 and 437)
// Names are written as the profile's files write them (UTF-8, simplified
// characters).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/kv/kv_profile.h"
#include "client/txr/txr_catalogue.h"

namespace quovan {

struct RunNeeds {
  // Each registry value: its key ("HKEY_LOCAL_MACHINE\SOFTWARE\ZRK\Kestrum")
  // and its name ("TextKey"), in the list's order.
  std::vector<std::pair<std::string, std::string>> registry;
  kst_client::kv::ProfileNeeds kv;
  kst_client::txr::CatalogueNeeds txr;
};

// The list built into the shell, as written (made by the build from
// profile_needs.txt, through profile_needs_text.cpp.in) and as read.
std::string_view BuiltInRunNeedsText();
const RunNeeds& BuiltInRunNeeds();

// The lines of a list that name a need, in order (comments and blank lines
// dropped, a CR before the line end too).
std::vector<std::string> RunNeedLines(std::string_view text);

// The needs the lines name; *errors gets "line: why" for each line that
// names none (an unknown file, a part too many or too few).
RunNeeds ReadRunNeeds(const std::vector<std::string>& lines, std::vector<std::string>* errors);

// The lines of the list that name what `profile` holds, in the order of its
// files: what a run of a profile like it needs. Throws std::runtime_error
// (and kst_client::support::CodePageError) when a part cannot be read.
std::vector<std::string> RunNeedLinesHeldBy(const std::string& profile);

}  // namespace quovan
