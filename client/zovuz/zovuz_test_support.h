// Test support: the ZOVUZ.dll stand-in's two working entries, bound by
// ordinal as the module binds them, and one exchange as a value.
#pragma once

#include <string>

#include "client/zovuz/zovuz.h"
#include "platform/win32/libraries.h"

namespace kst_client::zovuz::test {

using XmlCommFn = int (*)(const char*, char**, int*, char*);
using FreeBufferFn = int (*)(char*, char*);

template <class F>
F Bind(int ordinal) {
  return reinterpret_cast<F>(
      reinterpret_cast<void (*)()>(GetProcAddress(LoadLibraryA("ZOVUZ.dll"), MAKEINTRESOURCEA(ordinal))));
}

struct Exchanged {
  int result = 0;
  bool null_reply = true;
  int length = 0;
  std::string reply;  // up to the reported length
  std::string error;
};

// One call of SDKXmlComm; the reply buffer is released at once.
inline Exchanged Exchange(const std::string& request) {
  char* reply = reinterpret_cast<char*>(1);
  int length = -1;
  char error[256] = {};
  Exchanged e;
  e.result = Bind<XmlCommFn>(3000)(request.c_str(), &reply, &length, error);
  e.null_reply = reply == nullptr;
  e.length = length;
  if (reply) e.reply.assign(reply, static_cast<std::size_t>(length));
  e.error = error;
  if (reply) Bind<FreeBufferFn>(2000)(reply, error);
  return e;
}

inline std::string Package(const std::string& body, const std::string& encoding = "GBK") {
  return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><ZRKSDKPGK>" + body + "</ZRKSDKPGK>";
}

inline std::string Info(const std::string& funnam) {
  return "<INFO><DATTYP>2</DATTYP><FUNNAM>" + funnam + "</FUNNAM></INFO>";
}

}  // namespace kst_client::zovuz::test
