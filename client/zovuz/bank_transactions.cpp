/*
 * Shared helpers for the bank's transactions. They read a request's sections and required fields,
 * and add reply rows either to the reply or straight into its text while a WrittenRows scope is
 * open on the thread. They also read rates, rights, names and kept fields from the ledger, and
 * convert amounts in 128-bit arithmetic. Finally, they stamp times with the bank's clock, add
 * history steps in sequence, and pick the text's language from the character set. WrittenRows
 * scopes nest like a stack: each constructor installs itself as the innermost scope and its
 * destructor restores the one outside it.
 */
#include "client/zovuz/bank_transactions.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "client/txr/txr_text.h"
#include "client/zovuz/bank_money.h"
#include "client/zovuz/bank_zone.h"
#include "client/zovuz/zovuz.h"
#include "platform/desktop/clock.h"

namespace kst_client::zovuz::bank {

const BankRecord* First(const BankPackage& request, const std::string& section) {
  for (const BankRecord& r : request)
    if (r.section == section) return &r;
  return nullptr;
}

// A missing section and an empty field are refused alike, with E03 naming "section.field".
std::string Need(const BankPackage& request, const std::string& section, const std::string& field) {
  const BankRecord* r = First(request, section);
  const std::string value = r ? r->Get(field) : "";
  if (value.empty())
    throw Refused{"E03", Say("请求缺少字段：%1", "The request lacks the field %1", {section + "." + field})};
  return value;
}

void AppendRows(BankPackage& reply, const std::string& section, const std::vector<BankFields>& rows) {
  for (const BankFields& row : rows) reply.push_back({section, row});
}

namespace {
// The innermost live WrittenRows on this thread; null means list rows go into the reply.
thread_local WrittenRows* t_written = nullptr;
}  // namespace

// Remembers the scope already open, so the destructor can restore it. Scopes must end in the
// reverse of the order they began.
WrittenRows::WrittenRows(std::string& text, int code_page) : text_(&text), code_page_(code_page), outer_(t_written) {
  t_written = this;
}

WrittenRows::~WrittenRows() { t_written = outer_; }

// While a scope is open, `reply` is left untouched and the row is written into the scope's text
// with its code page.
void AddListRow(BankPackage& reply, BankRecord&& row) {
  if (t_written == nullptr)
    reply.push_back(std::move(row));
  else
    AppendRecord(*t_written->text_, row, t_written->code_page_);
}

std::string CurrentRate(Ledger& l, const std::string& from, const std::string& to) {
  // A currency against itself needs no ledger row.
  if (from == to) return "1.0000000";
  const auto rows = l.Select("SELECT CURRAT FROM CROSSRATE WHERE APPCCY = ? AND CRTCCY = ?", {from, to});
  if (rows.empty()) return "";
  // Quoted as it is read: a rate the bank could not read exactly would be
  // quoted, asked back and refused at every approval.
  LedgerRate("CROSSRATE", "APPCCY=" + from + ", CRTCCY=" + to, "CURRAT", rows[0][0].second, 7);
  return rows[0][0].second;
}

bool HasRight(Ledger& l, const std::string& oprnbr, const std::string& funnam) {
  return !l.Select("SELECT 1 FROM OPRRIGHT WHERE OPRNBR = ? AND (FUNNAM = ? OR FUNNAM = '*')", {oprnbr, funnam})
              .empty();
}

std::string CurrencyName(Ledger& l, const std::string& code) {
  // A null or empty CCYNAM counts as no name.
  const auto row = l.Select("SELECT CCYNAM FROM CURRENCY WHERE CCYNBR = ? AND COALESCE(CCYNAM, '') <> ''", {code});
  // A code alone ("港币/29") reads as an amount or a typing slip.
  if (row.empty()) return Say("%1（未知币种）", "%1 (unknown currency)", {code});
  return kst_client::txr::CurrentCharset() == 437 ? kst_client::txr::EnglishName(row[0][0].second)
                                                   : row[0][0].second;
}

bool WholeUnitsOnly(const std::string& code) { return code == "65"; }

// Rates are kept in units of 1e-7, and the product is formed in 128 bits so it cannot wrap. For
// example, 3400.00 HKD (340000) at 1300000 units gives (442000000000 + 5000000) / 10000000 =
// 44200, i.e. 442.00. Going back, 56.49 at the same rate gives 43454, i.e. 434.54.
std::optional<long long> Convert(long long cents, long long units, bool to_receiving, const std::string& into) {
  // A rate of zero or below gives none; this also keeps the reverse conversion from dividing by
  // zero.
  if (units <= 0) return std::nullopt;
  constexpr __int128 kRateScale = 10'000'000;
  const __int128 unit = WholeUnitsOnly(into) ? 100 : 1;
  const __int128 numerator = static_cast<__int128>(cents) * (to_receiving ? units : kRateScale);
  const __int128 denominator = (to_receiving ? kRateScale : static_cast<__int128>(units)) * unit;
  // Adding half the denominator rounds half up for non-negative amounts. Dividing by `unit` and
  // multiplying back gives whole yen: HKD 545.00 at 20.0 gives 10900 yen, kept as 1090000 cents.
  const __int128 converted = (numerator + denominator / 2) / denominator * unit;
  if (converted > kLargestCents) return std::nullopt;
  return static_cast<long long>(converted);
}

std::string BusinessCode(const BankRecord& record) {
  return record.Get("BUSCOD").empty() ? "N20010" : record.Get("BUSCOD");
}

std::string RequestField(Ledger& l, const std::string& number, const std::string& name) {
  // rowid DESC picks the row inserted last when a name was kept more than once.
  const auto row = l.Select("SELECT VALUE FROM REQFIELD WHERE REQNBR = ? AND NAME = ? ORDER BY rowid DESC LIMIT 1",
                            {number, name});
  return row.empty() ? "" : row[0][0].second;
}

std::string ServerStamp() {
  long long diff = 0;
  // The offset applies only when the item exists and the bank takes it. If the text does not
  // parse, `diff` stays 0.
  if (const auto item = kst_client::kv::Data().Item("SYS:BASE:SERVERTIMEDIFFERENT");
      item && BankTakesServerOffset())
    std::sscanf(item->c_str(), "%lld", &diff);
  const std::int64_t now = kst::clock::NowMilliseconds() + diff;
  // Whole seconds, as the stamps keep them: a time before 1970 goes down.
  return StampInZone(BankTimeZone(), now - ((now % 1000) + 1000) % 1000);
}

void AddHistory(Ledger& l, const std::string& number, const std::string& oprnbr, const std::string& action,
                const std::string& note) {
  AddHistoryAt(l, number, oprnbr, action, note, ServerStamp());
}

void AddHistoryAt(Ledger& l, const std::string& number, const std::string& oprnbr, const std::string& action,
                  const std::string& note, const std::string& stamp) {
  // One read gives both the highest sequence number (0 when there are no steps) and the stamp of
  // that last step ("" when there are none).
  const auto last = l.Select(
      "SELECT COALESCE((SELECT MAX(CAST(SEQNBR AS INTEGER)) FROM HISTORY WHERE REQNBR = ?), 0), "
      "COALESCE((SELECT STAMP FROM HISTORY WHERE REQNBR = ? ORDER BY CAST(SEQNBR AS INTEGER) DESC LIMIT 1), '')",
      {number, number});
  // A step comes after the one before it: a shell whose clock lags
  // another's never stamps an approval before the submission it approves.
  const std::string& before = last[0][1].second;
  // The next step is numbered max + 1. Stamps are fixed-width digits, so the text comparison
  // orders them as times: a previous step at "20270105104500" outlasts a new one at
  // "20270105104459". A first step's "" differs in size, so it takes its own stamp.
  l.Execute("INSERT INTO HISTORY (REQNBR, SEQNBR, OPRNBR, ACTION, STAMP, NOTE, CHANNEL) VALUES (?, ?, ?, ?, ?, ?, '1')",
            {number, std::to_string(std::stoll(last[0][0].second) + 1), oprnbr, action,
             before.size() == stamp.size() && before > stamp ? before : stamp, note});
}

std::string Say(std::string_view chinese, std::string_view english, const std::vector<std::string>& args) {
  const std::string_view text = kst_client::txr::CurrentCharset() == 437 ? english : chinese;
  return kst_client::txr::Substitute(text, args);
}

}  // namespace kst_client::zovuz::bank
