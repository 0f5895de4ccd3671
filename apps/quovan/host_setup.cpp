#include "apps/quovan/host_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "apps/quovan/path_check.h"
#include "apps/quovan/registry_seed.h"
#include "client/common/common_kv_link.h"
#include "client/common/common_module.h"
#include "client/kv/kv.h"
#include "client/kv/kv_profile.h"
#include "client/kv/kv_property_files.h"
#include "client/outform/outform.h"
#include "client/revav/revav.h"
#include "client/riduver/riduver.h"
#include "client/tally/tally.h"
#include "client/tally/tally_file.h"
#include "client/txr/txr.h"
#include "client/txr/txr_catalogue.h"
#include "client/vudivod/vudivod.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz.h"
#include "platform/com/class_factories.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/files/machine_folder.h"
#include "platform/files/native_path.h"
#include "platform/win32/files.h"
#include "platform/win32/last_error.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"
#include "platform/win32/window_messages.h"

#ifndef KST_SOURCE_DIR
#define KST_SOURCE_DIR "."
#endif

namespace quovan {
namespace {

namespace fs = std::filesystem;

constexpr UINT kLoadModuleMessage = WM_USER + 203;  // the module manager's request

constexpr const char* kLogConfig = "SYS:BASE:LOGCFG";
constexpr const char* kLocalInfoFile = "SYS:LOCALFILE:LOCALINFO";
constexpr const char* kLocalInfoData = "SYS:LOCALFILE:LOCALINFODATA";
// The module's settings in the machine's registry (its two local
// information keys among them).
constexpr const char* kModuleSettings = "SOFTWARE\\ZRK\\Kestrum";

// The host's items the shell itself writes into before the module starts:
// a profile without them is found before the machine folder is touched.
constexpr const char* kFoldersTheShellFills[] = {"SYS:LOCALFILE:PROPDIR", "SYS:LOCALFILE:IMGDIR"};

// The log's size limit as the module reads it, written so that it cannot be
// misread: digits only (or "0x" and hexadecimal digits), above 0, within 32
// bits.
bool IsLogSize(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return false;
  if (digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos) return false;
  const unsigned long long value = std::stoull(digits, nullptr, hex ? 16 : 10);
  return value > 0 && value <= 0x7FFFFFFF;
}

// The folder of the log file the host configures for the module.
void CreateLogFolder() {
  auto path = kst_client::kv::Data().RecordField(kLogConfig, "LOGPATH");
  if (!path || path->empty()) return;
  const fs::path file = kst::NativePath(kst_client::kv::ExpandMachineFolder(*path));
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
}

// A text value of the machine's registry, up to its first NUL; "" when
// absent.
std::string MachineText(const std::string& path, const char* name) {
  const auto value = kst::registry::GetValue(HKEY_LOCAL_MACHINE, path, name);
  return value ? value->bytes.substr(0, value->bytes.find('\0')) : "";
}

// The record text of a local information file (the main file under its
// password, the backup under the backup key); false with the reason.
bool ReadLocalInfoFile(const std::string& path, std::string key, std::string* content, std::string* why) {
  std::string bytes;
  bool read = ReadWholeFile(path, &bytes, why);
  if (read) read = kst_client::tally::DecodeContent(bytes, key, content, why);
  std::fill(key.begin(), key.end(), '\0');
  return read;
}

// A path that is there as a folder; a file, a missing path or one that
// cannot be looked at is none.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Whether the system refuses this user the reading of a file that is there.
bool ReadingDenied(const std::string& path) { return ::access(path.c_str(), R_OK) != 0 && errno == EACCES; }

// The backup the module writes after each save of the local information
// that reached its file: "info-bak.einf" of the system data folder, under
// the client's installation key followed by the module's backup key
// suffix. A backup that could not be written is only logged, so it may be
// older than the file: what start-up knows of it is when it was written.
struct LocalInfoBackup {
  enum class State { kNone, kFolder, kUnreadable, kReads };
  State state = State::kNone;
  std::string path;
  std::string written;  // local date and time, to the minute
  std::string why;      // kUnreadable
  std::string content;  // kReads

  // A backup that is a file: "<path>, written <time>".
  std::string Named() const { return path + ", written " + written; }
};

// When a file was last written, local time, to the minute.
std::string WrittenAt(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "at an unknown time";
  std::tm local{};
  localtime_r(&status.st_mtime, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

LocalInfoBackup LookAtBackup() {
  LocalInfoBackup backup;
  const auto folder = kst_client::kv::Data().Item("SYS:LOCALFILE:SYSDATADIR");
  if (!folder || folder->empty()) return backup;
  backup.path = kst::NativePath(kst_client::kv::ExpandMachineFolder(*folder) + "info-bak.einf");
  std::error_code ec;
  if (!fs::exists(backup.path, ec)) return backup;
  if (IsFolder(backup.path)) {
    backup.state = LocalInfoBackup::State::kFolder;
    return backup;
  }
  backup.written = WrittenAt(backup.path);
  const std::string app = kst_client::kv::Data().Item("SYS:BASE:APPNAM").value_or("");
  const std::string key = MachineText("SOFTWARE\\ZRK\\" + app + "\\Application", "GlobalKey") +
                          MachineText(kModuleSettings, "BackupKeySuffix");
  backup.state = ReadLocalInfoFile(backup.path, key, &backup.content, &backup.why) ? LocalInfoBackup::State::kReads
                                                                                   : LocalInfoBackup::State::kUnreadable;
  return backup;
}

// The store's lock as the module's saves take it: the first byte of
// "<file>.lock" beside the file, held until this goes.
class LocalInfoLock {
 public:
  explicit LocalInfoLock(const std::string& path) : path_(path + ".lock") {
    file_ = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_ALWAYS, 0, nullptr);
    OVERLAPPED first{};
    held_ = file_ != INVALID_HANDLE_VALUE && LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &first);
    if (!held_) why_ = IsFolder(path_) ? "it is a folder, not a file" : kst::win32::SystemWords(GetLastError());
  }
  ~LocalInfoLock() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    OVERLAPPED first{};
    if (held_) UnlockFileEx(file_, 0, 1, 0, &first);
    CloseHandle(file_);
  }
  LocalInfoLock(const LocalInfoLock&) = delete;
  LocalInfoLock& operator=(const LocalInfoLock&) = delete;

  bool Held() const { return held_; }
  std::string Failure() const { return "its lock " + path_ + " cannot be taken (" + why_ + ")"; }

 private:
  std::string path_, why_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool held_ = false;
};

// Puts the backup's content in place of the unreadable file, or of none: a
// copy of a file that is there is kept aside, then the main file is written
// anew from the backup as the module saves it (under its password, for the
// user's id-card number), replacing it at once, so the next start reads it
// too. Whatever fails, the file is still there as it was (or still absent).
bool RestoreFromBackup(const std::string& path, const LocalInfoBackup& backup, bool file_exists, std::ostream& out,
                       std::string* error) {
  std::error_code ec;
  const std::string aside = file_exists ? kst::AsideName(path) : "";
  if (file_exists) fs::copy_file(path, aside, ec);
  if (ec) {
    *error = "the local information " + path + " cannot be kept aside as " + aside + ": " + ec.message();
    return false;
  }
  kst_client::tally::DataFile file;
  file.type = "LOCALINFO";
  file.owner = kst_client::kv::Data().Item("SYS:USER:ICNO").value_or("");
  if (file.owner.empty()) file.owner = "0000000000";
  file.key = MachineText(kModuleSettings, "LocalInfoPassword");
  file.content = backup.content;
  std::string why;
  const bool written = kst_client::tally::WriteDataFile(path, file, &why);
  std::fill(file.key.begin(), file.key.end(), '\0');
  if (!written) {
    if (file_exists) fs::remove(aside, ec);
    *error = "the local information " + path + " cannot be written from its backup: " + why +
             (file_exists ? " (the unreadable file is left as it was)" : " (there is still no file)");
    return false;
  }
  out << "local information: restored from the backup " << backup.Named()
      << (file_exists ? " (the unreadable file is kept as " + aside : " (there was no file " + path) << ")\n";
  return true;
}

// The local information store as the module last saved it: the client
// starts from its own file, not from the profile, so a saved payee book is
// there again. A file that cannot be read is refused with its name rather
// than replaced by the profile's store, which the next save would write
// over it; the refusal says why (permission denied, a folder in its place,
// or what the file holds), what is known of the backup and how to start
// from it, which `from_backup` then does. A file that is not there (moved
// away, or never saved) starts from the profile's; a backup left from an
// earlier save is told on one line (the next save replaces it), and
// `from_backup` starts from it, or refuses to start when it cannot be read.
// `from_backup` holds the store's lock from its first look at the file to
// its write, as a save does.
bool RestoreLocalInfo(bool from_backup, std::ostream& out, std::string* error) {
  using State = LocalInfoBackup::State;
  auto& store = kst_client::kv::Data();
  const auto item = store.Item(kLocalInfoFile);
  if (!item || item->empty()) return true;
  const std::string path = kst::NativePath(kst_client::kv::ExpandMachineFolder(*item));
  std::optional<LocalInfoLock> lock;
  if (from_backup) {
    lock.emplace(path);
    if (!lock->Held()) {
      *error = "the local information " + path + " cannot be restored: " + lock->Failure();
      return false;
    }
  }
  std::error_code ec;
  // A file that cannot even be looked at is not taken for a missing one.
  const bool missing = !fs::exists(path, ec) && !ec;
  std::string content, why;
  if (!missing && ReadLocalInfoFile(path, MachineText(kModuleSettings, "LocalInfoPassword"), &content, &why)) {
    store.SetText(kLocalInfoData, content);
    out << "local information: read from " << path << "\n";
    if (from_backup) out << "local information: it reads, so its backup was not used\n";
    return true;
  }
  // Nothing can be kept aside, or done in its place, with a file this user
  // may not read.
  if (!missing && ReadingDenied(path)) {
    *error = "the local information " + path +
             " cannot be read: permission denied (this user may not read it). Have its owner or an administrator "
             "let this user read and write it, or start as the user it belongs to; nothing was written";
    return false;
  }
  const LocalInfoBackup backup = LookAtBackup();
  if (backup.state == State::kReads && from_backup && !IsFolder(path)) {
    if (!RestoreFromBackup(path, backup, !missing, out, error)) return false;
    store.SetText(kLocalInfoData, backup.content);
    return true;
  }
  if (missing) {
    const std::string none = "there is no file " + path;
    if (backup.state != State::kNone && backup.state != State::kReads && from_backup) {
      *error = "the local information cannot be restored: " + none + ", and its backup ";
      if (backup.state == State::kFolder) {
        *error += backup.path +
                  " is a folder, not a file; nothing was written: to start from the profile's book, start without "
                  "--restore-local-info";
      } else {
        *error += backup.Named() + ", cannot be read (" + backup.why +
                  "); nothing was written. A backup written under another key reads again once the client's key "
                  "(the registry value GlobalKey of its installation) is as it was; to start from the profile's "
                  "book instead, start without --restore-local-info (its next save then replaces the backup: copy "
                  "it first to keep it)";
      }
      return false;
    }
    if (backup.state == State::kReads)
      out << "local information: " << none << "; its backup " << backup.Named()
          << ", reads: --restore-local-info starts from it; this run starts from the profile's, and its next save "
             "replaces that backup\n";
    else if (backup.state == State::kUnreadable)
      out << "local information: " << none << ", and its backup " << backup.Named() << ", cannot be read ("
          << backup.why << "): this run starts from the profile's, and its next save replaces that backup: copy it "
          << "first to keep it\n";
    else if (backup.state == State::kFolder)
      out << "local information: " << none << ", and its backup " << backup.path
          << " is a folder, not a file: this run starts from the profile's (no save can write its backup while "
             "the folder is there)\n";
    else if (from_backup)
      out << "local information: " << none << " and no backup of it: --restore-local-info has nothing to start from\n";
    return true;
  }
  if (IsFolder(path)) {
    *error = "the local information " + path +
             " is a folder, not a file: move it away (a folder holds no payee book), then start again" +
             (backup.state == State::kReads
                  ? "; its backup " + backup.Named() + ", reads: --restore-local-info then starts from it"
                  : std::string());
    return false;
  }
  // Moving the file away starts from the profile's; the module's next save
  // then writes its backup over the one that holds the last save.
  *error = "the local information " + path + " cannot be read (" + why + "); ";
  switch (backup.state) {
    case State::kReads:
      *error += "its backup " + backup.Named() +
                ", reads: --restore-local-info starts from it (the unreadable file is kept aside), or move the file "
                "away to start from the profile's, without the payees it held (the next save then replaces the "
                "backup: until then --restore-local-info still starts from it)";
      break;
    case State::kUnreadable:
      *error += "its backup " + backup.Named() + ", cannot be read either (" + backup.why +
                "): move the file away to start from the profile's, without the payees it held (the next save then "
                "replaces the backup: copy it first to keep it)";
      break;
    case State::kFolder:
    case State::kNone:
      *error += (backup.state == State::kFolder ? "its backup " + backup.path + " is a folder, not a file"
                                                : "there is no backup of it" +
                                                      (backup.path.empty() ? std::string() : " (" + backup.path + ")")) +
                ": move the file away to start from the profile's, without the payees it held (nothing else holds "
                "them: keep the file you move)";
      break;
  }
  return false;
}

// The code page a machine folder's saved texts are in: the payee book and
// the rest of the local information, the registry's values. They are
// written in the desktop's code page and read back in it, so the first run
// that prepares the folder sets it for every later one.
constexpr const char* kCodePageFile = "codepage.txt";

std::string CodePageName(int code_page) {
  return code_page == 950 ? "950 (Big5, as --charset 950 writes it)" : "936 (GBK, as --charset 936 or 437 writes it)";
}

bool KeepCodePage(int charset, std::string* error) {
  const int code_page = AnsiCodePage(charset);
  const std::string file = (fs::path(kst::MachineFolder()) / kCodePageFile).string();
  const std::string what = file + " (the code page of the machine folder's texts)";
  std::error_code ec;
  if (!fs::exists(file, ec) && !ec) {
    if (kst::WriteFileAtomic(file, std::to_string(code_page) + "\n")) return true;
    *error = "cannot write " + what + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  if (!ReadWholeFile(file, &text, error)) {
    *error = what + ": " + *error;
    return false;
  }
  const std::string kept = text.substr(0, text.find_first_of("\r\n"));
  if (kept != "936" && kept != "950") {
    *error = what + " holds \"" + kept + "\", not 936 or 950";
    return false;
  }
  if (std::stoi(kept) == code_page) return true;
  *error = "the machine folder " + kst::MachineFolder() + " holds its texts (the payee book, the registry's values) in code page " +
           CodePageName(std::stoi(kept)) + ", and this run's character set " + std::to_string(charset) +
           " (given by --charset, or the profile's default) reads and writes code page " + CodePageName(code_page) +
           ": they would be misread, and saved back misread. Run with --charset " + kept +
           " on this folder, or give another --machine folder";
  return false;
}

}  // namespace

std::string ProfileFolder(const std::string& option) {
  return option.empty() ? std::string(KST_SOURCE_DIR) + "/profiles/demo" : option;
}

int CheckProfile(const std::string& profile, const std::string& user, std::string* error) {
  if (std::string why = WhyNotFolder(profile); !why.empty()) {
    *error = "the profile folder " + profile + ": " + why;
    return 0;
  }
  const fs::path root(profile);
  if (std::string why = WhyNotReadableFile((root / "kv" / "items.txt").string()); !why.empty()) {
    *error = (root / "kv" / "items.txt").string() + " (the host's items of the profile): " + why;
    return 0;
  }
  // The stand-ins take a file they cannot read for an empty one; here the
  // user learns which and why.
  std::vector<fs::path> files{root / "registry.txt"};
  std::vector<fs::path> folders{root / "kv", root / "txr"};
  if (!user.empty()) {
    if (std::string why = kst_client::kv::WhyNoUser(profile, user); !why.empty()) {
      *error = why;
      return 0;
    }
    folders.push_back(fs::path(kst_client::kv::UserFolder(profile, user)) / "kv");
  }
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::recursive_directory_iterator walk(folder, ec), end;
    for (; !ec && walk != end; walk.increment(ec))
      if (std::error_code kind; !walk->is_directory(kind)) files.push_back(walk->path());
    if (ec && ec != std::errc::no_such_file_or_directory) {
      *error = folder.string() + ": " + ec.message();
      return 0;
    }
  }
  for (const fs::path& file : files) {
    std::error_code absent;
    if (file.filename() == "registry.txt" && !fs::exists(file, absent)) continue;
    if (std::string why = WhyNotReadableFile(file.string()); !why.empty()) {
      *error = file.string() + ": " + why;
      return 0;
    }
  }

  const kst_client::txr::Catalogue catalogue = kst_client::txr::LoadCatalogue(profile);
  if (!catalogue.error.empty()) {
    *error = catalogue.error;
    return 0;
  }
  kst_client::kv::Store store;
  try {
    kst_client::kv::LoadProfileForUser(profile, user, 936, store);
  } catch (const std::runtime_error& e) {
    *error = e.what();  // names the file: a text without a code, a byte-order mark, a last line cut short
    return 0;
  }
  for (const char* item : kFoldersTheShellFills) {
    if (auto folder = store.Item(item); !folder || folder->empty()) {
      *error = (root / "kv" / "items.txt").string() + " (the host's items of the profile): no " + item +
               ", the folder the shell fills before the module starts";
      return 0;
    }
  }
  if (auto size = store.RecordField(kLogConfig, "MAXSIZE"); size && !IsLogSize(*size)) {
    *error = (root / "kv" / "records.txt").string() + ": MAXSIZE=" + *size + " of " + kLogConfig +
             " is not a size in bytes (a positive number, decimal or 0x hexadecimal)";
    return 0;
  }
  return catalogue.charset;
}

bool CheckBankData(const std::string& profile, std::string* error) {
  const std::string file = (fs::path(profile) / "bank" / "ledger.txt").string();
  if (std::string why = WhyNotReadableFile(file); !why.empty()) {
    *error = file + " (the bank data of the profile): " + why;
    return false;
  }
  *error = kst_client::zovuz::CheckBankData(profile);
  return error->empty();
}

LogConfig ProfileLogConfig(const std::string& profile, int code_page) {
  kst_client::kv::Store store;
  kst_client::kv::LoadProfile(profile, code_page, store);
  LogConfig config;
  if (auto path = store.RecordField(kLogConfig, "LOGPATH"); path && !path->empty())
    config.path = kst::NativePath(kst_client::kv::ExpandMachineFolder(*path));
  config.password = store.RecordField(kLogConfig, "PASSWORD").value_or("");
  return config;
}

void ChooseMachineFolder(const std::string& machine) {
  std::error_code ec;
  if (!machine.empty()) kst::SetMachineFolder(fs::absolute(machine, ec).lexically_normal().string());
}

bool PrepareMachine(const std::string& profile, const std::string& machine, int charset, std::ostream& out,
                    std::string* error) {
  ChooseMachineFolder(machine);
  std::error_code ec;
  fs::create_directories(kst::MachineFolder(), ec);
  if (std::string why = WhyNotFolder(kst::MachineFolder()); !why.empty()) {
    *error = "cannot create the machine folder " + kst::MachineFolder() + ": " + (ec ? ec.message() : why);
    return false;
  }
  if (!KeepCodePage(charset, error)) return false;
  // A traditional-Chinese desktop: the host's own texts (kv's items) come in
  // Big5 then, and the module's ANSI code page says so.
  auto& settings = kst::desktop::CurrentSettings();
  settings.ansi_code_page = AnsiCodePage(charset);
  settings.system_lang_id = charset == 950 ? 1028 : charset == 437 ? 1033 : 2052;

  // What a killed shell left half-written goes before anything is read.
  kst::RemoveStaleTemporaries(kst::MachineFolder());
  if (!kst::registry::UseMachineFolder()) {
    *error = kst::registry::FileError();
    return false;
  }
  std::string seed, unread;
  if (ReadWholeFile((fs::path(profile) / "registry.txt").string(), &seed, &unread)) {
    SeedResult seeded = SeedRegistry(seed, static_cast<int>(settings.ansi_code_page));
    if (!seeded.error.empty()) {
      *error = profile + "/registry.txt " + seeded.error;
      return false;
    }
    if (!seeded.save_error.empty()) {
      *error = seeded.save_error;
      return false;
    }
    out << "machine folder " << kst::MachineFolder() << " (registry: " << seeded.written << " value"
        << (seeded.written == 1 ? "" : "s") << " added from the profile)\n";
  } else {
    out << "machine folder " << kst::MachineFolder() << "\n";
  }
  return true;
}

bool RegisterClientLibraries(const std::string& profile, const std::string& user, int charset, std::ostream& out,
                             std::string* error, bool local_info_from_backup) {
  try {
    kst_client::RegisterKv(profile, user, charset);
  } catch (const std::exception& e) {
    *error = std::string("kv.dll: ") + e.what();
    return false;
  }
  kst_client::txr::SetProfileFolder(profile);
  kst_client::txr::SetCharset(charset);
  kst_client::txr::Register();
  kst_client::RegisterZovuz();
  // The bank keeps its ledger in the machine folder, so what one run did is
  // there in the next; it is made from the profile's bank data on first use.
  kst_client::zovuz::SetProfileFolder(profile);
  kst_client::zovuz::SetBankFile(kst_client::zovuz::BankFileIn(kst::MachineFolder()));
  try {
    // The bank acts for the user the module is started for.
    if (!kst_client::zovuz::SetOperatorOfUser(kst_client::kv::Data().Item("SYS:USER:ICNO").value_or("")))
      out << "(the bank knows no operator of this user: it will refuse the user's instructions)\n";
  } catch (const kst_client::zovuz::LedgerRefused& e) {
    // Only what asks the bank fails; --reset-bank mends the ledger.
    out << "bank: " << e.what() << "\n";
  } catch (const std::exception& e) {
    *error = std::string("ZOVUZ.dll: ") + e.what();
    return false;
  }
  kst_client::vudivod::Register();
  kst_client::revav::Register();
  // The bank also answers the record exchange (attachments).
  kst_client::revav::SetCommHandler(
      [](const kst_client::revav::CommRequest& r, std::string& reply, std::string& error) {
        return kst_client::zovuz::AnswerRecordExchange(r.code, r.name, r.request, reply, error);
      });
  kst_client::tally::Register();
  kst_client::riduver::Register();
  kst_client::outform::Register();
  kst_client::common::Register();
  kst_client::common::ConnectToKv();

  kst_client::kv::CreateLocalFolders();
  CreateLogFolder();
  if (!RestoreLocalInfo(local_info_from_backup, out, error)) return false;
  // The client keeps its parameter tables enciphered in the property folder;
  // they are written afresh from the profile at every start.
  try {
    const int files = kst_client::kv::WritePropertyFiles(profile);
    out << "parameter files: " << files << " enciphered into the property folder\n";
    // So are the detail pages' templates; their logo goes to the image folder.
    const int pages = kst_client::kv::WriteFormatFiles(profile);
    const int pictures = kst_client::kv::CopyProfileImages(profile);
    out << "page templates: " << pages << " enciphered into the formats folder, " << pictures
        << " picture(s) into the image folder\n";
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  return true;
}

HostWindow::HostWindow(std::ostream& out) : out_(out) {
  // The client's main thread is a COM apartment before any module loads; the
  // module's reply reader creates its XML reader there.
  CoInitialize(nullptr);
  window_ = kst::windows::Create([this](HWND, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    if (message != kLoadModuleMessage || !wparam) return 0;
    const std::string name = reinterpret_cast<const char*>(wparam);
    requests_.push_back(name);
    out_ << "  [host] the module asks to load the module \"" << name << "\"";
    if (loaded_names_.count(name)) {
      out_ << ": loaded already\n";
      return 0;
    }
    HMODULE handle = LoadLibraryA((name + ".dll").c_str());
    out_ << (handle ? ": loaded\n" : ": no such module\n");
    if (handle) {
      loaded_.push_back(handle);
      loaded_names_.insert(name);
    }
    return 0;
  });
}

HostWindow::~HostWindow() {
  kst::windows::Destroy(window_);
  for (HMODULE handle : loaded_) FreeLibrary(handle);
  CoUninitialize();
}

HMODULE PublishHandles(const HostWindow& window) {
  using kst::libraries::HandleOf;
  auto& store = kst_client::kv::Data();
  store.SetHandle("SYS:BASEDLL:VUDIVOD", HandleOf("VUDivod.Dll"));
  store.SetHandle("SYS:BASEDLL:REVAV", HandleOf(kst_client::revav::kFileName));
  store.SetHandle("SYS:BASEDLL:FINANCE", HandleOf(kst_client::tally::kFileName));
  store.SetHandle("SYS:BASEDLL:MAINAPP", window.Handle());
  store.SetHandle("SYS:BASEDLL:MAINFORM", window.Handle());
  store.SetHandle("SYS:BASEDLL:PRINT", HandleOf(kst_client::outform::kFileName));
  store.SetHandle("SYS:BASEDLL:EXCEL", HandleOf(kst_client::riduver::kFileName));
  return HandleOf("kv.dll");
}

}  // namespace quovan
