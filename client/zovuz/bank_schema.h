// The simulated bank's schema: the ledger's tables with their columns (and
// which of them the bank data must give in each record), and the indexes the
// bank looks its rows up by. The ledger (bank_ledger.h) makes its tables and
// indexes from it; the bank data's reader (bank_data.h) knows a table, a
// field and an amount by it.
#pragma once

#include <string>
#include <vector>

namespace kst_client::zovuz {

struct Table {
  const char* name;
  std::vector<const char*> columns;
  // The fields the bank finds a record by or cannot work without: each
  // record of the bank data gives them, not empty.
  std::vector<const char*> needed;
  // The number the first of them is to the user, when each record gives
  // its own ("" when records may share it).
  const char* number = "";
};

// Columns named BALANCE, FROZEN and AMOUNT hold cents; AMTAMT (a tier's
// bound) and INTAMT (a deposit's interest) are amounts too, kept as written.
const std::vector<Table>& Schema();
// The table of that name; null for one the schema does not have.
const Table* FindTable(const std::string& name);
// A column kept as whole cents; a column of amounts (cents, or as written).
bool IsCents(const std::string& column);
bool IsAmount(const std::string& column);

// What the bank looks rows up by. The lists of requests and the decisions
// read a request by its number (or its state, its amount, its expected day;
// the day it was entered by its first step's stamp), and for each
// request its fields, history, attachments and holds; an instruction is
// checked by its reference; a new request, deposit or history step follows
// the last one.
struct Index {
  const char* name;
  const char* table;
  const char* key;
};
const std::vector<Index>& Indexes();

}  // namespace kst_client::zovuz
