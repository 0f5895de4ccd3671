/*
 * Implements variant-only safe arrays as a bounds list plus one flat vector of VARIANTs, laid out
 * with the right-most dimension varying fastest. Offset turns a caller's index vector, which lists
 * the right-most dimension first, into a flat position. Every element accessor goes through it for
 * its bounds check. Create initialises all elements and Destroy clears them, and a file-level
 * counter tracks the arrays alive between the two.
 */
#include "platform/com/safe_array.h"

#include <limits>
#include <new>
#include <vector>

// elements is sized once at creation and never resized, so element addresses stay fixed until the
// array is destroyed.
struct SAFEARRAY {
  std::vector<SAFEARRAYBOUND> bounds;  // left-most dimension first
  std::vector<VARIANT> elements;       // the right-most index varies fastest
};

namespace {

// Raised by each successful create and lowered by each destroy of a non-null array.
int live = 0;

// The element's position, or -1 when an index lies outside its dimension.
long long Offset(const SAFEARRAY* array, const LONG* indices) {
  // Dimension d reads indices[n-1-d] because the vector is reversed. Example: with rows 3..4,
  // columns 1..2 and indices {1, 4}, the row gives 4 - 3 = 1, then 1 * 2 + (1 - 1) = 2.
  long long offset = 0;
  const std::size_t n = array->bounds.size();
  for (std::size_t d = 0; d < n; ++d) {
    const SAFEARRAYBOUND& bound = array->bounds[d];
    // Widened to long long, so an index minus a negative lower bound cannot overflow LONG.
    const long long index = static_cast<long long>(indices[n - 1 - d]) - bound.lLbound;
    if (index < 0 || index >= bound.cElements) return -1;
    offset = offset * bound.cElements + index;
  }
  return offset;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dimensions, const SAFEARRAYBOUND* bounds) {
  if (type != VT_VARIANT || dimensions < 1 || dimensions > 8 || !bounds) return nullptr;
  // A zero count in any dimension yields an array with no elements, where every index is out of
  // range.
  unsigned long long count = 1;
  for (UINT d = 0; d < dimensions; ++d) {
    count *= bounds[d].cElements;
    // Checked after each multiply: count never exceeds 2^28 before it is multiplied by a 32-bit
    // count, so the product fits in 64 bits.
    if (count > (1ull << 28)) return nullptr;
  }
  auto* array = new (std::nothrow) SAFEARRAY;
  if (!array) return nullptr;
  array->bounds.assign(bounds, bounds + dimensions);
  array->elements.resize(count);
  // Every element starts VT_EMPTY, so a get or destroy before any put is well defined.
  for (VARIANT& v : array->elements) VariantInit(&v);
  ++live;
  return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  // Destroying null does nothing and leaves the live count alone.
  if (!array) return S_OK;
  for (VARIANT& v : array->elements) VariantClear(&v);
  delete array;
  --live;
  return S_OK;
}

HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy) {
  if (!array || !copy) return E_INVALIDARG;
  *copy = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(array->bounds.size()), array->bounds.data());
  if (!*copy) return E_OUTOFMEMORY;
  for (std::size_t i = 0; i < array->elements.size(); ++i) {
    const HRESULT hr = VariantCopy(&(*copy)->elements[i], &array->elements[i]);
    if (FAILED(hr)) {
      SafeArrayDestroy(*copy);
      *copy = nullptr;
      return hr;
    }
  }
  return S_OK;
}

UINT SafeArrayGetDim(const SAFEARRAY* array) { return array ? static_cast<UINT>(array->bounds.size()) : 0; }

HRESULT SafeArrayGetLBound(const SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dimension < 1 || dimension > array->bounds.size()) return DISP_E_BADINDEX;
  *bound = array->bounds[dimension - 1].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dimension < 1 || dimension > array->bounds.size()) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = array->bounds[dimension - 1];
  *bound = static_cast<LONG>(static_cast<long long>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* element) {
  if (!array || !indices || !element) return E_INVALIDARG;
  const long long offset = Offset(array, indices);
  if (offset < 0) return DISP_E_BADINDEX;
  // The caller keeps its own variant and must still clear it.
  return VariantCopy(&array->elements[static_cast<std::size_t>(offset)], static_cast<const VARIANT*>(element));
}

HRESULT SafeArrayGetElement(const SAFEARRAY* array, const LONG* indices, void* element) {
  if (!array || !indices || !element) return E_INVALIDARG;
  const long long offset = Offset(array, indices);
  if (offset < 0) return DISP_E_BADINDEX;
  auto* out = static_cast<VARIANT*>(element);
  // out is reset without being cleared, so a value it held before is not freed here. The caller
  // clears the copy it receives.
  VariantInit(out);
  return VariantCopy(out, &array->elements[static_cast<std::size_t>(offset)]);
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element) {
  if (!array || !indices || !element) return E_INVALIDARG;
  const long long offset = Offset(array, indices);
  if (offset < 0) return DISP_E_BADINDEX;
  *element = &array->elements[static_cast<std::size_t>(offset)];
  return S_OK;
}

namespace kst::com {
int LiveSafeArrays() { return live; }
}  // namespace kst::com
