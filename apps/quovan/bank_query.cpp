#include "apps/quovan/bank_query.h"

#include <cstdio>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "apps/quovan/host_setup.h"
#include "client/support/chinese_script.h"
#include "client/support/code_page_text.h"
#include "client/zovuz/bank_xml.h"
#include "client/zovuz/zovuz.h"
#include "platform/win32/libraries.h"

namespace quovan {
namespace {

using kst_client::zovuz::BankPackage;

using XmlComm = int (*)(const char*, char**, int*, char*);
using FreeBuffer = int (*)(char*, char*);

bool Parse(const std::string& question, BankPackage* request) {
  const std::size_t colon = question.find(':');
  const std::string funnam = question.substr(0, colon);
  if (funnam.empty()) return false;
  request->push_back({"INFO", {{"DATTYP", "2"}, {"FUNNAM", funnam}}});
  if (colon == std::string::npos) return true;
  std::size_t start = colon + 1;
  while (start <= question.size()) {
    std::size_t end = question.find(',', start);
    if (end == std::string::npos) end = question.size();
    const std::string item = question.substr(start, end - start);
    start = end + 1;
    const std::size_t dot = item.find('.');
    const std::size_t eq = item.find('=');
    if (dot == 0 || dot == std::string::npos || eq == std::string::npos || eq < dot + 2) return false;
    const std::string section = item.substr(0, dot);
    auto it = request->begin();
    while (it != request->end() && it->section != section) ++it;
    if (it == request->end()) it = request->insert(request->end(), {section, {}});
    it->fields.emplace_back(item.substr(dot + 1, eq - dot - 1), item.substr(eq + 1));
  }
  return true;
}

// The question as the shell can print it: each byte that is no UTF-8 as
// "\xBC", so that the terminal shows what was given, not what it makes of
// it.
std::string Shown(const std::string& question) {
  std::string shown;
  std::string_view rest = question;
  while (const std::optional<std::size_t> at = kst_client::support::FirstByteThatIsNoUtf8(rest)) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(rest[*at]));
    shown.append(rest.substr(0, *at)).append(escaped);
    rest.remove_prefix(*at + 1);
  }
  return shown.append(rest);
}

// The values that are no UTF-8, the text the shell takes (a value typed on
// a terminal of another code page), each by its field and its first such
// byte: "NTGRTKSTX.GRTDSP: the byte 0xBC, which is no UTF-8"; "" when every
// value is. Judged before anything converts them: a conversion would take
// such bytes for other characters, or fail.
std::string NotUtf8(const BankPackage& request) {
  namespace support = kst_client::support;
  std::string found;
  for (const auto& record : request)
    for (const auto& [name, value] : record.fields) {
      if (!support::FirstByteThatIsNoUtf8(value)) continue;
      // Every code page names a byte that is no UTF-8 alike; the first of
      // a field tells the user which value to type again.
      for (const support::PieceWithoutCode& piece : support::PiecesWithoutCode(936, value))
        if (support::FirstByteThatIsNoUtf8(piece.bytes)) {
          found += (found.empty() ? "" : ", ") + record.section + "." + name + ": " + piece.name;
          break;
        }
    }
  return found;
}

// What of a request's values the code page cannot carry, as the exchange
// writes them (Big5 with traditional forms): "GRTDSP: U+1F600"; "" when
// every value goes as it was typed. The bank would get "?" in its place and
// keep that, not what was typed. Every value is UTF-8 (NotUtf8).
std::string Unsendable(const BankPackage& request, int code_page) {
  namespace support = kst_client::support;
  std::string found;
  for (const auto& record : request)
    for (const auto& [name, value] : record.fields) {
      try {
        support::SimplifiedUtf8ToCodePage(code_page, value);
        continue;
      } catch (const support::CodePageError&) {
      }
      const std::string written = code_page == 950 ? support::ToTraditionalUtf8(value) : value;
      for (const support::PieceWithoutCode& piece : support::PiecesWithoutCode(code_page, written))
        found += (found.empty() ? "" : ", ") + record.section + "." + name + ": " + piece.name;
    }
  return found;
}

template <class F>
F Bind(HMODULE library, int ordinal) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
}

}  // namespace

bool IsBankQuery(const std::string& question) {
  BankPackage request;
  return Parse(question, &request);
}

bool CheckBankQuery(const std::string& question, int charset, std::string* error) {
  BankPackage request;
  if (!Parse(question, &request)) {
    *error = "--bank-query takes FUNNAM[:SECTION.FIELD=VALUE,...], not \"" + Shown(question) + "\"";
    return false;
  }
  if (const std::string bytes = NotUtf8(request); !bytes.empty()) {
    *error = "--bank-query " + Shown(question) + ": a value is not UTF-8, the text the shell takes (" + bytes +
             "); nothing was sent";
    return false;
  }
  const int code_page = AnsiCodePage(charset);
  if (const std::string unsendable = Unsendable(request, code_page); !unsendable.empty()) {
    *error = "--bank-query " + question + ": code page " + std::to_string(code_page) +
             " has no code for what it holds (" + unsendable + "): the bank would keep \"?\" in its place; nothing was sent";
    return false;
  }
  return true;
}

bool RunBankQuery(const std::string& question, int charset, std::ostream& out, std::string* error,
                  BankAnswer* answer) {
  if (!CheckBankQuery(question, charset, error)) return false;
  BankPackage request;
  Parse(question, &request);
  const int code_page = AnsiCodePage(charset);
  HMODULE library = LoadLibraryA("ZOVUZ.dll");
  auto exchange = Bind<XmlComm>(library, 3000);
  auto release = Bind<FreeBuffer>(library, 2000);
  if (!exchange || !release) {
    FreeLibrary(library);
    *error = "ZOVUZ.dll has no XML exchange";
    return false;
  }
  char* reply = nullptr;
  int length = 0;
  char text[256] = {};
  const int result = exchange(kst_client::zovuz::WritePackage(request, code_page).c_str(), &reply, &length, text);
  out << "bank query " << question << " -> " << result << "\n";
  if (answer) *answer = {"", "the exchange failed: " + std::to_string(result)};
  if (result == 0 && reply) {
    const auto read = kst_client::zovuz::ReadPackage(std::string(reply, static_cast<std::size_t>(length)));
    release(reply, text);
    for (const auto& record : read.package) {
      if (answer && record.section == "INFO") *answer = {record.Get("RETCOD"), record.Get("ERRMSG")};
      out << "  " << record.section << ":";
      for (const auto& [name, value] : record.fields) out << " " << name << "=" << value;
      out << "\n";
    }
    if (!read.ok) out << "  the reply does not read: " << read.error << "\n";
  } else if (result != -7) {
    out << "  the exchange failed: " << kst_client::zovuz::CodePageToUtf8(text, code_page) << "\n";
  }
  FreeLibrary(library);
  return true;
}

void PrintBankLog(std::ostream& out) {
  for (const auto& r : kst_client::zovuz::Requests())
    out << "bank: " << (r.funnam.empty() ? "(unreadable request)" : r.funnam) << " -> " << r.result
        << (r.result == 0 ? ", " + std::to_string(r.reply_size) + " bytes answered" : "")
        << (r.spoiled.empty() ? "" : " (the reply spoiled by --fail-next: " + r.spoiled + ")")
        << (r.error.empty() ? "" : " (ledger: " + r.error + ")") << "\n";
}

}  // namespace quovan
