// Stand-in for the spreadsheet program: an open workbook. A password set on
// it makes every save an enciphered file (workbook_cipher.h); the workbook
// keeps only the key it gives, and a get answers "********" when one is set.
#pragma once

#include <memory>
#include <span>

#include "platform/excel/excel_object.h"

namespace kst::excel {

class WorkbookObject final : public TabledObject<WorkbookObject> {
 public:
  WorkbookObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book);

  static std::span<const Member<WorkbookObject>> Members();
  std::string Label() const override { return "Workbook"; }

 private:
  void FullName(const DispatchCall& call, VARIANT& result);
  void Name(const DispatchCall& call, VARIANT& result);
  void Worksheets(const DispatchCall& call, VARIANT& result);
  void ActiveSheet(const DispatchCall& call, VARIANT& result);
  void GetPassword(const DispatchCall& call, VARIANT& result);
  void PutPassword(const DispatchCall& call);
  void Save(const DispatchCall& call, VARIANT& result);
  void SaveAs(const DispatchCall& call, VARIANT& result);
  void Close(const DispatchCall& call, VARIANT& result);

  std::shared_ptr<Workbook> book_;
};

}  // namespace kst::excel
