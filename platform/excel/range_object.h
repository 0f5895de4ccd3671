// Stand-in for the spreadsheet program: the Range object, a rectangle of
// cells of one worksheet (excel_application.h lists its members).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "platform/excel/excel_object.h"

namespace kst::excel {

struct Area {
  int top, left, bottom, right;
  long long Cells() const { return static_cast<long long>(bottom - top + 1) * (right - left + 1); }
  bool Holds(int row, int column) const { return row >= top && row <= bottom && column >= left && column <= right; }
};

class RangeObject final : public TabledObject<RangeObject> {
 public:
  RangeObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book, std::size_t sheet, Area area);

  static std::span<const Member<RangeObject>> Members();
  std::string Label() const override;

  const std::shared_ptr<Workbook>& book() const { return book_; }
  std::size_t sheet() const { return sheet_; }
  const Area& area() const { return area_; }
  // The cell at the range's top left, or null when none is kept there.
  const Cell* First() const;

  // Sets every cell of the range through `f`, making the cells (at most
  // 1048576 in one call).
  template <typename F>
  void EachCell(F&& f) {
    Worksheet& sheet = Sheet();
    Bounded();
    sheet.PackBefore(area_.top - Worksheet::kLiveRows);
    auto next = sheet.cells.end();
    for (int r = area_.top; r <= area_.bottom; ++r)
      for (int c = area_.left; c <= area_.right; ++c) {
        const auto at = sheet.At(next, r, c);
        f(at->second);
        next = sheet.Tidy(at);
      }
  }

 private:
  Worksheet& Sheet() const;
  void Bounded() const;

  void GetValue(const DispatchCall& call, VARIANT& result);
  void PutValue(const DispatchCall& call);
  void Delete(const DispatchCall& call, VARIANT& result);
  void SpecialCells(const DispatchCall& call, VARIANT& result);
  void Find(const DispatchCall& call, VARIANT& result);
  void Address(const DispatchCall& call, VARIANT& result);
  void Font(const DispatchCall& call, VARIANT& result);
  void GetHorizontalAlignment(const DispatchCall& call, VARIANT& result);
  void PutHorizontalAlignment(const DispatchCall& call);
  void GetNumberFormat(const DispatchCall& call, VARIANT& result);
  void PutNumberFormat(const DispatchCall& call);
  void HasFormula(const DispatchCall& call, VARIANT& result);
  void EntireRow(const DispatchCall& call, VARIANT& result);
  void Hidden(const DispatchCall& call, VARIANT& result);
  // What every cell of the range gives through `of` (a cell not kept gives
  // what an empty one does), or nothing when two cells differ: the program's
  // Null for a mixed range.
  template <typename T, typename F>
  std::optional<T> Common(F&& of) const;

  std::shared_ptr<Workbook> book_;
  std::size_t sheet_;
  Area area_;
};

}  // namespace kst::excel
