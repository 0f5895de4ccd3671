// Test support (test binaries only): a window with a browser control, the
// host services and language bound, the machine folder and the property
// folder in a temporary folder of the test's own, and the installation's
// enciphered page templates written into its "formats" folder.
//
// With `demo` the host services answer from the demo profile (items,
// parameter tables, rights; g_SysProperty reads them) and the window reaches the simulated bank, fresh
// from the demo bank data, through the SDK as the approval window does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/vudivod/vudivod.h"
#include "client/zovuz/zovuz.h"
#include "host/library_binding.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "host/vu_divod.h"
#include "platform/browser/cpp_web_browser.h"
#include "platform/com/class_factories.h"
#include "platform/files/machine_folder.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"
#include "tests/host_services_support.h"
#include "ui/base_template_frm.h"

namespace kst_test {

class BrowserWindow : public ::testing::Test {
 protected:
  explicit BrowserWindow(const std::string& folder_prefix, bool demo = false) : prefix_(folder_prefix), demo_(demo) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / (prefix_ + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "formats");
    kst::SetMachineFolder(dir_.string());
    BindHostServicesAndLanguage(936, demo_);
    if (demo_) {
      kst_client::RegisterZovuz();
      ASSERT_EQ(InitDll::LoadSdk("ZOVUZ.dll"), 0);
      CoInitialize(nullptr);
      g_SysProperty = new TSysProperty("Kestrum");
    }
    SetWindowItems((dir_ / "kestrum.log").string());
    window_.reset(Create<TBaseTemplateFrm>(nullptr, TCustomForm::TDesign{}));
    browser_ = new TCppWebBrowser(window_.get());
    browser_->SetParent(window_.get());
    kst_client::vudivod::Register();
    kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "FormatKey", "kestrumf2011031");
    g_VUDivod = new TVUDivod(LoadLibraryA("VUDivod.Dll"), "Quovan");
    g_SysInfo = &info_;
    kst_client::kv::Data().SetItem("SYS:LOCALFILE:PROPDIR", dir_.string());
  }
  void TearDown() override {
    if (demo_) CoUninitialize();
    delete g_SysProperty;
    g_SysProperty = nullptr;
    window_.reset();
    delete g_VUDivod;
    g_VUDivod = nullptr;
    g_SysInfo = nullptr;
    std::filesystem::remove_all(dir_);
  }

  // A template of the installation, enciphered as the client keeps it.
  void WriteTemplate(const std::string& name, const std::string& text) const {
    g_VUDivod->WriteQVEncryptedFile((dir_ / "formats" / name).string(), text);
  }

  std::string prefix_;
  bool demo_ = false;
  std::filesystem::path dir_;
  SysInfo info_;
  std::unique_ptr<TBaseTemplateFrm> window_;
  TCppWebBrowser* browser_ = nullptr;
};

}  // namespace kst_test
