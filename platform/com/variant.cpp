#include "platform/com/variant.h"

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/ole_date.h"
#include "platform/com/safe_array.h"

namespace {

std::string Ascii(BSTR text) {
  std::string out;
  const UINT length = SysStringLen(text);
  // Each UTF-16 unit above 0x7F becomes '\x01', which matches no digit, sign or letter the callers
  // test for, so such text never reads as a number or as True/False.
  for (UINT i = 0; i < length; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '\x01';
  return out;
}

BSTR NewText(const std::string& ascii) {
  std::u16string wide(ascii.begin(), ascii.end());
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// The text without blanks around it, read wholly as a decimal number.
bool ReadNumber(BSTR text, double& out) {
  std::string s = Ascii(text);
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  // Only spaces and tabs count as blanks, and empty or all-blank text is no number; for example "
  // 12.5\t" trims to "12.5".
  s = s.substr(first, s.find_last_not_of(" \t") - first + 1);
  // Letters other than e/E are refused before strtod sees them, so forms strtod would accept, such
  // as "0x10", "inf" or "nan", fail here.
  for (char c : s)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
      return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  // Trailing text left by strtod (as in "1-2", which stops at '-'), ERANGE from a value such as
  // "1e400", or a non-finite result all count as no number.
  return end && *end == '\0' && errno == 0 && std::isfinite(out);
}

// A date as oleaut32 writes one under a year-first locale: the time only
// when the day has one.
std::string DateText(double date) {
  const double day = std::floor(date);
  // The day's fraction is rounded to whole seconds. A fraction within half a second of midnight
  // rounds to 86400 and carries into the next day, so 1.999999 prints as the following day with no
  // time.
  long seconds = std::lround((date - day) * 86400.0);
  long days = static_cast<long>(day);
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days;
  }
  const std::chrono::year_month_day civil = kst::com::OleCivilDay(days);
  const int y = static_cast<int>(civil.year());
  const unsigned m = static_cast<unsigned>(civil.month());
  const unsigned d = static_cast<unsigned>(civil.day());
  char buffer[64];
  // For example, 1.5 gives 43200 seconds and prints day 1's date followed by " 12:00:00"; hours
  // are not zero-padded, but minutes and seconds are.
  if (seconds == 0)
    std::snprintf(buffer, sizeof buffer, "%d/%u/%u", y, m, d);
  else
    std::snprintf(buffer, sizeof buffer, "%d/%u/%u %ld:%02ld:%02ld", y, m, d, seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  return buffer;
}

std::string DoubleText(double value) {
  char buffer[40];
  // %.15G keeps 15 significant digits, drops trailing zeros and uses an upper-case exponent for
  // large values: 0.1 + 0.2 gives "0.3" and 1e20 gives "1E+20".
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  return buffer;
}

HRESULT ToDouble(const VARIANT& v, double& out) {
  switch (v.vt) {
    case VT_EMPTY: out = 0; return S_OK;
    case VT_I4: out = v.lVal; return S_OK;
    case VT_R8: out = v.dblVal; return S_OK;
    case VT_DATE: out = v.date; return S_OK;
    // True is -1, as a VARIANT_BOOL holds it, so True converts to the number -1.
    case VT_BOOL: out = v.boolVal ? -1 : 0; return S_OK;
    case VT_BSTR: {
      const std::string s = Ascii(v.bstrVal);
      // Only the exact words "True" and "False" are taken, case and blanks included; " True" goes
      // on to ReadNumber and fails there.
      if (s == "True" || s == "False") {
        out = s == "True" ? -1 : 0;
        return S_OK;
      }
      return ReadNumber(v.bstrVal, out) ? S_OK : DISP_E_TYPEMISMATCH;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

// The types whose whole value lies in the variant: nothing to free or copy.
bool HoldsItsValue(VARTYPE type) {
  // VT_NULL and VT_ERROR own nothing either, so clearing only resets them and copying is a plain
  // struct copy.
  return type == VT_EMPTY || type == VT_NULL || type == VT_I4 || type == VT_R8 || type == VT_DATE ||
         type == VT_ERROR || type == VT_BOOL;
}

}  // namespace

void VariantInit(VARIANT* variant) {
  if (!variant) return;
  variant->vt = VT_EMPTY;
  variant->dblVal = 0;
}

HRESULT VariantClear(VARIANT* variant) {
  if (!variant) return E_INVALIDARG;
  if (HoldsItsValue(variant->vt)) {
    VariantInit(variant);
    return S_OK;
  }
  switch (variant->vt) {
    case VT_BSTR:
      SysFreeString(variant->bstrVal);
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (variant->punkVal) variant->punkVal->Release();
      break;
    case VT_ARRAY | VT_VARIANT:
      SafeArrayDestroy(variant->parray);
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  VariantInit(variant);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
  if (!target || !source) return E_INVALIDARG;
  // A copy onto itself must return before the clear below, which would free the very string or
  // reference being copied.
  if (target == source) return S_OK;
  VARIANT copy = *source;
  switch (HoldsItsValue(source->vt) ? VT_EMPTY : source->vt) {
    case VT_EMPTY:
      break;
    case VT_BSTR:
      copy.bstrVal = source->bstrVal ? SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal)) : nullptr;
      // A null string copies as null; only a failed allocation of a real one is an error, and the
      // target has not been touched yet.
      if (source->bstrVal && !copy.bstrVal) return E_OUTOFMEMORY;
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (copy.punkVal) copy.punkVal->AddRef();
      break;
    case VT_ARRAY | VT_VARIANT:
      if (source->parray) {
        const HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
        if (FAILED(hr)) return hr;
      }
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  // The target is cleared only after the copy succeeded. If the clear fails on an unknown target
  // tag, the new copy is freed and the target stays as it was.
  const HRESULT hr = VariantClear(target);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *target = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, WORD flags, VARTYPE type) {
  if (!target || !source) return E_INVALIDARG;
  VARIANT out;
  VariantInit(&out);
  // out carries the wanted tag from the start, so a VT_EMPTY target succeeds for any source and
  // ignores its value.
  out.vt = type;
  switch (type) {
    case VT_EMPTY:
      break;
    case VT_I4: {
      double d = 0;
      const HRESULT hr = ToDouble(*source, d);
      if (FAILED(hr)) return hr;
      const double rounded = std::nearbyint(d);  // banker's rounding, as oleaut32
      // The range test comes after rounding: 2147483647.4 fits, while 2147483647.5 rounds to even
      // 2147483648 and overflows.
      if (rounded < -2147483648.0 || rounded > 2147483647.0) return DISP_E_OVERFLOW;
      out.lVal = static_cast<LONG>(rounded);
      break;
    }
    case VT_R8: {
      const HRESULT hr = ToDouble(*source, out.dblVal);
      if (FAILED(hr)) return hr;
      break;
    }
    case VT_BOOL: {
      double d = 0;
      const HRESULT hr = ToDouble(*source, d);
      if (FAILED(hr)) return hr;
      // Any nonzero number, "0.5" included, becomes true; "0" and an empty variant become false.
      out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    case VT_BSTR:
      switch (source->vt) {
        case VT_EMPTY: out.bstrVal = NewText(""); break;
        case VT_I4: out.bstrVal = NewText(std::to_string(source->lVal)); break;
        case VT_R8: out.bstrVal = NewText(DoubleText(source->dblVal)); break;
        case VT_DATE:
          // A date that is not finite, or lies beyond this many days on either side of day 0, is
          // refused before it reaches the calendar conversion.
          if (!std::isfinite(source->date) || std::fabs(source->date) > 2958466) return DISP_E_TYPEMISMATCH;
          out.bstrVal = NewText(DateText(source->date));
          break;
        case VT_BOOL:
          // flags matter only here; without VARIANT_ALPHABOOL a true value prints as "-1".
          out.bstrVal = NewText((flags & VARIANT_ALPHABOOL) ? (source->boolVal ? "True" : "False")
                                                            : (source->boolVal ? "-1" : "0"));
          break;
        case VT_BSTR:
          out.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
          break;
        default:
          return DISP_E_TYPEMISMATCH;
      }
      if (!out.bstrVal) return E_OUTOFMEMORY;
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  // Clearing comes last, after out holds its own copy of any text, so when source is the target
  // its old string is freed only once nothing reads it.
  VariantClear(target);
  *target = out;
  return S_OK;
}
