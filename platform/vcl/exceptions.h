// Stand-in for the class library's exception classes: Exception, the base of
// every failure the toolkit raises, and the kinds the toolkit raises itself.
// They are thrown by value and caught by reference; Message holds the text.
// Exception is also a std::exception (what() is the message), so a handler
// that must stop every failure at a boundary catches it as either.
//
//   EListError        an index outside a list ("List index out of bounds (5)")
//   EComponentError   a component name that is not an identifier or is taken
//   EInvalidOperation a request the object cannot carry out (a control made
//                     its own parent, a hidden control focused)
//   EConvertError     a text or value that does not convert (a date that
//                     does not exist, a text that is no amount)
//   EAbort            the silent exception (Abort()): a routine that has
//                     already told the user throws it to end what called it;
//                     the application's exception handling neither shows nor
//                     reports it
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/vcl/object.h"

class Exception : public TObject, public std::exception {
  KST_VCL_CLASS(Exception)

  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;
};

class EListError : public Exception {
  KST_VCL_CLASS(EListError)
  using Exception::Exception;

  static EListError OutOfBounds(int index) {
    return EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
};

class EComponentError : public Exception {
  KST_VCL_CLASS(EComponentError)
  using Exception::Exception;
};

class EInvalidOperation : public Exception {
  KST_VCL_CLASS(EInvalidOperation)
  using Exception::Exception;
};

class EConvertError : public Exception {
  KST_VCL_CLASS(EConvertError)
  using Exception::Exception;
};

class EAbort : public Exception {
  KST_VCL_CLASS(EAbort)
  EAbort() : Exception("Operation aborted") {}
};

// Ends the running operation silently (throws EAbort).
[[noreturn]] void Abort();
