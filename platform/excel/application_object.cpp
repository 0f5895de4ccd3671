/*
 * Automation object for one running spreadsheet program. A static table maps each member name to a
 * getter and, for properties, a setter; each method reads or writes the ApplicationState shared
 * with the other objects of that program. Quit marks every open workbook closed, empties the list
 * and takes the program out of the running object table.
 */
#include "platform/excel/application_object.h"

#include "platform/com/dispatch.h"
#include "platform/excel/workbooks_object.h"

namespace kst::excel {

ApplicationObject::ApplicationObject(std::shared_ptr<ApplicationState> app) : TabledObject(std::move(app)) {}

std::span<const Member<ApplicationObject>> ApplicationObject::Members() {
  // A static table, so the returned span stays valid for the whole program; Workbooks and Quit
  // have a single method and no setter.
  static constexpr Member<ApplicationObject> members[] = {
      {u"Visible", &ApplicationObject::GetVisible, &ApplicationObject::PutVisible},
      {u"Workbooks", &ApplicationObject::Workbooks},
      {u"Caption", &ApplicationObject::GetCaption, &ApplicationObject::PutCaption},
      {u"WindowState", &ApplicationObject::GetWindowState, &ApplicationObject::PutWindowState},
      {u"Quit", &ApplicationObject::Quit},
  };
  return members;
}

void ApplicationObject::GetVisible(const DispatchCall&, VARIANT& result) { SetBool(result, app_->visible); }
void ApplicationObject::PutVisible(const DispatchCall& call) { app_->visible = DispatchCall::ToBool(call.Value()); }

void ApplicationObject::Workbooks(const DispatchCall&, VARIANT& result) {
  // Each read gives a new WorkbooksObject over the same shared state, so two reads see the same
  // workbooks.
  SetObject(result, new WorkbooksObject(app_));
}

void ApplicationObject::GetCaption(const DispatchCall&, VARIANT& result) { SetText(result, app_->caption); }
void ApplicationObject::PutCaption(const DispatchCall& call) { app_->caption = DispatchCall::ToText(call.Value()); }

void ApplicationObject::GetWindowState(const DispatchCall&, VARIANT& result) { SetInt(result, app_->window_state); }
void ApplicationObject::PutWindowState(const DispatchCall& call) {
  app_->window_state = DispatchCall::ToInt(call.Value());
}

void ApplicationObject::Quit(const DispatchCall&, VARIANT&) {
  for (auto& book : app_->workbooks) book->closed = true;
  app_->workbooks.clear();
  app_->quit = true;
  // The registration is zeroed before it is revoked, so a second Quit finds 0 and revokes nothing.
  const DWORD registration = app_->registration;
  app_->registration = 0;
  if (registration) RevokeActiveObject(registration, nullptr);
}

}  // namespace kst::excel
