// The text a data-aware list view (qv_list_view.h) is saved as: the column
// captions, then its rows, cells joined by TAB and lines by CR LF, in the
// bytes held, each cell that holds a TAB, CR, LF or '"' between '"' with
// each '"' doubled; a note given goes after the rows as a line of its own.
// A caption is written without the blanks that pad it to its column on the
// screen. With selected_only, only the selected rows (SaveText and
// SaveToFile write every row).
#pragma once

#include <string>

class TQVListView;

namespace kst::qvctl {

std::string ListViewText(const TQVListView& view, const std::string& note, bool selected_only);

}  // namespace kst::qvctl
