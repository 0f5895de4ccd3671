/*
 * Gives a range's Font its one member, Bold. Reading reports the first cell's boldness, or false
 * for a range without cells, and writing sets every cell of the range. The object keeps its range
 * alive with a reference taken at construction and released at destruction.
 */
#include "platform/excel/font_object.h"

#include "platform/excel/range_object.h"

namespace kst::excel {

FontObject::FontObject(std::shared_ptr<ApplicationState> app, RangeObject* range)
    : TabledObject(std::move(app)), range_(range) {
  range_->AddRef();
}

FontObject::~FontObject() { range_->Release(); }

std::span<const Member<FontObject>> FontObject::Members() {
  static constexpr Member<FontObject> members[] = {{u"Bold", &FontObject::GetBold, &FontObject::PutBold}};
  return members;
}

void FontObject::GetBold(const DispatchCall&, VARIANT& result) {
  const Cell* cell = range_->First();
  SetBool(result, cell && cell->bold);
}

void FontObject::PutBold(const DispatchCall& call) {
  const bool bold = DispatchCall::ToBool(call.Value());
  range_->EachCell([&](Cell& cell) { cell.bold = bold; });
}

}  // namespace kst::excel
