// TException: the module's one exception type.
//
// It carries a single text: a message code ("QVFR036", looked up in the
// language library when the exception is shown), a literal message, or the
// error text a client library returned. Thrown by value; no error number.
#pragma once

#include <string>
#include <utility>

class TException {
 public:
  TException() = default;
  explicit TException(std::string text) : Message(std::move(text)) {}

  const std::string& GetMessage() const { return Message; }

  std::string Message;
};
