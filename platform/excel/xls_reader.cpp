// The .xls reader. An .xls file is a compound document (read with libgsf)
// whose "Workbook" stream holds the workbook as BIFF8 records (MS-XLS): the
// globals (number formats, extended formats, the sheets' places, the shared
// strings), then a substream per sheet of its cell records. Each cell
// record names its extended format (XF), and that the number format the
// cell shows: a cell's number keeps it, as a cell of an .xlsx file does.
// A formula keeps its last value, or none when the file gives it none
// (a string result without its STRING record); blank cells, which hold
// a format alone, are not kept.
//
// The compound document and the records come from outside: the reading runs
// in a process of its own, as the spreadsheet program does: the child
// reads the file and sends the cells back through a pipe; the parent takes
// nothing from it but what its own checks accept, and a child that fails in
// any way refuses the file.
#include <fcntl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/excel/gsf_ptr.h"
#include "platform/excel/cell_values.h"
#include "platform/excel/workbook_files.h"
#include "platform/excel/workbook_reading.h"
#include "platform/files/native_path.h"

namespace kst::excel {
namespace {

// The BIFF format's own limits.
constexpr unsigned kXlsRows = 65536;
constexpr unsigned kXlsColumns = 256;
// What the parent takes from the child at the most.
constexpr std::size_t kMaxAnswer = 256u << 20;
// A cell's kind in the answer.
constexpr std::uint32_t kText = 0, kNumber = 1, kError = 2, kBoolean = 3, kNoValue = 4;

// --- the records -------------------------------------------------------------

namespace record {
constexpr std::uint16_t kFormula = 0x0006, kEof = 0x000A, kFilePass = 0x002F, kContinue = 0x003C, kWindow1 = 0x003D,
                        kBoundSheet = 0x0085, kRow = 0x0208,
                        kMulRk = 0x00BD, kRString = 0x00D6, kXf = 0x00E0, kSst = 0x00FC, kLabelSst = 0x00FD,
                        kNumber = 0x0203, kLabel = 0x0204, kBoolErr = 0x0205, kString = 0x0207, kRk = 0x027E,
                        kFormat = 0x041E, kBof = 0x0809;
}  // namespace record

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kGlobalsSubstream = 0x0005, kWorksheetSubstream = 0x0010;

struct Record {
  std::uint16_t type = 0;
  // The body, and the bodies of the CONTINUE records that follow it.
  std::vector<std::string_view> parts;
};

// The stream's records one by one, each with its continuations.
class Records {
 public:
  explicit Records(std::string_view stream) : stream_(stream) {}
  bool Next(Record& out) {
    if (at_ >= stream_.size()) return false;
    out.parts.clear();
    std::string_view body;
    out.type = Header(body);
    out.parts.push_back(body);
    while (at_ + 4 <= stream_.size() && Type(at_) == record::kContinue) {
      Header(body);
      out.parts.push_back(body);
    }
    return true;
  }
  void Seek(std::size_t at) {
    if (at >= stream_.size()) throw ReadFailure{kNotAWorkbook};
    at_ = at;
  }

 private:
  std::uint16_t Type(std::size_t at) const {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(stream_[at]) |
                                      static_cast<unsigned char>(stream_[at + 1]) << 8);
  }
  // Reads the record at the place into `body`; its type.
  std::uint16_t Header(std::string_view& body) {
    if (at_ + 4 > stream_.size()) throw ReadFailure{kNotAWorkbook};
    const std::uint16_t type = Type(at_);
    const std::size_t size = Type(at_ + 2);
    if (at_ + 4 + size > stream_.size()) throw ReadFailure{kNotAWorkbook};
    body = stream_.substr(at_ + 4, size);
    at_ += 4 + size;
    return type;
  }

  std::string_view stream_;
  std::size_t at_ = 0;
};

// A record's bytes, read across its continuations. Characters of a string
// that go on in a continuation start it with a byte of their own, which
// says whether they are one byte or two each.
class Reader {
 public:
  explicit Reader(const Record& r) : parts_(r.parts) {}
  std::uint8_t U8() {
    while (at_ >= parts_[part_].size()) NextPart();
    return static_cast<std::uint8_t>(parts_[part_][at_++]);
  }
  std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | U8() << 8); }
  std::uint32_t U32() { return U16() | static_cast<std::uint32_t>(U16()) << 16; }
  double F64() {
    std::uint64_t bits = U32();
    bits |= static_cast<std::uint64_t>(U32()) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  void Skip(std::uint64_t n) {
    while (n > 0) {
      while (at_ >= parts_[part_].size()) NextPart();
      const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, parts_[part_].size() - at_));
      at_ += step;
      n -= step;
    }
  }
  std::size_t LeftInPart() const { return parts_[part_].size() - at_; }
  // A string of `count` characters after its option byte.
  std::u16string Characters(std::size_t count, std::uint8_t options) {
    if (count > kMaxCellText) throw ReadFailure{kCellTooLong};
    std::u16string text;
    text.reserve(count);
    bool wide = options & 0x01;
    while (text.size() < count) {
      if (at_ >= parts_[part_].size()) {
        NextPart();
        wide = U8() & 0x01;
      }
      text += wide ? static_cast<char16_t>(U16()) : static_cast<char16_t>(U8());
    }
    return text;
  }
  // A string of the globals and the cells (XLUnicodeRichExtendedString):
  // its length in `length_bytes`, its option byte, the counts of its
  // formatting runs and phonetic data, its characters, then those, which
  // are no part of its text.
  std::u16string String(int length_bytes) {
    const std::size_t count = length_bytes == 1 ? U8() : U16();
    const std::uint8_t options = U8();
    const std::uint16_t runs = options & 0x08 ? U16() : 0;
    const std::uint32_t phonetic = options & 0x04 ? U32() : 0;
    std::u16string text = Characters(count, options);
    Skip(4ull * runs + phonetic);
    return text;
  }

 private:
  void NextPart() {
    if (part_ + 1 >= parts_.size()) throw ReadFailure{kNotAWorkbook};
    ++part_;
    at_ = 0;
  }
  const std::vector<std::string_view>& parts_;
  std::size_t part_ = 0;
  std::size_t at_ = 0;
};

// An RK number: 30 bits of a whole number or of a double's high part, a
// hundredth of it when the lowest bit says so.
double RkNumber(std::uint32_t rk) {
  double value;
  if (rk & 0x02) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return rk & 0x01 ? value / 100 : value;
}

struct Globals {
  std::map<std::uint16_t, std::u16string> formats;                   // FORMAT records
  std::vector<std::uint16_t> xfs;                                    // each XF's number format
  std::vector<std::u16string> strings;                               // the shared strings
  std::vector<std::pair<std::u16string, std::uint32_t>> worksheets;  // name, place of its BOF
  std::size_t tabs = 0;                                              // the sheets of every kind
  std::optional<std::size_t> shown_tab;                              // the first window's tab
  std::optional<std::size_t> shown;                                  // that tab among the worksheets
};

// The BOF record that opens a substream: its kind, when it is BIFF8's.
std::uint16_t Substream(Records& records, const std::string& older) {
  Record bof;
  if (!records.Next(bof) || bof.type != record::kBof) throw ReadFailure{kNotAWorkbook};
  Reader in(bof);
  const std::uint16_t version = in.U16();
  const std::uint16_t kind = in.U16();
  if (version != kBiff8) throw ReadFailure{version < kBiff8 ? older : kNotAWorkbook};
  return kind;
}

Globals ReadGlobals(Records& records) {
  if (Substream(records, kOlderVersion) != kGlobalsSubstream) throw ReadFailure{kNotAWorkbook};
  Globals g;
  Record r;
  while (records.Next(r)) {
    Reader in(r);
    switch (r.type) {
      case record::kEof: return g;
      case record::kFilePass: throw ReadFailure{kXlsPassword};
      case record::kFormat: {
        const std::uint16_t id = in.U16();
        std::u16string format = in.String(2);
        // The program writes 255 characters at the most; none is general.
        if (format.size() > 255) throw ReadFailure{kNotAWorkbook};
        g.formats[id] = format.empty() ? u"General" : std::move(format);
        break;
      }
      case record::kXf:
        if (g.xfs.size() >= 65536) throw ReadFailure{kNotAWorkbook};
        in.U16();  // its font
        g.xfs.push_back(in.U16());
        break;
      case record::kBoundSheet: {
        const std::uint32_t at = in.U32();
        in.U8();  // shown or hidden
        const std::uint8_t kind = in.U8();
        std::u16string name = in.String(1);
        if (g.worksheets.size() >= 1024) throw ReadFailure{kNotAWorkbook};
        // Charts, macro sheets and modules are no worksheets.
        if (kind == 0) g.worksheets.emplace_back(std::move(name), at);
        if (kind == 0 && g.shown_tab == g.tabs) g.shown = g.worksheets.size() - 1;
        ++g.tabs;
        break;
      }
      case record::kWindow1:
        // The first window's tab is the sheet the workbook opens on.
        if (!g.shown_tab) {
          for (int skip = 0; skip < 5; ++skip) in.U16();  // place, size, options
          g.shown_tab = in.U16();
        }
        break;
      case record::kSst: {
        in.U32();  // references to the strings
        const std::uint32_t count = in.U32();
        // A string takes three bytes at least: a count beyond the record's
        // size is no count.
        if (count > kMaxCellsRead) throw ReadFailure{kNotAWorkbook};
        g.strings.clear();
        for (std::uint32_t i = 0; i < count; ++i) g.strings.push_back(in.String(2));
        break;
      }
      default: break;
    }
  }
  throw ReadFailure{kNotAWorkbook};  // no EOF
}

class SheetReader {
 public:
  // `cells` and `text` count the workbook's cells and their characters.
  SheetReader(const Globals& g, Worksheet& sheet, std::size_t& cells, std::size_t& text)
      : g_(g), sheet_(sheet), cells_(cells), text_(text) {}

  void Read(Records& records) {
    if (Substream(records, kNotAWorkbook) != kWorksheetSubstream) throw ReadFailure{kNotAWorkbook};
    Record r;
    // Charts placed on the sheet are substreams of their own inside it.
    int nested = 0;
    while (records.Next(r)) {
      if (r.type == record::kBof) {
        ++nested;
        continue;
      }
      if (r.type == record::kEof) {
        if (nested-- == 0) return;
        continue;
      }
      if (nested == 0) Take(r);
    }
    throw ReadFailure{kNotAWorkbook};  // no EOF
  }

 private:
  void Take(const Record& r) {
    Reader in(r);
    switch (r.type) {
      case record::kRow: {
        const std::uint16_t row = in.U16();
        for (int skip = 0; skip < 5; ++skip) in.U16();  // columns, height, reserved
        // fDyZero: the row's height is zero, the row hidden.
        if (in.U16() & 0x20) sheet_.hidden_rows.insert(row + 1);
        break;
      }
      case record::kNumber: {
        Cell& cell = Place(in);
        cell.kind = Cell::Kind::Number;
        cell.number = in.F64();
        break;
      }
      case record::kRk: {
        Cell& cell = Place(in);
        cell.kind = Cell::Kind::Number;
        cell.number = RkNumber(in.U32());
        break;
      }
      case record::kMulRk: {
        const std::uint16_t row = in.U16();
        const std::uint16_t first = in.U16();
        // Each number takes six bytes, the last column two.
        if (r.parts[0].size() < 6 || (r.parts[0].size() - 6) % 6 != 0) throw ReadFailure{kNotAWorkbook};
        const std::size_t count = (r.parts[0].size() - 6) / 6;
        for (std::size_t i = 0; i < count; ++i) {
          Cell& cell = Place(row, first + i, in.U16());
          cell.kind = Cell::Kind::Number;
          cell.number = RkNumber(in.U32());
        }
        break;
      }
      case record::kLabelSst: {
        Cell& cell = Place(in);
        const std::uint32_t index = in.U32();
        if (index >= g_.strings.size()) throw ReadFailure{kNotAWorkbook};
        CountText(text_, g_.strings[index].size());
        cell.kind = Cell::Kind::Text;
        cell.text = g_.strings[index];
        break;
      }
      case record::kLabel:
      case record::kRString: {
        Cell& cell = Place(in);
        cell.kind = Cell::Kind::Text;
        const std::size_t count = in.U16();
        CountText(text_, count);
        cell.text = in.Characters(count, in.U8());
        break;
      }
      case record::kBoolErr: {
        Cell& cell = Place(in);
        const std::uint8_t value = in.U8();
        if (in.U8()) {
          cell.kind = Cell::Kind::Error;
          cell.text = ErrorText(static_cast<LONG>(0x800A0000u) + 2000 + value);
        } else {
          cell.kind = Cell::Kind::Boolean;
          cell.boolean = value != 0;
        }
        break;
      }
      case record::kFormula: {
        Cell& cell = Place(in);
        cell.formula = true;
        unsigned char value[8];
        for (unsigned char& b : value) b = in.U8();
        pending_string_ = nullptr;
        if (value[6] != 0xFF || value[7] != 0xFF) {
          cell.kind = Cell::Kind::Number;
          std::memcpy(&cell.number, value, sizeof cell.number);
        } else if (value[0] == 0) {
          pending_string_ = &cell;  // its STRING record follows
        } else if (value[0] == 1) {
          cell.kind = Cell::Kind::Boolean;
          cell.boolean = value[2] != 0;
        } else if (value[0] == 2) {
          cell.kind = Cell::Kind::Error;
          cell.text = ErrorText(static_cast<LONG>(0x800A0000u) + 2000 + value[2]);
        } else if (value[0] == 3) {
          cell.kind = Cell::Kind::Text;
        } else {
          throw ReadFailure{kNotAWorkbook};
        }
        return;
      }
      case record::kString:
        if (pending_string_) {
          const std::size_t count = in.U16();
          CountText(text_, count);
          pending_string_->text = in.Characters(count, in.U8());
          pending_string_->kind = Cell::Kind::Text;
          pending_string_ = nullptr;
        }
        return;
      default: return;
    }
    pending_string_ = nullptr;
  }

  Cell& Place(Reader& in) {
    const std::uint16_t row = in.U16();
    const std::uint16_t column = in.U16();
    return Place(row, column, in.U16());
  }
  Cell& Place(std::size_t row, std::size_t column, std::uint16_t xf) {
    if (row >= kXlsRows || column >= kXlsColumns || xf >= g_.xfs.size()) throw ReadFailure{kNotAWorkbook};
    auto [at, made] = sheet_.cells.try_emplace({static_cast<int>(row) + 1, static_cast<int>(column) + 1});
    if (made && ++cells_ > kMaxCellsRead) throw ReadFailure{kTooManyCells};
    Cell& cell = at->second;
    cell = Cell();
    const std::uint16_t format = g_.xfs[xf];
    const auto own = g_.formats.find(format);
    cell.number_format = own != g_.formats.end() ? own->second : BuiltInNumberFormat(format);
    return cell;
  }

  const Globals& g_;
  Worksheet& sheet_;
  std::size_t& cells_;
  std::size_t& text_;
  // The formula cell whose text result the next STRING record gives.
  Cell* pending_string_ = nullptr;
};

// The largest workbook stream the program reads.
constexpr gsf_off_t kMaxStream = 256 << 20;

bool SameName(const char* name, const char* wanted) {
  if (!name) return false;
  for (; *name && *wanted; ++name, ++wanted)
    if ((*name | 0x20) != (*wanted | 0x20)) return false;
  return *name == *wanted;
}

// In the child: the compound document's "Workbook" stream (its name in any
// case), read.
bool ReadDocument(GsfInput* file, Workbook& book, std::string& error) {
  GsfPtr<GsfInfile> document(file ? gsf_infile_msole_new(file, nullptr) : nullptr);
  if (!document) {
    error = kNotAWorkbook;
    return false;
  }
  GsfPtr<GsfInput> stream;
  bool older = false;
  for (int i = 0; i < gsf_infile_num_children(document.get()) && !stream; ++i) {
    const char* name = gsf_infile_name_by_index(document.get(), i);
    if (SameName(name, "Workbook")) stream.reset(gsf_infile_child_by_index(document.get(), i));
    older = older || SameName(name, "Book");
  }
  if (!stream) {
    error = older ? kOlderVersion : kNotAWorkbook;
    return false;
  }
  const gsf_off_t size = gsf_input_size(stream.get());
  if (size < 0 || size > kMaxStream) {
    error = size < 0 ? kNotAWorkbook : kPartTooLarge;
    return false;
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0 &&
      !gsf_input_read(stream.get(), static_cast<std::size_t>(size), reinterpret_cast<guint8*>(bytes.data()))) {
    error = kNotAWorkbook;
    return false;
  }
  return ReadXlsStream(bytes, book, error);
}

bool ReadHere(const std::string& path, Workbook& book, std::string& error) {
  gsf_init();
  GsfPtr<GsfInput> file(gsf_input_stdio_new(path.c_str(), nullptr));
  return ReadDocument(file.get(), book, error);
}

bool ReadHere(std::string_view bytes, Workbook& book, std::string& error) {
  gsf_init();
  GsfPtr<GsfInput> file(
      gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), static_cast<gsf_off_t>(bytes.size()), FALSE));
  return ReadDocument(file.get(), book, error);
}

// --- the child's answer: ok, error text, then sheets of cells ----------------

void Put(std::string& out, const void* bytes, std::size_t n) { out.append(static_cast<const char*>(bytes), n); }
void PutSize(std::string& out, std::uint32_t n) { Put(out, &n, sizeof n); }
void PutText(std::string& out, const std::u16string& text) {
  PutSize(out, static_cast<std::uint32_t>(text.size()));
  Put(out, text.data(), text.size() * sizeof(char16_t));
}

std::uint32_t KindOf(const Cell& cell) {
  switch (cell.kind) {
    case Cell::Kind::Number: return kNumber;
    case Cell::Kind::Error: return kError;
    case Cell::Kind::Boolean: return kBoolean;
    case Cell::Kind::Empty: return kNoValue;
    case Cell::Kind::Text: break;
  }
  return kText;
}

}  // namespace

bool ReadXlsStream(std::string_view stream, Workbook& book, std::string& error) {
  return ReadGuarded(
      [&] {
        Records records(stream);
        const Globals globals = ReadGlobals(records);
        if (globals.worksheets.empty()) throw ReadFailure{kNotAWorkbook};
        Workbook read;
        std::size_t cells = 0, text = 0;
        for (const auto& [name, at] : globals.worksheets) {
          Worksheet sheet;
          sheet.name = name;
          records.Seek(at);
          SheetReader(globals, sheet, cells, text).Read(records);
          read.sheets.push_back(std::move(sheet));
        }
        book.sheets = std::move(read.sheets);
        book.active = globals.shown.value_or(0);
      },
      error);
}

std::string EncodeXlsAnswer(bool ok, const std::string& error, const Workbook& book) {
  std::string out;
  PutSize(out, ok ? 1 : 0);
  PutText(out, FromUtf8(error));
  PutSize(out, static_cast<std::uint32_t>(book.sheets.size()));
  for (const Worksheet& sheet : book.sheets) {
    PutText(out, sheet.name);
    PutSize(out, static_cast<std::uint32_t>(sheet.cells.size()));
    for (const auto& [at, cell] : sheet.cells) {
      PutSize(out, static_cast<std::uint32_t>(at.first));
      PutSize(out, static_cast<std::uint32_t>(at.second));
      PutSize(out, KindOf(cell));
      PutSize(out, cell.formula ? 1 : 0);
      const double number = cell.kind == Cell::Kind::Boolean ? (cell.boolean ? 1 : 0) : cell.number;
      Put(out, &number, sizeof number);
      PutText(out, cell.text);
      PutText(out, cell.number_format);
    }
    PutSize(out, static_cast<std::uint32_t>(sheet.hidden_rows.size()));
    for (const int row : sheet.hidden_rows) PutSize(out, static_cast<std::uint32_t>(row));
  }
  PutSize(out, static_cast<std::uint32_t>(book.active));
  return out;
}

namespace {

class AnswerReader {
 public:
  explicit AnswerReader(std::string_view bytes) : rest_(bytes) {}
  bool Size(std::uint32_t& n) { return Take(&n, sizeof n); }
  bool Number(double& d) { return Take(&d, sizeof d); }
  bool Text(std::u16string& text, std::size_t limit) {
    std::uint32_t n = 0;
    if (!Size(n) || n > limit || rest_.size() < n * sizeof(char16_t)) return false;
    text.resize(n);
    return Take(text.data(), n * sizeof(char16_t));
  }
  bool Done() const { return rest_.empty(); }

 private:
  bool Take(void* out, std::size_t n) {
    if (rest_.size() < n) return false;
    std::memcpy(out, rest_.data(), n);
    rest_.remove_prefix(n);
    return true;
  }
  std::string_view rest_;
};

}  // namespace

bool DecodeXlsAnswer(std::string_view bytes, Workbook& book, std::string& refusal) {
  AnswerReader in(bytes);
  std::uint32_t ok = 0, sheets = 0;
  std::u16string reason;
  if (!in.Size(ok) || !in.Text(reason, 1024) || !in.Size(sheets) || sheets > 1024) return false;
  if (ok != 1) {
    refusal = reason.empty() ? kNotAWorkbook : ToUtf8(reason);
    return true;
  }
  std::size_t total = 0, text = 0;
  Workbook read;
  for (std::uint32_t s = 0; s < sheets; ++s) {
    Worksheet sheet;
    std::uint32_t cells = 0;
    if (!in.Text(sheet.name, 1024) || !in.Size(cells) || (total += cells) > kMaxCellsRead) return false;
    for (std::uint32_t i = 0; i < cells; ++i) {
      std::uint32_t row = 0, column = 0, kind = 0, formula = 0;
      Cell cell;
      if (!in.Size(row) || !in.Size(column) || !in.Size(kind) || kind > kNoValue || !in.Size(formula) || formula > 1 ||
          (kind == kNoValue && !formula) || !in.Number(cell.number) || !in.Text(cell.text, kMaxCellText) ||
          !in.Text(cell.number_format, 1024) || cell.number_format.empty() || row < 1 || row > kXlsRows || column < 1 ||
          column > kXlsColumns)
        return false;
      cell.formula = formula == 1;
      switch (kind) {
        case kNumber: cell.kind = Cell::Kind::Number; break;
        case kError: cell.kind = Cell::Kind::Error; break;
        case kBoolean: cell.kind = Cell::Kind::Boolean; break;
        case kNoValue: cell.kind = Cell::Kind::Empty; break;
        default: cell.kind = Cell::Kind::Text; break;
      }
      if (cell.kind == Cell::Kind::Boolean) cell.boolean = cell.number != 0;
      if (cell.kind != Cell::Kind::Number) cell.number = 0;
      if (cell.kind != Cell::Kind::Text && cell.kind != Cell::Kind::Error) cell.text.clear();
      // The text the reader itself stops at.
      if (cell.kind == Cell::Kind::Text && (text += cell.text.size()) > kMaxTextRead) return false;
      // An error value is one the program knows.
      if (cell.kind == Cell::Kind::Error) cell.text = ErrorText(ErrorCode(cell.text));
      sheet.cells[{static_cast<int>(row), static_cast<int>(column)}] = std::move(cell);
    }
    std::uint32_t hidden = 0;
    if (!in.Size(hidden) || hidden > kXlsRows) return false;
    for (std::uint32_t i = 0; i < hidden; ++i) {
      std::uint32_t row = 0;
      if (!in.Size(row) || row < 1 || row > kXlsRows) return false;
      sheet.hidden_rows.insert(static_cast<int>(row));
    }
    read.sheets.push_back(std::move(sheet));
  }
  std::uint32_t active = 0;
  if (!in.Size(active) || !in.Done() || read.sheets.empty() || active >= read.sheets.size()) return false;
  book.sheets = std::move(read.sheets);
  book.active = active;
  return true;
}

namespace {

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}


// Runs `read` (the child's reading, into a workbook and a reason) in a
// process of its own; the parent takes its answer.
template <typename Read>
bool ReadInChild(const Read& read, Workbook& book, std::string& error) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    error = kNoReader;
    return false;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    error = kNoReader;
    return false;
  }
  if (child == 0) {
    // The reader's own process writes nothing but its answer.
    ::close(pipe_fds[0]);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
    Workbook workbook;
    std::string reason;
    const bool ok = read(workbook, reason);
    WriteAll(pipe_fds[1], EncodeXlsAnswer(ok, reason, workbook));
    ::close(pipe_fds[1]);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  char buffer[65536];
  bool too_long = false;
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (answer.size() + static_cast<std::size_t>(n) > kMaxAnswer) {
      too_long = true;
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (too_long) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool child_ok = !too_long && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::string reason;
  if (!child_ok || !DecodeXlsAnswer(answer, book, reason)) {
    error = kNotAWorkbook;
    return false;
  }
  if (!reason.empty()) {
    error = reason;
    return false;
  }
  return true;
}

}  // namespace

bool ReadXls(const std::string& path, Workbook& book, std::string& error) {
  const std::string native = NativePath(path);
  return ReadInChild([&](Workbook& read, std::string& reason) { return ReadHere(native, read, reason); }, book, error);
}

bool ReadXlsBytes(std::string_view file, Workbook& book, std::string& error) {
  return ReadInChild([&](Workbook& read, std::string& reason) { return ReadHere(file, read, reason); }, book, error);
}

}  // namespace kst::excel
