#include "platform/qvctl/qv_list_view.h"

#include "platform/qvctl/qv_list_view_text.h"

#include <cstdlib>

#include "platform/files/native_path.h"

KST_VCL_CLASS_INFO(TQVListView, TListView)

namespace kst::qvctl {

// "caption:width:align; ..." as columns (also the list edit's drop-down).
void ParseColumnLayout(const std::string& layout, TListColumns& columns) {
  columns.Clear();
  std::string rest = layout;
  while (!rest.empty() && (rest.back() == ';' || rest.back() == ' ')) rest.pop_back();
  for (const std::string& entry : SplitFieldList(rest)) {
    std::string piece = entry;
    if (!piece.empty() && piece.back() == ';') piece.pop_back();
    TListColumn* column = columns.Add();
    const size_t first = piece.find(':');
    const size_t second = first == std::string::npos ? std::string::npos : piece.find(':', first + 1);
    column->SetCaption(piece.substr(0, first));
    if (first != std::string::npos)
      column->Width = std::atoi(
          piece.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1).c_str());
    const char align = second == std::string::npos || second + 1 >= piece.size() ? 'L' : piece[second + 1];
    column->Alignment = align == 'R' ? taRightJustify : align == 'C' ? taCenter : taLeftJustify;
  }
}

}  // namespace kst::qvctl

void TQVListView::SetColumns(const std::string& layout) { kst::qvctl::ParseColumnLayout(layout, *Columns()); }

std::string_view TQVListView::CellView(int row, int column) const {
  if (row < 0 || row >= Items()->Count() || column < 0) return {};
  const TListItem* item = Items()->Item(row);
  if (column == 0) return item->Caption;
  return column - 1 < item->SubItems()->Count() ? item->SubItems()->View(column - 1) : std::string_view();
}

void TQVListView::WriteRow(TListItem& item, const std::vector<std::string_view>& cells) {
  item.Caption = cells.empty() ? std::string_view() : cells[0];
  TListSubItems& rest = *item.SubItems();
  rest.Clear();
  if (cells.size() < 2) return;
  // A list of many rows: each row's texts take their room at once.
  std::size_t bytes = 0;
  for (std::size_t i = 1; i < cells.size(); ++i) bytes += cells[i].size();
  rest.SetCapacity(static_cast<int>(cells.size()) - 1, bytes);
  for (std::size_t i = 1; i < cells.size(); ++i) rest.Add(cells[i]);
}

void TQVListView::AddRow(const std::vector<std::string_view>& cells) { WriteRow(*Items()->Add(), cells); }

void TQVListView::ClearSelected() {
  for (int i = Items()->Count() - 1; i >= 0; --i)
    if (Items()->Item(i)->Selected()) Items()->Delete(i);
}

namespace {

// A field as tab-separated text holds it: as it is, or, when it holds a TAB,
// a line break or a quote (a name and address of several lines), between
// quotes with each quote doubled, so that a row stays one record of the file
// and reads back as the list showed it.
void AppendField(std::string& text, const std::string& field) {
  if (field.find_first_of("\t\r\n\"") == std::string::npos) {
    text += field;
    return;
  }
  text += '"';
  for (const char c : field) {
    if (c == '"') text += '"';
    text += c;
  }
  text += '"';
}

}  // namespace

bool TQVListView::SaveToFile(const std::string& path, bool, const std::string& note) const {
  return kst::WriteFileAtomic(path, SaveText(note));
}

std::string TQVListView::SaveText(const std::string& note) const { return kst::qvctl::ListViewText(*this, note, false); }

std::string kst::qvctl::ListViewText(const TQVListView& view, const std::string& note, bool selected_only) {
  TListColumns& columns = *view.Columns();
  std::string text;
  for (int c = 0; c < columns.Count(); ++c) {
    if (c) text += '\t';
    // Blanks that place a caption over its column on the screen are no
    // part of the title in a file.
    const std::string caption = columns.GetItem(c)->Caption();
    const size_t first = caption.find_first_not_of(' ');
    AppendField(text, first == std::string::npos ? "" : caption.substr(first, caption.find_last_not_of(' ') - first + 1));
  }
  text += "\r\n";
  const int width = std::max(columns.Count(), 1);
  for (int row = 0; row < view.Items()->Count(); ++row) {
    if (selected_only && !view.Items()->Item(row)->Selected()) continue;
    for (int c = 0; c < width; ++c) {
      if (c) text += '\t';
      AppendField(text, view.Cell(row, c));
    }
    text += "\r\n";
  }
  if (!note.empty()) {
    AppendField(text, note);
    text += "\r\n";
  }
  return text;
}
