/*
 * Keeps one process-wide register of shown page files and ties its life to the first form a
 * browser sits in. It does this by taking over that form's close handler and asking for the form's
 * free notification. A close deletes the files, detaches, then runs the earlier handler.
 */
#include "documents/ie_buffer_manager.h"

#include "core/qv_file.h"
#include "platform/process_state.h"
#include "platform/vcl/forms.h"
#include "ui/base_template_frm.h"

namespace {

IEBufferManager*& TheManager() {
  static IEBufferManager* manager = nullptr;
  return manager;
}

// The process reset hook frees the manager, so the next Instance starts empty.
[[maybe_unused]] const bool kReset = kst::RegisterReset("IEBufferManager", [] { IEBufferManager::Release(); });

}  // namespace

IEBufferManager::IEBufferManager() : TComponent(nullptr) {}

IEBufferManager::~IEBufferManager() { Detach(); }

IEBufferManager* IEBufferManager::Instance() {
  if (!TheManager()) TheManager() = new IEBufferManager;
  return TheManager();
}

IEBufferManager* IEBufferManager::Existing() { return TheManager(); }

void IEBufferManager::Release() {
  delete TheManager();
  TheManager() = nullptr;
}

void IEBufferManager::Attach(TControl* control) {
  if (window_ || !control) return;
  TControl* top = control;
  while (top->Parent()) top = top->Parent();
  auto* form = dynamic_cast<TBaseTemplateFrm*>(top);
  if (!form) return;  // no window to close: the files go at shut-down
  window_ = form;
  const TCloseEvent own(this, &IEBufferManager::FormClose);
  // Storing its own handler as the earlier one would make FormClose call itself on every close.
  if (form->OnClose && !(form->OnClose == own)) saved_ = form->OnClose;
  form->OnClose = own;
  form->FreeNotification(this);
}

void IEBufferManager::AddFile(const std::string& name) { files_.insert(name); }

void IEBufferManager::FormClose(TObject* Sender, TCloseAction& Action) {
  DeleteAll();
  Detach();
  // The handler is taken out before it runs, so a later close of the same form cannot run it a
  // second time.
  const TCloseEvent saved = saved_;
  saved_ = nullptr;
  if (saved) saved(Sender, Action);
}

void IEBufferManager::DeleteAll() {
  for (const std::string& name : files_) QVUtil::DeleteFile(name);
  files_.clear();
}

void IEBufferManager::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // A form being destroyed must not be touched again, so both the window and its handler are
  // dropped.
  if (Operation == opRemove && AComponent == window_) {
    window_ = nullptr;
    saved_ = nullptr;
  }
}

void IEBufferManager::Detach() {
  if (window_) window_->RemoveFreeNotification(this);
  window_ = nullptr;
}
