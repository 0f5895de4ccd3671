// TException: the module's one exception type, and the one description of
// whatever failure is in flight.
//
// It carries a single text: a message code ("QVFR036", looked up in the
// language library when the exception is shown), a literal message, or the
// error text a client library returned. Thrown by value; no error number. It
// is a std::exception (what() is the text), as is the class library's
// Exception, so one handler at a boundary stops both.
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

// The text of the exception being handled: a TException's or the class
// library's Message whole, any other std::exception's what(), and `unknown`
// for anything else. Call it only inside a catch handler.
std::string DescribeCurrentException(const char* unknown = "Unknown error.");
