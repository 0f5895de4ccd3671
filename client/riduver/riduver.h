// Stand-in for RIDuver.Dll, the client's spreadsheet file library.
//
// Register() puts its five exports into the platform's library table under
// "RIDuver.Dll", by name:
//
//   const char* Load(const char* kind /*"SALY"*/, const char* path,
//                    const char* data_folder)
//       the workbook's content as record text (header line "#..." then one
//       row per line, pairs joined by " ;", CR LF after each line), or null
//       when the file cannot be read or the kind is not "SALY";
//   Save, SaveExcelFile, LoadExcelFile, InitDll
//       bound by the finance wrapper and never called: no arguments, answer
//       true, counted.
//
// Ownership: the library keeps the text that Load returns; it stays valid
// until the next Load call (or the reset) and has no release entry, so the
// caller copies it and never frees it.
//
// For now Load answers from a script: the text set for the path (compared
// byte for byte as the caller passes it). Every call is recorded.
#pragma once

#include <string>
#include <vector>

namespace kst_client::riduver {

inline constexpr char kFileName[] = "RIDuver.Dll";

void Register();

// The text Load answers for the path.
void ScriptLoad(std::string path, std::string record_text);

struct LoadCall {
  std::string kind;
  std::string path;
  std::string data_folder;
};
const std::vector<LoadCall>& LoadCalls();

// Calls of Save, SaveExcelFile, LoadExcelFile and InitDll.
int UnusedEntryCalls();

}  // namespace kst_client::riduver
