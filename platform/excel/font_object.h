// Stand-in for the spreadsheet program: the Font object of a range.
#pragma once

#include <memory>
#include <span>

#include "platform/excel/excel_object.h"

namespace kst::excel {

class RangeObject;

class FontObject final : public TabledObject<FontObject> {
 public:
  // Holds a reference on the range as long as it lives.
  FontObject(std::shared_ptr<ApplicationState> app, RangeObject* range);
  ~FontObject() override;

  static std::span<const Member<FontObject>> Members();
  std::string Label() const override { return "Font"; }

 private:
  void GetBold(const DispatchCall& call, VARIANT& result);
  void PutBold(const DispatchCall& call);

  RangeObject* range_;
};

}  // namespace kst::excel
