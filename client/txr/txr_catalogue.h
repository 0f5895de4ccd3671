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
#include <vector>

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

}  // namespace kst_client::txr
