// QVString: the maker's 8-bit string type.
//
// A standard byte string with nothing added to its storage: it may hold any
// byte, NUL included, but construction from a NUL-terminated text stops at
// the first NUL. Texts are GBK, Big5 or ASCII; nothing here converts code
// pages. Copies are deep; there is no sharing.
#pragma once

#include <string>
#include <string_view>

class QVString : public std::string {
 public:
  using std::string::string;
  QVString() = default;
  QVString(const std::string& s) : std::string(s) {}
  QVString(std::string&& s) : std::string(std::move(s)) {}
  QVString(std::string_view s) : std::string(s) {}

  QVString& operator=(const std::string& s) { std::string::operator=(s); return *this; }
  QVString& operator=(std::string&& s) { std::string::operator=(std::move(s)); return *this; }
  QVString& operator=(const char* s) { std::string::operator=(s); return *this; }
};
