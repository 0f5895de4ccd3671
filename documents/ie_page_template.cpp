#include "documents/ie_page_template.h"

#include "core/utility_charset.h"
#include "host/common_format_file.h"
#include "host/common_message_text.h"

namespace IE {
namespace {

constexpr std::string_view kBlockStart = "<%VP%>";
constexpr std::string_view kBlockEnd = "<%VP:END%>";
constexpr std::size_t kNotFound = std::string::npos;

bool IsSet(const QVProperty& fields, const std::string& key) { return !fields.GetValue(key).empty(); }

bool IsMarkupField(const QVProperty& fields, const std::string& name) {
  // No list names a field without a name: an empty list or an empty piece
  // of one would otherwise let such a field in unescaped.
  if (name.empty()) return false;
  const std::string list = fields.GetValue("_markup");
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (list.compare(start, comma - start, name) == 0 && comma - start == name.size()) return true;
    start = comma + 1;
  }
  return false;
}

std::string CellText(const QVProperty& fields, const std::string& name, const std::string& value) {
  return IsMarkupField(fields, name) ? value : HtmlEscape(value);
}

// The first occurrence of the marker at or after a position, remembered so a
// text with many openers and one late (or no) end marker stays linear.
class MarkerFinder {
 public:
  MarkerFinder(const std::string& text, std::string_view marker) : text_(text), marker_(marker) {}
  std::size_t From(std::size_t position) {
    if (!searched_ || (found_ != kNotFound && found_ < position)) {
      found_ = text_.find(marker_, position);
      searched_ = true;
    }
    return found_;
  }

 private:
  const std::string& text_;
  std::string_view marker_;
  std::size_t found_ = kNotFound;
  bool searched_ = false;
};

// The positions of the head, first title and first style; a search that
// finds nothing, or whose start was not found, gives kNotFound.
struct Regions {
  explicit Regions(const std::string& text) {
    title_start = text.find("<title");
    title_end = title_start == kNotFound ? kNotFound : text.find("</title>", title_start);
    style_start = text.find("<style");
    style_end = style_start == kNotFound ? kNotFound : text.find("</style>", style_start);
    head_start = text.find("<head");
    head_end = head_start == kNotFound ? kNotFound : text.find("</head>", head_start);
  }
  bool InStyle(std::size_t p) const { return style_start <= p && p <= style_end; }
  bool Open(std::size_t p) const {
    return p >= head_end || p <= head_start || (title_start <= p && p <= title_end) || InStyle(p);
  }
  std::size_t title_start, title_end, style_start, style_end, head_start, head_end;
};

bool IsDoubleByte(const std::string& text, std::size_t p) {
  if (p + 1 >= text.size()) return false;
  const auto lead = static_cast<unsigned char>(text[p]);
  const auto trail = static_cast<unsigned char>(text[p + 1]);
  return Utility::IsGBKPair(lead, trail) || Utility::IsGB2312Pair(lead, trail) || Utility::IsBig5Pair(lead, trail);
}

}  // namespace

void DropPageOptions(QVProperty& record) {
  for (auto it = record.begin(); it != record.end();) it = it->first.starts_with('_') ? record.erase(it) : std::next(it);
}

std::string HtmlEscape(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string FieldHtml(const QVProperty& fields, const std::string& name) {
  return BreaksToHtml(CellText(fields, name, fields.GetValue(name)));
}

std::string BuildSingleRowPage(const QVProperty& fields) {
  std::string page = ExpandTemplate(LoadTemplate(fields), fields);
  WrapPage(page, fields);
  return page;
}

std::string BuildMultiRowPage(const QVProperty& header, const QVPropertyVector& rows) {
  std::string page = ExpandTemplate(ExpandRowBlocks(LoadTemplate(header), rows), header);
  WrapPage(page, header);
  return page;
}

std::string LoadTemplate(const QVProperty& fields) {
  if (IsSet(fields, "_formatfile")) return Common::ReadFormatFile(fields.GetValue("_formatfile"));
  if (IsSet(fields, "_format")) return fields.GetValue("_format");
  return DefaultTable(fields);
}

std::string DefaultTable(const QVProperty& fields) {
  std::string out = "<table>";
  bool second = false;
  for (const auto& [name, value] : fields) {
    if (!second) {
      out += "<tr><td><b>" + HtmlEscape(name) + ":</b><u>" + CellText(fields, name, value) + "</u></td>";
    } else {
      out += "<td><b>" + HtmlEscape(name) + "</b><u>" + CellText(fields, name, value) + "</u></td></tr>";
    }
    second = !second;
  }
  if (second) out += "</tr>";
  return out + "</table>";
}

std::string ExpandRowBlocks(const std::string& text, const QVPropertyVector& rows) {
  std::string out;
  out.reserve(text.size());
  MarkerFinder end_marker(text, kBlockEnd);
  std::size_t p = 0;
  while (p < text.size()) {
    if (text.compare(p, 4, "<%VP") == 0) {
      const std::size_t block = p + kBlockStart.size();
      const std::size_t end = block <= text.size() ? end_marker.From(block) : kNotFound;
      if (end != kNotFound) {
        out += kBlockStart;
        out += ExpandRows(text.substr(block, end - block), rows);
        out += kBlockEnd;
        p = end + kBlockEnd.size();
        continue;
      }
    } else if (text.compare(p, 2, "!!") == 0) {
      std::size_t close = p + 1;
      const std::string block = ReadUntil(text, close, '!');
      // Wrapped in the block markers, like the long form, so the header pass
      // copies the rows as they are and never expands what a value holds.
      out += kBlockStart;
      out += ExpandRows(block, rows);
      out += kBlockEnd;
      p = close + 1;
      continue;
    }
    out += text[p++];
  }
  return out;
}

std::string ExpandRows(const std::string& block, const QVPropertyVector& rows) {
  std::string out;
  for (const QVProperty& row : rows) out += ExpandTemplate(block, row);
  return out;
}

std::string ExpandTemplate(const std::string& source, const QVProperty& fields) {
  const std::string text = ExpandConditionals(source, fields);
  const Regions regions(text);
  MarkerFinder end_marker(text, kBlockEnd);
  MarkerFinder opener(text, "<%");
  // Where the next block already expanded begins after the position (every
  // end marker begins with "<%" too, so the first opener after it comes no
  // later than the end marker after it).
  const auto next_block = [&](std::size_t position) {
    const std::size_t start = opener.From(position);
    return start != kNotFound && end_marker.From(start) != kNotFound ? start : kNotFound;
  };
  // An element's name runs to its delimiter, but never into a block: the
  // rows' values stay text even under an element left open before them.
  const auto element = [&](std::size_t& position, char delimiter) {
    const std::size_t start = position + 1;
    const std::size_t block = next_block(start);
    std::string name = ReadUntil(text, position, delimiter);
    if (block != kNotFound && block < position) {
      name = text.substr(start, block - start);
      position = block - 1;  // the caller steps on to the block
    }
    return name;
  };
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  std::size_t p = 0;
  while (p < text.size()) {
    const char c = text[p];
    if (IsDoubleByte(text, p)) {
      out.append(text, p, 2);
      p += 2;
    } else if (c == '<' && p + 1 < text.size() && text[p + 1] == '%' && end_marker.From(p) != kNotFound) {
      // A block already expanded: copied without its markers, not scanned,
      // whatever region of the page it stands in (its rows' own text may
      // hold the end of one).
      const std::size_t end = end_marker.From(p);
      const std::size_t block = p + kBlockStart.size();
      if (block < end) out.append(text, block, end - block);
      p = end + kBlockEnd.size();
    } else if (!regions.Open(p)) {
      out += c;
      ++p;
    } else if (c == '$') {
      out += FieldHtml(fields, element(p, '$'));
      ++p;
    } else if (c == '{' && !regions.InStyle(p)) {
      out += Common::GetMessageText(element(p, '}'), true);
      ++p;
    } else {
      out += c;
      ++p;
    }
  }
  return out;
}

std::string ExpandConditionals(const std::string& text, const QVProperty& fields) {
  // A row block already expanded holds the rows' values: it is passed over
  // whole, here and inside a conditional, so no "|" or ">" of it ends a
  // conditional and the header pass still finds its markers around it.
  MarkerFinder end_marker(text, kBlockEnd);
  const auto past_block = [&](std::size_t p) {
    if (text.compare(p, 2, "<%") != 0) return kNotFound;
    const std::size_t end = end_marker.From(p);
    return end == kNotFound ? kNotFound : end + kBlockEnd.size();
  };
  std::string out;
  out.reserve(text.size());
  std::size_t p = 0;
  while (p < text.size()) {
    if (const std::size_t after = past_block(p); after != kNotFound) {
      out.append(text, p, after - p);
      p = after;
    } else if (text[p] == '<' && p + 1 < text.size() && text[p + 1] == '@') {
      const std::size_t start = p + 2;
      std::size_t bar = kNotFound;
      p = start;
      while (p < text.size() && text[p] != '>') {
        if (const std::size_t after = past_block(p); after != kNotFound) {
          p = after;
          continue;
        }
        if (text[p] == '|' && bar == kNotFound) bar = p;
        ++p;
      }
      const std::string label = text.substr(start, (bar == kNotFound ? p : bar) - start);
      const std::string field = bar == kNotFound ? label : text.substr(bar + 1, p - bar - 1);
      if (IsSet(fields, field)) out += label;
      ++p;
    } else {
      out += text[p++];
    }
  }
  return out;
}

std::string BreaksToHtml(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c == '\n')
      out += "<br>";
    else
      out += c;
  }
  return out;
}

std::string ReadUntil(const std::string& text, std::size_t& position, char delimiter) {
  const std::size_t start = position + 1;
  const std::size_t end = start < text.size() ? text.find(delimiter, start) : kNotFound;
  position = end == kNotFound ? text.size() : end;
  return start < position ? text.substr(start, position - start) : std::string();
}

void WrapPage(std::string& page, const QVProperty& fields) {
  if (!IsSet(fields, "_format")) return;
  std::string style = "<style type=\"text/css\">TR{font-size:13}\tTD{width:300}</style>";
  if (IsSet(fields, "_cssfile"))
    style = Common::ReadFormatFile(fields.GetValue("_cssfile"));
  else if (IsSet(fields, "_css"))
    style = fields.GetValue("_css");
  FramePage(page, style);
}

void FramePage(std::string& page, const std::string& style) {
  page = "<html><head><title>" + Common::GetMessageText("QVFR013", true) + "</title>" + style +
         "</head><body leftmargin=\"30\">" + page + "</body></html>";
}

}  // namespace IE
