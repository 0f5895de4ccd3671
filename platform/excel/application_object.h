// Stand-in for the spreadsheet program: the Application object, one running
// program. Quit discards every workbook and ends the program: it leaves the
// running object table, and each of its objects answers RPC_E_DISCONNECTED.
#pragma once

#include <memory>
#include <span>

#include "platform/excel/excel_object.h"

namespace kst::excel {

class ApplicationObject final : public TabledObject<ApplicationObject> {
 public:
  explicit ApplicationObject(std::shared_ptr<ApplicationState> app);

  static std::span<const Member<ApplicationObject>> Members();
  std::string Label() const override { return "Application"; }

 private:
  void GetVisible(const DispatchCall& call, VARIANT& result);
  void PutVisible(const DispatchCall& call);
  void Workbooks(const DispatchCall& call, VARIANT& result);
  void GetCaption(const DispatchCall& call, VARIANT& result);
  void PutCaption(const DispatchCall& call);
  void GetWindowState(const DispatchCall& call, VARIANT& result);
  void PutWindowState(const DispatchCall& call);
  void Quit(const DispatchCall& call, VARIANT& result);
};

}  // namespace kst::excel
