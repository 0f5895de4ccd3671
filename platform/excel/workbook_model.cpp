#include "platform/excel/workbook_model.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/win32/code_pages.h"

namespace kst::excel {
namespace {

constexpr int kHintSteps = 32;

}  // namespace

const Cell* Worksheet::Find(int row, int column) const {
  const auto it = cells.find({row, column});
  return it == cells.end() ? nullptr : &it->second;
}

Cell& Worksheet::At(int row, int column) { return cells[{row, column}]; }

Worksheet::Cells::iterator Worksheet::At(Cells::const_iterator hint, int row, int column) {
  const std::pair<int, int> place{row, column};
  // A walk down a column passes the cells of each row on its way to the
  // next: a few steps from the hint still find the place without a search.
  for (int step = 0; step < kHintSteps && hint != cells.end() && hint->first < place; ++step) ++hint;
  return cells.try_emplace(hint, place);
}

void Worksheet::Tidy(int row, int column) {
  const auto it = cells.find({row, column});
  if (it != cells.end()) Tidy(it);
}

Worksheet::Cells::iterator Worksheet::Tidy(Cells::iterator at) {
  if (at->second.kind == Cell::Kind::Empty && !at->second.formula && !at->second.HasFormat()) return cells.erase(at);
  return std::next(at);
}

std::pair<int, int> Worksheet::LastCell() const {
  std::pair<int, int> last{1, 1};
  for (const auto& [at, cell] : cells) {
    last.first = std::max(last.first, at.first);
    last.second = std::max(last.second, at.second);
  }
  return last;
}

Workbook NewWorkbook(const std::string& name) {
  Workbook book;
  book.full_name = name;
  for (const char16_t* sheet : {u"Sheet1", u"Sheet2", u"Sheet3"}) book.sheets.emplace_back().name = sheet;
  return book;
}

std::string ToUtf8(const std::u16string& text) { return win32::FromWide(CP_UTF8, text); }

std::u16string FromUtf8(const std::string& text) { return win32::ToWide(CP_UTF8, text); }

}  // namespace kst::excel
