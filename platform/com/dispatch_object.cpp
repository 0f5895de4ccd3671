/*
 * Provides the IDispatch plumbing that automation objects share: a reference count that deletes
 * the object at zero, name lookup that ignores ASCII case, and an Invoke that wraps each call in a
 * DispatchCall and turns C++ exceptions into HRESULTs. GetIDsOfNames hands out DISPIDs as 1 + the
 * member's position in the lowered name list. Invoke maps a DISPID back to the zero-based position
 * that the subclass's Call receives. A DispatchCall only points into the caller's DISPPARAMS, so
 * it is valid only while that Invoke runs.
 */
#include "platform/com/dispatch_object.h"

#include <new>

#include "platform/com/class_factories.h"
#include "platform/text/ascii_case.h"

namespace kst::com {

namespace {

BSTR NewString(const std::u16string& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

VARIANT Converted(const VARIANT& value, VARTYPE type) {
  VARIANT out;
  VariantInit(&out);
  // VARIANT_ALPHABOOL makes booleans read as "True"/"False" text rather than "-1"/"0". A failed
  // coercion is thrown with no description, so Invoke answers the bare code, such as
  // DISP_E_TYPEMISMATCH.
  const HRESULT hr = VariantChangeType(&out, &value, VARIANT_ALPHABOOL, type);
  if (FAILED(hr)) throw DispatchError{hr, u""};
  return out;
}

}  // namespace

DispatchCall::DispatchCall(int member, WORD kind, const DISPPARAMS& params) : member(member), kind(kind) {
  UINT named = 0;
  // A property put carries its new value as the single named argument DISPID_PROPERTYPUT, which
  // sits in rgvarg[0]. It is split off so that Arg(0) stays the first positional index.
  if ((kind & DISPATCH_PROPERTYPUT) && params.cNamedArgs == 1 && params.rgdispidNamedArgs &&
      params.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT && params.cArgs >= 1) {
    value_ = &params.rgvarg[0];
    named = 1;
  }
  // rgvarg holds arguments last to first, so walking it downward gives natural order and stops
  // before the put value. Example: a put with cArgs 3 takes rgvarg[2], then rgvarg[1], as Arg(0)
  // and Arg(1), and leaves rgvarg[0] to Value().
  for (UINT i = params.cArgs; i > named; --i) positional_.push_back(&params.rgvarg[i - 1]);
}

const VARIANT& DispatchCall::Arg(std::size_t index) const {
  if (index >= positional_.size()) throw DispatchError{DISP_E_PARAMNOTFOUND, u""};
  return *positional_[index];
}

const VARIANT& DispatchCall::Value() const {
  if (!value_) throw DispatchError{DISP_E_PARAMNOTFOUND, u""};
  return *value_;
}

void DispatchCall::Expect(std::size_t low, std::size_t high) const {
  if (positional_.size() < low || positional_.size() > high) throw DispatchError{DISP_E_BADPARAMCOUNT, u""};
}

LONG DispatchCall::ToInt(const VARIANT& value) { return Converted(value, VT_I4).lVal; }

bool DispatchCall::ToBool(const VARIANT& value) { return Converted(value, VT_BOOL).boolVal != VARIANT_FALSE; }

std::u16string DispatchCall::ToText(const VARIANT& value) {
  VARIANT text = Converted(value, VT_BSTR);
  // A null BSTR reads as empty, since SysStringLen of null is 0. The converted copy is freed once
  // its text is taken.
  std::u16string out(text.bstrVal ? text.bstrVal : u"", SysStringLen(text.bstrVal));
  VariantClear(&text);
  return out;
}

// No AddRef is made: the pointer is only borrowed for the length of the call.
IDispatch* DispatchCall::ToObject(const VARIANT& value) { return value.vt == VT_DISPATCH ? value.pdispVal : nullptr; }

DispatchObject::DispatchObject(std::u16string source, const std::vector<std::u16string_view>& members)
    : source_(std::move(source)) {
  // Names are lowered once here, so each lookup only has to lower the requested name.
  for (std::u16string_view m : members) members_.push_back(text::AsciiLowered(m));
  // This is paired with ObjectDestroyed in the destructor, so LiveObjects falls only when the last
  // Release deletes the object.
  ObjectCreated();
}

DispatchObject::~DispatchObject() { ObjectDestroyed(); }

HRESULT DispatchObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// references_ starts at 1, so the creator holds the first reference without calling AddRef.
ULONG DispatchObject::AddRef() { return ++references_; }

ULONG DispatchObject::Release() {
  const ULONG left = --references_;
  // The count is captured before delete, because no member may be read after it.
  if (left == 0) delete this;
  return left;
}

HRESULT DispatchObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT DispatchObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  // Every slot is set to DISPID_UNKNOWN first, so names past the first, and the first one when it
  // is not found, come back unknown.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  const std::u16string wanted = text::AsciiLowered(names[0]);
  for (std::size_t m = 0; m < members_.size(); ++m)
    if (members_[m] == wanted) {
      // Example: with members {"memory", "other"}, the name "OTHER" gives DISPID 2, and Invoke
      // subtracts one again.
      ids[0] = static_cast<DISPID>(m + 1);
      // Named arguments are not taken by these objects.
      if (count > 1) hr = DISP_E_UNKNOWNNAME;
      return hr;
    }
  return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchObject::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* exception, UINT* argument_error) {
  // DISPIDs outside 1..members_.size(), including 0 and negative ids, are rejected before any
  // argument is examined.
  if (member < 1 || static_cast<std::size_t>(member) > members_.size()) return DISP_E_MEMBERNOTFOUND;
  if (!params || (params->cArgs && !params->rgvarg) || params->cNamedArgs > params->cArgs) return E_INVALIDARG;
  if (argument_error) *argument_error = 0;
  // result is emptied up front, so a failing call hands back VT_EMPTY rather than whatever the
  // caller left there.
  if (result) VariantInit(result);
  AddRef();  // the object outlives a call that releases the caller's reference
  VARIANT answer;
  VariantInit(&answer);
  HRESULT hr = S_OK;
  try {
    Call(DispatchCall(static_cast<int>(member - 1), flags, *params), answer);
  } catch (const DispatchError& e) {
    hr = e.code;
    if (!e.description.empty()) {
      // Only a described error becomes DISP_E_EXCEPTION, and the thrown code travels on in scode.
      hr = DISP_E_EXCEPTION;
      if (exception) {
        *exception = EXCEPINFO{};
        exception->bstrSource = NewString(source_);
        exception->bstrDescription = NewString(e.description);
        exception->scode = e.code;
      }
    }
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  } catch (...) {
    hr = E_UNEXPECTED;  // no C++ exception may cross the COM boundary
  }
  // answer goes to the caller only on success with a result slot. Otherwise it is cleared, so a
  // value that Call filled before throwing is not leaked.
  if (SUCCEEDED(hr) && result)
    *result = answer;
  else
    VariantClear(&answer);
  Release();
  return hr;
}

VARIANT DispatchObject::AsVariant() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = this;
  // The variant owns this new reference, and whoever clears it releases it.
  AddRef();
  return v;
}

}  // namespace kst::com
