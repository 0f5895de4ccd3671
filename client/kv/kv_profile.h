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
// Lines that are blank or start with "#" are skipped in the first four files
// (and ";" in a table); blanks and tabs around a line, a key, a field and a
// value are trimmed. Every other line must read: an item or a field without
// "=" or without its name, a line before the first "[KEY]" (or under a "[]")
// of a sectioned file, and a line of the rights ("[SYS:USER:VPAUTY]") that
// grants the module nothing it reads (no BUSCOD of letters and digits, or an
// OPRSTP other than BUSOPR or BUSAUT, as the module cuts the line at " ;"
// and each field at "=", trimming nothing) refuse the file, naming each such
// line. A file that is absent contributes nothing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "client/kv/kv_store.h"
#include "client/support/profile_pairs.h"

namespace kst_client::kv {

// Adds the profile's data to the store in the user's language, as the
// client holds it: code page 950 Big5 (simplified characters in their
// traditional forms), otherwise GBK; under 437 the parameter tables that
// the client's loader converts (HOSTPARAM, NEWHOSTPARAM, SYSPARAM,
// FINANCEFMT, the HOSTEXPAND derived from HOSTPARAM, the REPCONTENT and
// REPDESCRIPT records) hold each value the mapping catalogue names
// (txr/mapped.437.txt, client/support/profile_pairs.h) as its English
// name, except the province sections "PBPVCCOD" and "SYPVCLST"; a value
// the catalogue lacks, keys, field and section names stay as read. Throws
// std::runtime_error when the folder does not exist or the last line of
// any of its files has no line end (WhereCutShort's refusal), and
// support::CodePageError naming the file for a text without a form; a file
// that starts with a byte-order mark is refused so, naming its line 1 and
// asking for it saved without one. A refused file leaves the store as the
// folder found it.
void LoadProfile(const std::string& profile_folder, int code_page, Store& store);

// A profile may hold further users of the same company and machine, each a
// folder "users/<name>" laid out as a profile whose "kv/" files hold only
// what differs from the profile's own user (the user's items, such as
// "SYS:USER:ICNO", and whole record lists), but for the user's rights (the
// record lists "SYS:USER:...", such as "SYS:USER:VPAUTY") and identity at
// the bank ("SYS:USER:ICNO", the id-card number the bank knows its operator
// by): those are the user's own, read from the user's folder alone; a user
// whose folder holds no rights has none, never the profile's user's, and one
// without an identity of their own (no "kv/items.txt", or no or a blank
// "SYS:USER:ICNO" in it) is refused. The folder of such a user; a name is one plain
// component (letters, digits, "-", "_"), anything else gives "".
std::string UserFolder(const std::string& profile_folder, const std::string& user);
// The names of the profile's further users, in byte order.
std::vector<std::string> ProfileUsers(const std::string& profile_folder);
// "" when the profile has the user (or the user is ""), else why not,
// naming the users it has.
std::string WhyNoUser(const std::string& profile_folder, const std::string& user);
// LoadProfile, then the user's folder over it (user "" is the profile's own
// user; the profile's catalogue names the user's tables too); throws
// std::runtime_error naming an unknown user and the known ones, and naming
// the user's "kv/items.txt" for a user without an identity of their own.
void LoadProfileForUser(const std::string& profile_folder, const std::string& user, int code_page, Store& store);

// LoadProfileForUser for a check of the profile: a part it would refuse is
// left out, as an absent one, and every other part is taken, so that what
// the others lack can be named beside that part's refusal (which
// WhatTheProfileRefuses names). Throws only for a folder or user that is
// not there.
void LoadProfileLeniently(const std::string& profile_folder, const std::string& user, int code_page, Store& store);

// Every file of the profile's "kv/" (and of the user's, for a user the
// profile has) that LoadProfileForUser under `code_page` would refuse, each
// with its reason: the file relative to the profile folder
// ("users/approver/kv/recordlists.txt") and why ("line 3: the last line
// needs its line end ..."). None when every file reads.
std::vector<support::LackingPart> WhatTheProfileRefuses(const std::string& profile_folder, const std::string& user,
                                                        int code_page);

// What a run needs of the host's part of a profile, as the host names it
// (the shell keeps a list of it): names in UTF-8 and simplified characters,
// as the profile's files write them; tables and record texts by their key
// ("SYS:PROP:HOSTPARAM").
struct ProfileNeeds {
  // Each record item, with the fields a run reads of it.
  std::map<std::string, std::vector<std::string>> records;
  // Each list and record list, which needs a line at least (the user's
  // rights, "SYS:USER:VPAUTY", make the menu).
  std::vector<std::string> lists, record_lists;
  // Each parameter table's sections, in its order, with the keys a run
  // needs of each.
  struct Section {
    std::string name;
    std::vector<std::string> keys;
  };
  std::map<std::string, std::vector<Section>> tables;
  // Each record text's sections.
  std::map<std::string, std::vector<std::string>> texts;
};

// Everything the profile's own user holds of those kinds, named as
// ProfileNeeds names it (each list and record list that has a line, each
// field of each record item, each section and key of each table): what a
// run of a profile like it needs. Throws as LoadProfile does.
ProfileNeeds WhatTheProfileHolds(const std::string& profile_folder);

// What the profile, read for `user` under `code_page` as a run reads it,
// lacks of `needs`: a record item or a field of one (and the log's file,
// "LOGPATH" of "SYS:BASE:LOGCFG", left empty), a list or record list
// without a line, a section of a table or record text, a key of a table's
// section it holds. Each entry names the profile's file
// ("kv/recordlists.txt", the user's too when a user's file could hold it)
// and what it lacks (a further user's own identity among it); none when
// nothing is lacking. Throws as
// LoadProfileForUser does.
std::vector<support::LackingPart> WhatTheProfileLacks(const std::string& profile_folder, const std::string& user,
                                                      int code_page, const ProfileNeeds& needs);

}  // namespace kst_client::kv
