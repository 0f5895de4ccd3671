/*
 * Money and rates are read as fixed-point text into whole units of their smallest place, and cents
 * are written back as text. ParseFixed is the one parser, and the other readers narrow what it
 * accepts. The Ledger readers throw UnreadableValue naming the table, row and field instead of
 * returning false.
 */
#include "client/zovuz/bank_money.h"

namespace kst_client::zovuz {

// With decimals 2, "12.5" gives whole 12 and fraction 5 at one place; the fraction is padded to
// 50, giving 1250.
bool ParseFixed(std::string_view text, int decimals, long long* units) {
  long long scale = 1;
  for (int d = 0; d < decimals; ++d) scale *= 10;
  // Caps the whole part so that whole times scale stays under about 9e18 and fits a long long.
  const long long limit = 9'000'000'000'000'000'000LL / scale;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long whole = 0;
  int digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    if (whole > limit / 10) return false;
    whole = whole * 10 + (text[i] - '0');
  }
  long long fraction = 0;
  int places = 0;
  if (i < text.size() && text[i] == '.') {
    // Reads at most one digit past decimals, so too many places are refused below rather than
    // rounded.
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9' && places <= decimals; ++i, ++places)
      fraction = fraction * 10 + (text[i] - '0');
  }
  // At least one whole digit is needed, so ".5" and "-" fail, while "12." passes as 1200.
  if (i != text.size() || digits == 0 || places > decimals) return false;
  for (int d = places; d < decimals; ++d) fraction *= 10;
  *units = (whole * scale + fraction) * (negative ? -1 : 1);
  return true;
}

bool ParseCents(const std::string& text, long long* cents) { return ParseFixed(text, 2, cents); }

std::string FormatCents(long long cents) {
  const bool negative = cents < 0;
  // Negating in unsigned arithmetic keeps the magnitude of the smallest long long; -5 gives
  // "-0.05".
  const unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
  std::string text = negative ? "-" : "";
  text += std::to_string(v / 100);
  text += v % 100 < 10 ? ".0" : ".";
  text += std::to_string(v % 100);
  return text;
}

bool ParseRate(std::string_view text, int decimals, long long* units) {
  // ParseFixed takes a sign; a rate has none.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  long long parsed = 0;
  // Zero is refused as well as any sign.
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
  // A leading '+' is refused although ParseFixed accepts it, so "+1.00" fails while "1.00" gives
  // 100.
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
