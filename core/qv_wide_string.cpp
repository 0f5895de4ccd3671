/*
 * Converts between 8-bit text in a code page and UTF-16 through the kst::win32 helpers or
 * MultiByteToWideChar, and builds COM strings the caller frees. Lengths arrive as int. A negative
 * length throws TException with kLengthError, while a null text or a length of 0 produces or
 * changes nothing.
 */
#include "core/qv_wide_string.h"

#include <climits>
#include <string_view>

#include "core/t_exception.h"
#include "platform/win32/code_pages.h"

namespace {
const char kLengthError[] = "loss of data while convert wstring::size_type to int";
}  // namespace

QVWideString::QVWideString(const char* text, int length, int code_page) { AssignAnsi(text, length, code_page); }

QVWideString::QVWideString(const char16_t* text, int length) {
  if (length < 0) throw TException(kLengthError);
  // A null text or a length of 0 leaves the string empty.
  if (text && length > 0) assign(text, static_cast<size_type>(length));
}

void QVWideString::AssignAnsi(const char* text, int length, int code_page) {
  // The null/zero check comes first, so AssignAnsi(nullptr, -1, ...) returns quietly instead of
  // throwing.
  if (!text || length == 0) return;
  if (length < 0) throw TException(kLengthError);
  std::u16string::operator=(
      kst::win32::ToWide(static_cast<UINT>(code_page), std::string_view(text, static_cast<std::size_t>(length))));
}

std::string QVWideString::ToAnsi(int code_page) const {
  if (empty()) return "";
  // A text longer than INT_MAX units throws rather than being converted.
  if (size() > static_cast<size_type>(INT_MAX)) throw TException(kLengthError);
  return kst::win32::FromWide(static_cast<UINT>(code_page), *this);
}

void QVWideString::AppendAnsi(std::u16string_view text, int code_page, std::string& out) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) throw TException(kLengthError);
  kst::win32::AppendFromWide(static_cast<UINT>(code_page), text, out);
}

BSTR QVWideString::ToBSTR() const {
  if (empty()) return nullptr;
  // SysAllocStringLen takes a UINT length, so a longer string gives null instead of a truncated
  // COM string.
  if (size() > static_cast<size_type>(UINT_MAX)) return nullptr;
  BSTR bstr = SysAllocStringLen(data(), static_cast<UINT>(size()));
  // An allocation whose length differs from the string's is freed, and null is returned in its
  // place.
  if (bstr && SysStringLen(bstr) != size()) {
    SysFreeString(bstr);
    return nullptr;
  }
  return bstr;
}

BSTR QVWideString::AnsiToBSTR(const char* text, int length, int code_page) {
  if (!text || length == 0) return nullptr;
  if (length < 0) throw TException(kLengthError);
  // The first call, with no buffer, only counts the UTF-16 units. For example, "No." plus the four
  // GBK bytes of two characters plus "1" counts 6 units.
  const int units = MultiByteToWideChar(static_cast<UINT>(code_page), 0, text, length, nullptr, 0);
  if (units <= 0) return nullptr;
  // The COM string is allocated at exactly that count, and the second call converts straight into
  // it. A count mismatch frees it.
  BSTR bstr = SysAllocStringLen(nullptr, static_cast<UINT>(units));
  if (!bstr) return nullptr;
  if (MultiByteToWideChar(static_cast<UINT>(code_page), 0, text, length, bstr, units) == units) return bstr;
  SysFreeString(bstr);
  return nullptr;
}
