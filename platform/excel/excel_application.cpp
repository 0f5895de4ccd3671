/*
 * Keeps every spreadsheet program started in this process and installs the class under its CLSID
 * and ProgID. Start creates the shared state, lists it and registers the new Application object in
 * the running object table. CreateApplication serves automation clients and StartByUser a program
 * the user opened. OpenByUser reads a workbook into a program unless one with the same name is
 * already open. A process reset empties the list.
 */
#include "platform/excel/excel_application.h"

#include "platform/com/class_factories.h"
#include "platform/excel/application_object.h"
#include "platform/excel/workbook_files.h"
#include "platform/process_state.h"
#include "platform/text/ascii_case.h"

namespace kst::excel {
namespace {

std::vector<std::shared_ptr<ApplicationState>>& Apps() {
  static std::vector<std::shared_ptr<ApplicationState>> apps;
  return apps;
}

const bool registered = RegisterReset("spreadsheet program", [] { Apps().clear(); });

// A new application object, running (registered) from the start.
ApplicationObject* Start(bool by_user) {
  auto state = std::make_shared<ApplicationState>();
  state->started_by_user = by_user;
  // Only a program the user started is visible; one made for a client starts hidden.
  state->visible = by_user;
  Apps().push_back(state);
  auto* app = new ApplicationObject(state);
  // The registration number is kept in the state so that Quit can revoke it.
  RegisterActiveObject(app, CLSID_ExcelApplication, ACTIVEOBJECT_STRONG, &state->registration);
  return app;
}

}  // namespace

HRESULT CreateApplication(REFIID iid, void** object) {
  ApplicationObject* app = Start(false);
  const HRESULT hr = app->QueryInterface(iid, object);
  // Drops the reference from new once QueryInterface has given the caller its own;
  // QueryInterface's HRESULT is returned as it is.
  app->Release();
  return hr;
}

namespace {
// The program is installed on the machine.
const bool installed = com::InstallClass(CLSID_ExcelApplication, CreateApplication, u"Excel.Application");
}  // namespace

const std::vector<std::shared_ptr<ApplicationState>>& Applications() { return Apps(); }

std::shared_ptr<ApplicationState> StartByUser() {
  ApplicationObject* app = Start(true);
  app->Release();  // the running object table holds it
  // Start has just pushed this program's state, so it is the last in the list.
  return Apps().back();
}

std::shared_ptr<Workbook> FindOpen(const ApplicationState& application, const std::string& path) {
  for (const auto& book : application.workbooks)
    if (text::SameAsciiText(book->full_name, path)) return book;
  return nullptr;
}

std::shared_ptr<Workbook> OpenByUser(ApplicationState& application, const std::string& path, std::string& error,
                                     std::string_view password) {
  // An open workbook of that name is returned as it is, without reading the file again.
  if (auto open = FindOpen(application, path)) return open;
  auto book = std::make_shared<Workbook>();
  // Opened for its values, mostly read once in row order: held packed.
  if (!ReadWorkbookFile(path, *book, error, password, true)) return nullptr;
  book->full_name = path;
  book->saved_before = true;
  application.workbooks.push_back(book);
  return book;
}

const std::vector<std::string>& Calls() { return Journal(); }
void ClearCalls() { Journal().clear(); }

}  // namespace kst::excel
