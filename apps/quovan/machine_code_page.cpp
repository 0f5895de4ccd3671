#include "apps/quovan/machine_code_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "apps/quovan/path_check.h"
#include "client/kv/kv_profile.h"
#include "platform/files/bounded_lock.h"
#include "platform/files/machine_folder.h"
#include "platform/files/native_path.h"
#include "platform/win32/registry.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

// The code page file holds one number: a larger one is refused unread.
constexpr std::size_t kCodePageBound = 4096;

constexpr const char* kCodePageFile = "codepage.txt";

std::string CodePageFile() { return (fs::path(kst::MachineFolder()) / kCodePageFile).string(); }

// How the code page file is mended by hand: never guessed by the shell.
std::string HowToWriteIt() {
  return "write the code page the folder was prepared with into it, as one line: 936 for a folder prepared with "
         "--charset 936 or 437 (GBK), 950 for one prepared with --charset 950 (Big5) (printf '950\\n' > '" +
         CodePageFile() + "'), then start again";
}

// The texts the folder holds in its code page: its registry's values, and
// those of `texts` (the payee book, its backup) that are there.
std::vector<std::string> TextsHeld(const std::vector<std::string>& texts) {
  std::vector<std::string> held;
  const std::string registry = (fs::path(kst::MachineFolder()) / "registry.txt").string();
  std::string text, why;
  if (ReadWholeFile(registry, &text, &why, true, kst::registry::kFileBound) &&
      text.find("\nvalue ") != std::string::npos)
    held.push_back("the registry's values, " + registry);
  for (const std::string& file : texts) {
    std::error_code ec;
    // One that cannot even be looked at may be there: as if it were.
    if (fs::exists(file, ec) || ec) held.push_back(file);
  }
  return held;
}

std::string CodePageName(int code_page) {
  return code_page == 950 ? "950 (Big5, as --charset 950 writes it)" : "936 (GBK, as --charset 936 or 437 writes it)";
}

bool IsWhole(const std::string& text) { return text == "936\n" || text == "950\n"; }

// What a first run stopped while it wrote the file leaves: less than the
// code page's three digits. A file that holds them (or anything else) was
// set, or put there by hand, and is told as it is.
bool IsUnfinished(const std::string& text) {
  return text.size() < 3 && (std::string("936").rfind(text, 0) == 0 || std::string("950").rfind(text, 0) == 0);
}

// "codepage.txt.tmp" and the six letters or digits of WriteFileAtomic.
bool IsTemporaryOfTheFile(const std::string& name) {
  const std::string stem = std::string(kCodePageFile) + ".tmp";
  return name.size() == stem.size() + 6 && name.compare(0, stem.size(), stem) == 0;
}

// How long a run waits for another run preparing the machine folder, and
// for a first run's temporary its writer holds.
constexpr std::chrono::seconds kFirstRunWait{30};

// A code page file without its line. On a file system without links a
// first run creates the file first and writes it after; while it lives it
// holds the lock of its temporary, which has the whole line, and is waited
// for. A run killed between the two left the file short beside that
// temporary, which then finishes it; with no whole temporary nothing was
// set, and the short file goes, so that this run prepares the folder. All
// under the lock of the machine folder, so that of several runs at once
// one mends it and the others find it mended. *told says what was mended.
void FinishAFirstRun(bool holds_texts, std::string* told) {
  std::string text, why;
  // A first run writes no text before its code page: a folder that holds
  // texts beside a file without it lost its line otherwise (a copy cut
  // short, a crash of its file system), and the line is never guessed.
  if (holds_texts || !ReadWholeFile(CodePageFile(), &text, &why, true, kCodePageBound) || !IsUnfinished(text))
    return;
  const kst::BoundedLock folder(kst::MachineFolder(), kFirstRunWait, "the machine folder's first run",
                                kst::BoundedLock::On::kFolder);
  if (!folder.Held()) {
    if (folder.BoundPassed())
      *told = "the machine folder's code page " + CodePageFile() + " is without its line, and another run" +
              (folder.Holder() > 0 ? " (process " + std::to_string(folder.Holder()) + ")" : std::string()) +
              " has held the machine folder for " + std::to_string(kFirstRunWait.count()) +
              " seconds: it is left to that run";
    return;
  }
  std::string whole;
  std::error_code ec;
  for (fs::directory_iterator it(kst::MachineFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsTemporaryOfTheFile(it->path().filename().string())) continue;
    // Its writer, while it lives, holds the lock.
    const kst::BoundedLock temporary(it->path().string(), kFirstRunWait, "a first run's code page",
                                     kst::BoundedLock::On::kFile);
    std::string line;
    if (temporary.Held() && kst::ReadToEnd(temporary.Descriptor(), &line, kCodePageBound) && IsWhole(line))
      whole = line;
  }
  if (ReadWholeFile(CodePageFile(), &text, &why, true, kCodePageBound) && IsUnfinished(text)) {
    if (!whole.empty() && kst::WriteFileAtomic(CodePageFile(), whole)) {
      *told = "the machine folder's code page " + CodePageFile() + " was left without its line by a first run that "
              "was stopped: finished from what that run had written (" + whole.substr(0, 3) + ")";
    } else if (whole.empty() && ::unlink(CodePageFile().c_str()) == 0) {
      *told = "the machine folder's code page " + CodePageFile() + " was left without its line by a first run that "
              "was stopped before it wrote it: the folder is prepared again";
    }
  }
}

}  // namespace

// The code page a run of `charset` sets for a new machine folder: written
// whole under its name only while no other run has set one, so that of two
// first runs at once one sets it and the other finds it set.
bool KeepCodePage(int charset, const std::vector<std::string>& texts, std::string* error, std::string* told) {
  const int code_page = AnsiCodePage(charset);
  std::string mended;
  if (!told) told = &mended;
  told->clear();
  int kept = 0;
  // A first run that sets it while this one finds none, and one stopped
  // before its line was written, are each finished first.
  for (int tries = 0; tries < 3 && kept == 0; ++tries) {
    const std::vector<std::string> held = TextsHeld(texts);
    FinishAFirstRun(!held.empty(), told);
    kept = MachineCodePage(error);
    // One this user may not read is told with who lets them in alone: the
    // file is not this user's to write.
    const bool denied = kept < 0 && ::access(CodePageFile().c_str(), R_OK) != 0 && errno == EACCES;
    if (kept < 0 && !held.empty() && !denied) {
      std::string named;
      for (size_t i = 0; i < held.size(); ++i)
        named += (i == 0 ? "" : i + 1 == held.size() ? " and " : ", ") + held[i];
      // Told before how to write it.
      const std::string how = ": " + HowToWriteIt();
      if (error->size() >= how.size() && error->compare(error->size() - how.size(), how.size(), how) == 0)
        error->resize(error->size() - how.size());
      *error += ", and the folder holds texts in that code page (" + named +
                "): which it is is never guessed, as a wrong one would misread them and save them back misread" + how;
    }
    if (kept < 0) return false;
    if (kept != 0) break;
    if (kst::WriteFileAtomic(CodePageFile(), std::to_string(code_page) + "\n", {.keep_existing = true})) {
      kept = code_page;
      break;
    }
    if (errno != EEXIST) {
      const int reason = errno;
      const std::string denied = reason == EACCES ? kst::WhyThisUserMayNot(CodePageFile(), W_OK) : "";
      *error = "cannot write " + CodePageFile() + " (the code page of the machine folder's texts): " +
               std::strerror(reason) + (denied.empty() ? "" : ": " + denied);
      return false;
    }
  }
  if (kept == code_page) return true;
  if (kept == 0) {
    *error = "cannot set " + CodePageFile() + " (the code page of the machine folder's texts): other runs keep "
             "changing it; start again";
    return false;
  }
  *error = "the machine folder " + kst::MachineFolder() + " holds its texts (the payee book, the registry's values) in code page " +
           CodePageName(kept) + ", and this run's character set " + std::to_string(charset) +
           " (given by --charset, or the profile's default) reads and writes code page " + CodePageName(code_page) +
           ": they would be misread, and saved back misread. Run with --charset " + std::to_string(kept) +
           " on this folder, or give another --machine folder";
  return false;
}

std::vector<std::string> TextFilesOf(const std::string& profile) {
  std::vector<std::string> files;
  kst_client::kv::Store store;
  try {
    kst_client::kv::LoadProfile(profile, 936, store);
  } catch (const std::exception&) {
    return files;  // the profile's check names what it cannot read
  }
  for (const std::string& file : {PayeeBookFile(store), PayeeBookBackup(store)})
    if (!file.empty()) files.push_back(file);
  return files;
}

std::string PayeeBookFile(const kst_client::kv::Store& store) {
  const auto file = store.Item("SYS:LOCALFILE:LOCALINFO");
  return file && !file->empty() ? kst::NativePath(kst_client::kv::ExpandMachineFolder(*file)) : "";
}

std::string PayeeBookBackup(const kst_client::kv::Store& store) {
  const auto folder = store.Item("SYS:LOCALFILE:SYSDATADIR");
  return folder && !folder->empty() ? kst::NativePath(kst_client::kv::ExpandMachineFolder(*folder) + "info-bak.einf")
                                    : "";
}

int MachineCodePage(std::string* error) {
  const std::string file = CodePageFile();
  const std::string what = file + " (the code page of the machine folder's texts)";
  std::error_code ec;
  // A link in its place (one that leads nowhere too) is told as a link.
  if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return 0;
  std::string text;
  if (!ReadWholeFile(file, &text, error, false, kCodePageBound)) {
    const std::string denied = kst::WhyThisUserMayNot(file, R_OK);
    *error = what + ": " + *error + (denied.empty() ? "" : ": " + denied);
    return -1;
  }
  const std::string kept = text.substr(0, text.find_first_of("\r\n"));
  if (kept != "936" && kept != "950") {
    *error = what + (kept.empty() ? " is empty" : " holds \"" + kept + "\", not 936 or 950") + ": " + HowToWriteIt();
    return -1;
  }
  return std::stoi(kept);
}

}  // namespace quovan
