#include "platform/excel/excel_application.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/com/class_factories.h"
#include "platform/com/dispatch_object.h"
#include "platform/com/safe_array.h"
#include "platform/excel/workbook_files.h"
#include "platform/files/native_path.h"
#include "platform/process_state.h"
#include "platform/text/ascii_case.h"
#include "platform/win32/code_pages.h"

namespace kst::excel {
namespace {

using com::DispatchCall;
using com::DispatchError;
using com::DispatchObject;

// The code the program reports its own failures with.
constexpr HRESULT kProgramError = static_cast<HRESULT>(0x800A03ECu);
constexpr long long kMaxCellsPerCall = 1'048'576;
constexpr int kLastCell = 11;
constexpr int kR1C1 = -4150;

std::vector<std::shared_ptr<ApplicationState>>& Apps() {
  static std::vector<std::shared_ptr<ApplicationState>> apps;
  return apps;
}

std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

int next_picture = 1;

const bool registered = RegisterReset("spreadsheet program", [] {
  Apps().clear();
  Journal().clear();
  next_picture = 1;
});

[[noreturn]] void Fail(const std::u16string& description) { throw DispatchError{kProgramError, description}; }

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// File names and the password reach the program as COM strings; it keeps
// them in the system's ANSI code page, in which the platform's file calls
// take their paths.
std::string Ansi(const std::u16string& text) { return win32::FromWide(CP_ACP, text); }
std::u16string WideAnsi(const std::string& text) { return win32::ToWide(CP_ACP, text); }

std::string FileName(const VARIANT& v) { return Ansi(DispatchCall::ToText(v)); }

void SetBool(VARIANT& r, bool value) {
  r.vt = VT_BOOL;
  r.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetInt(VARIANT& r, long value) {
  r.vt = VT_I4;
  r.lVal = static_cast<LONG>(value);
}

void SetDouble(VARIANT& r, double value) {
  r.vt = VT_R8;
  r.dblVal = value;
}

void SetText(VARIANT& r, const std::u16string& text) {
  r.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!r.bstrVal) throw DispatchError{E_OUTOFMEMORY, u""};
  r.vt = VT_BSTR;
}

void SetObject(VARIANT& r, IDispatch* object) {
  r.vt = VT_DISPATCH;
  r.pdispVal = object;
}

std::string Describe(const VARIANT& v);

// --- the objects -------------------------------------------------------------

class ExcelObject : public DispatchObject {
 public:
  std::string Journalled(const DispatchCall& call) const {
    const char* kind = call.IsPut() ? " put" : (call.kind & DISPATCH_METHOD) ? " call" : " get";
    std::string line = Label() + "." + ToUtf8(names_[call.member]) + kind;
    std::string args;
    for (std::size_t i = 0; i < call.Count(); ++i) args += (args.empty() ? "" : ", ") + Describe(call.Arg(i));
    if (call.IsPut()) args += (args.empty() ? "" : ", ") + Describe(call.Value());
    return args.empty() ? line : line + " " + args;
  }
  virtual std::string Label() const = 0;

 protected:
  ExcelObject(std::shared_ptr<ApplicationState> app, std::initializer_list<std::u16string_view> members)
      : DispatchObject(u"Microsoft Excel", members), app_(std::move(app)), names_(members.begin(), members.end()) {}

  void Call(const DispatchCall& call, VARIANT& result) final {
    Journal().push_back(Journalled(call));
    if (app_->quit) throw DispatchError{RPC_E_DISCONNECTED, u""};
    Handle(call, result);
  }
  virtual void Handle(const DispatchCall& call, VARIANT& result) = 0;

  std::shared_ptr<ApplicationState> app_;

 private:
  std::vector<std::u16string> names_;
};

class WorkbookObject;
class WorksheetObject;
class RangeObject;

std::string Describe(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_I4: return std::to_string(v.lVal);
    case VT_R8: {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%g", v.dblVal);
      return buffer;
    }
    case VT_BOOL: return v.boolVal ? "true" : "false";
    case VT_BSTR: return ToUtf8(std::u16string(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)));
    case VT_DISPATCH:
      if (auto* object = dynamic_cast<ExcelObject*>(v.pdispVal)) return object->Label();
      return "object";
    case VT_ARRAY | VT_VARIANT: {
      LONG l1 = 0, u1 = -1, l2 = 0, u2 = -1;
      SafeArrayGetLBound(v.parray, 1, &l1);
      SafeArrayGetUBound(v.parray, 1, &u1);
      if (SafeArrayGetDim(v.parray) > 1) {
        SafeArrayGetLBound(v.parray, 2, &l2);
        SafeArrayGetUBound(v.parray, 2, &u2);
      } else {
        u2 = l2;
      }
      std::string size = "[";
      size += std::to_string(u1 - l1 + 1) + "x" + std::to_string(u2 - l2 + 1) + "]";
      return size;
    }
  }
  return "?";
}

// A workbook still open in its application, or the program's complaint.
Workbook& Open(const std::shared_ptr<Workbook>& book) {
  if (book->closed) throw DispatchError{RPC_E_DISCONNECTED, u""};
  return *book;
}

// --- values in cells -----------------------------------------------------------

bool PlainNumber(const std::u16string& text, double& out) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  std::size_t digits = 0, dot = 0;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] >= u'0' && text[j] <= u'9')
      ++digits;
    else if (text[j] == u'.' && dot == 0)
      dot = j + 1;
    else
      return false;
  }
  if (digits == 0 || digits > 300) return false;
  out = std::strtod(ToUtf8(text).c_str(), nullptr);
  return std::isfinite(out);
}

void Store(Worksheet& sheet, int row, int column, const VARIANT& value) {
  Cell& cell = sheet.At(row, column);
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      cell.ClearValue();
      break;
    case VT_BSTR: {
      std::u16string text(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal));
      if (text.size() > kMaxCellText) Fail(u"Application-defined or object-defined error");
      double number = 0;
      cell.ClearValue();
      if (cell.number_format != u"@" && PlainNumber(text, number)) {
        cell.kind = Cell::Kind::Number;
        cell.number = number;
      } else if (!text.empty()) {
        cell.kind = Cell::Kind::Text;
        cell.text = std::move(text);
      }
      break;
    }
    case VT_I4:
    case VT_R8:
      cell.ClearValue();
      cell.kind = Cell::Kind::Number;
      cell.number = value.vt == VT_I4 ? value.lVal : value.dblVal;
      break;
    case VT_BOOL:
      cell.ClearValue();
      cell.kind = Cell::Kind::Boolean;
      cell.boolean = value.boolVal != VARIANT_FALSE;
      break;
    default:
      sheet.Tidy(row, column);
      throw DispatchError{DISP_E_TYPEMISMATCH, u""};
  }
  sheet.Tidy(row, column);
}

void Load(const Cell* cell, VARIANT& out) {
  VariantInit(&out);
  if (!cell) return;
  switch (cell->kind) {
    case Cell::Kind::Empty: break;
    case Cell::Kind::Text: SetText(out, cell->text); break;
    case Cell::Kind::Number: SetDouble(out, cell->number); break;
    case Cell::Kind::Boolean: SetBool(out, cell->boolean); break;
  }
}

std::string ColumnLetters(int column) {
  std::string letters;
  for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
  return letters;
}

// --- Range, Font ----------------------------------------------------------------

struct Area {
  int top, left, bottom, right;
  long long Cells() const { return static_cast<long long>(bottom - top + 1) * (right - left + 1); }
  bool Holds(int row, int column) const { return row >= top && row <= bottom && column >= left && column <= right; }
};

class RangeObject final : public ExcelObject {
 public:
  RangeObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book, std::size_t sheet, Area area)
      : ExcelObject(std::move(app), {u"Value", u"Delete", u"SpecialCells", u"Address", u"Font",
                                     u"HorizontalAlignment", u"NumberFormatLocal", u"NumberFormat"}),
        book_(std::move(book)),
        sheet_(sheet),
        area_(area) {}

  std::string Label() const override {
    std::string label = "Range(R";
    label += std::to_string(area_.top) + "C" + std::to_string(area_.left);
    if (area_.top != area_.bottom || area_.left != area_.right)
      label += ":R" + std::to_string(area_.bottom) + "C" + std::to_string(area_.right);
    return label + ")";
  }
  const std::shared_ptr<Workbook>& book() const { return book_; }
  std::size_t sheet() const { return sheet_; }
  const Area& area() const { return area_; }

  // Sets every cell of the range through `f`, making the cells.
  template <typename F>
  void EachCell(F&& f) {
    Worksheet& sheet = Sheet();
    Bounded();
    for (int r = area_.top; r <= area_.bottom; ++r)
      for (int c = area_.left; c <= area_.right; ++c) {
        f(sheet.At(r, c));
        sheet.Tidy(r, c);
      }
  }

 protected:
  void Handle(const DispatchCall& call, VARIANT& result) override {
    Worksheet& sheet = Sheet();
    switch (call.member) {
      case 0:  // Value
        if (call.IsPut())
          PutValue(call.Value());
        else
          GetValue(result);
        return;
      case 1: {  // Delete
        std::erase_if(sheet.cells, [&](const auto& entry) { return area_.Holds(entry.first.first, entry.first.second); });
        std::erase_if(sheet.pictures, [&](const Picture& p) {
          return area_.Holds(1 + static_cast<int>(p.top / 15), 1 + static_cast<int>(p.left / 48));
        });
        SetBool(result, true);
        return;
      }
      case 2: {  // SpecialCells
        call.Expect(1, 2);
        if (DispatchCall::ToInt(call.Arg(0)) != kLastCell) Fail(u"No cells were found.");
        const auto [row, column] = sheet.LastCell();
        SetObject(result, new RangeObject(app_, book_, sheet_, {row, column, row, column}));
        return;
      }
      case 3: {  // Address
        call.Expect(0, 5);
        const bool row_abs = call.Count() < 1 || DispatchCall::ToBool(call.Arg(0));
        const bool col_abs = call.Count() < 2 || DispatchCall::ToBool(call.Arg(1));
        const bool r1c1 = call.Count() >= 3 && DispatchCall::ToInt(call.Arg(2)) == kR1C1;
        auto one = [&](std::string& out, int row, int column) {
          if (r1c1) {
            out += 'R';
            out += std::to_string(row) + "C" + std::to_string(column);
            return;
          }
          if (col_abs) out += '$';
          out += ColumnLetters(column);
          if (row_abs) out += '$';
          out += std::to_string(row);
        };
        std::string address;
        one(address, area_.top, area_.left);
        if (area_.top != area_.bottom || area_.left != area_.right) {
          address += ':';
          one(address, area_.bottom, area_.right);
        }
        SetText(result, Wide(address));
        return;
      }
      case 4:  // Font
        SetObject(result, NewFont());
        return;
      case 5: {  // HorizontalAlignment
        if (!call.IsPut()) {
          const Cell* cell = sheet.Find(area_.top, area_.left);
          const Alignment a = cell ? cell->alignment : Alignment::General;
          SetInt(result, a == Alignment::Right ? -4152 : a == Alignment::Left ? -4131 : a == Alignment::Center ? -4108 : 1);
          return;
        }
        Alignment a;
        switch (DispatchCall::ToInt(call.Value())) {
          case 1: a = Alignment::General; break;
          case 2:
          case -4131: a = Alignment::Left; break;
          case 3:
          case -4108: a = Alignment::Center; break;
          case 4:
          case -4152: a = Alignment::Right; break;
          default: Fail(u"Unable to set the HorizontalAlignment property of the Range class");
        }
        EachCell([&](Cell& cell) { cell.alignment = a; });
        return;
      }
      case 6:
      case 7: {  // NumberFormatLocal, NumberFormat
        if (!call.IsPut()) {
          const Cell* cell = sheet.Find(area_.top, area_.left);
          SetText(result, cell ? cell->number_format : u"General");
          return;
        }
        std::u16string format = DispatchCall::ToText(call.Value());
        if (format.empty()) format = u"General";
        EachCell([&](Cell& cell) { cell.number_format = format; });
        return;
      }
    }
    throw DispatchError{DISP_E_MEMBERNOTFOUND, u""};
  }

 private:
  Worksheet& Sheet() const { return Open(book_).sheets.at(sheet_); }

  void Bounded() const {
    if (area_.Cells() > kMaxCellsPerCall) Fail(u"The range is too large for this operation.");
  }

  IDispatch* NewFont();

  void PutValue(const VARIANT& value) {
    Worksheet& sheet = Sheet();
    Bounded();
    if (value.vt != (VT_ARRAY | VT_VARIANT)) {
      for (int r = area_.top; r <= area_.bottom; ++r)
        for (int c = area_.left; c <= area_.right; ++c) Store(sheet, r, c, value);
      return;
    }
    const UINT dims = SafeArrayGetDim(value.parray);
    if (dims < 1 || dims > 2) throw DispatchError{DISP_E_TYPEMISMATCH, u""};
    LONG l1 = 0, u1 = 0, l2 = 0, u2 = 0;
    SafeArrayGetLBound(value.parray, 1, &l1);
    SafeArrayGetUBound(value.parray, 1, &u1);
    if (dims == 2) {
      SafeArrayGetLBound(value.parray, 2, &l2);
      SafeArrayGetUBound(value.parray, 2, &u2);
    }
    VARIANT not_available;
    VariantInit(&not_available);
    SetText(not_available, u"#N/A");
    VARIANT element;
    VariantInit(&element);
    for (int r = area_.top; r <= area_.bottom; ++r)
      for (int c = area_.left; c <= area_.right; ++c) {
        // A one-dimensional array is one row.
        const long long i = dims == 2 ? l1 + (r - area_.top) : l1 + (c - area_.left);
        const long long j = dims == 2 ? l2 + (c - area_.left) : 0;
        const bool inside = dims == 2 ? (i <= u1 && j <= u2) : (r == area_.top && i <= u1);
        if (!inside) {
          Store(sheet, r, c, not_available);
          continue;
        }
        const LONG at[2] = {static_cast<LONG>(dims == 2 ? j : i), static_cast<LONG>(i)};
        const LONG* indices = dims == 2 ? at : &at[0];
        if (FAILED(SafeArrayGetElement(value.parray, indices, &element))) throw DispatchError{DISP_E_BADINDEX, u""};
        try {
          Store(sheet, r, c, element);
        } catch (...) {
          VariantClear(&element);
          VariantClear(&not_available);
          throw;
        }
        VariantClear(&element);
      }
    VariantClear(&not_available);
  }

  void GetValue(VARIANT& result) const {
    const Worksheet& sheet = Sheet();
    if (area_.top == area_.bottom && area_.left == area_.right) {
      Load(sheet.Find(area_.top, area_.left), result);
      return;
    }
    Bounded();
    const SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(area_.bottom - area_.top + 1), 1},
                                      {static_cast<ULONG>(area_.right - area_.left + 1), 1}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!array) throw DispatchError{E_OUTOFMEMORY, u""};
    VARIANT element;
    for (int r = area_.top; r <= area_.bottom; ++r)
      for (int c = area_.left; c <= area_.right; ++c) {
        const Cell* cell = sheet.Find(r, c);
        if (!cell || cell->kind == Cell::Kind::Empty) continue;
        Load(cell, element);
        const LONG at[2] = {c - area_.left + 1, r - area_.top + 1};
        SafeArrayPutElement(array, at, &element);
        VariantClear(&element);
      }
    result.vt = VT_ARRAY | VT_VARIANT;
    result.parray = array;
  }

  std::shared_ptr<Workbook> book_;
  std::size_t sheet_;
  Area area_;
};

class FontObject final : public ExcelObject {
 public:
  FontObject(std::shared_ptr<ApplicationState> app, RangeObject* range)
      : ExcelObject(std::move(app), {u"Bold"}), range_(range) {
    range_->AddRef();
  }
  ~FontObject() override { range_->Release(); }
  std::string Label() const override { return "Font"; }

 protected:
  void Handle(const DispatchCall& call, VARIANT& result) override {
    if (!call.IsPut()) {
      const Area& a = range_->area();
      const Cell* cell = Open(range_->book()).sheets.at(range_->sheet()).Find(a.top, a.left);
      SetBool(result, cell && cell->bold);
      return;
    }
    const bool bold = DispatchCall::ToBool(call.Value());
    range_->EachCell([&](Cell& cell) { cell.bold = bold; });
  }

 private:
  RangeObject* range_;
};

IDispatch* RangeObject::NewFont() { return new FontObject(app_, this); }

// --- Pictures -------------------------------------------------------------------

class PictureObject final : public ExcelObject {
 public:
  PictureObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book, std::size_t sheet, int id,
                bool shape_range)
      : ExcelObject(std::move(app), {u"ShapeRange", u"Top", u"Left"}),
        book_(std::move(book)),
        sheet_(sheet),
        id_(id),
        shape_range_(shape_range) {}
  std::string Label() const override { return shape_range_ ? "ShapeRange" : "Picture"; }

 protected:
  void Handle(const DispatchCall& call, VARIANT& result) override {
    auto& pictures = Open(book_).sheets.at(sheet_).pictures;
    const auto it = std::find_if(pictures.begin(), pictures.end(), [&](const Picture& p) { return p.id == id_; });
    if (it == pictures.end()) Fail(u"The object has been deleted.");
    if (call.member == 0) {
      if (shape_range_ || call.IsPut()) throw DispatchError{DISP_E_MEMBERNOTFOUND, u""};
      SetObject(result, new PictureObject(app_, book_, sheet_, id_, true));
      return;
    }
    double& place = call.member == 1 ? it->top : it->left;
    if (call.IsPut()) {
      VARIANT number;
      VariantInit(&number);
      if (FAILED(VariantChangeType(&number, &call.Value(), 0, VT_R8))) throw DispatchError{DISP_E_TYPEMISMATCH, u""};
      place = number.dblVal;
    } else {
      SetDouble(result, place);
    }
  }

 private:
  std::shared_ptr<Workbook> book_;
  std::size_t sheet_;
  int id_;
  bool shape_range_;
};

bool IsPicture(const std::string& path) {
  std::ifstream in(NativePath(path), std::ios::binary);
  char head[8] = {};
  if (!in.read(head, sizeof head)) return false;
  const std::string h(head, sizeof head);
  return h.compare(0, 2, "\xFF\xD8") == 0 || h.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0 || h.compare(0, 2, "BM") == 0 ||
         h.compare(0, 4, "GIF8") == 0;
}

class PicturesObject final : public ExcelObject {
 public:
  PicturesObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book, std::size_t sheet)
      : ExcelObject(std::move(app), {u"Count", u"Insert"}), book_(std::move(book)), sheet_(sheet) {}
  std::string Label() const override { return "Pictures"; }

 protected:
  void Handle(const DispatchCall& call, VARIANT& result) override {
    auto& pictures = Open(book_).sheets.at(sheet_).pictures;
    if (call.IsPut()) throw DispatchError{DISP_E_MEMBERNOTFOUND, u""};
    if (call.member == 0) {
      SetInt(result, static_cast<long>(pictures.size()));
      return;
    }
    call.Expect(1, 2);
    const std::string file = FileName(call.Arg(0));
    if (!IsPicture(file)) Fail(u"Unable to get the Insert property of the Pictures class");
    const int id = next_picture++;
    pictures.push_back(Picture{id, file, 0, 0});
    SetObject(result, new PictureObject(app_, book_, sheet_, id, false));
  }

 private:
  std::shared_ptr<Workbook> book_;
  std::size_t sheet_;
};

// --- Worksheet, Worksheets ---------------------------------------------------------

class WorksheetObject final : public ExcelObject {
 public:
  WorksheetObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book, std::size_t sheet)
      : ExcelObject(std::move(app), {u"Name", u"Cells", u"Range", u"Pictures"}), book_(std::move(book)), sheet_(sheet) {}
  std::string Label() const override { return "Worksheet"; }

 protected:
  void Handle(const DispatchCall& call, VARIANT& result) override {
    Worksheet& sheet = Open(book_).sheets.at(sheet_);
    switch (call.member) {
      case 0:  // Name
        if (call.IsPut())
          sheet.name = DispatchCall::ToText(call.Value());
        else
          SetText(result, sheet.name);
        return;
      case 1: {  // Cells
        if (call.Count() == 0 && !call.IsPut()) {
          SetObject(result, new RangeObject(app_, book_, sheet_, {1, 1, kMaxRows, kMaxColumns}));
          return;
        }
        call.Expect(2, 2);
        const int row = DispatchCall::ToInt(call.Arg(0));
        const int column = DispatchCall::ToInt(call.Arg(1));
        if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
          Fail(u"Application-defined or object-defined error");
        if (call.IsPut())
          Store(sheet, row, column, call.Value());
        else
          SetObject(result, new RangeObject(app_, book_, sheet_, {row, column, row, column}));
        return;
      }
      case 2: {  // Range
        if (call.IsPut()) throw DispatchError{DISP_E_MEMBERNOTFOUND, u""};
        call.Expect(2, 2);
        auto* first = dynamic_cast<RangeObject*>(DispatchCall::ToObject(call.Arg(0)));
        auto* last = dynamic_cast<RangeObject*>(DispatchCall::ToObject(call.Arg(1)));
        if (!first || !last || first->book() != book_ || last->book() != book_ || first->sheet() != sheet_ ||
            last->sheet() != sheet_)
          Fail(u"Method 'Range' of object '_Worksheet' failed");
        const Area& a = first->area();
        const Area& b = last->area();
        SetObject(result, new RangeObject(app_, book_, sheet_,
                                          {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                                           std::max(a.right, b.right)}));
        return;
      }
      case 3:  // Pictures
        if (call.IsPut()) throw DispatchError{DISP_E_MEMBERNOTFOUND, u""};
        SetObject(result, new PicturesObject(app_, book_, sheet_));
        return;
    }
  }

 private:
  std::shared_ptr<Workbook> book_;
  std::size_t sheet_;
};

class WorksheetsObject final : public ExcelObject {
 public:
  WorksheetsObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book)
      : ExcelObject(std::move(app), {u"Count", u"Item"}), book_(std::move(book)) {}
  std::string Label() const override { return "Worksheets"; }

 protected:
  void Handle(const DispatchCall& call, VARIANT& result) override {
    const Workbook& book = Open(book_);
    if (call.IsPut()) throw DispatchError{DISP_E_MEMBERNOTFOUND, u""};
    if (call.member == 0) {
      SetInt(result, static_cast<long>(book.sheets.size()));
      return;
    }
    call.Expect(1, 1);
    const int index = DispatchCall::ToInt(call.Arg(0));
    if (index < 1 || static_cast<std::size_t>(index) > book.sheets.size()) Fail(u"Subscript out of range");
    SetObject(result, new WorksheetObject(app_, book_, static_cast<std::size_t>(index - 1)));
  }

 private:
  std::shared_ptr<Workbook> book_;
};

// --- Workbook, Workbooks -------------------------------------------------------------

std::string BaseName(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::shared_ptr<Workbook> FindOpen(const ApplicationState& app, const std::string& path) {
  for (const auto& book : app.workbooks)
    if (text::SameAsciiText(book->full_name, path)) return book;
  return nullptr;
}

void Write(Workbook& book, const std::string& path) {
  std::string error;
  if (!WriteWorkbookFile(path, book, error)) Fail(WideAnsi(error));
}

class WorkbookObject final : public ExcelObject {
 public:
  WorkbookObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book)
      : ExcelObject(std::move(app),
                    {u"FullName", u"Name", u"Worksheets", u"Password", u"Save", u"SaveAs", u"Close"}),
        book_(std::move(book)) {}
  std::string Label() const override { return "Workbook"; }

 protected:
  void Handle(const DispatchCall& call, VARIANT& result) override {
    Workbook& book = Open(book_);
    if (call.IsPut() && call.member != 3) throw DispatchError{DISP_E_MEMBERNOTFOUND, u""};
    switch (call.member) {
      case 0: SetText(result, WideAnsi(book.full_name)); return;
      case 1: SetText(result, WideAnsi(BaseName(book.full_name))); return;
      case 2: SetObject(result, new WorksheetsObject(app_, book_)); return;
      case 3:  // Password; the program never tells it
        if (call.IsPut())
          book.password = Ansi(DispatchCall::ToText(call.Value()));
        else
          SetText(result, book.password.empty() ? u"" : u"********");
        return;
      case 4:  // Save
        if (!book.saved_before) Fail(u"The workbook has never been saved; use Save As.");
        if (book.read_only) Fail(u"'" + WideAnsi(BaseName(book.full_name)) + u"' is read-only.");
        Write(book, book.full_name);
        return;
      case 5: {  // SaveAs
        call.Expect(1, 12);
        const std::string path = FileName(call.Arg(0));
        const auto other = FindOpen(*app_, path);
        if (other && other != book_) Fail(u"Cannot access '" + WideAnsi(BaseName(path)) + u"'.");
        Write(book, path);
        book.full_name = path;
        book.saved_before = true;
        book.read_only = false;
        return;
      }
      case 6: {  // Close
        book.closed = true;
        std::erase(app_->workbooks, book_);
        return;
      }
    }
  }

 private:
  std::shared_ptr<Workbook> book_;
};

class WorkbooksObject final : public ExcelObject {
 public:
  explicit WorkbooksObject(std::shared_ptr<ApplicationState> app)
      : ExcelObject(std::move(app), {u"Count", u"Item", u"Open", u"Add"}) {}
  std::string Label() const override { return "Workbooks"; }

 protected:
  void Handle(const DispatchCall& call, VARIANT& result) override {
    if (call.IsPut()) throw DispatchError{DISP_E_MEMBERNOTFOUND, u""};
    auto& books = app_->workbooks;
    switch (call.member) {
      case 0: SetInt(result, static_cast<long>(books.size())); return;
      case 1: {
        call.Expect(1, 1);
        const int index = DispatchCall::ToInt(call.Arg(0));
        if (index < 1 || static_cast<std::size_t>(index) > books.size()) Fail(u"Subscript out of range");
        SetObject(result, new WorkbookObject(app_, books[static_cast<std::size_t>(index - 1)]));
        return;
      }
      case 2: {
        call.Expect(1, 15);
        const std::string path = FileName(call.Arg(0));
        const bool read_only = call.Count() >= 3 && DispatchCall::ToBool(call.Arg(2));
        std::shared_ptr<Workbook> book = FindOpen(*app_, path);
        if (!book) {
          std::string error;
          book = OpenByUser(*app_, path, error);
          if (!book) Fail(WideAnsi(error));
          book->read_only = read_only;
        }
        SetObject(result, new WorkbookObject(app_, book));
        return;
      }
      case 3: {
        auto book = std::make_shared<Workbook>(NewWorkbook("Book" + std::to_string(app_->next_book++)));
        books.push_back(book);
        SetObject(result, new WorkbookObject(app_, book));
        return;
      }
    }
  }
};

class ApplicationObject final : public ExcelObject {
 public:
  explicit ApplicationObject(std::shared_ptr<ApplicationState> app)
      : ExcelObject(std::move(app), {u"Visible", u"Workbooks", u"Caption", u"WindowState", u"Quit"}) {}
  std::string Label() const override { return "Application"; }

 protected:
  void Handle(const DispatchCall& call, VARIANT& result) override {
    switch (call.member) {
      case 0:
        if (call.IsPut())
          app_->visible = DispatchCall::ToBool(call.Value());
        else
          SetBool(result, app_->visible);
        return;
      case 1:
        if (call.IsPut()) throw DispatchError{DISP_E_MEMBERNOTFOUND, u""};
        SetObject(result, new WorkbooksObject(app_));
        return;
      case 2:
        if (call.IsPut())
          app_->caption = DispatchCall::ToText(call.Value());
        else
          SetText(result, app_->caption);
        return;
      case 3:
        if (call.IsPut())
          app_->window_state = DispatchCall::ToInt(call.Value());
        else
          SetInt(result, app_->window_state);
        return;
      case 4: {  // Quit: every workbook is discarded, the program ends
        if (call.IsPut()) throw DispatchError{DISP_E_MEMBERNOTFOUND, u""};
        for (auto& book : app_->workbooks) book->closed = true;
        app_->workbooks.clear();
        app_->quit = true;
        const DWORD registration = app_->registration;
        app_->registration = 0;
        if (registration) RevokeActiveObject(registration, nullptr);
        return;
      }
    }
  }
};

// A new application object, running (registered) from the start.
ApplicationObject* Start(bool by_user) {
  auto state = std::make_shared<ApplicationState>();
  state->started_by_user = by_user;
  state->visible = by_user;
  Apps().push_back(state);
  auto* app = new ApplicationObject(state);
  RegisterActiveObject(app, CLSID_ExcelApplication, ACTIVEOBJECT_STRONG, &state->registration);
  return app;
}

}  // namespace

HRESULT CreateApplication(REFIID iid, void** object) {
  ApplicationObject* app = Start(false);
  const HRESULT hr = app->QueryInterface(iid, object);
  app->Release();
  return hr;
}

namespace {
// The program is installed on the machine.
const bool installed = com::InstallClass(CLSID_ExcelApplication, CreateApplication, u"Excel.Application");
}  // namespace

const std::vector<std::shared_ptr<ApplicationState>>& Applications() { return Apps(); }

std::shared_ptr<ApplicationState> StartByUser() {
  ApplicationObject* app = Start(true);
  app->Release();  // the running object table holds it
  return Apps().back();
}

std::shared_ptr<Workbook> OpenByUser(ApplicationState& application, const std::string& path, std::string& error) {
  if (auto open = FindOpen(application, path)) return open;
  auto book = std::make_shared<Workbook>();
  if (!ReadWorkbookFile(path, *book, error)) return nullptr;
  book->full_name = path;
  book->saved_before = true;
  application.workbooks.push_back(book);
  return book;
}

const std::vector<std::string>& Calls() { return Journal(); }
void ClearCalls() { Journal().clear(); }

}  // namespace kst::excel
