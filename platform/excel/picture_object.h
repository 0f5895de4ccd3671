// Stand-in for the spreadsheet program: a picture placed on a worksheet, and
// its ShapeRange (the same picture, placed the same way).
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "platform/excel/excel_object.h"

namespace kst::excel {

class PictureObject final : public TabledObject<PictureObject> {
 public:
  PictureObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book, std::size_t sheet, int id,
                bool shape_range);

  static std::span<const Member<PictureObject>> Members();
  std::string Label() const override { return shape_range_ ? "ShapeRange" : "Picture"; }

 private:
  // The picture; a failure when it was deleted.
  Picture& Placed() const;

  void ShapeRange(const DispatchCall& call, VARIANT& result);
  void GetTop(const DispatchCall& call, VARIANT& result);
  void PutTop(const DispatchCall& call);
  void GetLeft(const DispatchCall& call, VARIANT& result);
  void PutLeft(const DispatchCall& call);

  std::shared_ptr<Workbook> book_;
  std::size_t sheet_;
  int id_;
  bool shape_range_;
};

}  // namespace kst::excel
