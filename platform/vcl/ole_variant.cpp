/*
 * Wraps a COM VARIANT so the module can hold values and make late-bound automation calls.
 * Constructors fill value_ from plain types, and 8-bit text goes through the ANSI code page.
 * Copies use VariantCopy, moves take value_ and leave the source empty, and the destructor clears
 * it. Objects come from ObjectOfClass by class name and arrays from SafeArrayCreate. Every named
 * call goes through Invoke, which looks the member up, passes the arguments reversed and turns
 * failures into EOleException or EOleSysError.
 */
#include "platform/vcl/ole_variant.h"

#include <new>

#include "platform/com/class_factories.h"
#include "platform/com/safe_array.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/last_error.h"

KST_VCL_CLASS_INFO(EVariantError, Exception)
KST_VCL_CLASS_INFO(EOleError, Exception)
KST_VCL_CLASS_INFO(EOleSysError, EOleError)
KST_VCL_CLASS_INFO(EOleException, EOleSysError)

namespace {

std::u16string Widen(const std::string& text) { return kst::win32::ToWide(CP_ACP, text); }

std::string Narrow(const char16_t* text, std::size_t length) {
  // A null pointer gives an empty text.
  return text ? kst::win32::FromWide(CP_ACP, std::u16string_view(text, length)) : std::string();
}

// Takes the length from the BSTR rather than scanning for a terminator.
std::string Narrow(BSTR text) { return Narrow(text, SysStringLen(text)); }

// The class library's SysErrorMessage: the system's text without its
// trailing line break and full stop.
std::string SystemMessage(HRESULT code) {
  char* text = nullptr;
  std::string out;
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, static_cast<DWORD>(code), 0,
                     reinterpret_cast<LPSTR>(&text), 0, nullptr) &&
      text) {
    out = text;
    LocalFree(text);
  }
  while (!out.empty() && (static_cast<unsigned char>(out.back()) <= ' ' || out.back() == '.')) out.pop_back();
  return out;
}

[[noreturn]] void RaiseSysError(HRESULT code) { throw EOleSysError(SystemMessage(code), code); }

const char* TypeName(VARTYPE type) {
  switch (type) {
    case VT_EMPTY: return "Empty";
    case VT_NULL: return "Null";
    case VT_I4: return "Integer";
    case VT_R8: return "Double";
    case VT_BOOL: return "Boolean";
    case VT_BSTR: return "OleStr";
    case VT_DISPATCH: return "Dispatch";
    case VT_UNKNOWN: return "Unknown";
  }
  // Types not listed get "Unknown" unless they carry the array flag, and the result is used only
  // in conversion messages.
  return (type & VT_ARRAY) ? "Array Variant" : "Unknown";
}

[[noreturn]] void RaiseCast(VARTYPE from, const char* to) {
  // For example, ToInt on an object gives "Could not convert variant of type (Dispatch) into type
  // (Integer)".
  throw EVariantError(std::string("Could not convert variant of type (") + TypeName(from) + ") into type (" + to +
                      ")");
}

// Resolves the class name to a CLSID, then either finds a running instance or creates one in or
// out of process. It then asks for IDispatch. The returned pointer carries the one reference the
// caller must release.
IDispatch* ObjectOfClass(const std::string& progId, bool running) {
  const std::u16string name = Widen(progId);
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(name.c_str(), &clsid);
  if (FAILED(hr)) RaiseSysError(hr);
  IUnknown* unknown = nullptr;
  if (running) {
    hr = GetActiveObject(clsid, nullptr, &unknown);
  } else {
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                          reinterpret_cast<void**>(&unknown));
  }
  if (FAILED(hr)) RaiseSysError(hr);
  IDispatch* dispatch = nullptr;
  hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  // The IUnknown reference is dropped whether or not the query succeeded, so only the IDispatch
  // reference remains.
  unknown->Release();
  if (FAILED(hr)) RaiseSysError(hr);
  return dispatch;
}

}  // namespace

// Sets the VT_EMPTY state that every other constructor starts from.
Variant::Variant() { VariantInit(&value_); }

Variant::Variant(int value) : Variant() {
  value_.vt = VT_I4;
  value_.lVal = value;
}

Variant::Variant(bool value) : Variant() {
  value_.vt = VT_BOOL;
  // COM booleans are VARIANT_TRUE and VARIANT_FALSE, not 1 and 0.
  value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(double value) : Variant() {
  value_.vt = VT_R8;
  value_.dblVal = value;
}

// A null pointer becomes the empty text.
Variant::Variant(const char* text) : Variant(std::string(text ? text : "")) {}

Variant::Variant(const std::string& text) : Variant() {
  // Converted into one string per thread and copied out: a block of cells
  // makes one string per text, not two.
  thread_local std::u16string wide;
  kst::win32::ToWide(CP_ACP, text, wide);
  value_.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  // The delegated constructor has finished, so the destructor still runs after this throw, and it
  // clears a variant that is still empty.
  if (!value_.bstrVal) throw std::bad_alloc();
  value_.vt = VT_BSTR;
}

Variant::Variant(std::u16string_view text) : Variant() {
  value_.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!value_.bstrVal) throw std::bad_alloc();
  value_.vt = VT_BSTR;
}

Variant::Variant(const VARIANT& value) : Variant() {
  // If the copy fails, the destructor clears the empty value_ again, which is harmless.
  const HRESULT hr = VariantCopy(&value_, &value);
  if (FAILED(hr)) RaiseSysError(hr);
}

Variant::Variant(const Variant& other) : Variant(other.value_) {}

// The source is reset to empty so that its destructor frees nothing now owned here.
Variant::Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    // VariantCopy frees the old contents of value_ before copying in.
    const HRESULT hr = VariantCopy(&value_, &other.value_);
    if (FAILED(hr)) RaiseSysError(hr);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    VariantClear(&value_);
    value_ = other.value_;
    VariantInit(&other.value_);
  }
  return *this;
}

Variant::~Variant() { VariantClear(&value_); }

Variant Variant::CreateObject(const std::string& progId) {
  Variant v;
  // vt is set only after the object is obtained, so a throw leaves an empty variant.
  v.value_.pdispVal = ObjectOfClass(progId, false);
  v.value_.vt = VT_DISPATCH;
  return v;
}

Variant Variant::GetActiveObject(const std::string& progId) {
  Variant v;
  v.value_.pdispVal = ObjectOfClass(progId, true);
  v.value_.vt = VT_DISPATCH;
  return v;
}

Variant Variant::CreateArray(int low1, int high1, int low2, int high2) {
  // high may be one below low, which gives an empty dimension. CreateArray(1, 3, 1, 2) makes 3
  // rows by 2 columns, six empty elements, while CreateArray(1, -1, ...) throws.
  if (high1 < low1 - 1 || high2 < low2 - 1) throw EVariantError("Variant array bounds error");
  const SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(high1 - low1 + 1), low1},
                                    {static_cast<ULONG>(high2 - low2 + 1), low2}};
  Variant v;
  v.value_.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!v.value_.parray) throw EVariantError("Variant array could not be created");
  v.value_.vt = VT_ARRAY | VT_VARIANT;
  return v;
}

int Variant::ArrayDimCount() const {
  if (!IsArray()) throw EVariantError("Variant is not an array");
  return static_cast<int>(SafeArrayGetDim(value_.parray));
}

int Variant::ArrayLowBound(int dimension) const {
  LONG bound = 0;
  // dimension is 1-based, and a dimension outside the array makes the call fail, which raises the
  // bounds error.
  if (!IsArray() || FAILED(SafeArrayGetLBound(value_.parray, static_cast<UINT>(dimension), &bound)))
    throw EVariantError("Variant array bounds error");
  return bound;
}

int Variant::ArrayHighBound(int dimension) const {
  LONG bound = 0;
  if (!IsArray() || FAILED(SafeArrayGetUBound(value_.parray, static_cast<UINT>(dimension), &bound)))
    throw EVariantError("Variant array bounds error");
  return bound;
}

Variant Variant::GetElement(int row, int column) const {
  if (!IsArray()) throw EVariantError("Variant is not an array");
  // SafeArray indices list the rightmost dimension first, so the column comes before the row,
  // matching the bounds order in CreateArray.
  const LONG indices[2] = {column, row};
  Variant out;
  // The element is copied into out, which starts empty. For a text, this gives an independent
  // string.
  if (FAILED(SafeArrayGetElement(value_.parray, indices, &out.value_)))
    throw EVariantError("Variant array index out of bounds");
  return out;
}

void Variant::PutElement(const Variant& element, int row, int column) {
  // Copies once, then hands the copy to the moving overload.
  PutElement(Variant(element), row, column);
}

void Variant::PutElement(Variant&& element, int row, int column) {
  if (!IsArray()) throw EVariantError("Variant is not an array");
  const LONG indices[2] = {column, row};
  void* slot = nullptr;
  if (FAILED(SafeArrayPtrOfIndex(value_.parray, indices, &slot)))
    throw EVariantError("Variant array index out of bounds");
  // The old element is freed before it is overwritten. Then element is reset so the array alone
  // owns the moved value.
  VariantClear(static_cast<VARIANT*>(slot));
  *static_cast<VARIANT*>(slot) = element.value_;
  VariantInit(&element.value_);
}

std::string Variant::ToString() const {
  if (value_.vt == VT_BSTR) return Narrow(value_.bstrVal);
  // Null gives "" directly rather than going through VariantChangeType.
  if (value_.vt == VT_NULL) return "";
  VARIANT text;
  VariantInit(&text);
  // VARIANT_ALPHABOOL makes booleans read "True" or "False" instead of numbers.
  if (FAILED(VariantChangeType(&text, &value_, VARIANT_ALPHABOOL, VT_BSTR))) RaiseCast(value_.vt, "String");
  std::string out = Narrow(text.bstrVal);
  VariantClear(&text);
  return out;
}

int Variant::ToInt() const {
  VARIANT number;
  VariantInit(&number);
  // A VT_I4 result holds nothing to free, so number needs no VariantClear.
  if (FAILED(VariantChangeType(&number, &value_, 0, VT_I4))) RaiseCast(value_.vt, "Integer");
  return number.lVal;
}

Variant Variant::Invoke(const std::string& name, WORD kind, std::initializer_list<Variant> args,
                        bool wantResult) const {
  // A VT_DISPATCH with a null pointer also counts as holding no object.
  if (!IsObject()) throw EOleError("Variant does not reference an automation object");
  IDispatch* object = value_.pdispVal;
  std::u16string wide = Widen(name);
  LPOLESTR names[1] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) RaiseSysError(hr);

  // The frame holds the arguments last first; it shares their values and
  // frees nothing.
  std::vector<VARIANT> frame;
  frame.reserve(args.size());
  // Copies the arguments in reverse: for OlePropertySet("Cells", 1, 2, v), the frame is v, 2, 1.
  // Only the raw values are copied, so the Variants in args keep ownership.
  for (auto it = args.end(); it != args.begin();) frame.push_back((--it)->value_);
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.rgvarg = frame.empty() ? nullptr : frame.data();
  params.cArgs = static_cast<UINT>(frame.size());
  // A property write must name its value argument DISPID_PROPERTYPUT.
  if (kind == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  Variant result;
  EXCEPINFO info;
  UINT bad_argument = 0;
  // The result is filled only when one is asked for. Otherwise it stays empty.
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, wantResult ? &result.value_ : nullptr, &info,
                      &bad_argument);
  if (hr == DISP_E_EXCEPTION) {
    // Some servers fill the exception info only when this callback is called.
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    std::string description = Narrow(info.bstrDescription);
    const std::string source = Narrow(info.bstrSource);
    // The server's own scode is preferred, and DISP_E_EXCEPTION is used only when the server gave
    // none.
    const HRESULT code = info.scode ? info.scode : hr;
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    while (!description.empty() && static_cast<unsigned char>(description.back()) <= ' ') description.pop_back();
    // A description that is empty after trimming falls back to the system text for the code.
    if (description.empty()) description = SystemMessage(code);
    throw EOleException(description, code, source);
  }
  if (FAILED(hr)) RaiseSysError(hr);
  return result;
}
