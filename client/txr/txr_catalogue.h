// Stand-in for txr.dll, the client's language library: its catalogues.
//
// The texts live in the profile folder as UTF-8 files that a translator can
// edit, under "txr/":
//   settings.txt        Charset=936            (936, 950 or 437)
//   messages.<cp>.txt   QVFR003=提示            one message code per line;
//                                              "%1".."%9" take the arguments,
//                                              "\n" is a line break
//   forms.<cp>.txt      [Kestrum:TRemitFrm]    one section per module and
//                       btnOK.Caption=确定      window class, one line per
//                                              control text
//   mapped.437.txt      人民币=RMB               the mapping catalogue: whole
//                                              texts in simplified Chinese
//                                              and their English names
//                                              (client/support/profile_pairs.h)
// Lines starting with "#" or ";" and blank lines are ignored. Everything is
// converted once, on loading, into the code page the library answers in.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/support/profile_pairs.h"

namespace kst_client::txr {

struct FormText {
  std::string control, property, content;
};

struct Catalogue {
  int charset = 936;
  // The first fault, with its file and line: settings.txt names a character
  // set the library does not have (charset then stays 936), or a text has no
  // form in its code page (the text is left out). A host should refuse the
  // profile.
  std::string error;
  // Every file at fault, each once, with its first fault: the file
  // relative to the profile folder ("txr/messages.936.txt") and why ("line
  // 12: ..."), a last line without its line end among them (the file may
  // have been cut short: its lost texts would go unnoticed).
  std::vector<support::LackingPart> faults;
  // code page -> message code -> text in that code page
  std::map<int, std::map<std::string, std::string>> messages;
  // code page -> "Module:Class" -> control texts in file order
  std::map<int, std::map<std::string, std::vector<FormText>>> forms;
  // The mapping catalogue: code page (950, 437) -> a text of it in GBK ->
  // its form in that code page (traditional Big5; the English name).
  std::map<int, std::map<std::string, std::string>> mapped;
};

// Reads the catalogues of a profile folder; missing files give empty parts.
Catalogue LoadCatalogue(const std::string& profile_folder);

// What a run needs of the catalogues, as the host names it (the shell
// keeps a list of it): the same under each character set, whose files each
// hold it.
struct CatalogueNeeds {
  std::vector<std::string> messages;  // message codes, each with a text
  // Each window's section ("Kestrum:TRemitFrm") and control text in it
  // ("btnOK.Caption").
  std::vector<std::pair<std::string, std::string>> forms;
  // The mapping catalogue's Chinese texts (UTF-8, simplified), each with
  // its name: needed under 950 and 437.
  std::vector<std::string> mapped;
};

// What the catalogue holds under `charset`, named as CatalogueNeeds names
// it (a message with an empty text is not held; the mapping catalogue's
// texts only under 950 and 437).
CatalogueNeeds WhatTheCatalogueHolds(const Catalogue& catalogue, int charset);

// What a run under `charset` (936, 950 or 437) needs of a catalogue and
// this one lacks of `needs`: each message text of the character set, each
// window's section of control texts and each text in it, and under 950 and
// 437 each name of the mapping catalogue. Each entry names the profile's
// file ("txr/messages.950.txt"); none when nothing lacks.
std::vector<support::LackingPart> WhatTheCatalogueLacks(const Catalogue& catalogue, const CatalogueNeeds& needs,
                                                        int charset);

}  // namespace kst_client::txr
