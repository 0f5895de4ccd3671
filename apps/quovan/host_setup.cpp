#include "apps/quovan/host_setup.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "apps/quovan/registry_seed.h"
#include "client/common/common_kv_link.h"
#include "client/common/common_module.h"
#include "client/kv/kv.h"
#include "client/kv/kv_property_files.h"
#include "client/outform/outform.h"
#include "client/revav/revav.h"
#include "client/riduver/riduver.h"
#include "client/tally/tally.h"
#include "client/txr/txr.h"
#include "client/txr/txr_catalogue.h"
#include "client/vudivod/vudivod.h"
#include "client/zovuz/zovuz.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/files/machine_folder.h"
#include "platform/files/native_path.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"
#include "platform/win32/window_messages.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

constexpr UINT kLoadModuleMessage = WM_USER + 203;  // the module manager's request

bool ReadFile(const fs::path& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  *text = content.str();
  return true;
}

// The folder of the log file the host configures for the module.
void CreateLogFolder() {
  auto path = kst_client::kv::Data().RecordField("SYS:BASE:LOGCFG", "LOGPATH");
  if (!path || path->empty()) return;
  const fs::path file = kst::NativePath(kst_client::kv::ExpandMachineFolder(*path));
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
}

}  // namespace

int ProfileCharset(const std::string& profile) { return kst_client::txr::LoadCatalogue(profile).charset; }

bool PrepareMachine(const std::string& profile, const std::string& machine, int charset, std::ostream& out,
                    std::string* error) {
  if (!fs::is_directory(profile)) {
    *error = "no profile folder " + profile;
    return false;
  }
  if (!machine.empty()) kst::SetMachineFolder(fs::absolute(machine).lexically_normal().string());
  std::error_code ec;
  fs::create_directories(kst::MachineFolder(), ec);
  if (!fs::is_directory(kst::MachineFolder())) {
    *error = "cannot create the machine folder " + kst::MachineFolder();
    return false;
  }
  // A traditional-Chinese desktop: the host's own texts (kv's items) come in
  // Big5 then, and the module's ANSI code page says so.
  auto& settings = kst::desktop::CurrentSettings();
  settings.ansi_code_page = charset == 950 ? 950 : 936;
  settings.system_lang_id = charset == 950 ? 1028 : charset == 437 ? 1033 : 2052;

  if (!kst::registry::UseMachineFolder()) {
    *error = "the registry file " + kst::MachineFolder() + "/registry.txt cannot be read; it is left as it is";
    return false;
  }
  std::string seed;
  if (ReadFile(fs::path(profile) / "registry.txt", &seed)) {
    SeedResult seeded = SeedRegistry(seed, static_cast<int>(settings.ansi_code_page));
    if (!seeded.error.empty()) {
      *error = profile + "/registry.txt " + seeded.error;
      return false;
    }
    out << "machine folder " << kst::MachineFolder() << " (registry: " << seeded.written << " value"
        << (seeded.written == 1 ? "" : "s") << " added from the profile)\n";
  } else {
    out << "machine folder " << kst::MachineFolder() << "\n";
  }
  return true;
}

bool RegisterClientLibraries(const std::string& profile, int charset, std::ostream& out, std::string* error) {
  try {
    kst_client::RegisterKv(profile);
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
    kst_client::zovuz::Bank();
  } catch (const std::exception& e) {
    *error = std::string("ZOVUZ.dll: ") + e.what();
    return false;
  }
  kst_client::vudivod::Register();
  kst_client::revav::Register();
  kst_client::tally::Register();
  kst_client::riduver::Register();
  kst_client::outform::Register();
  kst_client::common::Register();
  kst_client::common::ConnectToKv();

  kst_client::kv::CreateLocalFolders();
  CreateLogFolder();
  // The client keeps its parameter tables enciphered in the property folder;
  // they are written afresh from the profile at every start.
  try {
    const int files = kst_client::kv::WritePropertyFiles(profile);
    out << "parameter files: " << files << " enciphered into the property folder\n";
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  return true;
}

HostWindow::HostWindow(std::ostream& out) : out_(out) {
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
