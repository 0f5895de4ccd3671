// Test support: the ZOVUZ.dll stand-in's two working entries, bound by
// ordinal as the module binds them, and one exchange as a value; packages
// as text, an instruction the bank accepts as it stands, and decisions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_xml.h"
#include "client/zovuz/zovuz.h"
#include "platform/desktop/clock.h"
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

// A fresh bank for every test: the process reset gives a private one.
struct BankTest : ::testing::Test {
  void SetUp() override { kst_client::RegisterZovuz(); }
};

// The bank's clock on the demo's day, 2026-12-15 at 10:45: the demo's four
// requests are expected on it or after it, so all of them still wait (a
// request waiting past its expected day expires).
inline void OnTheDemosDay() { ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 15, 10, 45, 0)); }

// A package as one line: SECTION{NAME=value;...}...
inline std::string Fields(const BankPackage& package) {
  std::string out;
  for (const BankRecord& r : package) {
    out += r.section + "{";
    for (const auto& [k, v] : r.fields) out += k + "=" + v + ";";
    out += "}";
  }
  return out;
}

// An instruction (NTKSTOPR) of the demo bank's first account under the
// business mode, a transfer to an account of another customer of the bank;
// each field given replaces the one of the same name, or comes after them.
inline BankPackage Order(const std::string& busmod, const BankFields& fields = {}) {
  BankFields order = {{"TRSCOD", "TRSF"},    {"ACCBBK", "81"},         {"ACCNBR", "812345678901"},
                      {"APPAMT", "1000.00"}, {"EPTDAT", "20270105"},   {"EPTTIM", "100000"},
                      {"YURREF", "REF-1"},   {"C_APPAMT", "1,000.00"}, {"M_ACCNBR", "any display text"},
                      {"CRTACC", "60012345"}};
  for (const auto& [name, value] : fields) {
    bool replaced = false;
    for (auto& [n, v] : order)
      if (n == name) v = value, replaced = true;
    if (!replaced) order.emplace_back(name, value);
  }
  return {
      {"INFO", {{"FUNNAM", "NTKSTOPR"}, {"DATTYP", "2"}}}, {"NTOPRMODX", {{"BUSMOD", busmod}}}, {"NTOPRKSTX", order}};
}

// The ERRCOD of an instruction's answer.
inline std::string Answer(const BankPackage& reply) {
  for (const BankRecord& r : reply)
    if (r.section == "NTKSTRTNZ") return r.Get("ERRCOD");
  return "no NTKSTRTNZ";
}

// One decision (NTGRTKST, with a flag per request) or cancellation
// (NTCCLKST) by an operator: RETCOD, then each result row's ERRCOD.
inline std::vector<std::string> Decide(const std::string& oprnbr, const std::string& funnam,
                                       const std::vector<std::pair<std::string, std::string>>& requests) {
  BankPackage request{{"INFO", {{"FUNNAM", funnam}, {"DATTYP", "2"}}}};
  for (const auto& [number, flag] : requests)
    request.push_back({funnam + "X", {{"REQNBR", number}, {"GRTFLG", flag}, {"GRTDSP", ""}}});
  std::vector<std::string> answer;
  for (const BankRecord& r : AnswerRequest(Bank(), oprnbr, request))
    answer.push_back(r.section == "INFO" ? r.Get("RETCOD") : r.Get("ERRCOD"));
  return answer;
}

}  // namespace kst_client::zovuz::test
