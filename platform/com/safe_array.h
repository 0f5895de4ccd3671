// Stand-in for oleaut32's safe arrays, of variants only (VT_VARIANT): the
// blocks of cells that automation moves in one call.
//
// SafeArrayCreate makes an array of 1 to 8 dimensions, every element empty;
// bounds[0] is the left-most dimension, and dimensions are numbered from 1
// (the left-most) in SafeArrayGetLBound / SafeArrayGetUBound. As on the home
// platform, the index vector of SafeArrayPutElement / SafeArrayGetElement
// holds the right-most dimension first: for a two-dimensional array of
// rows and columns, {column, row}. Put copies the variant in (VariantCopy);
// Get copies the element out into a variant the caller has initialised and
// then clears. SafeArrayPtrOfIndex gives the element itself, to read or
// to replace in place (a value put there belongs to the array). An index
// outside the bounds gives DISP_E_BADINDEX, a bad dimension number
// DISP_E_BADINDEX too. SafeArrayDestroy clears every element
// and frees the array; SafeArrayCopy makes a deep copy.
#pragma once

#include "platform/com/variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);

// Only VT_VARIANT is supported; any other type gives null, as does a
// dimension count outside 1..8 or an element count too large to hold.
SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dimensions, const SAFEARRAYBOUND* bounds);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy);
UINT SafeArrayGetDim(const SAFEARRAY* array);
HRESULT SafeArrayGetLBound(const SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetUBound(const SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* element);
HRESULT SafeArrayGetElement(const SAFEARRAY* array, const LONG* indices, void* element);
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element);

namespace kst::com {

// Arrays created and not yet destroyed (tests check that an owner frees
// what it was handed).
int LiveSafeArrays();

}  // namespace kst::com
