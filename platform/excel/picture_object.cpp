/*
 * Stands for one placed picture, or its ShapeRange, by workbook, sheet index and picture id rather
 * than a pointer, so each member looks the picture up again through Placed. A closed workbook then
 * answers RPC_E_DISCONNECTED, and a removed picture a program error. Top and Left read and write
 * the picture's position.
 */
#include "platform/excel/picture_object.h"

#include <algorithm>

namespace kst::excel {
namespace {

// Accepts any value VariantChangeType can turn into a double, such as the integer 72 becoming
// 72.0; anything else is a type mismatch.
double Points(const VARIANT& value) {
  VARIANT number;
  VariantInit(&number);
  if (FAILED(VariantChangeType(&number, &value, 0, VT_R8))) throw DispatchError{DISP_E_TYPEMISMATCH, u""};
  return number.dblVal;
}

}  // namespace

PictureObject::PictureObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book, std::size_t sheet,
                             int id, bool shape_range)
    : TabledObject(std::move(app)), book_(std::move(book)), sheet_(sheet), id_(id), shape_range_(shape_range) {}

std::span<const Member<PictureObject>> PictureObject::Members() {
  static constexpr Member<PictureObject> members[] = {
      {u"ShapeRange", &PictureObject::ShapeRange},
      {u"Top", &PictureObject::GetTop, &PictureObject::PutTop},
      {u"Left", &PictureObject::GetLeft, &PictureObject::PutLeft},
  };
  return members;
}

Picture& PictureObject::Placed() const {
  auto& pictures = Open(book_).sheets.at(sheet_).pictures;
  const auto it = std::find_if(pictures.begin(), pictures.end(), [&](const Picture& p) { return p.id == id_; });
  if (it == pictures.end()) Fail(u"The object has been deleted.");
  return *it;
}

void PictureObject::ShapeRange(const DispatchCall&, VARIANT& result) {
  // Looked up first, so a deleted picture fails before the shape-range check; a shape range's own
  // ShapeRange is refused.
  Placed();
  if (shape_range_) throw DispatchError{DISP_E_MEMBERNOTFOUND, u""};
  SetObject(result, new PictureObject(app_, book_, sheet_, id_, true));
}

void PictureObject::GetTop(const DispatchCall&, VARIANT& result) { SetDouble(result, Placed().top); }
void PictureObject::PutTop(const DispatchCall& call) {
  Picture& picture = Placed();
  picture.top = Points(call.Value());
}
void PictureObject::GetLeft(const DispatchCall&, VARIANT& result) { SetDouble(result, Placed().left); }
void PictureObject::PutLeft(const DispatchCall& call) {
  Picture& picture = Placed();
  picture.left = Points(call.Value());
}

}  // namespace kst::excel
