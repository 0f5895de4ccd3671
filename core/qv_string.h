// QVString: the maker's 8-bit string type.
//
// A standard byte string with nothing added to its storage: it may hold any
// byte, NUL included, but construction from a NUL-terminated text stops at
// the first NUL. Texts are GBK, Big5 or ASCII; nothing here converts code
// pages. Copies are deep; there is no sharing.
//
// The text routines are members that return a new string and leave this one
// unchanged (s.Trim(), s.Replace("a", "b"), s.Split(",", false)); the free
// routines of QVUtil (core/qv_util.h) are the same implementation under the
// names the rest of the code also uses. Blanks are the byte 0x20 only; case
// mapping is the "C" locale's, byte by byte. Split returns a QVStringVector:
// include core/qv_string_vector.h (or core/qv_types.h) to call it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QVStringVector;

class QVString : public std::string {
 public:
  using std::string::string;
  QVString() = default;
  QVString(const std::string& s) : std::string(s) {}
  QVString(std::string&& s) : std::string(std::move(s)) {}
  QVString(std::string_view s) : std::string(s) {}

  QVString& operator=(const std::string& s) {
    std::string::operator=(s);
    return *this;
  }
  QVString& operator=(std::string&& s) {
    std::string::operator=(std::move(s));
    return *this;
  }
  QVString& operator=(const char* s) {
    std::string::operator=(s);
    return *this;
  }

  // Copy with A-Z mapped to a-z; every other byte unchanged.
  QVString ToLower() const;
  // Copies without leading, trailing, or both runs of blanks (0x20).
  QVString TrimLeft() const;
  QVString TrimRight() const;
  QVString Trim() const;
  // Removes the listed strings from the front (mode 0), the back (mode 1) or
  // both ends (mode 2, front first), again and again while one of them
  // stands there; the first match in list order wins. Another mode returns
  // the text unchanged; empty list strings are passed over.
  QVString TrimAny(const QVStringVector& list, int mode) const;
  // Every non-overlapping occurrence of pattern, left to right, replaced;
  // a replacement is never searched again. An empty pattern changes nothing.
  QVString Replace(const std::string& pattern, const std::string& replacement) const;
  // The pieces cut at the separator, by the rules of QVStringVector::Parse.
  QVStringVector Split(const std::string& separator, bool keepEmpty = false) const;
  // The standard substring; npos (or -1) as count means to the end. A
  // position past the end throws std::out_of_range.
  QVString SubString(size_type pos, size_type count = npos) const;

  // Decimal text of a 32-bit value.
  static QVString FromInt(std::int32_t value);
  // "0x"/"0X" then hexadecimal, else decimal; 0 when unreadable
  // (QVUtil::StrToInt).
  std::int32_t ParseInt() const;
  std::int32_t ToInt() const;
};
