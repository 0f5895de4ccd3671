// Stand-in: the machine folder.
//
// Everything the home platform keeps on the machine (the registry file, the
// local directories the host hands out as "SYS:LOCALFILE:...", logs) lies
// under one folder chosen by the host shell. The default is
// $XDG_DATA_HOME/kestrum (or ~/.local/share/kestrum), and none ("") where
// neither is set; tests set their own.
// The reset restores the default.
#pragma once

#include <string>

namespace kst {

const std::string& MachineFolder();
void SetMachineFolder(std::string folder);

}  // namespace kst
