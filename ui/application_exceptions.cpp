#include "ui/application_exceptions.h"

#include <string>

#include "host/common_message_text.h"
#include "host/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"

namespace {

// The nearest form: the sender itself, the form a control sits on (a panel
// docked into a window is a form of its own), or the owner of a component
// that is no control (a timer).
const TCustomForm* WindowOf(const TObject* sender) {
  if (auto* form = dynamic_cast<const TCustomForm*>(sender)) return form;
  if (auto* control = dynamic_cast<const TControl*>(sender)) {
    for (const TControl* c = control->Parent(); c != nullptr; c = c->Parent())
      if (auto* form = dynamic_cast<const TCustomForm*>(c)) return form;
  }
  if (auto* component = dynamic_cast<const TComponent*>(sender)) {
    for (const TComponent* c = component->Owner(); c != nullptr; c = c->Owner())
      if (auto* form = dynamic_cast<const TCustomForm*>(c)) return form;
  }
  return nullptr;
}

std::string HandlerOf(const TObject* sender, const TCustomForm* window, const std::string& event) {
  auto* component = dynamic_cast<const TComponent*>(sender);
  if (component == nullptr || component == window || event.find('.') != std::string::npos) return event;
  return component->Name() + "." + event;
}

using TExceptionEvent = TClosure<TObject*, const std::exception&>;

// The closure installed, so that the removal recognises it.
TExceptionEvent& Installed() {
  static TExceptionEvent installed;
  return installed;
}

}  // namespace

namespace Common {

void HandleApplicationException(TObject* sender, const std::exception& error) {
  const TCustomForm* window = WindowOf(sender);
  const std::string handler = HandlerOf(sender, window, Application->FailedEvent());
  Log::Error(error.what(), "Kestrum::" + (window ? window->ClassName() : std::string("Application")) +
                               (handler.empty() ? "" : "::" + handler));
  std::string text = error.what();
  // A language library that fails is itself the fault: its text goes out
  // as it is rather than no box at all.
  try {
    text = GetMessageText(text, false);
  } catch (const std::exception&) {
  }
  Application->ShowException(text);
}

void InstallApplicationExceptionHandler() {
  Installed() =
      TExceptionEvent([](TObject* sender, const std::exception& error) { HandleApplicationException(sender, error); });
  Application->OnException = Installed();
}

void RemoveApplicationExceptionHandler() {
  if (Installed() && Application->OnException == Installed()) Application->OnException = nullptr;
  Installed() = nullptr;
}

}  // namespace Common
