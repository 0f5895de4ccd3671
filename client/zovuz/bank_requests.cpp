// The bank's requests and approvals: the lists of requests, a request's
// detail and history, and the decisions on waiting requests.
#include <cstdio>
#include <optional>

#include "client/zovuz/bank_money.h"
#include "client/zovuz/bank_transactions.h"

namespace kst_client::zovuz::bank {
namespace {

// A field of the instruction as the client sent it (REQFIELD), by name.
#define KEPT(NAME)                                                                                         \
  "COALESCE((SELECT f.VALUE FROM REQFIELD f WHERE f.REQNBR = r.REQNBR AND f.NAME = '" NAME "' "           \
  "ORDER BY f.rowid DESC LIMIT 1), '') AS " NAME ", "

// The day a request was entered: the day of its first step.
#define ENTERED_ON                                                                   \
  "COALESCE((SELECT substr(h.STAMP, 1, 8) FROM HISTORY h WHERE h.REQNBR = r.REQNBR " \
  "ORDER BY CAST(h.SEQNBR AS INTEGER) LIMIT 1), '')"

// A request as the lists and the detail give it: the request row, the
// account's name, whether the bank holds attachments for it, the payee and
// the receiving side as the instruction named them, and the day it was
// entered. Each comes by the request's number through the ledger's indexes,
// so a row costs the same however many requests the bank holds.
const char kRequestColumns[] =
    "SELECT r.REQNBR, r.TRSCOD, r.REQSTS, COALESCE(r.RTNFLG, '') AS RTNFLG, r.BUSMOD, r.ACCNBR, r.CCYNBR, r.AMOUNT, "
    "r.YURREF, r.OPRNBR, r.EPTDAT, "
    "CASE WHEN EXISTS (SELECT 1 FROM ATTACHMENT t WHERE t.REQNBR = r.REQNBR) THEN 'Y' ELSE 'N' END AS ATHFLG, "
    "COALESCE((SELECT a.ACCNAM FROM ACCOUNT a WHERE a.ACCNBR = r.ACCNBR), '') AS ACCNAM, " KEPT("CRTACC") KEPT("CRTNDR")
        KEPT("CRTCCY") KEPT("CRTAMT") KEPT("BUSNBR") ENTERED_ON " AS OPRDAT FROM REQUEST r ";

#undef KEPT

// A request row as the bank answers it: the amount (kept in cents) as an
// amount, again as APPAMT.
BankFields Answered(BankFields row) {
  std::string amount;
  const std::string number = row.empty() ? "" : row[0].second;
  for (auto& [name, value] : row)
    if (name == "AMOUNT") {
      // A request of nothing, or of less, was never an instruction.
      const long long cents = LedgerCents("REQUEST", "REQNBR=" + number, "AMOUNT", value);
      if (cents <= 0) throw UnreadableValue{"REQUEST", "REQNBR=" + number, "AMOUNT", value, UnreadableValue::Kind::kAbove};
      amount = value = FormatCents(cents);
    }
  row.emplace_back("APPAMT", std::move(amount));
  return row;
}

// A rate in units of 1e-7: the bank's quote ("0.1279000") or the client's
// fixed-point digits of the format "11D7" ("00001279000"); -1 for a text
// that is neither.
long long RateUnits(const std::string& text, bool fixedPoint) {
  long long units = 0;
  if (text.empty() || text[0] < '0' || text[0] > '9') return -1;
  if (fixedPoint)
    return text.size() == 11 && text.find('.') == std::string::npos && ParseFixed(text, 0, &units) ? units : -1;
  return ParseFixed(text, 7, &units) ? units : -1;
}

// The bank's current rate for the request's pair: the debit currency and the
// receiving one the instruction named (or the same); "" for an unknown
// request or a pair the bank does not quote.
std::string QuotedRate(Ledger& l, const std::string& number) {
  const auto request = l.Select("SELECT CCYNBR FROM REQUEST WHERE REQNBR = ?", {number});
  if (request.empty()) return "";
  const std::string from = request[0][0].second;
  const std::string to = RequestField(l, number, "CRTCCY");
  return CurrentRate(l, from, to.empty() ? from : to);
}

// A rate in units of 1e-7 as the bank quotes it: "18.3486239".
std::string QuotedUnits(long long units) {
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%07lld", units / 10'000'000, units % 10'000'000);
  return text;
}

// A request as the bank will book it, for its lists and its detail, in
// place of the figures it was entered with where they no longer hold:
//   a waiting request in two currencies at the bank's current rate of its
//   pair (ReckonAtRate), the rate beside (CURRAT) and RATFLG "Y" where the
//   amounts differ from those it was entered with, with the side that
//   follows the rate (RATSID "CRT" or "APP"); one that can no longer
//   be reckoned stays as entered;
//   a request in one currency receives what it pays: a receiving amount
//   not kept (a request entered before the bank kept one) is its amount;
//   a change of a deposit's maturity instruction debits nothing: its
//   amount is 0.00 (its detail names the deposit's principal).
// `row` is an Answered row of kRequestColumns.
void AsBooked(Ledger& l, BankFields& row) {
  const BankRecord r{"", row};
  const auto set = [&row](const std::string& name, const std::string& value) {
    bool present = false;
    for (auto& [n, v] : row)
      if (n == name) v = value, present = true;
    if (!present) row.emplace_back(name, value);
  };
  const std::string number = r.Get("REQNBR");
  const std::string to = r.Get("CRTCCY");
  if (r.Get("TRSCOD") == "DPST") {
    if (!r.Get("BUSNBR").empty()) {
      set("AMOUNT", "0.00");
      set("APPAMT", "0.00");
    }
    return;
  }
  // A receiving amount kept is read exactly, whatever the request's state
  // (UnreadableValue): the list names one it cannot read.
  if (!r.Get("CRTAMT").empty()) KeptReceiving(number, r.Get("CRTAMT"));
  if (to.empty() || to == r.Get("CCYNBR")) {
    if (r.Get("CRTAMT").empty()) set("CRTAMT", r.Get("AMOUNT"));
    return;
  }
  if (r.Get("REQSTS") != "AUT") return;
  const long long units = RateUnits(QuotedRate(l, number), false);
  Verdict refused;
  const std::optional<AtRate> at = units > 0 ? ReckonAtRate(l, number, units, &refused) : std::nullopt;
  if (!at) return;
  long long entered_paid = 0, entered_received = -1;
  ParseCents(r.Get("AMOUNT"), &entered_paid);
  std::string typed = r.Get("CRTAMT");
  std::erase(typed, ',');
  if (!ParseCents(typed, &entered_received)) entered_received = -1;
  set("AMOUNT", FormatCents(at->paid));
  set("APPAMT", FormatCents(at->paid));
  set("CRTAMT", FormatCents(at->received));
  set("CURRAT", QuotedUnits(units));
  // Only the side the rate moves follows it: the one its maker did not type
  // (RATSID: "CRT" the receiving amount, "APP" the debit amount).
  if (at->paid != entered_paid || at->received != entered_received) {
    set("RATFLG", "Y");
    set("RATSID", at->debit_typed ? "CRT" : "APP");
  }
}

// A request's row of a list holding a value the bank cannot read (`v`):
// the row as kept, an amount that cannot be read left empty, no rate
// beside it, and ERRMSG naming the value as a refusal would (E12).
BankRecord Unreadable(BankFields row, const UnreadableValue& v) {
  std::string paid;
  if (v.table != "REQUEST" || v.field != "AMOUNT") paid = BankRecord{"", Answered(row)}.Get("APPAMT");
  for (auto& [name, value] : row) {
    if (name == "AMOUNT") value = paid;
    if (name == "CRTAMT" && v.table == "REQFIELD") value.clear();
  }
  row.emplace_back("APPAMT", paid);
  row.emplace_back("ERRMSG", UnreadableText(v));
  return {"NTWAUKSTZ", std::move(row)};
}

// The codes of `run`, each `width` letters long ("AUTBNKFINNTE" holds
// "FIN", not "TBN"; letters left over name no code).
std::vector<std::string> Codes(const std::string& run, std::size_t width) {
  std::vector<std::string> codes;
  for (std::size_t at = 0; at + width <= run.size(); at += width) codes.push_back(run.substr(at, width));
  return codes;
}

// An amount bound of a list (MINAMT, MAXAMT) in cents: an amount of zero or
// more, its thousands parted by "," or not. Any other text is refused with
// its reason, never taken for no bound; the reason names the bound as the
// user asked for it.
long long AmountBound(const std::string& field, std::string text) {
  const std::string sent = text;
  std::erase(text, ',');
  const std::string bound = field == "MINAMT" ? Say("金额下限", "The lowest amount") : Say("金额上限", "The highest amount");
  long long cents = 0;
  if (!ParseCents(text, &cents))
    throw Refused{"E11", Say("%1不是金额：\"%2\"", "%1 asked for is not an amount: \"%2\"", {bound, sent})};
  if (cents < 0)
    throw Refused{"E11", Say("%1不能小于零：\"%2\"", "%1 asked for cannot be below zero: \"%2\"", {bound, sent})};
  return cents;
}

// The request lists: the waiting ones for approval or cancellation, every
// request for the query; the conditions narrow them: the transaction type,
// the states (AUTSTR) and the results (RTNSTR, for requests that have one),
// the day entered (DATFLG "A", also when missing) or the expected day ("B")
// between BGNDAT and ENDDAT, the debit amount between MINAMT and MAXAMT, and
// the maker (OPRLGN; thirty "*" stand for anyone). A condition sent empty,
// or not sent, sets no limit; an amount bound that is no amount refuses
// the list (AmountBound). An `owner` lists only that operator's own
// requests, whatever the conditions say. Every condition is part of the
// query, and the days are found by their indexes (the first steps' stamps,
// the expected days), so a narrowed list costs the rows it finds.
void ListRequests(Ledger& l, const std::string& section, bool waitingOnly, const std::string& owner,
                  const BankPackage& request, BankPackage& reply) {
  const BankRecord* c = First(request, section);
  const auto get = [c](const char* field) { return c ? c->Get(field) : std::string(); };
  std::string where = "WHERE 1";
  std::vector<std::string> params;
  const auto narrow = [&](const std::string& condition, const std::vector<std::string>& values) {
    where += " AND " + condition;
    params.insert(params.end(), values.begin(), values.end());
  };
  // One of the codes sent; a run too short to hold one holds none.
  const auto oneOf = [&](const std::string& column, const std::vector<std::string>& codes) {
    std::string marks;
    for (std::size_t i = 0; i < codes.size(); ++i) marks += i ? ", ?" : "?";
    return codes.empty() ? std::string("0") : column + " IN (" + marks + ")";
  };
  if (waitingOnly) narrow("r.REQSTS = 'AUT'", {});
  if (!get("TRSCOD").empty()) narrow("r.TRSCOD = ?", {get("TRSCOD")});
  std::string maker = get("OPRLGN");
  if (maker.find_first_not_of('*') == std::string::npos) maker.clear();
  if (!maker.empty()) narrow("r.OPRNBR = ?", {maker});
  if (!owner.empty()) narrow("r.OPRNBR = ?", {owner});
  // The bounds search what the list shows (AsBooked): a request whose
  // shown amount may not be the one kept -- a waiting one in two
  // currencies, a maturity change -- passes the query and is judged by its
  // shown amount below.
  const char kShownMayDiffer[] =
      "(r.TRSCOD = 'DPST' OR (r.REQSTS = 'AUT' AND EXISTS (SELECT 1 FROM REQFIELD f WHERE f.REQNBR = r.REQNBR AND "
      "f.NAME = 'CRTCCY' AND f.VALUE NOT IN ('', r.CCYNBR))))";
  std::optional<long long> lowest, highest;
  for (const auto& [field, condition] : {std::pair{"MINAMT", "r.AMOUNT >= CAST(? AS INTEGER)"},
                                         std::pair{"MAXAMT", "r.AMOUNT <= CAST(? AS INTEGER)"}}) {
    if (get(field).empty()) continue;
    const long long bound = AmountBound(field, get(field));
    (std::string(field) == "MINAMT" ? lowest : highest) = bound;
    narrow("(" + std::string(condition) + " OR " + kShownMayDiffer + ")", {std::to_string(bound)});
  }
  if (!get("AUTSTR").empty()) narrow(oneOf("r.REQSTS", Codes(get("AUTSTR"), 3)), Codes(get("AUTSTR"), 3));
  if (!get("RTNSTR").empty())
    narrow("(COALESCE(r.RTNFLG, '') = '' OR " + oneOf("r.RTNFLG", Codes(get("RTNSTR"), 1)) + ")",
           Codes(get("RTNSTR"), 1));
  const std::string begin = get("BGNDAT"), end = get("ENDDAT");
  if (get("DATFLG") == "B") {
    // A request without an expected day is before every first day: from
    // a first day on, the day's index finds the rows.
    if (!begin.empty()) narrow("r.EPTDAT >= ?", {begin});
    if (!end.empty()) narrow(begin.empty() ? "COALESCE(r.EPTDAT, '') <= ?" : "r.EPTDAT <= ?", {end});
  } else if (!begin.empty()) {
    // The requests whose first step falls within the days, found from the
    // steps by their stamps (a stamp begins with its day, and no stamp of
    // a later day comes before the last day followed by the byte 0xFF).
    std::string first = "h.STAMP >= ? AND substr(h.STAMP, 1, 8) >= ?";
    std::vector<std::string> values = {begin, begin};
    if (!end.empty()) {
      first += " AND h.STAMP < ? AND substr(h.STAMP, 1, 8) <= ?";
      values.insert(values.end(), {end + "\xFF", end});
    }
    narrow("r.REQNBR IN (SELECT h.REQNBR FROM HISTORY h WHERE " + first +
               " AND h.rowid = (SELECT e.rowid FROM HISTORY e WHERE e.REQNBR = h.REQNBR "
               "ORDER BY CAST(e.SEQNBR AS INTEGER) LIMIT 1))",
           values);
  } else if (!end.empty()) {
    // A request without a step is entered on no day, before every last one.
    narrow(std::string(ENTERED_ON) + " <= ?", {end});
  }
  // Row by row as the ledger reads them: a list of 50,000 requests is never
  // held whole, neither as the ledger's rows nor as the reply's.
  l.Each(std::string(kRequestColumns) + where + " ORDER BY r.REQNBR", params, [&](BankFields&& row) {
    BankRecord shown{"NTWAUKSTZ", {}};
    try {
      shown.fields = Answered(row);
      AsBooked(l, shown.fields);
    } catch (const UnreadableValue& v) {
      // One request the bank cannot read never hides the others: it is
      // listed with what can be read, the value named in its row (ERRMSG,
      // the words of its refusal), never shown as kept or as a guess.
      AddListRow(reply, Unreadable(std::move(row), v));
      return;
    }
    long long amount = 0;
    ParseCents(shown.Get("AMOUNT"), &amount);
    if ((lowest && amount < *lowest) || (highest && amount > *highest)) return;
    AddListRow(reply, std::move(shown));
  });
}

// The requests waiting for a decision; only its maker may cancel one, so
// the list for cancelling holds the operator's own.
void WaitingRequests(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  ListRequests(l, "NTWAUKSTX", true, "", request, reply);
}

void CancellableRequests(Ledger& l, const std::string& oprnbr, const BankPackage& request, BankPackage& reply) {
  ListRequests(l, "NTWAUKSTX", true, oprnbr, request, reply);
}

// The detail: the common fields, and the section of the request's type with
// the instruction's own fields (the bank's number, amount and currency win).
// A request of two currencies that waits shows what its approval would book
// (ReckonAtRate): at the rate the detail is asked at (NTWHKLSTX.CURRAT, the
// "11D7" form an approval sends), else at the bank's current rate, that
// rate beside the amounts (CURRAT); where it cannot be reckoned, as it was
// entered, and refused with why when asked at a rate (the approval's
// question would show no receiving amount).
void RequestDetail(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string number = Need(request, "NTWHKLSTX", "REQNBR");
  auto rows = l.Select(std::string(kRequestColumns) + "WHERE r.REQNBR = ?", {number});
  if (rows.empty()) throw Refused{"E06", Say("无此请求：%1", "No such request: %1", {number})};
  BankRecord common{"NTWHKLSTZ", Answered(std::move(rows[0]))};
  if (!common.Get("CRTAMT").empty()) KeptReceiving(number, common.Get("CRTAMT"));
  BankFields reckoned;
  if (common.Get("REQSTS") == "AUT") {
    const std::string asked = First(request, "NTWHKLSTX")->Get("CURRAT");
    const long long units = asked.empty() ? RateUnits(QuotedRate(l, number), false) : RateUnits(asked, true);
    Verdict refused;
    const std::optional<AtRate> at = units > 0 ? ReckonAtRate(l, number, units, &refused) : std::nullopt;
    // Asked at a rate, for the approval's question: one it cannot be booked
    // at is told with why, never asked with a blank amount.
    if (!at && !asked.empty() && !refused.code.empty())
      throw Refused{refused.code, Say("请求%1无法按汇率%2折算，不能审批：%3",
                                      "Request %1 cannot be converted at the rate %2 and cannot be approved: %3",
                                      {number, QuotedUnits(units), refused.text})};
    if (at) {
      for (auto& [name, value] : common.fields)
        if (name == "AMOUNT" || name == "APPAMT" || name == "CRTAMT")
          value = FormatCents(name == "CRTAMT" ? at->received : at->paid);
      reckoned = {{"CRTAMT", FormatCents(at->received)}, {"CURRAT", QuotedUnits(units)}};
    }
    // A new deposit waiting shows the terms its approval would place it
    // on, however it was entered (the window sends none of them).
    Verdict unplaceable;
    if (const std::optional<DepositTerms> terms = ReckonDeposit(l, number, &unplaceable))
      reckoned = {{"INTRAT", terms->rate},
                  {"INTAMT", FormatCents(terms->interest)},
                  {"VALDAT", terms->value_date},
                  {"FINDAT", terms->maturity_date}};
  }
  // In one currency the payee receives what the account pays, also for a
  // request entered before the bank kept the receiving amount.
  const std::string to = common.Get("CRTCCY");
  if (common.Get("TRSCOD") != "DPST" && common.Get("CRTAMT").empty() && (to.empty() || to == common.Get("CCYNBR")))
    for (auto& [name, value] : common.fields)
      if (name == "CRTAMT") value = common.Get("AMOUNT");
  reply.push_back(common);
  const std::string type = common.Get("TRSCOD");
  const char* section = type == "DPST" ? "NTDPTLSTZ" : type == "TRSF" ? "NTTRFLSTZ" : "NTRMTLSTZ";
  BankRecord detail{section, {{"REQNBR", number}, {"APPAMT", common.Get("APPAMT")}, {"CCYNBR", common.Get("CCYNBR")}}};
  detail.fields.insert(detail.fields.end(), reckoned.begin(), reckoned.end());
  for (const BankFields& field :
       l.Select("SELECT NAME, VALUE FROM REQFIELD WHERE REQNBR = ? ORDER BY rowid", {number})) {
    const std::string& name = field[0].second;
    bool present = false;
    for (const auto& [n, v] : detail.fields) present = present || n == name;
    if (!present) detail.fields.emplace_back(name, field[1].second);
  }
  reply.push_back(std::move(detail));
}

// A step of a request's flow as the user reads it, in the client's
// language; the ledger keeps the bank's own action code. An action the bank
// has no name for goes out as it is kept.
std::string StepName(const std::string& action) {
  static const struct {
    const char* action;
    const char* chinese;
    const char* english;
  } kSteps[] = {
      {"SUBMIT", "提交", "Submitted"}, {"RETURN", "退回", "Returned"},  {"APPROVE", "批准", "Approved"},
      {"REFUSE", "否决", "Refused"},   {"CANCEL", "撤销", "Cancelled"}, {"FAIL", "入账失败", "Booking failed"},
      {"EXPIRE", "过期", "Expired"},
  };
  for (const auto& step : kSteps)
    if (action == step.action) return Say(step.chinese, step.english);
  return action;
}

void RequestHistory(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string number = Need(request, "NTQBSHSTX", "REQNBR");
  if (l.Select("SELECT 1 FROM REQUEST WHERE REQNBR = ?", {number}).empty())
    throw Refused{"E06", Say("无此请求：%1", "No such request: %1", {number})};
  auto steps = l.Select("SELECT h.OPRNBR AS LGNNAM, COALESCE(o.OPRNAM, '') AS USRNAM, "
                      "COALESCE(o.RELNBR, '') AS USRREL, substr(h.STAMP, 1, 8) AS OPRDAT, "
                      "substr(h.STAMP, 9, 6) AS OPRTIM, h.CHANNEL AS OPRCHN, h.ACTION AS OPRALS, "
                      "h.NOTE AS OPRNAR FROM HISTORY h LEFT JOIN OPERATOR o ON o.OPRNBR = h.OPRNBR "
                      "WHERE h.REQNBR = ? ORDER BY CAST(h.SEQNBR AS INTEGER)",
                      {number});
  for (BankFields& step : steps)
    for (auto& [name, value] : step)
      if (name == "OPRALS") value = StepName(value);
  AppendRows(reply, "NTQBSHSTZ", steps);
}

// The rate an approval of a request in two currencies (one paid, another
// received) must send is missing: the reason naming both; "" when it is
// sent, or the request is in one currency.
std::string RateMissing(Ledger& l, const std::string& number, const BankRecord& decision) {
  if (!decision.Get("CURRAT").empty()) return "";
  const auto request = l.Select("SELECT CCYNBR FROM REQUEST WHERE REQNBR = ?", {number});
  const std::string to = RequestField(l, number, "CRTCCY");
  if (request.empty() || to.empty() || to == request[0][0].second) return "";
  return Say("审批两种货币的请求须送来所接受的汇率：%1/%2",
             "An approval of a request in two currencies must send the rate accepted: %1/%2",
             {CurrencyName(l, request[0][0].second), CurrencyName(l, to)});
}

// A rate sent with a request must be the bank's current rate for the
// request's pair: a rate the client fetched before the bank changed it, or
// one meant for another pair, is refused.
bool RateIsCurrent(Ledger& l, const std::string& number, const std::string& sent) {
  const long long quoted = RateUnits(QuotedRate(l, number), false);
  return quoted >= 0 && RateUnits(sent, true) == quoted;
}

// A decision or a cancellation is judged request by request; each request
// gets its own result row, in the order sent.
struct Decision {
  const char* funnam;
  const char* section;
  const char* reply;
};

void Decide(Ledger& l, const std::string& oprnbr, const BankPackage& request, BankPackage& reply,
            const Decision& kind) {
  const bool cancel = std::string(kind.funnam) == "NTCCLKST";
  for (const BankRecord& row : request) {
    if (row.section != kind.section) continue;
    const std::string number = row.Get("REQNBR");
    const auto found = l.Select("SELECT REQSTS, OPRNBR, COALESCE(RTNFLG, '') FROM REQUEST WHERE REQNBR = ?", {number});
    // Its amount is read as its list and detail read it: one the bank cannot
    // read, or none above zero, is named before anything is decided.
    if (!found.empty() && found[0][0].second == "AUT")
      Answered(l.Select(std::string(kRequestColumns) + "WHERE r.REQNBR = ?", {number})[0]);
    Verdict verdict;
    const std::string flag = row.Get("GRTFLG");
    // The row names the request: the reasons do not repeat its number.
    if (!HasRight(l, oprnbr, kind.funnam))
      verdict = {"HKB0011", cancel ? Say("操作员%1无权撤销请求", "Operator %1 holds no right to cancel requests", {oprnbr})
                                   : Say("操作员%1无权审批请求", "Operator %1 holds no right to approve requests", {oprnbr})};
    else if (found.empty())
      verdict = {"HKB0012", Say("无此请求", "No such request")};
    else if (found[0][0].second == "FIN" && found[0][2].second == "D")
      verdict = {"HKB0013", Say("请求已过期：期望日已过仍未审批，银行已终止该请求",
                                "The request has expired: it was not decided by its expected day, and the bank "
                                "ended it")};
    else if (found[0][0].second != "AUT")
      verdict = {"HKB0013", Say("请求状态不允许此操作", "The request's state does not allow this")};
    else if (!cancel && found[0][1].second == oprnbr)
      verdict = {"HKB0014", Say("经办人不能审批自己的请求", "The maker cannot approve his own request")};
    else if (cancel && found[0][1].second != oprnbr)
      verdict = {"HKB0015", Say("只有经办人可以撤销请求", "Only the maker can cancel the request")};
    else if (!cancel && flag != "Y" && flag != "N")
      verdict = {"HKB0016", Say("审批标志无效", "Not a valid approval flag")};
    else if (!row.Get("CURRAT").empty() && !RateIsCurrent(l, number, row.Get("CURRAT")))
      verdict = {"HKB0018", Say("汇率不是银行的当前汇率，请重新审批", "The rate is not the bank's current rate; decide again")};
    else if (const std::string missing = !cancel && flag == "Y" ? RateMissing(l, number, row) : ""; !missing.empty())
      verdict = {"HKB0018", missing};
    // Approved at the rate the approver accepted, or not at all.
    else if (!cancel && flag == "Y" && !row.Get("CURRAT").empty())
      verdict = BookAtRate(l, number, RateUnits(row.Get("CURRAT"), true));
    if (!verdict.code.empty()) {
      // The request's state as it stays, so the client can tell it.
      reply.push_back({kind.reply, {{"REQNBR", number}, {"ERRCOD", verdict.code}, {"ERRTXT", verdict.text},
                                    {"REQSTS", found.empty() ? "" : found[0][0].second},
                                    {"RTNFLG", found.empty() ? "" : found[0][2].second}}});
      continue;
    }
    // A cancelled request is finished with the result "C", so the queries
    // find it among the states and results the client asks for.
    const std::string state = "FIN";
    const Verdict booked =
        Settle(l, number, cancel ? Outcome::kCancelled : flag == "Y" ? Outcome::kApproved : Outcome::kRefused);
    const std::string result = cancel ? "C" : !booked.code.empty() ? "F" : flag == "Y" ? "S" : "R";
    l.Execute("UPDATE REQUEST SET REQSTS = ?, RTNFLG = ? WHERE REQNBR = ?", {state, result, number});
    AddHistory(l, number, oprnbr, cancel ? "CANCEL" : flag == "Y" ? "APPROVE" : "REFUSE", row.Get("GRTDSP"));
    if (!booked.code.empty()) AddHistory(l, number, "", "FAIL", booked.text);
    // The rate the decision was taken at stays with the request, as the bank
    // quotes it, for its detail.
    if (!row.Get("CURRAT").empty()) {
      l.Execute("DELETE FROM REQFIELD WHERE REQNBR = ? AND NAME = 'CURRAT'", {number});
      l.Execute("INSERT INTO REQFIELD (REQNBR, NAME, VALUE) VALUES (?, 'CURRAT', ?)",
                {number, QuotedRate(l, number)});
    }
    // A booking that failed is told with the bank's reason, as the history
    // keeps it: the decision was taken, the request ends failed.
    reply.push_back({kind.reply, {{"REQNBR", number}, {"ERRCOD", "SUC0000"}, {"ERRTXT", booked.text},
                                  {"REQSTS", state}, {"RTNFLG", result}}});
  }
}

}  // namespace

#undef ENTERED_ON

namespace {

// The requests that wait past their expected day, by the index of states
// and expected days: a request without an expected day waits for ever.
const char kOverdue[] = "FROM REQUEST WHERE REQSTS = 'AUT' AND EPTDAT <> '' AND EPTDAT < ?";

std::string Today() { return ServerStamp().substr(0, 8); }

}  // namespace

bool HasOverdue(Ledger& l) { return !l.Select(std::string("SELECT 1 ") + kOverdue + " LIMIT 1", {Today()}).empty(); }

void ExpireOverdue(Ledger& l) {
  for (const BankFields& row :
       l.Select(std::string("SELECT REQNBR, EPTDAT ") + kOverdue + " ORDER BY REQNBR", {Today()})) {
    const std::string& number = row[0].second;
    Settle(l, number, Outcome::kExpired);
    l.Execute("UPDATE REQUEST SET REQSTS = 'FIN', RTNFLG = 'D' WHERE REQNBR = ?", {number});
    AddHistory(l, number, "", "EXPIRE",
               Say("期望日%1已过，未审批", "Not decided by its expected day %1", {row[1].second}));
  }
}

const Transactions& RequestTransactions() {
  static const Transactions table = {
      {"NTWAUKST", {.run = WaitingRequests, .reads_only = true}},
      {"NTWCLKST", {.run = CancellableRequests, .reads_only = true}},
      {"NTKSTTRS",
       {.run = [](Ledger& l, const std::string&, const BankPackage& r,
                  BankPackage& reply) { ListRequests(l, "NTKSTTRSX", false, "", r, reply); },
        .reads_only = true}},
      {"NTWHKLST", {.run = RequestDetail, .reads_only = true}},
      {"NTQBSHST", {.run = RequestHistory, .reads_only = true}},
      {"NTGRTKST",
       {[](Ledger& l, const std::string& o, const BankPackage& r, BankPackage& reply) {
          Decide(l, o, r, reply, {"NTGRTKST", "NTGRTKSTX", "NTOPRRTNZ"});
        },
        true}},
      {"NTCCLKST",
       {[](Ledger& l, const std::string& o, const BankPackage& r, BankPackage& reply) {
          Decide(l, o, r, reply, {"NTCCLKST", "NTCCLKSTX", "NTCCLRTNZ"});
        },
        true}},
  };
  return table;
}

}  // namespace kst_client::zovuz::bank
