// Stand-in for the spreadsheet program: the workbooks open in an
// application. Open(file [, links [, read-only [, format [, password]]]]) of
// a file already open gives that workbook; an enciphered file opens only
// with its password. Add makes a new workbook of three empty sheets
// ("BookN").
#pragma once

#include <memory>
#include <span>

#include "platform/excel/excel_object.h"

namespace kst::excel {

class WorkbooksObject final : public TabledObject<WorkbooksObject> {
 public:
  explicit WorkbooksObject(std::shared_ptr<ApplicationState> app);

  static std::span<const Member<WorkbooksObject>> Members();
  std::string Label() const override { return "Workbooks"; }

 private:
  void Count(const DispatchCall& call, VARIANT& result);
  void Item(const DispatchCall& call, VARIANT& result);
  void Open(const DispatchCall& call, VARIANT& result);
  void Add(const DispatchCall& call, VARIANT& result);
};

}  // namespace kst::excel
