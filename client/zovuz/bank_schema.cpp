/*
 * Holds the simulated bank's schema as two tables, each built once on first use and kept for the
 * life of the program. The first lists the ledger's tables: each one's columns, the columns every
 * record must give, and an optional label for the first of those. The second lists the indexes:
 * each one's name, its table and its key, written as SQL text with the column names quoted.
 * FindTable and TableColumns look a table up by name in the first table. IsCents and IsAmount
 * classify a column by its name alone.
 */
#include "client/zovuz/bank_schema.h"

#include "client/zovuz/bank_ledger.h"

namespace kst_client::zovuz {

const std::vector<Table>& Schema() {
  // A function-local static, so the table is built once and later calls return the same object.
  // That is why FindTable can hand out pointers into it. Each entry fills a Table in member order;
  // an entry with no fourth value leaves `number` as "".
  static const std::vector<Table> schema = {
      {"CURRENCY", {"CCYNBR", "CCYNAM"}, {"CCYNBR"}},
      {"ACCOUNT",
       {"ACCNBR", "BBKNBR", "CCYNBR", "ACCNAM", "RELNBR", "BALANCE", "STATUS", "FROZEN", "OPNDAT", "INTTYP", "DPSTXT",
        "INTRAT"},
       {"ACCNBR", "CCYNBR", "BALANCE"},
       "account number"},
      {"OTHERACCOUNT", {"ACCNBR", "ACCNAM", "STATUS"}, {"ACCNBR", "STATUS"}, "account number"},
      {"FXRATE", {"CCYNBR", "MRKTYP", "BUYRAT", "SELRAT"}, {"CCYNBR", "MRKTYP"}},
      {"CROSSRATE", {"APPCCY", "CRTCCY", "CURRAT"}, {"APPCCY", "CRTCCY", "CURRAT"}},
      {"INTRATE", {"CCYNBR", "DPSTXT", "AMTAMT", "INTRAT"}, {"CCYNBR", "DPSTXT", "INTRAT"}},
      {"DEPOSIT",
       {"DPTNBR", "ACCNBR", "CCYNBR", "AMOUNT", "DPSTXT", "INTRAT", "VALDAT", "MATDAT", "STATUS", "INTAMT", "RCDSTS",
        "RSTFLG", "DPTACC", "INTACC"},
       {"DPTNBR", "ACCNBR", "CCYNBR", "AMOUNT"},
       "deposit number"},
      {"BRANCH", {"MNUCOD", "MNUFAT", "MNUNAM"}, {"MNUCOD"}},
      {"RTGS", {"RTGSBK", "RTGSNM", "CCYNBR"}, {"RTGSBK"}},
      {"REQUEST",
       {"REQNBR", "TRSCOD", "BUSMOD", "ACCNBR", "CCYNBR", "AMOUNT", "YURREF", "REQSTS", "OPRNBR", "EPTDAT", "RTNFLG"},
       {"REQNBR", "TRSCOD", "ACCNBR", "CCYNBR", "AMOUNT", "REQSTS", "OPRNBR"},
       "request number"},
      {"REQFIELD", {"REQNBR", "NAME", "VALUE"}, {"REQNBR", "NAME"}},
      {"HISTORY", {"REQNBR", "SEQNBR", "OPRNBR", "ACTION", "STAMP", "NOTE", "CHANNEL"},
       {"REQNBR", "SEQNBR", "ACTION", "STAMP"}},
      {"ATTACHMENT", {"REQNBR", "FILNBR", "FILNAM", "CONTENT"}, {"REQNBR", "FILNBR"}},
      {"OPERATOR", {"OPRNBR", "OPRNAM", "RELNBR", "ICNO"}, {"OPRNBR"}},
      {"OPRRIGHT", {"OPRNBR", "FUNNAM"}, {"OPRNBR", "FUNNAM"}},
      {"OPRMODE", {"OPRNBR", "BUSCOD", "BUSMOD"}, {"OPRNBR", "BUSCOD", "BUSMOD"}},
      {"BUSACCOUNT", {"BUSCOD", "BUSMOD", "ACCNBR"}, {"BUSCOD", "BUSMOD", "ACCNBR"}},
      {"BUSMODE", {"BUSCOD", "BUSMOD", "MODALS"}, {"BUSCOD", "BUSMOD"}},
      {"HOLD", {"REQNBR", "ACCNBR", "AMOUNT"}, {"REQNBR", "ACCNBR", "AMOUNT"}},
      {"REQLOGIN", {"REQNBR", "LOGIN"}, {"REQNBR", "LOGIN"}},
  };
  return schema;
}

const std::vector<Index>& Indexes() {
  // Each key goes into the SQL as written. The CAST keys order text numbers numerically. In
  // DEPOSIT_LAST_NUMBER, substr(…, 3) skips the first two characters before the cast, so
  // "FD0000000001" becomes 1.
  static const std::vector<Index> indexes = {
      {"REQUEST_BY_NUMBER", "REQUEST", "\"REQNBR\""},
      {"REQUEST_BY_STATE", "REQUEST", "\"REQSTS\", \"REQNBR\""},
      {"REQUEST_BY_STATE_AND_AMOUNT", "REQUEST", "\"REQSTS\", \"AMOUNT\""},
      {"REQUEST_BY_AMOUNT", "REQUEST", "\"AMOUNT\""},
      {"REQUEST_BY_REFERENCE", "REQUEST", "\"YURREF\""},
      {"REQUEST_BY_EXPECTED_DAY", "REQUEST", "\"EPTDAT\""},
      {"REQUEST_BY_STATE_AND_EXPECTED_DAY", "REQUEST", "\"REQSTS\", \"EPTDAT\""},
      {"REQUEST_LAST_NUMBER", "REQUEST", "CAST(\"REQNBR\" AS INTEGER)"},
      {"REQFIELD_OF_REQUEST", "REQFIELD", "\"REQNBR\", \"NAME\""},
      {"HISTORY_OF_REQUEST", "HISTORY", "\"REQNBR\""},
      {"HISTORY_BY_STAMP", "HISTORY", "\"STAMP\""},
      // A request's last step, found without reading its others: a deposit
      // renewed term after term has one step a term.
      {"HISTORY_LAST_STEP", "HISTORY", "\"REQNBR\", CAST(\"SEQNBR\" AS INTEGER)"},
      {"ATTACHMENT_OF_REQUEST", "ATTACHMENT", "\"REQNBR\""},
      {"ATTACHMENT_BY_FILE", "ATTACHMENT", "\"FILNBR\""},
      {"HOLD_OF_REQUEST", "HOLD", "\"REQNBR\""},
      {"REQLOGIN_OF_REQUEST", "REQLOGIN", "\"REQNBR\""},
      {"ACCOUNT_BY_NUMBER", "ACCOUNT", "\"ACCNBR\""},
      {"OTHERACCOUNT_BY_NUMBER", "OTHERACCOUNT", "\"ACCNBR\""},
      {"DEPOSIT_OF_ACCOUNT", "DEPOSIT", "\"ACCNBR\""},
      {"DEPOSIT_BY_NUMBER", "DEPOSIT", "\"DPTNBR\""},
      {"DEPOSIT_LAST_NUMBER", "DEPOSIT", "CAST(substr(\"DPTNBR\", 3) AS INTEGER)"},
  };
  return indexes;
}

// A cents column is also an amount: "BALANCE" passes both tests, while "INTAMT" passes only
// IsAmount. Any other name, in any case but these exact ones, is neither.
bool IsCents(const std::string& column) { return column == "BALANCE" || column == "FROZEN" || column == "AMOUNT"; }
bool IsAmount(const std::string& column) { return IsCents(column) || column == "AMTAMT" || column == "INTAMT"; }

const Table* FindTable(const std::string& name) {
  // A linear scan that returns the first table with an equal name. The pointer stays valid because
  // the schema is static.
  for (const Table& t : Schema())
    if (name == t.name) return &t;
  // Also null for an empty name.
  return nullptr;
}

std::vector<std::string> TableColumns(const std::string& table) {
  std::vector<std::string> columns;
  // Copies the column names into strings. An unknown table gives an empty list, and every table in
  // the schema has columns, so empty means unknown.
  if (const Table* t = FindTable(table))
    for (const char* c : t->columns) columns.emplace_back(c);
  return columns;
}

}  // namespace kst_client::zovuz
