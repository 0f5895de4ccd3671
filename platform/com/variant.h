// Stand-in for oleaut32's VARIANT: a tagged value. Only what the module
// passes is modelled: VT_EMPTY and VT_BSTR (a COM string the variant owns).
//
// VariantInit makes a variant empty without freeing anything. VariantClear
// frees what the variant owns (the BSTR of a VT_BSTR) and leaves it empty;
// a variant of an unknown type is left as it is and DISP_E_BADVARTYPE is
// returned.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

using VARTYPE = WORD;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;

inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  WORD wReserved1 = 0;
  WORD wReserved2 = 0;
  WORD wReserved3 = 0;
  union {
    LONG lVal;
    BSTR bstrVal;
  };
};

void VariantInit(VARIANT* variant);
HRESULT VariantClear(VARIANT* variant);
