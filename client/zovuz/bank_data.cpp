#include "client/zovuz/bank_data.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <climits>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/kv/kv_text.h"
#include "client/zovuz/bank_days.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_money.h"
#include "client/zovuz/bank_transactions.h"
#include "client/zovuz/bank_schema.h"
#include "platform/win32/code_pages.h"

namespace kst_client::zovuz {
namespace {

namespace fs = std::filesystem;

// No record of the bank data is longer: a longer line is no bank data (a
// file of another kind, or one damaged), and is refused before it is held.
constexpr std::size_t kLongestLine = std::size_t{1} << 20;

// Whether the bytes are well-formed UTF-8 (as the bank data is written).
bool IsUtf8(std::string_view bytes) {
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return true;
  return bytes.size() <= static_cast<std::size_t>(INT_MAX) &&
         MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                             0) > 0;
}

// The refusal of a bank data file whose last line has no line end; "" when
// it has one (or the file is empty). Taken before any line is read, as the
// whole file's first check: the line counted only for a file refused.
std::string CutShort(std::istream& in, const std::string& file) {
  in.seekg(0, std::ios::end);
  char last = '\n';
  if (in.tellg() > 0) {
    in.seekg(-1, std::ios::end);
    in.get(last);
  }
  in.seekg(0);
  if (!in) return "bank data: cannot read " + file;
  if (last == '\n') return "";
  std::size_t breaks = 0;
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    breaks += static_cast<std::size_t>(std::count(chunk, chunk + in.gcount(), '\n'));
  return kv::LastLineWithoutEnd(file, breaks + 1);
}

// The first byte of a value that XML cannot carry, as the bank's replies
// would have to (a control byte but TAB, LF and CR); none when it has none.
std::optional<unsigned char> ControlByte(std::string_view value) {
  for (const unsigned char c : value)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return c;
  return std::nullopt;
}

// The tables whose records each hold an amount: none of them holds nothing
// or less.
bool HoldsAnAmount(const Table& table) {
  return std::string_view(table.name) == "REQUEST" || std::string_view(table.name) == "HOLD" ||
         std::string_view(table.name) == "DEPOSIT";
}

// The columns of days (yyyymmdd) and of stamps (yyyymmddhhnnss).
bool IsDayColumn(std::string_view column) {
  return column == "OPNDAT" || column == "VALDAT" || column == "MATDAT" || column == "EPTDAT";
}
bool IsStampColumn(std::string_view column) { return column == "STAMP"; }

// The decimals a rate column holds: an exchange rate seven (one unit of a
// currency in another), an interest rate four (percent a year); 0 for a
// column of no rate.
int RateDecimals(std::string_view column) {
  if (column == "CURRAT" || column == "BUYRAT" || column == "SELRAT") return 7;
  return column == "INTRAT" ? 4 : 0;
}

// Why a rate cannot stand, "" when it can: a decimal number above zero
// without a unit. An account's own rate (what its balance earns) may be
// nought: a closed account earns nothing.
std::string FaultOfRate(const Table& table, const std::string& name, const std::string& value) {
  const int decimals = RateDecimals(name);
  if (decimals == 0 || value.empty()) return "";
  long long units = 0;
  if (std::string_view(table.name) == "ACCOUNT" && value[0] >= '0' && value[0] <= '9' &&
      ParseFixed(value, decimals, &units) && units == 0)
    return "";
  if (ParseRate(value, decimals, &units)) return "";
  return name + " is not a rate (a decimal number above zero with at most " + std::to_string(decimals) +
         " decimals, without a sign, a blank or a unit such as %): \"" + value + "\"";
}

// Why a value cannot stand in its column, "" when it can: an amount that is
// none or beyond the windows' largest (above zero in a table of amounts
// held), a day or a stamp that is none of the calendar, a byte XML cannot
// carry.
std::string FaultOfValue(const Table& table, const std::string& name, const std::string& value) {
  const std::string quoted = "\"" + value + "\"";
  if (const std::optional<unsigned char> c = ControlByte(value)) {
    if (*c == 0) return "a NUL byte in " + name + ", which no value of the bank data holds";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", *c);
    return std::string("a control byte ") + hex + " in " + name + ", which no value of the bank data holds";
  }
  if (IsAmount(name)) {
    long long cents = 0;
    if (!ParseCents(value, &cents)) return name + " is not an amount (a number with at most two decimals): " + quoted;
    if (cents > kLargestCents || cents < -kLargestCents)
      return name + " is beyond the largest amount the windows take, 9999999999999.99: " + quoted;
    if (name == "AMOUNT" && HoldsAnAmount(table) && cents <= 0)
      return std::string(table.name) + " with " + name + " not above zero: " + quoted;
    // A freeze holds back part of a balance: below zero it would add money
    // the account does not have, which the next settlement then drops.
    if (name == "FROZEN" && cents < 0) return name + " below zero: a freeze holds back, never adds: " + quoted;
  }
  if (std::string rate = FaultOfRate(table, name, value); !rate.empty()) return rate;
  if (IsDayColumn(name) && !value.empty() && !IsCalendarDay(value))
    return name + " is not a day of the calendar (yyyymmdd), nor days from the day the ledger is made (+1, -5, "
                  "+1+6m): " + quoted;
  if (IsStampColumn(name) && !value.empty() && !IsStampText(value))
    return name + " is not a day and time of the calendar (yyyymmddhhnnss), nor days from the day the ledger is "
                  "made and a time (-5T093012): " + quoted;
  return "";
}

// Why a record's values cannot stand together, "" when they can: an
// account that freezes more than its balance, of which the bank would owe
// more than it holds.
std::string FaultOfRecord(const BankRecord& record) {
  if (record.section != "ACCOUNT" || record.Get("FROZEN").empty()) return "";
  long long frozen = 0, balance = 0;
  if (!ParseCents(record.Get("FROZEN"), &frozen) || !ParseCents(record.Get("BALANCE"), &balance) || frozen <= balance)
    return "";
  return "FROZEN above the account's BALANCE: the bank would hold back more than the account has: \"" +
         record.Get("FROZEN") + "\" of \"" + record.Get("BALANCE") + "\"";
}

}  // namespace

bool IsCalendarDay(std::string_view text) {
  if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const auto number = [&](std::size_t at, std::size_t length) {
    unsigned n = 0;
    for (std::size_t i = at; i < at + length; ++i) n = n * 10 + static_cast<unsigned>(text[i] - '0');
    return n;
  };
  return std::chrono::year_month_day{std::chrono::year(static_cast<int>(number(0, 4))), std::chrono::month(number(4, 2)),
                                     std::chrono::day(number(6, 2))}
      .ok();
}

bool IsStampText(std::string_view text) {
  if (text.size() != 14 || !IsCalendarDay(text.substr(0, 8))) return false;
  const std::string_view time = text.substr(8);
  if (!std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return (time[0] - '0') * 10 + (time[1] - '0') < 24 && (time[2] - '0') * 10 + (time[3] - '0') < 60 &&
         (time[4] - '0') * 10 + (time[5] - '0') < 60;
}

fs::path BankDataFile(const std::string& profile_folder) { return fs::path(profile_folder) / "bank" / "ledger.txt"; }

void ReadBankData(const std::string& profile_folder, const std::function<void(const BankRecord&)>& each) {
  const fs::path file = BankDataFile(profile_folder);
  std::error_code ec;
  if (fs::is_directory(file, ec)) throw std::runtime_error("bank data: " + file.string() + " is a folder, not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("bank data: cannot read " + file.string());
  if (std::string cut = CutShort(in, file.string()); !cut.empty()) throw std::runtime_error(cut);
  const Table* table = nullptr;
  int number = 0;
  bool any = false;
  BankRecord record;
  // The line with room for the longest the bank takes and its end, so a
  // longer one is told by the room it fills, never read whole.
  std::vector<char> buffer(kLongestLine + 1);
  // Where each number was given, of the tables whose records have one each.
  std::map<const Table*, std::unordered_map<std::string, int>> given;
  // The day the ledger is made, from which days may be written.
  const std::string today = bank::ServerStamp().substr(0, 8);
  for (;;) {
    in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.bad() || (in.eof() && in.gcount() == 0)) break;
    ++number;
    const std::string where = file.string() + ":" + std::to_string(number) + ": ";
    if (in.fail() && !in.eof())
      throw std::runtime_error(where + "a line of more than " + std::to_string(kLongestLine) +
                               " bytes, longer than any record of the bank data");
    std::string_view raw(buffer.data(), static_cast<std::size_t>(in.gcount()) - (in.eof() ? 0 : 1));
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // An editor may write one; the bank data is plain UTF-8, and a mark
    // read as text would be part of the first table's name.
    if (number == 1 && raw.substr(0, 3) == "\xEF\xBB\xBF")
      throw std::runtime_error(where + "a byte-order mark (EF BB BF) at the start of the file: the bank data is UTF-8 "
                                       "without one; save it without");
    if (!IsUtf8(raw)) throw std::runtime_error(where + "bytes that are not UTF-8 (the bank data is UTF-8 text)");
    const std::string line = kv::TrimBlanks(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      table = FindTable(line.substr(1, line.size() - 2));
      if (!table) throw std::runtime_error(where + "unknown table " + line);
      continue;
    }
    if (!table) throw std::runtime_error(where + "a record before the first table");
    record.section = table->name;
    record.fields.clear();
    std::size_t start = 0;
    while (start <= line.size()) {
      std::size_t end = line.find(" ;", start);
      if (end == std::string::npos) end = line.size();
      const std::string pair = kv::TrimBlanks(std::string_view(line).substr(start, end - start));
      start = end + 2;
      if (pair.empty()) continue;
      const std::size_t eq = pair.find('=');
      if (eq == std::string::npos) throw std::runtime_error(where + "a field without \"=\": " + pair);
      std::string name = kv::TrimBlanks(std::string_view(pair).substr(0, eq));
      std::string value = kv::UnescapeBreaks(kv::TrimBlanks(std::string_view(pair).substr(eq + 1)));
      if (IsDayColumn(name)) value = ResolveRelativeDay(value, today);
      if (IsStampColumn(name)) value = ResolveRelativeStamp(value, today);
      bool known = false;
      for (const char* c : table->columns) known = known || name == c;
      if (!known) throw std::runtime_error(where + "unknown field " + name + " of " + table->name);
      // Which of two values is meant cannot be told: the bank takes neither.
      if (std::any_of(record.fields.begin(), record.fields.end(), [&](const auto& f) { return f.first == name; }))
        throw std::runtime_error(where + "the field " + name + " given twice in one record");
      if (const std::string fault = FaultOfValue(*table, name, value); !fault.empty())
        throw std::runtime_error(where + fault);
      record.fields.emplace_back(std::move(name), std::move(value));
    }
    // A day an instruction named, kept beside its request, is written as
    // the request's own days are.
    if (record.section == "REQFIELD" && (IsDayColumn(record.Get("NAME")) || record.Get("NAME") == "FINDAT"))
      for (auto& [name, value] : record.fields)
        if (name == "VALUE") value = ResolveRelativeDay(value, today);
    for (const char* field : table->needed) {
      const bool present = std::any_of(record.fields.begin(), record.fields.end(),
                                       [&](const auto& f) { return f.first == field; });
      if (record.Get(field).empty())
        throw std::runtime_error(where + table->name + (present ? " with " : " without ") + field +
                                 (present ? " empty" : "") + ", which the bank needs in every record of the table");
    }
    if (const std::string fault = FaultOfRecord(record); !fault.empty()) throw std::runtime_error(where + fault);
    if (*table->number) {
      const auto [at, first] = given[table].emplace(record.Get(table->needed.front()), number);
      if (!first)
        throw std::runtime_error(where + table->number + " " + at->first + " already given on line " +
                                 std::to_string(at->second));
    }
    each(record);
    any = true;
  }
  if (in.bad()) throw std::runtime_error("bank data: cannot read " + file.string());
  // A bank without a record is a fault of the file, not an empty bank.
  if (!any) throw std::runtime_error("bank data: " + file.string() + " holds no records");
}

}  // namespace kst_client::zovuz
