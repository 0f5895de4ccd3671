// The .xlsx reader: the archive through libzip, its XML parts through expat.
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "platform/excel/cell_values.h"
#include "platform/excel/workbook_files.h"
#include "platform/excel/workbook_reading.h"
#include "platform/excel/xlsx_escapes.h"
#include "platform/text/xml_parser.h"

namespace kst::excel {
namespace {

// --- the archive ------------------------------------------------------------

class Archive {
 public:
  explicit Archive(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source) {
      zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
      if (!zip_) zip_source_free(source);
    }
    zip_error_fini(&error);
    if (!zip_) throw ReadFailure{kNotAWorkbook};
  }
  ~Archive() { zip_discard(zip_); }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // The part parsed as it is unzipped, a piece at a time: a sheet of many
  // rows is never held whole as text beside the cells read from it. False
  // when the archive has no such part. The size the archive declares is
  // not trusted: reading stops at the limit.
  bool Parse(const std::string& name, text::XmlParser& parser) const {
    const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return false;
    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (!file) throw ReadFailure{kNotAWorkbook};
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closed(file, zip_fclose);
    std::vector<char> buffer(1 << 16);
    std::size_t total = 0;
    const auto outcome = parser.Parse([&]() -> std::string_view {
      const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
      if (n < 0) throw ReadFailure{kNotAWorkbook};
      total += static_cast<std::size_t>(n);
      if (total > kMaxPartBytes) throw ReadFailure{kPartTooLarge};
      return {buffer.data(), static_cast<std::size_t>(n)};
    });
    if (outcome != text::XmlParser::Outcome::Complete) throw ReadFailure{kNotAWorkbook};
    return true;
  }

  // The part's bytes; false when the archive has no such part.
  bool Read(const std::string& name, std::string& out) const {
    const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return false;
    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (!file) throw ReadFailure{kNotAWorkbook};
    out.clear();
    char buffer[16384];
    zip_int64_t n = 0;
    // The size the archive declares is not trusted: reading stops at the limit.
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      if (out.size() > kMaxPartBytes) {
        zip_fclose(file);
        throw ReadFailure{kPartTooLarge};
      }
    }
    zip_fclose(file);
    if (n < 0) throw ReadFailure{kNotAWorkbook};
    return true;
  }

 private:
  zip_t* zip_ = nullptr;
};

// --- XML ----------------------------------------------------------------------

using text::XmlAttributes;

// Parts are read by the local names of their elements and attributes. A
// document type declaration is refused: no entity of a workbook part is ever
// expanded.
text::XmlParser PartParser() { return text::XmlParser(text::XmlParser::Names::Local); }

void ParsePart(text::XmlParser& parser, const std::string& xml) {
  if (parser.Parse(xml) != text::XmlParser::Outcome::Complete) throw ReadFailure{kNotAWorkbook};
}

// A cell's text as the file holds it, its escapes undone.
std::u16string CellText(const std::string& utf8) {
  std::u16string text = Unescaped(FromUtf8(utf8));
  if (text.size() > kMaxCellText) throw ReadFailure{kCellTooLong};
  return text;
}

// --- the parts ------------------------------------------------------------------

struct Style {
  std::u16string number_format = u"General";
  Alignment alignment = Alignment::General;
  bool bold = false;
};

int Number(const XmlAttributes& a, const char* key, int fallback) {
  const char* value = a.Find(key);
  if (!value || !*value) return fallback;
  char* end = nullptr;
  const long v = std::strtol(value, &end, 10);
  // Each caller bounds its own number (a row by the sheet's last row):
  // this bound keeps only what no int holds out.
  if (*end || end == value || v < 0 || v > std::numeric_limits<int>::max()) throw ReadFailure{kNotAWorkbook};
  return static_cast<int>(v);
}

std::string Attribute(const XmlAttributes& a, const char* key) {
  const char* value = a.Find(key);
  return value ? value : "";
}

std::vector<Style> ReadStyles(const std::string& xml) {
  std::map<int, std::u16string> formats;
  std::vector<bool> bold_fonts;
  struct Xf {
    int format = 0;
    int font = 0;
    Alignment alignment = Alignment::General;
  };
  std::vector<Xf> xfs;
  std::vector<std::string> stack;
  auto parser = PartParser();
  parser.on_start = [&](std::string_view name, const XmlAttributes& a) {
    const std::string parent = stack.empty() ? "" : stack.back();
    if (name == "numFmt") formats[Number(a, "numFmtId", 0)] = FromUtf8(Attribute(a, "formatCode"));
    if (name == "font" && parent == "fonts") bold_fonts.push_back(false);
    if (name == "b" && parent == "font" && !bold_fonts.empty()) {
      const std::string v = Attribute(a, "val");
      bold_fonts.back() = v.empty() || v == "1" || v == "true";
    }
    if (name == "xf" && parent == "cellXfs") xfs.push_back({Number(a, "numFmtId", 0), Number(a, "fontId", 0)});
    if (name == "alignment" && parent == "xf" && stack.size() >= 2 && stack[stack.size() - 2] == "cellXfs" &&
        !xfs.empty()) {
      const std::string h = Attribute(a, "horizontal");
      xfs.back().alignment = h == "right"    ? Alignment::Right
                             : h == "left"   ? Alignment::Left
                             : h == "center" ? Alignment::Center
                                             : Alignment::General;
    }
    stack.emplace_back(name);
  };
  parser.on_end = [&](std::string_view) { stack.pop_back(); };
  ParsePart(parser, xml);
  std::vector<Style> styles;
  for (const Xf& xf : xfs) {
    Style s;
    const auto f = formats.find(xf.format);
    s.number_format = f != formats.end() ? f->second : BuiltInNumberFormat(xf.format);
    s.alignment = xf.alignment;
    s.bold = xf.font >= 0 && static_cast<std::size_t>(xf.font) < bold_fonts.size() && bold_fonts[xf.font];
    styles.push_back(std::move(s));
  }
  return styles;
}

std::vector<std::u16string> ReadSharedStrings(const Archive& archive, const std::string& part) {
  std::vector<std::u16string> strings;
  std::string current;
  int in_si = 0, in_t = 0, in_phonetic = 0;
  auto parser = PartParser();
  parser.on_start = [&](std::string_view name, const XmlAttributes&) {
    if (name == "si") {
      ++in_si;
      current.clear();
    }
    if (name == "rPh") ++in_phonetic;
    if (name == "t") ++in_t;
  };
  parser.on_end = [&](std::string_view name) {
    if (name == "t") --in_t;
    if (name == "rPh") --in_phonetic;
    if (name == "si") {
      --in_si;
      if (strings.size() >= kMaxCellsRead) throw ReadFailure{kNotAWorkbook};
      strings.push_back(CellText(current));
    }
  };
  parser.on_text = [&](std::string_view s) {
    if (in_si && in_t && !in_phonetic) current.append(s);
  };
  archive.Parse(part, parser);
  return strings;
}

// A number as the file writes it: digits with a point and an exponent,
// "-1234.5", "1E-20", ".5".
bool DecimalNumber(const std::string& text, double& out) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - first;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != text.size()) return false;
  out = std::strtod(text.c_str(), nullptr);
  return true;
}

// "B12" -> (12, 2); false for anything else or beyond the program's limits.
bool ParseReference(const std::string& ref, int& row, int& column) {
  std::size_t i = 0;
  long c = 0, r = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3) c = c * 26 + (ref[i++] - 'A' + 1);
  if (c == 0 || i == ref.size()) return false;
  const std::size_t digits = i;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - digits < 7) r = r * 10 + (ref[i++] - '0');
  if (i != ref.size() || r == 0 || r > kMaxRows || c > kMaxColumns) return false;
  row = static_cast<int>(r);
  column = static_cast<int>(c);
  return true;
}

// The cells of a sheet part; `cell_count` and `text_count` count the
// workbook's cells and their characters. Where `recalculated`, a formula's
// value in the file is no value of it.
// False when the archive has no such part. Where `packed`, the rows passed
// are packed as the next begins (Worksheet).
bool ReadSheet(const Archive& archive, const std::string& part, const std::vector<std::u16string>& strings,
               const std::vector<Style>& styles, bool recalculated, bool packed, Worksheet& sheet,
               std::size_t& cell_count, std::size_t& text_count) {
  int row = 0, column = 0;
  std::string type, value, inline_text;
  int style = -1;
  int in_phonetic = 0;
  bool in_cell = false, in_v = false, in_is = false, in_t = false, has_v = false, has_f = false;
  auto parser = PartParser();
  parser.on_start = [&](std::string_view name, const XmlAttributes& a) {
    if (name == "row") {
      const int r = Number(a, "r", row + 1);
      if (r < 1 || r > kMaxRows) throw ReadFailure{kNotAWorkbook};
      row = r;
      column = 0;
      if (packed) sheet.PackBefore(r);
      const std::string hidden = Attribute(a, "hidden");
      if (hidden == "1" || hidden == "true") sheet.hidden_rows.insert(r);
    } else if (name == "c") {
      if (row == 0) throw ReadFailure{kNotAWorkbook};
      const std::string ref = Attribute(a, "r");
      if (ref.empty()) {
        if (++column > kMaxColumns) throw ReadFailure{kNotAWorkbook};
      } else {
        int r = 0, c = 0;
        if (!ParseReference(ref, r, c)) throw ReadFailure{kNotAWorkbook};
        row = r;
        column = c;
      }
      type = Attribute(a, "t");
      style = Number(a, "s", -1);
      value.clear();
      inline_text.clear();
      in_cell = true;
      has_v = has_f = false;
      in_phonetic = 0;
    } else if (in_cell && name == "v") {
      in_v = has_v = true;
    } else if (in_cell && name == "f") {
      has_f = true;
    } else if (in_cell && name == "is") {
      in_is = true;
    } else if (in_is && name == "rPh") {
      // A phonetic run is a reading shown above the text, not its text.
      ++in_phonetic;
    } else if (in_is && name == "t") {
      in_t = in_phonetic == 0;
    }
  };
  parser.on_end = [&](std::string_view name) {
    if (name == "v") in_v = false;
    if (name == "t") in_t = false;
    if (name == "rPh" && in_phonetic > 0) --in_phonetic;
    if (name == "is") in_is = false;
    if (name != "c" || !in_cell) return;
    in_cell = false;
    if (++cell_count > kMaxCellsRead) throw ReadFailure{kTooManyCells};
    Cell cell;
    cell.formula = has_f;
    if (style >= 0 && static_cast<std::size_t>(style) < styles.size()) {
      cell.number_format = styles[style].number_format;
      cell.alignment = styles[style].alignment;
      cell.bold = styles[style].bold;
    }
    if (has_f && recalculated) {
      // The program works the formula out when it opens the file; what the
      // file holds in its place (a writer's 0) is not what it shows.
    } else if (type == "s") {
      if (!has_v) throw ReadFailure{kNotAWorkbook};
      char* end = nullptr;
      const unsigned long index = std::strtoul(value.c_str(), &end, 10);
      if (*end || value.empty() || index >= strings.size()) throw ReadFailure{kNotAWorkbook};
      CountText(text_count, strings[index].size());
      cell.kind = Cell::Kind::Text;
      cell.text = strings[index];
    } else if (type == "inlineStr") {
      cell.kind = Cell::Kind::Text;
      cell.text = CellText(inline_text);
      CountText(text_count, cell.text.size());
    } else if (type == "str") {
      if (has_v) {
        cell.kind = Cell::Kind::Text;
        cell.text = CellText(value);
        CountText(text_count, cell.text.size());
      }
    } else if (type == "e") {
      if (has_v) {
        cell.kind = Cell::Kind::Error;
        cell.text = CellText(value);
      }
    } else if (type == "d") {
      // A date written as ISO 8601: the program holds its number, shown
      // as a date. One that names no day it can hold is a value it cannot
      // show, as a number that is none: an error value, which refuses its
      // row, not the workbook.
      if (has_v && !value.empty()) {
        if (DateSerial(value, cell.number)) {
          cell.kind = Cell::Kind::Number;
          if (cell.number_format == u"General") cell.number_format = u"yyyy-mm-dd";
        } else {
          cell.kind = Cell::Kind::Error;
          cell.text = u"#VALUE!";
        }
      }
    } else if (type == "b") {
      if (has_v) {
        cell.kind = Cell::Kind::Boolean;
        cell.boolean = value == "1" || value == "true";
      }
    } else if (has_v && !value.empty()) {
      // A number is written in decimal; anything else (a hexadecimal
      // "0x1F", "INF") is a value the program cannot show.
      if (DecimalNumber(value, cell.number)) {
        cell.kind = Cell::Kind::Number;
      } else {
        cell.kind = Cell::Kind::Error;
        cell.text = u"#VALUE!";
      }
    }
    if (cell.kind != Cell::Kind::Empty || cell.formula || cell.HasFormat())
      sheet.At(row, column) = std::move(cell);
  };
  parser.on_text = [&](std::string_view s) {
    if (in_v) value.append(s);
    if (in_t) inline_text.append(s);
    if (value.size() > 4 * kMaxCellText || inline_text.size() > 4 * kMaxCellText) throw ReadFailure{kCellTooLong};
  };
  return archive.Parse(part, parser);
}

// "worksheets/sheet1.xml" relative to "xl/", or "/xl/worksheets/sheet1.xml".
std::string PartName(const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  return "xl/" + target;
}

}  // namespace

bool ReadXlsx(std::string_view bytes, Workbook& book, std::string& error, bool packed) {
  return ReadGuarded(
      [&] {
        Archive archive(bytes);
        std::string xml;
        if (!archive.Read("xl/workbook.xml", xml)) throw ReadFailure{kNotAWorkbook};
        std::vector<std::pair<std::string, std::string>> sheet_ids;  // name, relationship
        bool recalculated = false;
        std::size_t active = 0;
        bool viewed = false;
        {
          auto parser = PartParser();
          parser.on_start = [&](std::string_view name, const XmlAttributes& a) {
            if (name == "sheet") {
              if (sheet_ids.size() >= 1024) throw ReadFailure{kNotAWorkbook};
              sheet_ids.emplace_back(Attribute(a, "name"), Attribute(a, "id"));
            }
            // The first window's tab is the sheet the workbook opens on.
            if (name == "workbookView" && !viewed) {
              viewed = true;
              active = static_cast<std::size_t>(Number(a, "activeTab", 0));
            }
            if (name == "calcPr") {
              const std::string all = Attribute(a, "fullCalcOnLoad");
              recalculated = all == "1" || all == "true";
            }
          };
          ParsePart(parser, xml);
        }
        if (sheet_ids.empty()) throw ReadFailure{kNotAWorkbook};
        std::map<std::string, std::string> targets;
        if (archive.Read("xl/_rels/workbook.xml.rels", xml)) {
          auto parser = PartParser();
          parser.on_start = [&](std::string_view name, const XmlAttributes& a) {
            if (name == "Relationship") targets[Attribute(a, "Id")] = Attribute(a, "Target");
          };
          ParsePart(parser, xml);
        }
        const std::vector<std::u16string> strings = ReadSharedStrings(archive, "xl/sharedStrings.xml");
        std::vector<Style> styles;
        if (archive.Read("xl/styles.xml", xml)) styles = ReadStyles(xml);

        Workbook read;
        std::size_t cells = 0, text = 0;
        for (std::size_t i = 0; i < sheet_ids.size(); ++i) {
          Worksheet sheet;
          sheet.name = FromUtf8(sheet_ids[i].first);
          const auto t = targets.find(sheet_ids[i].second);
          const std::string part =
              t != targets.end() ? PartName(t->second) : "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
          if (!ReadSheet(archive, part, strings, styles, recalculated, packed, sheet, cells, text))
            throw ReadFailure{kNotAWorkbook};
          read.sheets.push_back(std::move(sheet));
        }
        book.sheets = std::move(read.sheets);
        // A tab past the last sheet shows the first, as the program opens it.
        book.active = active < book.sheets.size() ? active : 0;
      },
      error);
}

}  // namespace kst::excel
