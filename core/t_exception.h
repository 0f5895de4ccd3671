// TException: the module's one exception type.
//
// It carries a single text: a message code ("QVFR036", looked up in the
// language library when the exception is shown), a literal message, or the
// error text a client library returned. Thrown by value; no error number.
// It is also a std::exception (what() is the text), so the class library's
// handlers, which stop every failure at their boundary, show its text.
#pragma once

#include <exception>
#include <string>
#include <utility>

class TException : public std::exception {
 public:
  TException() = default;
  explicit TException(std::string text) : Message(std::move(text)) {}

  const std::string& GetMessage() const { return Message; }
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;
};
