#include "apps/quovan/machine_code_page.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "apps/quovan/path_check.h"
#include "platform/files/machine_folder.h"
#include "platform/files/native_path.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCodePageFile = "codepage.txt";

std::string CodePageFile() { return (fs::path(kst::MachineFolder()) / kCodePageFile).string(); }

std::string CodePageName(int code_page) {
  return code_page == 950 ? "950 (Big5, as --charset 950 writes it)" : "936 (GBK, as --charset 936 or 437 writes it)";
}

// Another first run may be setting the code page this moment. On a file
// system without links it creates the file first and writes it after, so
// its line may not be there yet: it is waited for, a little while (a run
// killed between the two leaves the file short, which is then told as it
// is).
void WaitForAFirstRunsLine() {
  std::string text, why;
  for (int tries = 0; tries < 2000; ++tries) {
    if (!ReadWholeFile(CodePageFile(), &text, &why) || text.find('\n') != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

// The code page a run of `charset` sets for a new machine folder: written
// whole under its name only while no other run has set one, so that of two
// first runs at once one sets it and the other finds it set.
bool KeepCodePage(int charset, std::string* error) {
  const int code_page = AnsiCodePage(charset);
  WaitForAFirstRunsLine();
  int kept = MachineCodePage(error);
  if (kept < 0) return false;
  if (kept == 0) {
    if (kst::WriteFileAtomic(CodePageFile(), std::to_string(code_page) + "\n", {.keep_existing = true})) return true;
    if (errno != EEXIST) {
      *error = "cannot write " + CodePageFile() + " (the code page of the machine folder's texts): " +
               std::strerror(errno);
      return false;
    }
    WaitForAFirstRunsLine();
    kept = MachineCodePage(error);
    if (kept < 0) return false;
  }
  if (kept == code_page) return true;
  *error = "the machine folder " + kst::MachineFolder() + " holds its texts (the payee book, the registry's values) in code page " +
           CodePageName(kept) + ", and this run's character set " + std::to_string(charset) +
           " (given by --charset, or the profile's default) reads and writes code page " + CodePageName(code_page) +
           ": they would be misread, and saved back misread. Run with --charset " + std::to_string(kept) +
           " on this folder, or give another --machine folder";
  return false;
}

int MachineCodePage(std::string* error) {
  const std::string file = CodePageFile();
  const std::string what = file + " (the code page of the machine folder's texts)";
  std::error_code ec;
  if (!fs::exists(file, ec) && !ec) return 0;
  std::string text;
  if (!ReadWholeFile(file, &text, error)) {
    *error = what + ": " + *error;
    return -1;
  }
  const std::string kept = text.substr(0, text.find_first_of("\r\n"));
  if (kept != "936" && kept != "950") {
    *error = what + " holds \"" + kept + "\", not 936 or 950";
    return -1;
  }
  return std::stoi(kept);
}

}  // namespace quovan
