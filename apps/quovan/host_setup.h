// What the host shell does before it loads the module, in the client's
// place: the machine folder, the registry, the client's libraries and the
// handles it hands the module.
//
// PrepareMachine chooses the machine folder (creating it), sets the desktop's
// code page for the character set, keeps the registry in the folder's
// "registry.txt" and seeds it from the profile's; the folder keeps the code
// page of its texts (machine_code_page.h). RegisterClientLibraries
// registers every client stand-in over the profile, creates the local
// folders the host hands out (and the log's), starts the local information
// store from the file the module saved it to when there is one (a file that
// cannot be read is an error naming it) and enciphers the profile's
// parameter tables into the property folder. PublishHandles gives the
// module the libraries' handles and the main window as "SYS:BASEDLL:..."
// items and returns the kv handle for InitModule. All of them report a
// failure by false and an error text; none throws. CheckProfile comes
// first: the others take a profile it has passed.
//
// HostWindow is the host application's main window ("SYS:BASEDLL:MAINAPP",
// and "SYS:BASEDLL:MAINFORM" for the module manager); while it lives, the
// thread is a COM apartment, as the client's main thread is. It answers message
// 1227 (load the named module) by loading "<name>.dll" once and holding it
// until the window is destroyed; each request is printed.
#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "apps/quovan/machine_code_page.h"
#include "apps/quovan/module_log.h"
#include "platform/win32/win_types.h"

namespace quovan {

// The profile folder the options name, or the demo profile of the source
// tree.
std::string ProfileFolder(const std::string& option);

// Checks a profile before anything is written: the folder, the user (a
// further user of the profile, users/NAME; "" is the profile's own), then
// every part a run under `charset` (0: the profile's own) reads, as
// CheckProfileParts (profile_check.h) reads them, every refused part named
// in one refusal. Answers the character set the profile names (936 when it
// names none), or 0 with *error naming the file and the reason.
int CheckProfile(const std::string& profile, const std::string& user, std::string* error, int charset = 0);

// Checks that the profile's bank data (bank/ledger.txt) is there, a file
// this user may read: false with *error naming the file and the reason.
// Its content CheckProfile checks, with the profile's other parts, as the
// bank reads it when it makes its ledger (data the machine folder's ledger
// was made from, unchanged since, taken unread); the shell calls both
// before the machine folder is touched, whether or not this run makes the
// ledger, so that a fault is found when the file is changed, not at the
// next --reset-bank.
bool CheckBankData(const std::string& profile, std::string* error);

// Makes `machine` (relative to the current folder) the machine folder, or
// keeps the platform's default when it is empty. Creates nothing.
void ChooseMachineFolder(const std::string& machine);

bool PrepareMachine(const std::string& profile, const std::string& machine, int charset, std::ostream& out,
                    std::string* error);

// The host services answer for `user` ("" the profile's own); the bank acts
// for the operator the bank knows by the user's id-card number. A local
// information file that cannot be read stops the start with advice: one
// this user may not read, or a folder in its place, is said to be so, with
// only what can mend it; any other names its backup ("info-bak.einf" of
// the system data folder, which the module writes after each save that
// reached the file), when it was written, and whether it reads; with
// `local_info_from_backup` the backup, when it reads, takes the file's
// place (the file is kept aside as "<name>-damaged-<date>-<time><extension>").
// A missing file where a backup reads is no first run: the backup is
// written into the file's place and started from, said on `out` in the
// user's language (the language library's "QVLI040") unless
// `local_info_from_backup` asked for it; a backup older than a save whose
// backup the module could not write (the registry's
// "LocalInfoUnbackedSave") is said to be so, and of when that save was.
// Only without a backup does a missing file start from the profile's
// store; a backup that does not read is told in one line (when it was
// written, and that the next save sets it aside), and with
// `local_info_from_backup` stops the start with nothing written. A backup
// that cannot even be looked at (a folder on its way this user may not
// open) is said to be so, naming that folder, never taken for none. Every
// text about the backup says when it was written, never that it holds the
// last save; another key is named as a reason only for a backup of the
// finance library that does not decipher. A restore, asked for or not,
// holds the store's lock (kst::payee_store, as the module's saves take it)
// from its look at the file to its write, waiting for another window's save
// at most its bound (a wait longer than a moment told by the process's
// teller of lock waits): a lock held longer stops the start, naming it,
// with nothing written.
bool RegisterClientLibraries(const std::string& profile, const std::string& user, int charset, std::ostream& out,
                             std::string* error, bool local_info_from_backup = false);

class HostWindow {
 public:
  explicit HostWindow(std::ostream& out);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND Handle() const { return window_; }
  const std::vector<std::string>& Requests() const { return requests_; }

 private:
  std::ostream& out_;
  HWND window_ = nullptr;
  std::vector<std::string> requests_;
  std::vector<HMODULE> loaded_;
  std::set<std::string> loaded_names_;
};

// Publishes the handles; null when kv.dll is not registered.
HMODULE PublishHandles(const HostWindow& window);

}  // namespace quovan
