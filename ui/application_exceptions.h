// The module's handling of exceptions that leave an event handler: the
// class library's Application->OnException, installed by the module's
// start-up and removed before the module is unloaded.
//
// An exception that leaves an event handler, a timer or InitData (which a
// timer runs) is written to the log as an error at
// "Kestrum::<window class>::<handler>" — the window being the nearest form
// the component is on or owned by, the handler the component's name and
// event ("btQuery.OnClick", "InitTm.OnTimer") or the form's own ("OnClose",
// "FormCreate") — and shown in one error box, its text localised: a message
// code becomes its text. The silent exception (EAbort, thrown by a routine
// that has already shown its own box) never reaches here: the class library
// drops it.
#pragma once

#include <exception>

class TObject;

namespace Common {

void HandleApplicationException(TObject* sender, const std::exception& error);

// Assigns HandleApplicationException to Application->OnException; the
// removal clears the slot only when it still holds it.
void InstallApplicationExceptionHandler();
void RemoveApplicationExceptionHandler();

}  // namespace Common
