// Test support: a small .xls workbook (BIFF8 in a compound document), made
// here so that the .xls reader can be tested without sample files. Texts
// are UTF-16 in, shared strings in the file, each text once however many
// cells name it (split into CONTINUE records as the program splits them: a
// string's characters go on after a byte of their own, which says whether
// the characters of that piece are one byte each or two: a piece whose
// characters all fit in one byte takes one, so a string of letters, then
// Chinese, switches from one to two bytes, and back in the other order);
// numbers are written as NUMBER records, a whole number that
// fits in 30 bits as an RK record, as the program writes it; a cell's
// number format is a built-in one by its number (14 is a date) or one of
// its own (a FORMAT record); one extended format (XF) record for each
// format the cells use, after the normal style's. A true/false value is a BOOLERR record; a formula
// (FORMULA, its expression "1") has the last value it is given (a number,
// or a text in the STRING record after it) or none.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kst_test {

struct XlsBoolean {
  bool value;
};
struct XlsFormula {
  std::optional<std::variant<double, std::u16string>> value;  // none: the file gives it none
};

struct XlsCell {
  using Value = std::variant<std::u16string, double, XlsBoolean, XlsFormula>;
  XlsCell(int row, int column, Value value, std::uint16_t format = 0, std::u16string own_format = {})
      : row(row), column(column), value(std::move(value)), format(format), own_format(std::move(own_format)) {}
  int row;     // from 0
  int column;  // from 0
  Value value;
  std::uint16_t format;        // a built-in number format, 0 general
  std::u16string own_format;  // else the workbook's own, when given
};

struct XlsSheet {
  std::u16string name;
  std::vector<XlsCell> cells;
};

namespace xls_detail {

inline void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void Record(std::string& out, std::uint16_t type, const std::string& body) {
  Put16(out, type);
  Put16(out, static_cast<std::uint32_t>(body.size()));
  out += body;
}
inline std::string Bof(std::uint16_t kind) {
  std::string b;
  Put16(b, 0x0600);
  Put16(b, kind);
  Put16(b, 0x0DBB);
  Put16(b, 0x07CC);
  Put32(b, 0);
  Put32(b, 6);
  return b;
}
inline std::string Utf16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) Put16(out, c);
  return out;
}

// The stream, under its name, in a version-3 compound document: its FAT
// sectors first, then one directory sector, then the stream in sectors of
// its own (padded to 4096 bytes, so that it lies outside the mini stream).
inline std::string Compound(std::string stream, const std::u16string& name = u"Workbook") {
  if (stream.size() < 4096) stream.resize(4096, '\0');
  stream.resize((stream.size() + 511) / 512 * 512, '\0');
  const std::uint32_t stream_sectors = static_cast<std::uint32_t>(stream.size() / 512);
  // Each FAT sector maps 128 sectors, its own among them (109 at the most:
  // the header's list of them, 7 MB).
  std::uint32_t fat_sectors = 1;
  while (fat_sectors * 128 < fat_sectors + 1 + stream_sectors) ++fat_sectors;
  const std::uint32_t directory = fat_sectors;
  const std::uint32_t first = fat_sectors + 1;
  std::string header;
  header += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header += std::string(16, '\0');
  Put16(header, 0x003E);
  Put16(header, 0x0003);
  Put16(header, 0xFFFE);
  Put16(header, 9);
  Put16(header, 6);
  header += std::string(6, '\0');
  Put32(header, 0);            // directory sectors (version 3)
  Put32(header, fat_sectors);  // FAT sectors
  Put32(header, directory);    // first directory sector
  Put32(header, 0);            // transaction
  Put32(header, 4096);         // mini stream cutoff
  Put32(header, 0xFFFFFFFE);   // first mini FAT sector
  Put32(header, 0);
  Put32(header, 0xFFFFFFFE);  // first DIFAT sector
  Put32(header, 0);
  for (std::uint32_t i = 0; i < 109; ++i) Put32(header, i < fat_sectors ? i : 0xFFFFFFFF);  // the FAT's sectors

  std::string fat;
  for (std::uint32_t i = 0; i < fat_sectors; ++i) Put32(fat, 0xFFFFFFFD);
  Put32(fat, 0xFFFFFFFE);
  for (std::uint32_t s = 0; s < stream_sectors; ++s) Put32(fat, s + 1 < stream_sectors ? first + s + 1 : 0xFFFFFFFE);
  fat.resize(fat_sectors * 512, '\xFF');

  auto entry = [](const std::u16string& name, int type, std::uint32_t child, std::uint32_t start, std::uint32_t size) {
    std::string e = Utf16(name);
    e.resize(64, '\0');
    Put16(e, name.empty() ? 0 : static_cast<std::uint32_t>((name.size() + 1) * 2));
    e += static_cast<char>(type);
    e += static_cast<char>(1);  // black
    Put32(e, 0xFFFFFFFF);
    Put32(e, 0xFFFFFFFF);
    Put32(e, child);
    e += std::string(16 + 4 + 16, '\0');
    Put32(e, start);
    Put32(e, size);
    Put32(e, 0);
    return e;
  };
  std::string entries = entry(u"Root Entry", 5, 1, 0xFFFFFFFE, 0) +
                        entry(name, 2, 0xFFFFFFFF, first, static_cast<std::uint32_t>(stream.size()));
  while (entries.size() < 512) entries += entry(u"", 0, 0xFFFFFFFF, 0, 0);
  return header + fat + entries + stream;
}

}  // namespace xls_detail

// The shared strings' SST record and its CONTINUE records, each body at
// most 8224 bytes. Each piece of a string takes one byte a character when
// all of its characters fit in one.
inline std::string SharedStrings(const std::vector<std::u16string>& strings) {
  using namespace xls_detail;
  constexpr std::size_t kMax = 8224;
  std::vector<std::string> bodies(1);
  Put32(bodies[0], static_cast<std::uint32_t>(strings.size()));
  Put32(bodies[0], static_cast<std::uint32_t>(strings.size()));
  // Whether the characters from `at` that fit in the room left take two
  // bytes each.
  auto wide_piece = [](const std::u16string& s, std::size_t at, std::size_t room) {
    const auto end = s.begin() + static_cast<std::ptrdiff_t>(std::min(s.size(), at + room));
    return std::any_of(s.begin() + static_cast<std::ptrdiff_t>(at), end, [](char16_t c) { return c > 0xFF; });
  };
  for (const std::u16string& s : strings) {
    // A string's count and option byte stay with its first character.
    if (bodies.back().size() + 5 > kMax) bodies.emplace_back();
    Put16(bodies.back(), static_cast<std::uint32_t>(s.size()));
    bool wide = wide_piece(s, 0, kMax - bodies.back().size() - 1);
    bodies.back() += wide ? '\x01' : '\x00';
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (bodies.back().size() + (wide ? 2 : 1) > kMax) {
        wide = wide_piece(s, i, kMax - 1);
        bodies.emplace_back(1, wide ? '\x01' : '\x00');
      }
      if (wide)
        Put16(bodies.back(), s[i]);
      else
        bodies.back() += static_cast<char>(s[i]);
    }
  }
  std::string out;
  Record(out, 0x00FC, bodies[0]);
  for (std::size_t i = 1; i < bodies.size(); ++i) Record(out, 0x003C, bodies[i]);
  return out;
}

// The workbook in a compound document, its stream under `stream_name`.
inline std::string XlsWorkbook(const std::vector<XlsSheet>& sheets, const std::u16string& stream_name = u"Workbook",
                               std::uint16_t shown = 0, const std::vector<std::vector<int>>& hidden_rows = {}) {
  using namespace xls_detail;
  std::vector<std::u16string> strings;
  for (const XlsSheet& s : sheets)
    for (const XlsCell& c : s.cells)
      if (auto* text = std::get_if<std::u16string>(&c.value);
          text && std::find(strings.begin(), strings.end(), *text) == strings.end())
        strings.push_back(*text);

  // The workbook's own formats from 164; the extended formats: the first
  // general, then one per other format used.
  std::vector<std::u16string> own;
  auto format_of = [&](const XlsCell& c) -> std::uint16_t {
    if (c.own_format.empty()) return c.format;
    const auto at = std::find(own.begin(), own.end(), c.own_format);
    if (at == own.end()) own.push_back(c.own_format);
    return static_cast<std::uint16_t>(164 + (std::find(own.begin(), own.end(), c.own_format) - own.begin()));
  };
  std::vector<std::uint16_t> formats{0};
  for (const XlsSheet& s : sheets)
    for (const XlsCell& c : s.cells)
      if (std::find(formats.begin(), formats.end(), format_of(c)) == formats.end()) formats.push_back(format_of(c));
  auto xf = [&](const XlsCell& c) {
    return static_cast<std::uint32_t>(1 + (std::find(formats.begin(), formats.end(), format_of(c)) - formats.begin()));
  };

  // The globals, with the sheets' positions filled in once they are known.
  auto globals = [&](const std::vector<std::uint32_t>& positions) {
    std::string g;
    Record(g, 0x0809, Bof(0x0005));
    std::string codepage;
    Put16(codepage, 1200);
    Record(g, 0x0042, codepage);
    // The window: place and size, options, the tab it shows.
    std::string window;
    for (int i = 0; i < 4; ++i) Put16(window, 0);
    Put16(window, 0x0038);
    Put16(window, shown);
    Put16(window, 0);
    Put16(window, 1);
    Put16(window, 600);
    Record(g, 0x003D, window);
    for (std::size_t i = 0; i < own.size(); ++i) {
      std::string f;
      Put16(f, static_cast<std::uint32_t>(164 + i));
      Put16(f, static_cast<std::uint32_t>(own[i].size()));
      f += '\x01';
      f += Utf16(own[i]);
      Record(g, 0x041E, f);
    }
    std::string font;
    Put16(font, 200);  // 10 points
    Put16(font, 0);
    Put16(font, 0x7FFF);
    Put16(font, 400);  // not bold
    font += std::string(6, '\0');
    font += '\x05';
    font += '\0';
    font += "Arial";
    Record(g, 0x0031, font);
    // The normal style's format, then a cell's format for each number
    // format, every attribute its own.
    std::string style;
    Put16(style, 0);
    Put16(style, 0);
    Put16(style, 0xFFF5);  // a style's, locked
    style.resize(20, '\0');
    Record(g, 0x00E0, style);
    for (const std::uint16_t format : formats) {
      std::string x;
      Put16(x, 0);       // font
      Put16(x, format);  // number format
      Put16(x, 0x0001);  // a cell's format, locked, of the normal style
      x.resize(20, '\0');
      x[9] = static_cast<char>(0xFC);
      Record(g, 0x00E0, x);
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      std::string b;
      Put32(b, positions.empty() ? 0 : positions[i]);
      b += '\0';
      b += '\0';
      b += static_cast<char>(sheets[i].name.size());
      b += '\x01';
      b += Utf16(sheets[i].name);
      Record(g, 0x0085, b);
    }
    g += SharedStrings(strings);
    Record(g, 0x000A, "");
    return g;
  };

  std::vector<std::string> bodies;
  for (const XlsSheet& s : sheets) {
    std::string body;
    // Each sheet's hidden rows (from 0): a ROW record of height zero each.
    const std::vector<int> no_rows;
    const std::size_t index = bodies.size();
    const std::vector<int>& hidden_here = index < hidden_rows.size() ? hidden_rows[index] : no_rows;
    Record(body, 0x0809, Bof(0x0010));
    int rows = 0, columns = 0;
    for (const XlsCell& c : s.cells) {
      rows = std::max(rows, c.row + 1);
      columns = std::max(columns, c.column + 1);
    }
    std::string dimensions;
    Put32(dimensions, 0);
    Put32(dimensions, static_cast<std::uint32_t>(rows));
    Put16(dimensions, 0);
    Put16(dimensions, static_cast<std::uint32_t>(columns));
    Put16(dimensions, 0);
    Record(body, 0x0200, dimensions);
    for (const int hidden : hidden_here) {
      std::string row;
      Put16(row, static_cast<std::uint32_t>(hidden));
      Put16(row, 0);
      Put16(row, static_cast<std::uint32_t>(columns));
      Put16(row, 0x00FF);
      Put32(row, 0);
      Put16(row, 0x0160);  // zero height (hidden), its own format
      Put16(row, 0x000F);
      Record(body, 0x0208, row);
    }
    for (const XlsCell& c : s.cells) {
      std::string r;
      Put16(r, static_cast<std::uint32_t>(c.row));
      Put16(r, static_cast<std::uint32_t>(c.column));
      Put16(r, xf(c));
      auto put_double = [](std::string& out, double v) {
        char bytes[8];
        std::memcpy(bytes, &v, 8);
        out.append(bytes, 8);
      };
      if (const double* v = std::get_if<double>(&c.value)) {
        if (*v == std::floor(*v) && std::fabs(*v) < (1 << 29)) {
          Put32(r, (static_cast<std::uint32_t>(static_cast<std::int32_t>(*v)) << 2) | 0x02);
          Record(body, 0x027E, r);
        } else {
          put_double(r, *v);
          Record(body, 0x0203, r);
        }
      } else if (const XlsBoolean* b = std::get_if<XlsBoolean>(&c.value)) {
        r += static_cast<char>(b->value ? 1 : 0);
        r += '\0';
        Record(body, 0x0205, r);
      } else if (const XlsFormula* f = std::get_if<XlsFormula>(&c.value)) {
        const double* number = f->value ? std::get_if<double>(&*f->value) : nullptr;
        if (number) {
          put_double(r, *number);
        } else {
          r += std::string("\0\0\0\0\0\0\xFF\xFF", 8);  // a text, in the STRING record after it
        }
        Put16(r, 0);  // options
        Put32(r, 0);
        Put16(r, 3);  // the expression: the whole number 1
        r += '\x1E';
        Put16(r, 1);
        Record(body, 0x0006, r);
        if (f->value && !number) {
          const std::u16string& text = std::get<std::u16string>(*f->value);
          std::string t;
          Put16(t, static_cast<std::uint32_t>(text.size()));
          t += '\x01';
          t += Utf16(text);
          Record(body, 0x0207, t);
        }
      } else {
        const auto& text = std::get<std::u16string>(c.value);
        Put32(r, static_cast<std::uint32_t>(std::find(strings.begin(), strings.end(), text) - strings.begin()));
        Record(body, 0x00FD, r);
      }
    }
    Record(body, 0x000A, "");
    bodies.push_back(body);
  }

  std::vector<std::uint32_t> positions;
  std::uint32_t at = static_cast<std::uint32_t>(globals({}).size());
  for (const std::string& b : bodies) {
    positions.push_back(at);
    at += static_cast<std::uint32_t>(b.size());
  }
  std::string stream = globals(positions);
  for (const std::string& b : bodies) stream += b;
  return Compound(stream, stream_name);
}

}  // namespace kst_test
