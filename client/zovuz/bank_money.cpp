#include "client/zovuz/bank_money.h"

#include "client/zovuz/bank_ledger.h"

namespace kst_client::zovuz {

bool ParseRate(std::string_view text, int decimals, long long* units) {
  // ParseFixed takes a sign; a rate has none.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  long long parsed = 0;
  if (!ParseFixed(text, decimals, &parsed) || parsed <= 0) return false;
  *units = parsed;
  return true;
}

long long LedgerCents(const std::string& table, const std::string& row, const std::string& field,
                      const std::string& value) {
  long long cents = 0;
  // Kept as whole cents: a point would be an amount written in units.
  if (value.find('.') != std::string::npos || !ParseFixed(value, 0, &cents) || value[0] == '+' ||
      cents > kLargestCents || cents < -kLargestCents)
    throw UnreadableValue{table, row, field, value, UnreadableValue::Kind::kCents};
  return cents;
}

long long LedgerAmount(const std::string& table, const std::string& row, const std::string& field,
                       const std::string& value) {
  long long cents = 0;
  if (!ParseCents(value, &cents) || value[0] == '+' || cents > kLargestCents || cents < -kLargestCents)
    throw UnreadableValue{table, row, field, value, UnreadableValue::Kind::kAmount};
  return cents;
}

long long LedgerRate(const std::string& table, const std::string& row, const std::string& field,
                     const std::string& value, int decimals) {
  long long units = 0;
  if (!ParseRate(value, decimals, &units)) throw UnreadableValue{table, row, field, value, UnreadableValue::Kind::kRate};
  return units;
}

}  // namespace kst_client::zovuz
