// Making and upgrading the bank's ledger (bank_ledger.h): the schema's
// tables and indexes, the bank data loaded and its stamp, a ledger made
// before the mark adopted.
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_ledger_parts.h"

#include <fcntl.h>
#include <pwd.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include "client/zovuz/bank_data.h"
#include "client/zovuz/bank_schema.h"
#include "platform/files/native_path.h"

namespace kst_client::zovuz::ledger_parts {

void CreateTables(sqlite3* db) {
  for (const Table& t : Schema()) {
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS \"") + t.name + "\" (";
    for (std::size_t i = 0; i < t.columns.size(); ++i)
      sql += std::string(i ? ", " : "") + "\"" + t.columns[i] + "\"" + (IsCents(t.columns[i]) ? " INTEGER" : " TEXT");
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
                 (IsCents(column) ? " INTEGER" : " TEXT"))
                    .c_str());
  }
}

void CreateIndexes(sqlite3* db) {
  for (const Index& index : Indexes())
    Run(db, (std::string("CREATE INDEX IF NOT EXISTS \"") + index.name + "\" ON \"" + index.table + "\" (" + index.key +
             ")")
                .c_str());
}

// The schema's tables, columns and indexes, made where missing.
void CreateSchema(sqlite3* db) {
  CreateTables(db);
  CreateIndexes(db);
}

// What is known of the bank data file without reading it whole: its size,
// when it was last written (to the nanosecond) and a digest of its first and
// last 64 KB. "" when the file cannot be looked at.
std::string BankDataStamp(const std::string& profile_folder) {
  constexpr std::size_t kEnd = std::size_t{1} << 16;
  const fs::path file = BankDataFile(profile_folder);
  struct stat about {};
  if (::stat(file.c_str(), &about) != 0 || !S_ISREG(about.st_mode)) return "";
  std::ifstream in(file, std::ios::binary);
  const auto size = static_cast<std::size_t>(about.st_size);
  std::string ends(std::min(size, 2 * kEnd), '\0');
  in.read(ends.data(), static_cast<std::streamsize>(std::min(size, kEnd)));
  if (size > kEnd) {
    in.seekg(static_cast<std::streamoff>(size - (ends.size() - kEnd)));
    in.read(ends.data() + kEnd, static_cast<std::streamsize>(ends.size() - kEnd));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!in || !EVP_Digest(ends.data(), ends.size(), digest, &length, EVP_sha256(), nullptr)) return "";
  char nanoseconds[16];
  std::snprintf(nanoseconds, sizeof nanoseconds, "%09ld", static_cast<long>(about.st_mtim.tv_nsec));
  std::string stamp = std::to_string(size) + " " + std::to_string(about.st_mtim.tv_sec) + "." + nanoseconds + " ";
  for (unsigned int i = 0; i < length; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    stamp += hex;
  }
  return stamp;
}

// Where the ledger keeps the stamp of the bank data it was made from (or
// last reset to): one row, beside the bank's own tables.
constexpr char kMadeFrom[] = "BANKDATA";

// Replaces every table's rows by the profile's, record by record as the
// file is read, through one prepared statement a table, and keeps the
// stamp of the file read; the caller's transaction makes it whole or
// nothing.
// `only`, when given, names the one table loaded (a table an upgrade
// added to a ledger made before it), the rest and the ledger's stamp left
// as they are.
void Load(sqlite3* db, const std::string& profile_folder, const char* only) {
  // Taken before the file is read: a file written while it is read keeps a
  // stamp of its own, which the ledger's does not match.
  const std::string stamp = BankDataStamp(profile_folder);
  for (const Table& t : Schema())
    if (!only || t.name == std::string(only)) Run(db, (std::string("DELETE FROM \"") + t.name + "\"").c_str());
  std::map<const Table*, std::unique_ptr<Statement>> inserts;
  ReadBankData(profile_folder, [&](const BankRecord& record) {
    const Table* table = FindTable(record.section);
    if (only && table->name != std::string(only)) return;
    std::unique_ptr<Statement>& insert = inserts[table];
    if (!insert) {
      std::string sql = std::string("INSERT INTO \"") + table->name + "\" VALUES (";
      for (std::size_t i = 0; i < table->columns.size(); ++i) sql += i ? ", ?" : "?";
      insert = std::make_unique<Statement>(db, sql + ")", std::vector<std::string>{});
    }
    sqlite3_stmt* stmt = insert->stmt;
    for (std::size_t i = 0; i < table->columns.size(); ++i) {
      const std::string value = record.Get(table->columns[i]);
      long long cents = 0;
      const int at = static_cast<int>(i + 1);
      if (IsCents(table->columns[i]) && ParseCents(value, &cents))
        sqlite3_bind_int64(stmt, at, cents);
      else
        sqlite3_bind_text(stmt, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) Fail(db, sqlite3_sql(stmt));
    sqlite3_reset(stmt);
  });
  if (only) return;
  Run(db, (std::string("CREATE TABLE IF NOT EXISTS \"") + kMadeFrom + "\" (\"STAMP\" TEXT)").c_str());
  Run(db, (std::string("DELETE FROM \"") + kMadeFrom + "\"").c_str());
  Statement keep(db, std::string("INSERT INTO \"") + kMadeFrom + "\" VALUES (?)", {stamp});
  if (sqlite3_step(keep.stmt) != SQLITE_DONE) Fail(db, sqlite3_sql(keep.stmt));
}

// A ledger this program made before it marked its ledgers: every table is
// one of the schema's, with columns of the schema, and the bank's two main
// tables are there.
bool IsUnmarkedLedger(sqlite3* db, const std::vector<std::string>& tables) {
  if (std::find(tables.begin(), tables.end(), "ACCOUNT") == tables.end() ||
      std::find(tables.begin(), tables.end(), "REQUEST") == tables.end())
    return false;
  for (const std::string& name : tables) {
    const Table* table = FindTable(name);
    if (!table) return false;
    for (const std::string& column : Column(db, "SELECT name FROM pragma_table_info('" + name + "')"))
      if (std::find_if(table->columns.begin(), table->columns.end(),
                       [&](const char* c) { return column == c; }) == table->columns.end())
        return false;
  }
  return true;
}

void Mark(sqlite3* db) { Run(db, ("PRAGMA application_id = " + std::to_string(kLedgerMark)).c_str()); }

// The tables of the schema, with their columns, and its indexes, all
// there: a ledger the bank can use as it stands.
bool SchemaIsWhole(sqlite3* db) {
  const std::vector<std::string> indexes = Column(db, "SELECT name FROM sqlite_master WHERE type = 'index'");
  for (const Index& index : Indexes())
    if (std::find(indexes.begin(), indexes.end(), index.name) == indexes.end()) return false;
  for (const Table& t : Schema()) {
    const std::vector<std::string> present =
        Column(db, std::string("SELECT name FROM pragma_table_info('") + t.name + "')");
    for (const char* column : t.columns)
      if (std::find(present.begin(), present.end(), column) == present.end()) return false;
  }
  return true;
}

// Whether the file is a ledger of this bank as the schema wants it (its mark,
// every table, column and index), read in one read transaction: it takes no
// lock a writer waits for, and writes nothing.
bool IsReady(sqlite3* db) {
  Run(db, "BEGIN");
  try {
    const bool ready = Column(db, "PRAGMA application_id").at(0) == std::to_string(kLedgerMark) && SchemaIsWhole(db);
    Run(db, "COMMIT");
    return ready;
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Judges the file, checked whole first, inside the caller's transaction;
// throws LedgerRefused for a damaged file and one that is not a ledger of
// this bank. The owner's open and a reader's judge a file alike.
Needs WhatItNeeds(sqlite3* db, const std::string& path) {
  const std::vector<std::string> check = Column(db, "PRAGMA quick_check");
  if (check.empty() || check[0] != "ok")
    throw LedgerRefused(RefusalText(path, "is damaged (" + (check.empty() ? "" : check[0]) + ")"));
  const std::string mark = Column(db, "PRAGMA application_id").at(0);
  const std::vector<std::string> tables = Column(
      db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
  if (mark == std::to_string(kLedgerMark)) return Needs::kUpgrade;
  if (mark == "0" && tables.empty()) return Needs::kMaking;
  if (mark == "0" && IsUnmarkedLedger(db, tables)) return Needs::kMarking;
  throw LedgerRefused(RefusalText(path, "is not a ledger of this bank"));
}

// Makes the file at `path` a ledger this bank can work with, in one write
// transaction, as WhatItNeeds judges it. Anything else is refused
// untouched.
void Prepare(sqlite3* db, const std::string& path, const std::string& profile_folder) {
  AsOpen(path, [&] {
    try {
      Run(db, "BEGIN IMMEDIATE");
      switch (WhatItNeeds(db, path)) {
        case Needs::kUpgrade: {
          // A ledger made before the bank kept its other customers' accounts
          // takes them from the bank data, or it would refuse every transfer
          // within the bank to them.
          const bool had_others =
              !Column(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'OTHERACCOUNT'").empty();
          CreateSchema(db);
          if (!had_others) Load(db, profile_folder, "OTHERACCOUNT");
          break;
        }
        case Needs::kMaking:
          // Indexed once the rows are in: one sort a key, not a tree kept in
          // order row by row.
          CreateTables(db);
          Load(db, profile_folder);
          CreateIndexes(db);
          Mark(db);
          break;
        case Needs::kMarking:
          Mark(db);
          CreateSchema(db);
          break;
      }
      Run(db, "COMMIT");
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  });
}

}  // namespace kst_client::zovuz::ledger_parts

namespace kst_client::zovuz {

using namespace ledger_parts;

bool MadeFromBankData(const std::string& ledger_path, const std::string& profile_folder) {
  std::error_code ec;
  if (ledger_path.empty() || ledger_path == ":memory:" || !fs::is_regular_file(ledger_path, ec)) return false;
  // Not read through a link another user may have put there: the data is
  // read whole, and the open refuses the link.
  if (!PlantedLink(ledger_path).empty() || !kst::LinkOnTheWay(ledger_path).empty()) return false;
  const std::string stamp = BankDataStamp(profile_folder);
  if (stamp.empty()) return false;
  // Read as it lies in its file, taking no lock and making no journal or
  // shared memory beside it: the check writes nothing. What another shell
  // has not yet written into the file reads as no stamp or an older one,
  // and the data is then checked whole.
  const std::string uri = FileUri(ledger_path) + "?immutable=1";
  sqlite3* db = nullptr;
  bool same = false;
  std::string why;
  std::shared_ptr<ledger_files::FolderHold> held;
  try {
    held = HoldFolder(ledger_path);
    db = TryOpen(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, 0, &why, nullptr);
  } catch (const LedgerUnopenable&) {
    // Then the data is checked whole, and the ledger's own open says why.
  }
  if (db) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT \"STAMP\" FROM \"") + kMadeFrom + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* kept = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      same = kept && stamp == kept;
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return same;
}

}  // namespace kst_client::zovuz
