// The .xls writer: a workbook as Excel 97-2003 writes one, BIFF8 records in
// the "Workbook" stream of a compound document (written with libgsf).
//
// The stream holds the globals (code page, window, fonts, the workbook's own
// number formats, the extended formats: the fifteen of the styles Excel
// expects, the normal cell's, then one per format the cells use; the normal
// style, the sheets' places, the shared strings with their index), then a
// substream per sheet (its dimensions, its cells, its window). Every text
// goes once into the shared strings, one byte a character where all of its
// characters fit in one, else two; a string that passes the end of a record
// goes on in a CONTINUE record after a byte that repeats its width, as the
// format wants it and the program writes it.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/excel/gsf_ptr.h"
#include "platform/excel/cell_values.h"
#include "platform/excel/workbook_files.h"

namespace kst::excel {
namespace {

// The format's own limits.
constexpr int kXlsRows = 65536;
constexpr int kXlsColumns = 256;
// The most a record's body holds.
constexpr std::size_t kMaxBody = 8224;
// A stream shorter than this would go into the document's mini stream,
// where the program does not look for a workbook.
constexpr std::size_t kLeastStream = 4096;

namespace record {
constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kCodePage = 0x0042, kWindow1 = 0x003D, kDateMode = 0x0022,
                        kFont = 0x0031, kFormat = 0x041E, kXf = 0x00E0, kStyle = 0x0293, kBoundSheet = 0x0085,
                        kSst = 0x00FC, kExtSst = 0x00FF, kContinue = 0x003C, kDimensions = 0x0200,
                        kWindow2 = 0x023E, kLabelSst = 0x00FD, kNumber = 0x0203, kBoolErr = 0x0205,
                        kBlank = 0x0201;
}  // namespace record

void Put8(std::string& out, unsigned v) { out += static_cast<char>(v & 0xFF); }
void Put16(std::string& out, unsigned v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// BIFF8's bound on a record's body: what goes past it must go on in
// CONTINUE records, which only some records (the shared strings) may have.
constexpr std::size_t kMaxRecordBody = 8224;
struct RecordTooLong {
  std::uint16_t type;
};

void PutRecord(std::string& out, std::uint16_t type, const std::string& body) {
  if (body.size() > kMaxRecordBody) throw RecordTooLong{type};
  Put16(out, type);
  Put16(out, static_cast<unsigned>(body.size()));
  out += body;
}
void Patch32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool Narrow(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 0xFF; });
}
// A string's characters after its option byte (0: one byte each, 1: two).
void PutCharacters(std::string& out, std::u16string_view text, bool wide) {
  for (const char16_t c : text) wide ? Put16(out, c) : Put8(out, c);
}
// A sheet's name or a font's: its count in one byte.
void PutShortString(std::string& out, std::u16string_view text) {
  const bool wide = !Narrow(text);
  Put8(out, static_cast<unsigned>(text.size()));
  Put8(out, wide ? 1 : 0);
  PutCharacters(out, text, wide);
}

std::string Bof(std::uint16_t kind) {
  std::string b;
  Put16(b, 0x0600);  // BIFF8
  Put16(b, kind);
  Put16(b, 0x0DBB);  // build
  Put16(b, 0x07CC);  // year
  Put32(b, 0);       // file history
  Put32(b, 6);       // the earliest version that reads every record
  return b;
}

// The built-in number formats a file names by number alone and every
// version shows alike; any other is one of the workbook's own.
int BuiltInId(const std::u16string& format) {
  for (const int id : {0, 1, 2, 3, 4, 9, 10, 49})
    if (format == BuiltInNumberFormat(id)) return id;
  return -1;
}

// The extended formats of the cells: the normal cell's (15), then one per
// number format, alignment and boldness the cells use.
class CellFormats {
 public:
  std::uint16_t For(const Cell& cell) {
    if (!cell.HasFormat()) return 15;
    const Key key{cell.number_format, cell.alignment, cell.bold};
    const auto [at, made] = index_.try_emplace(key, static_cast<std::uint16_t>(16 + keys_.size()));
    if (made) {
      keys_.push_back(key);
      if (BuiltInId(cell.number_format) < 0 && !own_.count(cell.number_format))
        own_.emplace(cell.number_format, static_cast<std::uint16_t>(164 + own_.size()));
    }
    return at->second;
  }
  // FORMAT, FONT, XF and STYLE records, in the order the format wants them.
  void Put(std::string& out) const {
    // Four fonts of the normal text (the fourth index is never used), then
    // the bold one, index 5.
    for (int i = 0; i < 5; ++i) {
      std::string font;
      Put16(font, 200);  // 10 points
      Put16(font, 0);
      Put16(font, 0x7FFF);  // the window's text colour
      Put16(font, i == 4 ? 700 : 400);
      Put16(font, 0);  // neither super- nor subscript
      Put8(font, 0);   // not underlined
      Put8(font, 0);
      Put8(font, 0);  // character set: ANSI
      Put8(font, 0);
      PutShortString(font, u"Arial");
      PutRecord(out, record::kFont, font);
    }
    std::vector<std::pair<std::uint16_t, std::u16string>> own;
    for (const auto& [text, id] : own_) own.emplace_back(id, text);
    std::sort(own.begin(), own.end());
    for (const auto& [id, text] : own) {
      std::string format;
      Put16(format, id);
      Put16(format, static_cast<unsigned>(text.size()));
      const bool wide = !Narrow(text);
      Put8(format, wide ? 1 : 0);
      PutCharacters(format, text, wide);
      PutRecord(out, record::kFormat, format);
    }
    // The styles' fifteen: the normal style's, then fourteen Excel keeps
    // for its outline styles.
    for (int i = 0; i < 15; ++i) PutRecord(out, record::kXf, Xf(0, 0, true, Alignment::General, i == 0 ? 0x00 : 0xF4));
    PutRecord(out, record::kXf, Xf(0, 0, false, Alignment::General, 0x00));
    for (const Key& key : keys_) {
      const auto& [format, alignment, bold] = key;
      const int built_in = BuiltInId(format);
      const std::uint16_t id = built_in >= 0 ? static_cast<std::uint16_t>(built_in) : own_.at(format);
      // Each attribute the cell's format sets, apart from the style's.
      PutRecord(out, record::kXf, Xf(bold ? 5 : 0, id, false, alignment, 0x1C));
    }
    std::string style;
    Put16(style, 0x8000);  // the built-in style of extended format 0
    Put8(style, 0);        // Normal
    Put8(style, 0xFF);
    PutRecord(out, record::kStyle, style);
  }

 private:
  using Key = std::tuple<std::u16string, Alignment, bool>;

  static std::string Xf(std::uint16_t font, std::uint16_t format, bool style, Alignment alignment,
                        std::uint8_t used) {
    std::string x;
    Put16(x, font);
    Put16(x, format);
    // Locked; a style's has no parent, a cell's the normal style.
    Put16(x, style ? 0xFFF5 : 0x0001);
    unsigned horizontal = 0;
    switch (alignment) {
      case Alignment::Left: horizontal = 1; break;
      case Alignment::Center: horizontal = 2; break;
      case Alignment::Right: horizontal = 3; break;
      case Alignment::General: break;
    }
    Put8(x, horizontal | 0x20);  // at the bottom
    Put8(x, 0);                  // not rotated
    Put8(x, 0);                  // no indent
    Put8(x, used);
    Put32(x, 0);       // no borders
    Put32(x, 0);       // no fill
    Put16(x, 0x20C0);  // the window's colours
    return x;
  }

  std::map<Key, std::uint16_t> index_;
  std::vector<Key> keys_;
  std::map<std::u16string, std::uint16_t> own_;
};

// The shared strings: each text once, in the order the cells first name it.
class SharedStrings {
 public:
  std::uint32_t For(const std::u16string& text) {
    ++references_;
    const auto [at, made] = index_.try_emplace(text, static_cast<std::uint32_t>(strings_.size()));
    if (made) strings_.push_back(&at->first);
    return at->second;
  }
  // SST and its CONTINUE records, then EXTSST: where each eighth (or more)
  // string starts, in the stream and in its record.
  void Put(std::string& out) const {
    std::string body;
    Put32(body, references_);
    Put32(body, static_cast<std::uint32_t>(strings_.size()));
    std::uint16_t type = record::kSst;
    auto flush = [&] {
      PutRecord(out, type, body);
      type = record::kContinue;
      body.clear();
    };
    const std::size_t per_bucket = std::max<std::size_t>(8, (strings_.size() + 127) / 128);
    std::string buckets;
    for (std::size_t i = 0; i < strings_.size(); ++i) {
      const std::u16string& s = *strings_[i];
      const bool wide = !Narrow(s);
      const std::size_t unit = wide ? 2 : 1;
      // The count, the option byte and a first character stay together.
      if (body.size() + 3 + (s.empty() ? 0 : unit) > kMaxBody) flush();
      if (i % per_bucket == 0) {
        // The record this string starts in is the next one written.
        Put32(buckets, static_cast<std::uint32_t>(out.size() + 4 + body.size()));
        Put16(buckets, static_cast<unsigned>(4 + body.size()));
        Put16(buckets, 0);
      }
      Put16(body, static_cast<unsigned>(s.size()));
      Put8(body, wide ? 1 : 0);
      std::size_t done = 0;
      while (done < s.size()) {
        if (body.size() + unit > kMaxBody) {
          flush();
          Put8(body, wide ? 1 : 0);
        }
        const std::size_t fit = std::min(s.size() - done, (kMaxBody - body.size()) / unit);
        PutCharacters(body, std::u16string_view(s).substr(done, fit), wide);
        done += fit;
      }
    }
    flush();
    std::string ext;
    Put16(ext, static_cast<unsigned>(per_bucket));
    ext += buckets;
    PutRecord(out, record::kExtSst, ext);
  }

 private:
  std::unordered_map<std::u16string, std::uint32_t> index_;
  std::vector<const std::u16string*> strings_;
  std::uint32_t references_ = 0;
};

// The sheets' names as the program keeps them: 1 to 31 characters, none
// of : \ / ? * [ ], each its own; another takes "SheetN".
std::vector<std::u16string> SheetNames(const Workbook& book) {
  std::vector<std::u16string> names;
  auto lower = [](std::u16string s) {
    for (char16_t& c : s)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
  };
  auto taken = [&](const std::u16string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::u16string& n) { return lower(n) == lower(name); });
  };
  for (std::size_t i = 0; i < book.sheets.size(); ++i) {
    std::u16string name = book.sheets[i].name;
    if (name.empty() || name.size() > 31 || name.find_first_of(u":\\/?*[]") != std::u16string::npos || taken(name)) {
      for (std::size_t n = i + 1;; ++n) {
        const std::string number = std::to_string(n);
        name = u"Sheet" + std::u16string(number.begin(), number.end());
        if (!taken(name)) break;
      }
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::string SheetStream(const Worksheet& sheet, bool shown, CellFormats& formats, SharedStrings& strings) {
  std::string out;
  PutRecord(out, record::kBof, Bof(0x0010));
  int rows = 0, columns = 0;
  std::tie(rows, columns) = sheet.LastCell();
  if (sheet.cells.empty() && sheet.PackedBytes() == 0) rows = columns = 0;
  std::string dimensions;
  Put32(dimensions, 0);
  Put32(dimensions, static_cast<std::uint32_t>(rows));  // the row after the last
  Put16(dimensions, 0);
  Put16(dimensions, static_cast<unsigned>(columns));
  Put16(dimensions, 0);
  PutRecord(out, record::kDimensions, dimensions);
  std::string r;
  sheet.ForEachCell([&](int row, int column, const Cell& cell) {
    r.clear();
    Put16(r, static_cast<unsigned>(row - 1));
    Put16(r, static_cast<unsigned>(column - 1));
    Put16(r, formats.For(cell));
    switch (cell.kind) {
      case Cell::Kind::Text:
        Put32(r, strings.For(cell.text));
        PutRecord(out, record::kLabelSst, r);
        break;
      case Cell::Kind::Number: {
        std::uint64_t bits;
        std::memcpy(&bits, &cell.number, sizeof bits);
        Put32(r, static_cast<std::uint32_t>(bits));
        Put32(r, static_cast<std::uint32_t>(bits >> 32));
        PutRecord(out, record::kNumber, r);
        break;
      }
      case Cell::Kind::Boolean:
        Put8(r, cell.boolean ? 1 : 0);
        Put8(r, 0);
        PutRecord(out, record::kBoolErr, r);
        break;
      case Cell::Kind::Error:
        Put8(r, static_cast<unsigned>(ErrorCode(cell.text) - static_cast<LONG>(0x800A0000u) - 2000));
        Put8(r, 1);
        PutRecord(out, record::kBoolErr, r);
        break;
      case Cell::Kind::Empty: PutRecord(out, record::kBlank, r); break;
    }
  });
  std::string window;
  // Gridlines, headings, zeros, outline symbols; the shown sheet selected.
  Put16(window, shown ? 0x06B6 : 0x00B6);
  Put16(window, 0);      // top row
  Put16(window, 0);      // left column
  Put32(window, 0x40);   // the headings' colour
  Put16(window, 0);      // zoom of the page break preview, default
  Put16(window, 0);      // zoom, default
  Put32(window, 0);
  PutRecord(out, record::kWindow2, window);
  PutRecord(out, record::kEof, "");
  return out;
}

// The stream, as XlsStream says; a record too long for the format throws.
bool BiffStream(const Workbook& book, std::string& stream, std::string& error) {
  for (const Worksheet& sheet : book.sheets) {
    const auto [rows, columns] = sheet.LastCell();
    if (rows > kXlsRows || columns > kXlsColumns) {
      error = kTooLargeForXls;
      return false;
    }
  }
  if (book.sheets.empty()) {
    error = "A workbook must contain at least one visible worksheet.";
    return false;
  }
  const std::vector<std::u16string> names = SheetNames(book);
  const std::size_t shown = book.active < book.sheets.size() ? book.active : 0;
  CellFormats formats;
  SharedStrings strings;
  std::vector<std::string> sheets;
  for (std::size_t i = 0; i < book.sheets.size(); ++i)
    sheets.push_back(SheetStream(book.sheets[i], i == shown, formats, strings));

  std::string& out = stream;
  out.clear();
  PutRecord(out, record::kBof, Bof(0x0005));
  std::string code_page;
  Put16(code_page, 1200);  // texts in UTF-16
  PutRecord(out, record::kCodePage, code_page);
  std::string window;
  Put16(window, 0x0168);  // place and size, in twips
  Put16(window, 0x001E);
  Put16(window, 0x3A5C);
  Put16(window, 0x2328);
  Put16(window, 0x0038);  // scroll bars and sheet tabs shown
  Put16(window, static_cast<unsigned>(shown));
  Put16(window, 0);  // the first tab in view
  Put16(window, 1);  // one sheet selected
  Put16(window, 600);
  PutRecord(out, record::kWindow1, window);
  std::string date_mode;
  Put16(date_mode, 0);  // days from 1900
  PutRecord(out, record::kDateMode, date_mode);
  formats.Put(out);
  std::vector<std::size_t> places;
  for (const std::u16string& name : names) {
    std::string b;
    places.push_back(out.size() + 4);
    Put32(b, 0);  // its BOF's place, known once the globals are laid out
    Put8(b, 0);   // shown
    Put8(b, 0);   // a worksheet
    PutShortString(b, name);
    PutRecord(out, record::kBoundSheet, b);
  }
  strings.Put(out);
  PutRecord(out, record::kEof, "");
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    Patch32(out, places[i], static_cast<std::uint32_t>(out.size()));
    out += sheets[i];
  }
  if (out.size() < kLeastStream) out.resize(kLeastStream, '\0');
  return true;
}

}  // namespace

bool XlsStream(const Workbook& book, std::string& stream, std::string& error) {
  try {
    return BiffStream(book, stream, error);
  } catch (const RecordTooLong& record) {
    char type[8];
    std::snprintf(type, sizeof type, "%04X", record.type);
    error = std::string("The workbook holds a record (type ") + type +
            ") longer than an Excel 97-2003 workbook's 8,224 bytes, such as a number format too long for it. Save "
            "it as an Excel workbook (.xlsx).";
    stream.clear();
    return false;
  }
}

bool WriteXls(const Workbook& book, std::string& file, std::string& error) {
  std::string stream;
  if (!XlsStream(book, stream, error)) return false;
  gsf_init();
  GsfPtr<GsfOutput> memory(gsf_output_memory_new());
  GsfPtr<GsfOutfile> document(memory ? gsf_outfile_msole_new(memory.get()) : nullptr);
  GsfPtr<GsfOutput> workbook(document ? gsf_outfile_new_child(document.get(), "Workbook", FALSE) : nullptr);
  bool ok = workbook && gsf_output_write(workbook.get(), stream.size(), reinterpret_cast<const guint8*>(stream.data()));
  ok = workbook && gsf_output_close(workbook.get()) && ok;
  ok = document && gsf_output_close(GSF_OUTPUT(document.get())) && ok;
  if (ok && !gsf_output_is_closed(memory.get())) ok = gsf_output_close(memory.get());
  const guint8* bytes = ok ? gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get())) : nullptr;
  const gsf_off_t size = ok ? gsf_output_size(memory.get()) : 0;
  if (!bytes || size <= 0) {
    error = "The workbook could not be written as an Excel 97-2003 file.";
    return false;
  }
  file.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  return true;
}

}  // namespace kst::excel
