#include "client/zovuz/bank_ledger.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "client/kv/kv_text.h"
#include "platform/files/native_path.h"

namespace kst_client::zovuz {
namespace {

namespace fs = std::filesystem;

struct Table {
  const char* name;
  std::vector<const char*> columns;
};

// Columns named BALANCE, FROZEN and AMOUNT hold cents.
const std::vector<Table>& Schema() {
  static const std::vector<Table> schema = {
      {"CURRENCY", {"CCYNBR", "CCYNAM"}},
      {"ACCOUNT",
       {"ACCNBR", "BBKNBR", "CCYNBR", "ACCNAM", "RELNBR", "BALANCE", "STATUS", "FROZEN", "OPNDAT", "INTTYP", "DPSTXT",
        "INTRAT"}},
      {"FXRATE", {"CCYNBR", "MRKTYP", "BUYRAT", "SELRAT"}},
      {"CROSSRATE", {"APPCCY", "CRTCCY", "CURRAT"}},
      {"INTRATE", {"CCYNBR", "DPSTXT", "AMTAMT", "INTRAT"}},
      {"DEPOSIT",
       {"DPTNBR", "ACCNBR", "CCYNBR", "AMOUNT", "DPSTXT", "INTRAT", "VALDAT", "MATDAT", "STATUS", "INTAMT", "RCDSTS",
        "RSTFLG", "DPTACC", "INTACC"}},
      {"BRANCH", {"MNUCOD", "MNUFAT", "MNUNAM"}},
      {"RTGS", {"RTGSBK", "RTGSNM", "CCYNBR"}},
      {"REQUEST",
       {"REQNBR", "TRSCOD", "BUSMOD", "ACCNBR", "CCYNBR", "AMOUNT", "YURREF", "REQSTS", "OPRNBR", "EPTDAT", "RTNFLG"}},
      {"REQFIELD", {"REQNBR", "NAME", "VALUE"}},
      {"HISTORY", {"REQNBR", "SEQNBR", "OPRNBR", "ACTION", "STAMP", "NOTE", "CHANNEL"}},
      {"ATTACHMENT", {"REQNBR", "FILNBR", "FILNAM", "CONTENT"}},
      {"OPERATOR", {"OPRNBR", "OPRNAM", "RELNBR", "ICNO"}},
      {"OPRRIGHT", {"OPRNBR", "FUNNAM"}},
      {"OPRMODE", {"OPRNBR", "BUSCOD", "BUSMOD"}},
      {"BUSACCOUNT", {"BUSCOD", "BUSMOD", "ACCNBR"}},
      {"BUSMODE", {"BUSCOD", "BUSMOD", "MODALS"}},
      {"HOLD", {"REQNBR", "ACCNBR", "AMOUNT"}},
  };
  return schema;
}

bool IsAmount(const std::string& column) { return column == "BALANCE" || column == "FROZEN" || column == "AMOUNT"; }

const Table* FindTable(const std::string& name) {
  for (const Table& t : Schema())
    if (name == t.name) return &t;
  return nullptr;
}

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error("bank ledger: " + what + ": " + (db ? sqlite3_errmsg(db) : "cannot open"));
}

void Run(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : "";
    sqlite3_free(message);
    throw std::runtime_error(std::string("bank ledger: ") + sql + ": " + text);
  }
}

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const std::string& sql, const std::vector<std::string>& params) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail(db, sql);
    for (std::size_t i = 0; i < params.size(); ++i)
      sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(), static_cast<int>(params[i].size()),
                        SQLITE_TRANSIENT);
  }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
};

void CreateTables(sqlite3* db) {
  for (const Table& t : Schema()) {
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS \"") + t.name + "\" (";
    for (std::size_t i = 0; i < t.columns.size(); ++i)
      sql += std::string(i ? ", " : "") + "\"" + t.columns[i] + "\"" + (IsAmount(t.columns[i]) ? " INTEGER" : " TEXT");
    sql += ")";
    Run(db, sql.c_str());
    // A ledger made by an older bank keeps its data and gains the columns
    // added since, empty.
    std::vector<std::string> present;
    sqlite3_stmt* info = nullptr;
    const std::string pragma = std::string("PRAGMA table_info(\"") + t.name + "\")";
    if (sqlite3_prepare_v2(db, pragma.c_str(), -1, &info, nullptr) != SQLITE_OK) Fail(db, pragma);
    while (sqlite3_step(info) == SQLITE_ROW)
      present.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
    sqlite3_finalize(info);
    for (const char* column : t.columns)
      if (std::find(present.begin(), present.end(), column) == present.end())
        Run(db, (std::string("ALTER TABLE \"") + t.name + "\" ADD COLUMN \"" + column + "\"" +
                 (IsAmount(column) ? " INTEGER" : " TEXT"))
                    .c_str());
  }
}

void Load(sqlite3* db, const BankPackage& data) {
  for (const Table& t : Schema()) Run(db, (std::string("DELETE FROM \"") + t.name + "\"").c_str());
  for (const BankRecord& record : data) {
    const Table* table = FindTable(record.section);
    std::string sql = std::string("INSERT INTO \"") + table->name + "\" VALUES (";
    std::vector<std::string> params;
    for (std::size_t i = 0; i < table->columns.size(); ++i) {
      sql += i ? ", ?" : "?";
      params.push_back(record.Get(table->columns[i]));
    }
    sql += ")";
    Statement s(db, sql, params);
    for (std::size_t i = 0; i < table->columns.size(); ++i) {
      long long cents = 0;
      if (IsAmount(table->columns[i]) && ParseCents(params[i], &cents))
        sqlite3_bind_int64(s.stmt, static_cast<int>(i + 1), cents);
    }
    if (sqlite3_step(s.stmt) != SQLITE_DONE) Fail(db, sql);
  }
}

sqlite3* OpenFile(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const std::string why = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    throw std::runtime_error("bank ledger: " + path + ": " + why);
  }
  // A second shell on the same machine folder waits for the other's call.
  sqlite3_busy_timeout(db, 5000);
  return db;
}

}  // namespace

std::vector<std::string> TableColumns(const std::string& table) {
  std::vector<std::string> columns;
  if (const Table* t = FindTable(table))
    for (const char* c : t->columns) columns.emplace_back(c);
  return columns;
}

bool ParseCents(const std::string& text, long long* cents) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long whole = 0;
  int digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    if (whole > 9'000'000'000'000'000LL / 10 / 100) return false;
    whole = whole * 10 + (text[i] - '0');
  }
  long long fraction = 0;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals)
      fraction = fraction * 10 + (text[i] - '0');
  }
  if (i != text.size() || digits == 0 || decimals > 2) return false;
  if (decimals == 1) fraction *= 10;
  *cents = (whole * 100 + fraction) * (negative ? -1 : 1);
  return true;
}

std::string FormatCents(long long cents) {
  const bool negative = cents < 0;
  const unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
  std::string text = negative ? "-" : "";
  text += std::to_string(v / 100);
  text += v % 100 < 10 ? ".0" : ".";
  text += std::to_string(v % 100);
  return text;
}

BankPackage ReadBankData(const std::string& profile_folder) {
  const fs::path file = fs::path(profile_folder) / "bank" / "ledger.txt";
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("bank data: cannot read " + file.string());
  std::stringstream content;
  content << in.rdbuf();
  BankPackage data;
  const Table* table = nullptr;
  int number = 0;
  for (const std::string& raw : kv::Lines(content.str())) {
    ++number;
    const std::string line = kv::TrimBlanks(raw);
    const std::string where = file.string() + ":" + std::to_string(number) + ": ";
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      table = FindTable(line.substr(1, line.size() - 2));
      if (!table) throw std::runtime_error(where + "unknown table " + line);
      continue;
    }
    if (!table) throw std::runtime_error(where + "a record before the first table");
    BankRecord record{table->name, {}};
    std::size_t start = 0;
    while (start <= line.size()) {
      std::size_t end = line.find(" ;", start);
      if (end == std::string::npos) end = line.size();
      const std::string pair = kv::TrimBlanks(line.substr(start, end - start));
      start = end + 2;
      if (pair.empty()) continue;
      const std::size_t eq = pair.find('=');
      const std::string name = kv::TrimBlanks(pair.substr(0, eq));
      const std::string value = eq == std::string::npos ? "" : kv::UnescapeBreaks(kv::TrimBlanks(pair.substr(eq + 1)));
      bool known = false;
      for (const char* c : table->columns) known = known || name == c;
      if (!known) throw std::runtime_error(where + "unknown field " + name + " of " + table->name);
      long long cents = 0;
      if (IsAmount(name) && !ParseCents(value, &cents)) throw std::runtime_error(where + "not an amount: " + value);
      record.fields.emplace_back(name, value);
    }
    data.push_back(std::move(record));
  }
  return data;
}

Ledger::Ledger(const std::string& path, const std::string& profile_folder) {
  if (path == ":memory:") {
    db_ = OpenFile(path);
    try {
      CreateTables(db_);
      ResetFromProfile(profile_folder);
    } catch (...) {
      // A constructor that throws runs no destructor: close here.
      sqlite3_close(db_);
      throw;
    }
    return;
  }
  if (!fs::exists(path)) {
    const BankPackage data = ReadBankData(profile_folder);
    fs::create_directories(fs::path(path).parent_path());
    // Made whole in memory and saved as one file, so a half-loaded bank is
    // never seen and a killed shell leaves only a temporary the next start
    // clears.
    sqlite3* db = OpenFile(":memory:");
    std::string bytes;
    try {
      CreateTables(db);
      Run(db, "BEGIN");
      Load(db, data);
      Run(db, "COMMIT");
      sqlite3_int64 size = 0;
      unsigned char* image = sqlite3_serialize(db, "main", &size, 0);
      if (image == nullptr) Fail(db, "serialize");
      bytes.assign(reinterpret_cast<const char*>(image), static_cast<std::size_t>(size));
      sqlite3_free(image);
    } catch (...) {
      sqlite3_close(db);
      throw;
    }
    sqlite3_close(db);
    if (!kst::WriteFileAtomic(path, bytes))
      throw std::runtime_error("bank ledger: " + path + ": " + std::strerror(errno));
  }
  db_ = OpenFile(path);
  try {
    CreateTables(db_);
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
}

Ledger::~Ledger() { sqlite3_close(db_); }

void Ledger::ResetFromProfile(const std::string& profile_folder) {
  const BankPackage data = ReadBankData(profile_folder);
  InTransaction([&] { Load(db_, data); });
}

void Ledger::InTransaction(const std::function<void()>& work) {
  Run(db_, "BEGIN IMMEDIATE");
  try {
    work();
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  Run(db_, "COMMIT");
}

std::vector<BankFields> Ledger::Select(const std::string& sql, const std::vector<std::string>& params) {
  Statement s(db_, sql, params);
  std::vector<BankFields> rows;
  int rc;
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    BankFields row;
    const int n = sqlite3_column_count(s.stmt);
    for (int i = 0; i < n; ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, i));
      row.emplace_back(sqlite3_column_name(s.stmt, i), text ? text : "");
    }
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) Fail(db_, sql);
  return rows;
}

int Ledger::Execute(const std::string& sql, const std::vector<std::string>& params) {
  Statement s(db_, sql, params);
  if (sqlite3_step(s.stmt) != SQLITE_DONE) Fail(db_, sql);
  return sqlite3_changes(db_);
}

}  // namespace kst_client::zovuz
