// Stand-in for the spreadsheet program: the pictures of a worksheet.
// Insert places a picture file (JPEG, PNG, BMP or GIF, by content) at the
// sheet's top left corner.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "platform/excel/excel_object.h"

namespace kst::excel {

class PicturesObject final : public TabledObject<PicturesObject> {
 public:
  PicturesObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book, std::size_t sheet);

  static std::span<const Member<PicturesObject>> Members();
  std::string Label() const override { return "Pictures"; }

 private:
  void Count(const DispatchCall& call, VARIANT& result);
  void Insert(const DispatchCall& call, VARIANT& result);

  std::shared_ptr<Workbook> book_;
  std::size_t sheet_;
};

}  // namespace kst::excel
