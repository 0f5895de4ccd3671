// What the host shell looks for in a profile, beyond what CheckProfile
// (host_setup.h) reads, before the machine folder is touched: the parts a
// run needs, and the server clock's offset the user sets by hand.
//
// Both answer false with *error naming the file and the reason; neither
// writes anything. The stand-ins would take a missing part for an empty
// one (a window titled by its message code, a detail page without its
// template), and the module an offset that is no number for 0.
#pragma once

#include <string>

namespace quovan {

// Every part of the profile a run under `charset` (936, 950 or 437) needs
// is a file that can be read: the registry's values, the host's record
// items, lists and rights, the parameter tables the shell enciphers, the
// language library's texts of that character set (and its names of Chinese
// texts under 950 and 437), the detail pages' templates and the bank's
// logo. *error names each one that is not, with what it holds and why.
bool CheckProfileParts(const std::string& profile, int charset, std::string* error);

// "SYS:BASE:SERVERTIMEDIFFERENT" of the host's items (the user's, under
// --user, over the profile's), when it is there, is a whole number of
// milliseconds ("0", "-3600000", "+86400000") within 64 bits; *error names
// the file and its line otherwise.
bool CheckServerClockOffset(const std::string& profile, const std::string& user, std::string* error);

}  // namespace quovan
