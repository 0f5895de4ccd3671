#include "module/init_dll.h"

#include <string>

#include "comm/qv_com.h"
#include "documents/ie_browser_page.h"
#include "documents/qv_print.h"
#include "host/common_message_box.h"
#include "host/finance.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "host/log.h"
#include "host/plugin_manager.h"
#include "host/sys_command.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "host/vu_divod.h"
#include "module/export_guard.h"
#include "platform/process_state.h"
#include "platform/vcl/application.h"
#include "platform/win32/message_box.h"
#include "ui/application_exceptions.h"

namespace InitDll {
namespace {

bool started = false;

// The five globals belong to the units that define them, which reset them.
const bool registered = kst::RegisterReset("init dll", [] { started = false; });

HMODULE HandleItem(const char* key) { return static_cast<HMODULE>(SysCommand::GetHandle(key)); }

template <class T>
void Delete(T*& object) {
  delete object;
  object = nullptr;
}

}  // namespace

// The language library that localises the text may be what failed: then the
// user still sees the text, as it is.
void ShowError(const std::string& text) {
  if (EasyCom::Modules().count("TXR")) {
    try {
      Common::ShowErrorBox(text, "");
      return;
    } catch (...) {
    }
  }
  try {
    Application->MessageBox(text.c_str(), "", MB_ICONERROR);
  } catch (...) {
  }
}

int HandleDllReason(HINSTANCE instance, DWORD reason) {
  if (reason == kProcessAttach) ClearGlobals();
  if (reason == kProcessDetach) Finalize();
  return 1;
}

void ClearGlobals() {
  g_Finance = nullptr;
  g_REVav = nullptr;
  g_SysInfo = nullptr;
  g_SysProperty = nullptr;
  g_VUDivod = nullptr;
  started = false;
}

void DeleteGlobals() {
  started = false;
  Delete(g_Finance);
  Delete(g_REVav);
  Delete(g_SysInfo);
  Delete(g_SysProperty);
  Delete(g_VUDivod);
}

void Finalize() {
  // The handler is code of this library: it must not outlive it.
  Common::RemoveApplicationExceptionHandler();
  // Pages still on show hold account data: none outlives the module.
  IE::DeletePageFiles();
  DeleteGlobals();
  PluginManager::ReleaseOwn();
  EasyCom::UnloadAll();
}

bool IsStarted() { return started; }

int InitModule(HMODULE kvHandle) {
  const bool done = ExportGuard::Run(
      "InitDll::InitModule",
      [&] {
        DeleteGlobals();
        // Forgotten, not released: the next load of the same file gives the
        // same library, and UnloadAll at the detach releases what is bound then.
        EasyCom::Modules().clear();
        EasyCom::ClearEntryPoints();
        LoadSdk("ZOVUZ.dll");
        EasyCom::LoadTxr("txr.dll");
        KV::Instance(kvHandle);
        g_SysInfo = new SysInfo;
        const std::string appName = g_SysInfo->BaseInfo.GetAppName();
        // Every handle is read before the first wrapper is made.
        HMODULE vudivod = HandleItem("SYS:BASEDLL:VUDIVOD");
        HMODULE revav = HandleItem("SYS:BASEDLL:REVAV");
        HMODULE finance = HandleItem("SYS:BASEDLL:FINANCE");
        void* mainApp = SysCommand::GetHandle("SYS:BASEDLL:MAINAPP");
        HMODULE print = HandleItem("SYS:BASEDLL:PRINT");
        HMODULE excel = HandleItem("SYS:BASEDLL:EXCEL");
        g_VUDivod = new TVUDivod(vudivod, appName);
        g_REVav = new TQVCom(revav);
        g_SysProperty = new TSysProperty(appName);
        g_Finance = new TFinance(finance, excel, appName);
        Application->Handle = static_cast<HWND>(mainApp);
        Common::InstallApplicationExceptionHandler();
        QVPrint::BindLibrary(print);
        // The store as the host read it at its start: a file removed before
        // the first window uses the store is then a removal, not a file
        // nobody wrote.
        g_SysInfo->LocalInfo.TakeSavedData();
        started = true;
      },
      "Unknown error during start-up.");
  return done ? 0 : -1;
}

}  // namespace InitDll
