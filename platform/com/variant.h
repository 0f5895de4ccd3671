// Stand-in for oleaut32's VARIANT: a tagged value. Only the types that the
// module and the automation stand-ins pass are modelled: VT_EMPTY, VT_NULL,
// VT_I4, VT_R8, VT_DATE (days since 1899-12-30, the time as the fraction),
// VT_ERROR (an SCODE: the spreadsheet program's error values), VT_BOOL,
// VT_BSTR (a COM string the variant owns),
// VT_DISPATCH / VT_UNKNOWN (an object the variant holds one reference on)
// and VT_ARRAY | VT_VARIANT (a safe array of variants the variant owns).
//
// VariantInit makes a variant empty without freeing anything. VariantClear
// frees what the variant owns (the string, the array, the reference) and
// leaves it empty; a variant of an unknown type is left as it is and
// DISP_E_BADVARTYPE is returned. VariantCopy clears the target, then copies
// deeply: a new string, a new array, one more reference.
//
// VariantChangeType converts between VT_EMPTY, VT_I4, VT_R8, VT_DATE (to a
// number or a text "yyyy/m/d[ h:mm:ss]"; nothing becomes one), VT_BOOL and
// VT_BSTR as oleaut32 does; VT_ERROR converts to nothing: a text to a number must read wholly as one
// (blanks around it allowed), else DISP_E_TYPEMISMATCH; a number that does
// not fit 32 bits gives DISP_E_OVERFLOW; a double to text keeps 15
// significant digits; a boolean to text is "-1" / "0", or "True" / "False"
// with VARIANT_ALPHABOOL; empty becomes 0, false or "". Source and target
// may be the same variant; on failure the target is left as it was.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

using VARTYPE = WORD;
using VARIANT_BOOL = std::int16_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_ARRAY = 0x2000;

inline constexpr WORD VARIANT_ALPHABOOL = 0x02;

inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);

struct IDispatch;
struct SAFEARRAY;

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  WORD wReserved1 = 0;
  WORD wReserved2 = 0;
  WORD wReserved3 = 0;
  union {
    LONG lVal;
    double dblVal;
    double date;
    LONG scode;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IDispatch* pdispVal;
    IUnknown* punkVal;
    SAFEARRAY* parray;
  };
};

void VariantInit(VARIANT* variant);
HRESULT VariantClear(VARIANT* variant);
HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, WORD flags, VARTYPE type);
