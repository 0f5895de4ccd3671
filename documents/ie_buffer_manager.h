// IEBufferManager: the register of the page files the browsers show, one
// per process (Instance), made at the first navigation.
//
// Attach hooks the topmost window of a browser (a TBaseTemplateFrm): its
// close handler is saved (never the manager's own, so a window whose close
// was cancelled can be attached again without the handler calling itself)
// and FormClose put in its place. Every page shown while attached, in any
// window, is registered; when the attached window closes the files are
// deleted, the manager detaches, and the saved handler runs once with the
// same sender and action. A window destroyed without closing detaches the
// manager through the free notification. DeleteAll (module shut-down)
// deletes every registered file that is left, and Release then frees the
// register. A file that cannot be deleted stays; nothing is reported.
#pragma once

#include <set>
#include <string>

#include "platform/vcl/component.h"
#include "platform/vcl/notify_event.h"

class TControl;
class TCustomForm;

class IEBufferManager : public TComponent {
 public:
  IEBufferManager();
  ~IEBufferManager() override;

  // Made on the first call; kept until the process ends (or the reset).
  static IEBufferManager* Instance();
  // Null when no page was shown yet.
  static IEBufferManager* Existing();
  // Frees the register (the module's shut-down: nothing of the library may
  // outlive it); the next Instance makes a new one.
  static void Release();

  void Attach(TControl* control);
  void AddFile(const std::string& name);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void DeleteAll();

  TCustomForm* AttachedWindow() const { return window_; }
  const std::set<std::string>& Files() const { return files_; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Detach();

  TCloseEvent saved_;
  std::set<std::string> files_;
  TCustomForm* window_ = nullptr;
};
