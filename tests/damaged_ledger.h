// Test support: a ledger file of the simulated bank with the first page of
// one of its tables overwritten, as a failing disk or a cut copy may leave
// it: the schema still reads, so an open that reads only the schema takes
// the file, and a query that reaches the table meets the damage. The file
// must be closed, its write-ahead journal carried into it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kst_test {

inline void DamageFirstPageOf(const std::string& file, const char* table) {
  ASSERT_FALSE(std::filesystem::exists(file + "-wal")) << "the ledger is still open";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                               "WHERE type = 'table' AND name = ?",
                               -1, &stmt, nullptr),
            SQLITE_OK);
  sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
  const bool found = sqlite3_step(stmt) == SQLITE_ROW;
  const long long page = found ? sqlite3_column_int64(stmt, 0) : 0, size = found ? sqlite3_column_int64(stmt, 1) : 0;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  ASSERT_TRUE(found && page > 1) << table;
  std::fstream bytes(file, std::ios::binary | std::ios::in | std::ios::out);
  bytes.seekp((page - 1) * size);
  bytes.write(std::string(static_cast<std::size_t>(size), '\xFF').data(), size);
  ASSERT_TRUE(bytes.good());
}

}  // namespace kst_test
