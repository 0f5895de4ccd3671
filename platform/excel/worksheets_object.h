// Stand-in for the spreadsheet program: the worksheets of a workbook,
// counted and reached by position from 1.
#pragma once

#include <memory>
#include <span>

#include "platform/excel/excel_object.h"

namespace kst::excel {

class WorksheetsObject final : public TabledObject<WorksheetsObject> {
 public:
  WorksheetsObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book);

  static std::span<const Member<WorksheetsObject>> Members();
  std::string Label() const override { return "Worksheets"; }

 private:
  void Count(const DispatchCall& call, VARIANT& result);
  void Item(const DispatchCall& call, VARIANT& result);

  std::shared_ptr<Workbook> book_;
};

}  // namespace kst::excel
