// QVWideString: a wide (UTF-16) string with explicit conversions from and to
// 8-bit text in a named code page (936 GBK, 950 Big5, 437) and to a COM
// string. The XML exchange uses it both ways: a GBK or Big5 reply becomes a
// BSTR for the SAX reader, and every name and text the reader reports comes
// back to the code page before it is stored in a record.
//
// The string is a std::u16string with nothing added. Conversions go through
// the system's MultiByteToWideChar / WideCharToMultiByte: bytes that form no
// character become U+003F, characters without a form in the code page become
// its default character '?'. Neither loss is reported. The only failure is a
// negative (or, for ToAnsi, an oversized) length: TException "loss of data
// while convert wstring::size_type to int".
#pragma once

#include <string>
#include <string_view>

#include "platform/com/bstr.h"

class QVWideString : public std::u16string {
 public:
  QVWideString() = default;
  // The conversion of `length` bytes of `text` in `code_page` (AssignAnsi).
  QVWideString(const char* text, int length, int code_page);
  // The first `length` characters of `text`; null or 0 gives "".
  QVWideString(const char16_t* text, int length);

  // Replaces the content by the conversion; a null text or a length of 0
  // leaves it as it is.
  void AssignAnsi(const char* text, int length, int code_page);

  std::string ToAnsi(int code_page) const;
  // Appends what ToAnsi gives for `text` to `out`, without a string of its
  // own in between: the reply reader converts every name and chunk of text.
  static void AppendAnsi(std::u16string_view text, int code_page, std::string& out);

  // A new COM string the caller frees with SysFreeString; null for "".
  BSTR ToBSTR() const;
  // The COM string of QVWideString(text, length, code_page).ToBSTR(),
  // converted straight into it: a reply of a few MB is not held twice.
  static BSTR AnsiToBSTR(const char* text, int length, int code_page);
};
