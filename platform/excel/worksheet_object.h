// Stand-in for the spreadsheet program: a worksheet of a workbook. Cells(row,
// column) is one cell's range, Cells without arguments the whole sheet;
// Range(first, last) the rectangle two ranges of the sheet span.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "platform/excel/excel_object.h"

namespace kst::excel {

class WorksheetObject final : public TabledObject<WorksheetObject> {
 public:
  WorksheetObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book, std::size_t sheet);

  static std::span<const Member<WorksheetObject>> Members();
  std::string Label() const override { return "Worksheet"; }

 private:
  Worksheet& Sheet() const;

  void GetName(const DispatchCall& call, VARIANT& result);
  void PutName(const DispatchCall& call);
  void GetCells(const DispatchCall& call, VARIANT& result);
  void PutCells(const DispatchCall& call);
  void Range(const DispatchCall& call, VARIANT& result);
  void Pictures(const DispatchCall& call, VARIANT& result);

  std::shared_ptr<Workbook> book_;
  std::size_t sheet_;
};

}  // namespace kst::excel
