// Stand-in for the class library's Variant as the module uses it for OLE
// automation: a value (empty, integer, boolean, double, text, automation
// object, two-dimensional array of variants) with late-bound calls on the
// object it holds.
//
// Texts are the module's 8-bit texts: they become COM strings through the
// system's ANSI code page (CP_ACP), and come back the same way.
//
// Calls: OlePropertyGet(name, args...) reads a property, OlePropertySet(name,
// args..., value) writes one (the last argument is the value), OleFunction
// calls a method and returns its result, OleProcedure calls one and drops it.
// Each looks the member up by name (GetIDsOfNames) and invokes it. A failure
// raises EOleException carrying the program's own description when the
// program reported one, EOleSysError carrying the system's text for the
// result code otherwise; a call on a variant that holds no object raises
// EOleError. CreateObject / GetActiveObject make or find the object of a
// registered class name and raise EOleSysError when they cannot.
//
// Conversions: ToString is the class library's variant-to-text conversion
// (empty "", booleans "True" / "False", numbers in decimal with up to 15
// significant digits, texts through CP_ACP); ToInt reads a number; either
// raises EVariantError for a value that does not convert (an object, an
// array, a text that is no number).
//
// A Variant owns what it holds: copies are deep (strings, arrays) or take a
// reference (objects); the destructor releases.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/vcl/exceptions.h"

class EVariantError : public Exception {
  KST_VCL_CLASS(EVariantError)
  using Exception::Exception;
};

class EOleError : public Exception {
  KST_VCL_CLASS(EOleError)
  using Exception::Exception;
};

class EOleSysError : public EOleError {
  KST_VCL_CLASS(EOleSysError)
  EOleSysError(std::string message, HRESULT code) : EOleError(std::move(message)), ErrorCode(code) {}
  HRESULT ErrorCode;
};

class EOleException : public EOleSysError {
  KST_VCL_CLASS(EOleException)
  EOleException(std::string message, HRESULT code, std::string source)
      : EOleSysError(std::move(message), code), Source(std::move(source)) {}
  std::string Source;
};

class Variant {
 public:
  Variant();
  Variant(int value);
  Variant(bool value);
  Variant(double value);
  Variant(const char* text);
  Variant(const std::string& text);
  // A WideString's text, as it is.
  Variant(std::u16string_view text);
  // Takes a copy of the raw value.
  explicit Variant(const VARIANT& value);
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant();

  static Variant CreateObject(const std::string& progId);
  static Variant GetActiveObject(const std::string& progId);
  // A two-dimensional array of variants, rows low1..high1, columns
  // low2..high2, every element empty (VarArrayCreate).
  static Variant CreateArray(int low1, int high1, int low2, int high2);

  // An argument given as a temporary Variant is moved into the call, not
  // copied: an array of a few hundred texts is not copied whole per call.
  template <typename... Args>
  Variant OlePropertyGet(const std::string& name, Args&&... args) const {
    return Invoke(name, DISPATCH_PROPERTYGET, {Variant(std::forward<Args>(args))...}, true);
  }
  template <typename... Args>
  void OlePropertySet(const std::string& name, Args&&... args) const {
    Invoke(name, DISPATCH_PROPERTYPUT, {Variant(std::forward<Args>(args))...}, false);
  }
  template <typename... Args>
  Variant OleFunction(const std::string& name, Args&&... args) const {
    return Invoke(name, DISPATCH_METHOD, {Variant(std::forward<Args>(args))...}, true);
  }
  template <typename... Args>
  void OleProcedure(const std::string& name, Args&&... args) const {
    Invoke(name, DISPATCH_METHOD, {Variant(std::forward<Args>(args))...}, false);
  }

  VARTYPE Type() const { return value_.vt; }
  bool IsEmpty() const { return value_.vt == VT_EMPTY; }
  bool IsObject() const { return value_.vt == VT_DISPATCH && value_.pdispVal; }
  bool IsArray() const { return (value_.vt & VT_ARRAY) != 0; }
  // Of an array: its dimension count and the bounds of a dimension (1-based);
  // EVariantError for anything else.
  int ArrayDimCount() const;
  int ArrayLowBound(int dimension) const;
  int ArrayHighBound(int dimension) const;
  Variant GetElement(int row, int column) const;
  void PutElement(const Variant& element, int row, int column);
  // The same with the element's value moved into the array.
  void PutElement(Variant&& element, int row, int column);

  std::string ToString() const;
  int ToInt() const;

  const VARIANT& Raw() const { return value_; }

 private:
  Variant Invoke(const std::string& name, WORD kind, std::initializer_list<Variant> args, bool wantResult) const;

  VARIANT value_;
};
