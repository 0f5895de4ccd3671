// Test support: a small .xls workbook (BIFF8 in a compound document), made
// here so that the .xls reader can be tested without sample files. Texts
// are UTF-8 in, UTF-16 in the file; numbers are written as NUMBER records,
// in the general format or in a built-in one by its number (14 is a date):
// one extended format (XF) record for each format the cells use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace kst_test {

struct XlsCell {
  int row;     // from 0
  int column;  // from 0
  std::variant<std::u16string, double> value;
  std::uint16_t format = 0;  // a built-in number format, 0 general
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

// The stream in a version-3 compound document: one FAT sector, one
// directory sector, the stream in sectors of its own (padded to 4096 bytes,
// so that it lies outside the mini stream).
inline std::string Compound(std::string stream) {
  if (stream.size() < 4096) stream.resize(4096, '\0');
  stream.resize((stream.size() + 511) / 512 * 512, '\0');
  const std::uint32_t stream_sectors = static_cast<std::uint32_t>(stream.size() / 512);
  std::string header;
  header += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header += std::string(16, '\0');
  Put16(header, 0x003E);
  Put16(header, 0x0003);
  Put16(header, 0xFFFE);
  Put16(header, 9);
  Put16(header, 6);
  header += std::string(6, '\0');
  Put32(header, 0);           // directory sectors (version 3)
  Put32(header, 1);           // FAT sectors
  Put32(header, 1);           // first directory sector
  Put32(header, 0);           // transaction
  Put32(header, 4096);        // mini stream cutoff
  Put32(header, 0xFFFFFFFE);  // first mini FAT sector
  Put32(header, 0);
  Put32(header, 0xFFFFFFFE);  // first DIFAT sector
  Put32(header, 0);
  Put32(header, 0);  // DIFAT[0]: the FAT is sector 0
  for (int i = 1; i < 109; ++i) Put32(header, 0xFFFFFFFF);

  std::string fat;
  Put32(fat, 0xFFFFFFFD);
  Put32(fat, 0xFFFFFFFE);
  for (std::uint32_t s = 0; s < stream_sectors; ++s) Put32(fat, s + 1 < stream_sectors ? 2 + s + 1 : 0xFFFFFFFE);
  fat.resize(512, '\xFF');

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
  std::string directory = entry(u"Root Entry", 5, 1, 0xFFFFFFFE, 0) +
                          entry(u"Workbook", 2, 0xFFFFFFFF, 2, static_cast<std::uint32_t>(stream.size()));
  while (directory.size() < 512) directory += entry(u"", 0, 0xFFFFFFFF, 0, 0);
  return header + fat + directory + stream;
}

}  // namespace xls_detail

inline std::string XlsWorkbook(const std::vector<XlsSheet>& sheets) {
  using namespace xls_detail;
  std::vector<std::u16string> strings;
  for (const XlsSheet& s : sheets)
    for (const XlsCell& c : s.cells)
      if (auto* text = std::get_if<std::u16string>(&c.value)) strings.push_back(*text);

  // The extended formats: the first general, then one per other format used.
  std::vector<std::uint16_t> formats{0};
  for (const XlsSheet& s : sheets)
    for (const XlsCell& c : s.cells)
      if (std::find(formats.begin(), formats.end(), c.format) == formats.end()) formats.push_back(c.format);
  auto xf = [&](std::uint16_t format) {
    return static_cast<std::uint32_t>(std::find(formats.begin(), formats.end(), format) - formats.begin());
  };

  std::string sst;
  Put32(sst, static_cast<std::uint32_t>(strings.size()));
  Put32(sst, static_cast<std::uint32_t>(strings.size()));
  for (const std::u16string& s : strings) {
    Put16(sst, static_cast<std::uint32_t>(s.size()));
    sst += '\x01';
    sst += Utf16(s);
  }

  // The globals, with the sheets' positions filled in once they are known.
  auto globals = [&](const std::vector<std::uint32_t>& positions) {
    std::string g;
    Record(g, 0x0809, Bof(0x0005));
    std::string codepage;
    Put16(codepage, 1200);
    Record(g, 0x0042, codepage);
    for (const std::uint16_t format : formats) {
      std::string x;
      Put16(x, 0);       // font
      Put16(x, format);  // number format
      Put16(x, 0x0001);  // a cell's format, locked
      x.resize(20, '\0');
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
    Record(g, 0x00FC, sst);
    Record(g, 0x000A, "");
    return g;
  };

  std::vector<std::string> bodies;
  std::size_t next_string = 0;
  for (const XlsSheet& s : sheets) {
    std::string body;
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
    for (const XlsCell& c : s.cells) {
      std::string r;
      Put16(r, static_cast<std::uint32_t>(c.row));
      Put16(r, static_cast<std::uint32_t>(c.column));
      Put16(r, xf(c.format));
      if (std::holds_alternative<double>(c.value)) {
        const double v = std::get<double>(c.value);
        char bytes[8];
        std::memcpy(bytes, &v, 8);
        r.append(bytes, 8);
        Record(body, 0x0203, r);
      } else {
        Put32(r, static_cast<std::uint32_t>(next_string++));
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
  return Compound(stream);
}

}  // namespace kst_test
