#include "core/qv_wide_string.h"

#include <climits>

#include "core/t_exception.h"
#include "platform/win32/code_pages.h"

namespace {
const char kLengthError[] = "loss of data while convert wstring::size_type to int";
}  // namespace

QVWideString::QVWideString(const char* text, int length, int code_page) { AssignAnsi(text, length, code_page); }

QVWideString::QVWideString(const char16_t* text, int length) {
  if (length < 0) throw TException(kLengthError);
  if (text && length > 0) assign(text, static_cast<size_type>(length));
}

void QVWideString::AssignAnsi(const char* text, int length, int code_page) {
  if (!text || length == 0) return;
  if (length < 0) throw TException(kLengthError);
  const int needed = MultiByteToWideChar(static_cast<UINT>(code_page), 0, text, length, nullptr, 0);
  if (needed <= 0) {
    clear();
    return;
  }
  std::u16string converted(static_cast<size_type>(needed), u'\0');
  const int written = MultiByteToWideChar(static_cast<UINT>(code_page), 0, text, length, converted.data(), needed);
  converted.resize(written > 0 ? static_cast<size_type>(written) : 0);
  std::u16string::operator=(std::move(converted));
}

std::string QVWideString::ToAnsi(int code_page) const {
  if (empty()) return "";
  if (size() > static_cast<size_type>(INT_MAX)) throw TException(kLengthError);
  const int length = static_cast<int>(size());
  const int needed = WideCharToMultiByte(static_cast<UINT>(code_page), 0, data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return "";
  std::string out(static_cast<size_t>(needed), '\0');
  const int written =
      WideCharToMultiByte(static_cast<UINT>(code_page), 0, data(), length, out.data(), needed, nullptr, nullptr);
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

BSTR QVWideString::ToBSTR() const {
  if (empty()) return nullptr;
  if (size() > static_cast<size_type>(UINT_MAX)) return nullptr;
  BSTR bstr = SysAllocStringLen(data(), static_cast<UINT>(size()));
  if (bstr && SysStringLen(bstr) != size()) {
    SysFreeString(bstr);
    return nullptr;
  }
  return bstr;
}
