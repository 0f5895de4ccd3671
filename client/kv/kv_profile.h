// Reading a profile folder into the kv.dll stand-in's store.
//
// A profile folder holds plain UTF-8 text files that a person can read and
// edit (profiles/demo/README.md describes them); their Chinese text is
// converted to the host's code page on loading. Under the folder's "kv/":
//   items.txt        KEY=VALUE, one scalar item per line
//   records.txt      [KEY] then FIELD=VALUE lines: record items
//   lists.txt        [KEY] then one list item per line
//   recordlists.txt  [KEY] then one record line per line ("A=1 ;B=2")
//   tables/*.ini     one INI table per file, taken whole
//   texts/*.txt      one sectioned record text per file, taken whole
// The key of a table or text file is its file name without the extension,
// with "." standing for ":" ("SYS.PROP.CITY.ini" is "SYS:PROP:CITY").
// Lines that are blank or start with "#" are skipped in the first four files.
// A file that is absent contributes nothing.
#pragma once

#include <string>

#include "client/kv/kv_store.h"

namespace kst_client::kv {

// Adds the profile's data to the store; throws std::runtime_error when the
// folder does not exist.
void LoadProfile(const std::string& profile_folder, int code_page, Store& store);

}  // namespace kst_client::kv
