#include "module/exports.h"

#include <cstring>
#include <string>

#include "core/string_util.h"
#include "core/t_exception.h"
#include "hk/deposit/fixed_deposite_frm.h"
#include "hk/deposit/fx_rate_qry_frm.h"
#include "hk/deposit/hk_handle_frm.h"
#include "hk/deposit/int_rate_qry_frm.h"
#include "hk/remit/receive_info_edit_frm.h"
#include "hk/remit/remit_frm.h"
#include "hk/services/hk_common_web.h"
#include "host/common_rights.h"
#include "host/log.h"
#include "host/sys_command.h"
#include "host/sys_info.h"
#include "module/export_guard.h"
#include "module/init_dll.h"
#include "platform/process_state.h"

namespace {

void OpenFixedDepositForm() { ShowModalForm<TFixedDepositeFrm>(); }
// A type without a receiver panel opens nothing.
void OpenRemitForm(int type) {
  auto form = MakeForm<TRemitFrm>(Application);
  if (form->SetRemitType(static_cast<RemitType>(type))) form->ShowModal();
}
void OpenPayeeEditForm() { ShowModalForm<TReceiveInfoEditFrm>(); }
void OpenIntRateQueryForm() { ShowModalForm<TINTRateQryFrm>(); }
void OpenFxRateQueryForm() { ShowModalForm<TFXRateQryFrm>(); }
void OpenApprovalForm(int mode) { ShowModalForm<THKHandleFrm>(mode); }
void OpenWebInfoPage(const char* key) { HKCommon::OpenBankWebPage(QVString(key)); }

constexpr Exports::Command kCommands[] = {
    {1, "OpenFixedDepositForm", [] { OpenFixedDepositForm(); }},
    {2, "OpenRemitForm(0)", [] { OpenRemitForm(0); }},
    {3, "OpenRemitForm(1)", [] { OpenRemitForm(1); }},
    {4, "OpenRemitForm(2)", [] { OpenRemitForm(2); }},
    {5, "OpenRemitForm(3)", [] { OpenRemitForm(3); }},
    {6, "OpenPayeeEditForm", [] { OpenPayeeEditForm(); }},
    {7, "OpenIntRateQueryForm", [] { OpenIntRateQueryForm(); }},
    {8, "OpenFxRateQueryForm", [] { OpenFxRateQueryForm(); }},
    {11, "OpenApprovalForm(0)", [] { OpenApprovalForm(0); }},
    {12, "OpenApprovalForm(1)", [] { OpenApprovalForm(1); }},
    {13, "OpenApprovalForm(2)", [] { OpenApprovalForm(2); }},
    {14, "OpenWebInfoPage(DEPOSIT)", [] { OpenWebInfoPage("DEPOSIT"); }},
    {15, "OpenWebInfoPage(REMIT)", [] { OpenWebInfoPage("REMIT"); }},
    {16, "OpenWebInfoPage(NETBANK)", [] { OpenWebInfoPage("NETBANK"); }},
    {17, "OpenWebInfoPage(FEE)", [] { OpenWebInfoPage("FEE"); }},
};

bool Started() { return InitDll::IsStarted() && g_SysInfo; }

// A command is open to the user exactly when the menu would show it: status
// 1, and a menu or custom-function line naming it survives the rights filter.
// Without this a user could reach by number what the menu hides.
bool UserMayRun(int number) { return g_SysInfo->UserInfo.GetStatus() == 1 && Common::IsCommandInMenu(number); }

// The library's entry function. A detach with `reserved` set is the end of
// the process: as on the home platform, nothing is released then, since the
// objects the release would use are already gone and the process takes its
// memory with it.
int DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
  if (reason == InitDll::kProcessDetach && reserved) return 1;
  try {
    return InitDll::HandleDllReason(instance, reason);
  } catch (...) {
    return 1;
  }
}

// At a real unload the library's own static objects are destroyed after its
// unload hook; at the end of the process they are destroyed before it. This
// object tells the two apart.
bool statics_alive = false;
struct StaticsAlive {
  StaticsAlive() { statics_alive = true; }
  ~StaticsAlive() { statics_alive = false; }
} statics_alive_marker;

__attribute__((constructor)) void OnLibraryLoad() { DllMain(nullptr, InitDll::kProcessAttach, nullptr); }

__attribute__((destructor)) void OnLibraryUnload() {
  DllMain(nullptr, InitDll::kProcessDetach, statics_alive ? nullptr : &statics_alive);
  // The library's code goes with it: no reset may point into it afterwards.
  if (statics_alive) kst::UnregisterResetsOf(reinterpret_cast<const void*>(&OnLibraryUnload));
}

}  // namespace

namespace Exports {

const Command* FindCommand(const char* text) {
  const int number = StringUtil::StrToInt(text ? text : "");
  for (const Command& row : kCommands)
    if (row.Number == number) return &row;
  return nullptr;
}

}  // namespace Exports

extern "C" {

std::int32_t InitModule(void* kvHandle) {
  int result = InitDll::InitModule(static_cast<HMODULE>(kvHandle));
  Log::Info("Kestrum.InitModule Done");
  return result;
}

void GetConfig(char** text) {
  if (!text) return;
  ExportGuard::Run("GetConfig", [&] {
    if (!Started() || g_SysInfo->UserInfo.GetStatus() != 1) return;
    const QVString menu = Common::GetMenuConfig();
    char* buffer = *text ? *text : new char[menu.size() + 1];
    std::memset(buffer, 0, menu.size() + 1);
    std::memcpy(buffer, menu.data(), menu.size());
    *text = buffer;
  });
}

std::int32_t CallFunc(const char* command, std::int32_t, std::int32_t, std::int32_t) {
  ExportGuard::Run("CallFunc", [&] {
    if (!Started()) return;
    const Exports::Command* row = Exports::FindCommand(command);
    if (!row) return;
    if (!UserMayRun(row->Number)) {
      Log::Error("Command " + std::to_string(row->Number) + " refused: the user's rights do not allow it.", "CallFunc");
      return;
    }
    row->Run();
  });
  return 0;
}

void FreeBuffer(char* buffer) { delete[] buffer; }

}  // extern "C"
