// Stand-in support: the plumbing of an automation object that a platform
// stand-in serves through IDispatch (the spreadsheet program's objects).
//
// A DispatchObject has a reference count (it deletes itself at the last
// Release and counts itself in kst::com::LiveObjects) and a fixed list of
// member names; GetIDsOfNames finds a name without regard to ASCII case
// (DISPIDs are 1 + the member's position), an unknown one gives
// DISP_E_UNKNOWNNAME. Invoke gathers the call into DispatchCall, with the
// positional arguments in their natural order, and hands it to Call. Call
// answers through `result` and reports a failure by throwing DispatchError:
// with a description the caller gets DISP_E_EXCEPTION and EXCEPINFO (the
// object's source name and the description), without one the bare code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"

namespace kst::com {

struct DispatchError {
  HRESULT code = DISP_E_EXCEPTION;
  std::u16string description;  // "" answers the bare code
};

// One call, as Invoke received it.
class DispatchCall {
 public:
  DispatchCall(int member, WORD kind, const DISPPARAMS& params);

  int member;  // position in the member list
  WORD kind;   // DISPATCH_METHOD / _PROPERTYGET (may be both) / _PROPERTYPUT
  bool IsPut() const { return kind & DISPATCH_PROPERTYPUT; }

  std::size_t Count() const { return positional_.size(); }
  const VARIANT& Arg(std::size_t index) const;  // DISP_E_PARAMNOTFOUND when missing
  // The value of a property put; DISP_E_PARAMNOTFOUND when there is none.
  const VARIANT& Value() const;
  // DISP_E_BADPARAMCOUNT unless there are between `low` and `high` arguments.
  void Expect(std::size_t low, std::size_t high) const;

  // Coercions as VariantChangeType makes them; DISP_E_TYPEMISMATCH (or
  // DISP_E_OVERFLOW) when the argument does not convert.
  static LONG ToInt(const VARIANT& value);
  static bool ToBool(const VARIANT& value);
  static std::u16string ToText(const VARIANT& value);
  // The object of a VT_DISPATCH argument (not referenced); null otherwise.
  static IDispatch* ToObject(const VARIANT& value);

 private:
  std::vector<const VARIANT*> positional_;
  const VARIANT* value_ = nullptr;
};

class DispatchObject : public IDispatch {
 public:
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argument_error) override;

  // A variant holding this object (one new reference).
  VARIANT AsVariant();

 protected:
  DispatchObject(std::u16string source, const std::vector<std::u16string_view>& members);
  virtual ~DispatchObject();

  // `result` is empty on entry; leave it empty for a call without result.
  virtual void Call(const DispatchCall& call, VARIANT& result) = 0;

 private:
  ULONG references_ = 1;
  std::u16string source_;
  std::vector<std::u16string> members_;
};

}  // namespace kst::com
