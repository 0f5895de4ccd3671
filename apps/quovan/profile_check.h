// What the host shell looks for in a profile before the machine folder is
// touched: the parts a run needs (CheckProfile, host_setup.h, reads them
// through CheckProfileParts), and the server clock's offset the user sets by
// hand.
//
// Both answer false with *error naming the file and the reason; neither
// writes anything. The stand-ins would take a missing part for an empty
// one (a window titled by its message code, a detail page without its
// template), and the module an offset that is no number for 0.
#pragma once

#include <string>

namespace quovan {

// Every part of the profile a run under `charset` (936, 950 or 437) for
// `user` ("" the profile's own) needs is a file that can be read: the
// registry's values, the host's record items, lists and rights, the
// parameter tables the shell enciphers, the language library's texts of
// that character set (and its names of Chinese texts under 950 and 437),
// the detail pages' templates and the bank's logo. Each is read as the run
// reads it, and holds what the run needs of it, as the shell's list names
// it (profile_needs.h), whichever profile it is, the demo's own folder
// too: registry.txt reads (no byte-order mark, every line a key or a value,
// every value in the code page) and holds each value the list names; every
// page template converts to the code page; the catalogues hold each text
// (kst_client::txr::WhatTheCatalogueLacks), kv each record item and its
// fields, list, record list, section of a table or record text and key of
// a table's section (kst_client::kv::WhatTheProfileLacks). A part that
// cannot be taken as it is (not there or not readable, a last line without
// its line end, a byte-order mark, a text the code page lacks) is named for
// that alone. A further user's rights are read from the user's own
// "kv/recordlists.txt", and their identity at the bank ("SYS:USER:ICNO")
// from their own "kv/items.txt", never from the profile's user. *error names each
// part at fault, with what it holds and why, all in one text.
bool CheckProfileParts(const std::string& profile, const std::string& user, int charset, std::string* error);

// "SYS:BASE:SERVERTIMEDIFFERENT" of the host's items (the user's, under
// --user, over the profile's), when it is there, is a whole number of
// milliseconds ("0", "-3600000", "+86400000") that puts the server's date,
// by this machine's clock now, within the years 1970 to 3000 (what the
// module's clock shows); *error names the file and its line otherwise.
bool CheckServerClockOffset(const std::string& profile, const std::string& user, std::string* error);

}  // namespace quovan
