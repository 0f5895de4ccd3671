// The bank's instructions: judged, and when accepted kept as a request
// waiting for approval; once decided, booked (fixed deposits) or let go.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>

#include "client/txr/txr.h"
#include "client/zovuz/bank_data.h"
#include "client/zovuz/bank_money.h"
#include "client/zovuz/bank_transactions.h"

namespace kst_client::zovuz::bank {
namespace {

namespace chr = std::chrono;

bool AllDigits(const std::string& text, std::size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A time of the clock as hhmmss.
bool ClockTime(const std::string& text) {
  return AllDigits(text, 6) && std::stoi(text.substr(0, 2)) < 24 && std::stoi(text.substr(2, 2)) < 60 &&
         std::stoi(text.substr(4, 2)) < 60;
}

std::string Amount(const BankRecord& order) {
  return order.Get("APPAMT").empty() ? order.Get("CRTAMT") : order.Get("APPAMT");
}

bool IsDeposit(const BankRecord& order) { return order.Get("TRSCOD") == "DPST"; }
// A deposit's number names the deposit whose maturity instruction changes.
bool IsMaturityChange(const BankRecord& order) { return IsDeposit(order) && !order.Get("BUSNBR").empty(); }

// Sets a field of a record, replacing every earlier value of that name.
void Put(BankRecord& record, const std::string& name, const std::string& value) {
  std::erase_if(record.fields, [&](const auto& field) { return field.first == name; });
  record.fields.emplace_back(name, value);
}

// What an account may still spend: its balance less what is frozen on it
// (the bank's own freezes and what waiting deposits hold). FrozenCents has
// read the freeze before it is added to.
const char kFrozen[] = "CAST(COALESCE(NULLIF(FROZEN, ''), 0) AS INTEGER)";

// An account's balance and freeze as the ledger keeps them, read exactly
// (bank_money.h): an account whose figures cannot be read spends nothing
// on a guess. No such account has nothing.
struct Balances {
  long long balance = 0;
  long long frozen = 0;  // never below zero
};
Balances AccountBalances(Ledger& l, const std::string& account) {
  const auto row = l.Select("SELECT BALANCE, COALESCE(FROZEN, '') FROM ACCOUNT WHERE ACCNBR = ?", {account});
  if (row.empty()) return {};
  const std::string key = "ACCNBR=" + account;
  Balances b;
  b.balance = LedgerCents("ACCOUNT", key, "BALANCE", row[0][0].second);
  b.frozen = FrozenCents(l, account, row[0][1].second);
  return b;
}

long long Available(Ledger& l, const std::string& account) {
  const Balances b = AccountBalances(l, account);
  return b.balance - b.frozen;
}

// An amount in a currency as the bank's texts quote it, as the windows show
// amounts, its thousands grouped: "USD 81,000.51", yen in whole yen
// ("JPY 1,923").
std::string Quoted(Ledger& l, const std::string& currency, long long cents) {
  std::string amount = FormatCents(cents);
  if (WholeUnitsOnly(currency) && cents % 100 == 0) amount.resize(amount.find('.'));
  const std::size_t digits = amount.find_first_of("0123456789");
  for (std::size_t at = std::min(amount.find('.'), amount.size()); at > digits + 3; at -= 3) amount.insert(at - 3, ",");
  return CurrencyName(l, currency) + " " + amount;
}

Verdict NoRate(Ledger& l, const std::string& from, const std::string& to) {
  return {"HKB0005", Say("本行无此货币对的汇率，金额无法换算：%1/%2",
                         "The bank quotes no rate for the currency pair %1/%2: the amount cannot be converted",
                         {CurrencyName(l, from), CurrencyName(l, to)})};
}

// The other side of an amount converted between a pair: none when it comes
// to less than the smallest unit of its currency or to more than the
// largest amount the bank takes, with the verdict saying which.
std::optional<long long> Converted(Ledger& l, long long cents, const std::string& typed, long long units,
                                   bool to_receiving, const std::string& into, Verdict* refused) {
  const std::optional<long long> converted = Convert(cents, units, to_receiving, into);
  if (converted && *converted > 0) return converted;
  const std::vector<std::string> args = {Quoted(l, typed, cents), CurrencyName(l, into)};
  *refused = converted ? Verdict{"HKB0005", Say("金额%1换算成%2不足%2的最小单位",
                                                "The amount %1 comes to less than the smallest unit of %2", args)}
                       : Verdict{"HKB0005", Say("金额%1换算成%2超过本行受理的上限9999999999999.99",
                                                "The amount %1 comes to more in %2 than the largest amount the bank "
                                                "takes, 9999999999999.99",
                                                args)};
  return std::nullopt;
}

// What an instruction takes from its account, in cents of the account's
// currency: its debit amount (APPAMT) as sent, or, when only a receiving
// amount (CRTAMT) in another currency is, that amount converted at the
// bank's current rate for the pair (one unit of the debit currency in the
// receiving one) to the nearest smallest unit of the debit currency. A
// verdict for an amount that is none, not above zero or above the largest
// amount, one with decimals in a currency that has none, a pair of two
// currencies the bank quotes no rate for, and an amount that converts, either
// way, to less than a smallest unit or to more than the largest amount.
Verdict DebitCents(Ledger& l, const BankRecord& order, long long* cents) {
  const std::string amount = Amount(order);
  if (!ParseCents(amount, cents) || *cents <= 0)
    return {"HKB0005", Say("金额无效：%1", "Not a valid amount: %1", {amount})};
  const auto account = l.Select("SELECT CCYNBR FROM ACCOUNT WHERE ACCNBR = ?", {order.Get("ACCNBR")});
  if (account.empty()) return {};
  const std::string from = account[0][0].second;
  const std::string to = order.Get("CRTCCY").empty() ? from : order.Get("CRTCCY");
  const bool debit_typed = !order.Get("APPAMT").empty();
  const std::string typed = debit_typed ? from : to;
  if (*cents > kLargestCents)
    return {"HKB0005", Say("金额超过本行受理的上限9999999999999.99：%1",
                           "The amount is above the largest amount the bank takes, 9999999999999.99: %1",
                           {CurrencyName(l, typed) + " " + amount})};
  if (WholeUnitsOnly(typed) && *cents % 100 != 0)
    return {"HKB0005", Say("%1金额不能有小数：%2", "An amount in %1 takes no decimals: %2",
                           {CurrencyName(l, typed), amount})};
  if (to == from) return {};
  long long units = 0;
  if (!ParseFixed(CurrentRate(l, from, to), 7, &units) || units <= 0) return NoRate(l, from, to);
  Verdict refused;
  const std::optional<long long> other =
      Converted(l, *cents, typed, units, debit_typed, debit_typed ? to : from, &refused);
  if (!other) return refused;
  if (!debit_typed) *cents = *other;
  return {};
}

Verdict JudgeOperatorAndAccount(Ledger& l, const std::string& oprnbr, const std::string& busmod,
                                const BankRecord& order) {
  const std::string buscod = BusinessCode(order);
  if (l.Select("SELECT 1 FROM OPRMODE WHERE OPRNBR = ? AND BUSCOD = ? AND BUSMOD = ?", {oprnbr, buscod, busmod})
          .empty())
    return {"HKB0001", Say("操作员%1无权经办此业务模式：%2/%3", "Operator %1 holds no right to the business mode %2/%3",
                           {oprnbr, buscod, busmod})};

  const std::string account = order.Get("ACCNBR");
  const auto accounts = l.Select(
      "SELECT a.BBKNBR FROM BUSACCOUNT b JOIN ACCOUNT a ON a.ACCNBR = b.ACCNBR "
      "WHERE b.BUSCOD = ? AND b.BUSMOD = ? AND a.ACCNBR = ? AND a.STATUS = 'A'",
      {buscod, busmod, account});
  const std::string branch = order.Get("ACCBBK");
  if (accounts.empty() || (!branch.empty() && branch != accounts[0][0].second))
    return {"HKB0002", Say("付款账号不是本公司此业务模式的账号：%1 %2",
                           "The payer account is no account of the company under this business mode: %1 %2",
                           {branch, account})};
  return {};
}

// A request's state as a user reads it, in the client's language: waiting,
// or finished with its result; a state the bank has no name for goes out
// as it is kept.
std::string StateName(const std::string& state, const std::string& result) {
  static const struct {
    const char* state;
    const char* result;
    const char* chinese;
    const char* english;
  } kStates[] = {
      {"AUT", "", "等待审批", "waiting for approval"},    {"FIN", "S", "完成(成功)", "finished, succeeded"},
      {"FIN", "R", "完成(否决)", "finished, refused"},    {"FIN", "C", "完成(撤销)", "finished, cancelled"},
      {"FIN", "F", "完成(失败)", "finished, not booked"},    {"FIN", "D", "完成(过期)", "finished, expired"},
  };
  for (const auto& named : kStates)
    if (state == named.state && result == named.result) return Say(named.chinese, named.english);
  return result.empty() ? state : state + "/" + result;
}

// What an instruction keeps beside its request row (REQFIELD): each field
// the row does not hold, as sent (the last of a repeated name), and the
// business as judged. ATHFLG is the bank's own answer, not the client's.
BankFields KeptFields(const BankRecord& order) {
  const std::vector<std::string> own = TableColumns("REQUEST");
  BankFields kept;
  const auto keep = [&](const std::string& name, const std::string& value) {
    if (name == "ATHFLG" || std::find(own.begin(), own.end(), name) != own.end() ||
        std::any_of(kept.begin(), kept.end(), [&](const auto& field) { return field.first == name; }))
      return;
    kept.emplace_back(name, value);
  };
  keep("BUSCOD", BusinessCode(order));
  for (const auto& field : order.fields) keep(field.first, order.Get(field.first));
  return kept;
}

// Two texts of an amount field name one amount ("1000", "1,000.00").
bool SameAmount(std::string a, std::string b) {
  std::erase(a, ',');
  std::erase(b, ',');
  long long x = 0, y = 0;
  return ParseCents(a, &x) && ParseCents(b, &y) && x == y;
}

// Whether an instruction's expected date and hour are the moment it is sent
// rather than a choice of the user's: a maturity change takes effect as of
// the bank's clock whatever it says, and a remittance into another currency
// than its account's goes for the hour it is sent in (its window shows no
// date row), so a resend after its hour has turned carries another hour.
bool TimedBySending(Ledger& l, const BankRecord& order) {
  if (IsMaturityChange(order)) return true;
  const std::string to = order.Get("CRTCCY");
  if (IsDeposit(order) || to.empty()) return false;
  const auto account = l.Select("SELECT CCYNBR FROM ACCOUNT WHERE ACCNBR = ?", {order.Get("ACCNBR")});
  return !account.empty() && account[0][0].second != to;
}

// Whether the request that holds a reference is this instruction sent again
// (its reply lost on the way): everything the user chose is the same -- the
// operator, the business mode, the kind, the payer account, the expected
// date, and every field kept beside the request (amounts as amounts), a
// field sent by one and not the other counting as empty. An instruction
// timed by its sending is compared without its expected date and time; a
// maturity change by its deposit and its new instruction.
bool SameInstruction(Ledger& l, const BankFields& held, const std::string& oprnbr, const std::string& busmod,
                     const BankRecord& order) {
  const BankRecord request{"", held};
  const bool timed = TimedBySending(l, order);
  if (request.Get("OPRNBR") != oprnbr || request.Get("BUSMOD") != busmod ||
      request.Get("TRSCOD") != order.Get("TRSCOD") || request.Get("ACCNBR") != order.Get("ACCNBR") ||
      (!timed && request.Get("EPTDAT") != order.Get("EPTDAT")))
    return false;
  std::map<std::string, std::pair<std::string, std::string>> fields;  // name: held, sent
  for (const BankFields& row :
       l.Select("SELECT NAME, VALUE FROM REQFIELD WHERE REQNBR = ? ORDER BY rowid", {request.Get("REQNBR")}))
    fields[row[0].second].first = row[1].second;
  for (const auto& [name, value] : KeptFields(order)) fields[name].second = value;
  // A debit amount's receiving amount is the bank's conversion, which an
  // approval writes in beside the request.
  const bool converted = !fields["APPAMT"].first.empty();
  for (const auto& [name, values] : fields) {
    if (timed && (name == "EPTTIM" || name == "C_EPTTIM")) continue;
    // The rate is the bank's quote, which a decision writes in beside the
    // request: no choice of the user's.
    if (name == "CURRAT") continue;
    if (converted && (name == "CRTAMT" || name == "C_CRTAMT")) continue;
    const bool amount = name == "APPAMT" || name == "CRTAMT" || name == "C_APPAMT" || name == "C_CRTAMT";
    if (values.first != values.second && !(amount && SameAmount(values.first, values.second))) return false;
  }
  return true;
}

// "yyyymmddhhnnss" as a person reads it: "2027-01-05 10:45:00"; another
// text stays as it is.
std::string StampText(const std::string& stamp) {
  if (!AllDigits(stamp, 14)) return stamp;
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(8, 2) + ":" +
         stamp.substr(10, 2) + ":" + stamp.substr(12, 2);
}

// When and by which login a request was entered, as the held answer says
// it: "2027-01-05 10:45:00由本登录提交". A login is named by the first
// eight digits of its number; a request kept without one (the bank data's,
// or one booked before the bank kept logins) came by another login.
std::string EnteredBy(Ledger& l, const std::string& number, const std::string& login) {
  const auto stamp = l.Select(
      "SELECT STAMP FROM HISTORY WHERE REQNBR = ? AND ACTION = 'SUBMIT' ORDER BY CAST(SEQNBR AS INTEGER) LIMIT 1",
      {number});
  const auto came = l.Select("SELECT LOGIN FROM REQLOGIN WHERE REQNBR = ? LIMIT 1", {number});
  const std::string by = came.empty() ? Say("另一登录", "another login")
                         : came[0][0].second == login
                             ? Say("本登录", "this login")
                             : Say("另一登录（%1）", "another login (%1)", {came[0][0].second.substr(0, 8)});
  if (stamp.empty()) return Say("由%1提交", "entered by %1", {by});
  return Say("%1由%2提交", "entered %1 by %2", {StampText(stamp[0][0].second), by});
}

// A reference already used is refused, so that an instruction sent again
// (its reply lost on the way) is not booked twice, whatever shell or login
// sends it: the bank knows an instruction by its operator, its reference
// and its content. The same instruction is told held: the request that
// holds the reference, its state, and when and by which login it was
// entered, so that the user learns the instruction is there, not that it
// failed, and sees it when it was someone else's; one truly meant twice
// goes under a new reference, as the answer says. A different instruction
// under that reference (two machines in the same second, a reference typed)
// is told that nothing was booked, naming the request that holds it.
Verdict JudgeReference(Ledger& l, const std::string& oprnbr, const std::string& login, const std::string& busmod,
                       const BankRecord& order) {
  const std::string reference = order.Get("YURREF");
  if (reference.empty()) return {"HKB0006", Say("业务参考号为空。", "The business reference is empty.")};
  const auto holder = l.Select(
      "SELECT REQNBR, REQSTS, COALESCE(RTNFLG, '') AS RTNFLG, TRSCOD, BUSMOD, ACCNBR, EPTDAT, OPRNBR FROM REQUEST "
      "WHERE YURREF = ? ORDER BY REQNBR LIMIT 1",
      {reference});
  if (holder.empty()) return {};
  const std::string number = holder[0][0].second;
  if (!SameInstruction(l, holder[0], oprnbr, busmod, order))
    return {"HKB0019", Say("业务参考号%1已被另一笔指令（请求%2）使用：本笔指令未入账，请用新的业务参考号重新提交",
                           "The business reference %1 belongs to another instruction, request %2: this one was not "
                           "booked; send it again with a new reference",
                           {reference, number})};
  const std::string state = holder[0][1].second;
  const std::string result = holder[0][2].second;
  return {"HKB0006",
          Say("业务参考号%1已被请求%2使用，%3，%4：未再次入账；如确需再次提交相同的指令，请使用新的业务参考号",
              "The business reference %1 is already used by request %2, %3, %4: it was not booked again; to send "
              "the same instruction once more, use a new reference",
              {reference, number, StateName(state, result), EnteredBy(l, number, login)}),
          {{"REQNBR", number}, {"REQSTS", state}, {"RTNFLG", result}}};
}

// A transfer within the bank pays an open account the bank holds: one of the
// company's own or of another customer's, other than the account it pays
// from (which would hold the amount and book nothing). Any other account
// would be paid to no one.
Verdict JudgePayeeWithinBank(Ledger& l, const BankRecord& order) {
  if (order.Get("TRSCOD") != "TRSF") return {};
  const std::string account = order.Get("CRTACC");
  if (account == order.Get("ACCNBR"))
    return {"HKB0021", Say("收款账号与付款账号相同：%1；行内转账须转入另一账户",
                           "The payee account is the paying account itself: %1; a transfer within the bank pays "
                           "another account",
                           {account})};
  if (!l.Select("SELECT 1 FROM ACCOUNT WHERE ACCNBR = ? AND STATUS = 'A' UNION ALL "
                "SELECT 1 FROM OTHERACCOUNT WHERE ACCNBR = ? AND STATUS = 'A'",
                {account, account})
           .empty())
    return {};
  return {"HKB0021", Say("收款账号不是本行的有效账户：%1", "The payee account is no open account of the bank: %1",
                         {account})};
}

// The bank's Hong Kong branch: it and the sub-branches under it are no
// mainland branch.
constexpr const char kHongKongBranch[] = "81";

// A remittance to the bank's mainland branches pays at one of them: a payee
// branch (BRNBBK, else the branch named in BNKNDR) that is the Hong Kong
// branch or one of its sub-branches is refused, naming it.
Verdict JudgeMainlandBranch(Ledger& l, const BankRecord& order) {
  if (order.Get("TRSCOD") != "RMTI") return {};
  const std::string code = order.Get("BRNBBK");
  const auto branch = code.empty() ? l.Select("SELECT MNUCOD, MNUFAT, MNUNAM FROM BRANCH WHERE MNUNAM = ?",
                                              {order.Get("BNKNDR")})
                                   : l.Select("SELECT MNUCOD, MNUFAT, MNUNAM FROM BRANCH WHERE MNUCOD = ?", {code});
  if (branch.empty() || (branch[0][0].second != kHongKongBranch && branch[0][1].second != kHongKongBranch)) return {};
  const std::string name = branch[0][2].second;
  return {"HKB0022", Say("收款行不是本行的内地分行：%1", "The payee's branch is no mainland branch of the bank: %1",
                         {kst_client::txr::CurrentCharset() == 437 ? kst_client::txr::EnglishName(name) : name})};
}

// An amount over what the account may still spend, quoted in the account's
// currency, with what it may spend: what the clerk can change.
Verdict Unaffordable(Ledger& l, const std::string& account, long long cents) {
  const auto currency = l.Select("SELECT CCYNBR FROM ACCOUNT WHERE ACCNBR = ?", {account});
  const std::string code = currency.empty() ? "" : currency[0][0].second;
  return {"HKB0005", Say("金额超过账户可用余额：%1；可用余额：%2",
                         "The amount exceeds what the account may spend: %1; it may spend %2",
                         {Quoted(l, code, cents), Quoted(l, code, std::max(Available(l, account), 0LL))})};
}

// `cents` gets what the instruction takes from its account (DebitCents).
Verdict JudgeInstruction(Ledger& l, const std::string& oprnbr, const std::string& login, const std::string& busmod,
                         const BankRecord& order, long long* cents) {
  const Verdict who = JudgeOperatorAndAccount(l, oprnbr, busmod, order);
  if (!who.code.empty()) return who;
  // Before anything that may have changed since the reference was first
  // sent (the hour, the balance): a resend is told it is booked.
  const Verdict reference = JudgeReference(l, oprnbr, login, busmod, order);
  if (!reference.code.empty()) return reference;
  const Verdict payee = JudgePayeeWithinBank(l, order);
  if (!payee.code.empty()) return payee;
  const Verdict branch = JudgeMainlandBranch(l, order);
  if (!branch.code.empty()) return branch;

  const std::string date = order.Get("EPTDAT");
  const std::string time = order.Get("EPTTIM");
  if (!IsCalendarDay(date) || !ClockTime(time) || time < "090000" || time > "160000")
    return {"HKB0003", Say("期望日期时间须在09:00至16:00之间：%1 %2",
                           "The expected date and time must fall between 09:00 and 16:00: %1 %2", {date, time})};
  // Judged by the whole hour, as the client offers it: at 10:45, 10:00 of
  // the same day is still on time.
  const std::string now = ServerStamp();
  if (date + time < now.substr(0, 10) + "0000")
    return {"HKB0004", Say("期望日期时间已过：%1 %2", "The expected date and time have passed: %1 %2", {date, time})};

  const Verdict debit = DebitCents(l, order, cents);
  if (!debit.code.empty()) return debit;
  // What waiting deposits and the bank hold on the account is not there to
  // spend again.
  if (*cents > Available(l, order.Get("ACCNBR")))
    return Unaffordable(l, order.Get("ACCNBR"), *cents);
  return {};
}

// --- fixed deposits ----------------------------------------------------------

const char kRunningDeposit[] = "LDE 存续中";
const char kMaturedDeposit[] = "LDM 已到期";

// A deposit's interest for its days on a 365-day year, at a rate in
// ten-thousandths of a percent, to the smallest unit of its currency: a
// cent, or a whole yen.
long long TermInterest(long long principal, long long rate_units, long long days, const std::string& currency) {
  const __int128 unit = WholeUnitsOnly(currency) ? 100 : 1;
  const __int128 scaled = static_cast<__int128>(principal) * rate_units * days;
  const __int128 divisor = static_cast<__int128>(365) * 100 * 10000 * unit;
  return static_cast<long long>((scaled + divisor / 2) / divisor * unit);
}


chr::sys_days Day(const std::string& yyyymmdd) {
  return chr::sys_days(chr::year(std::stoi(yyyymmdd.substr(0, 4))) /
                       chr::month(static_cast<unsigned>(std::stoi(yyyymmdd.substr(4, 2)))) /
                       chr::day(static_cast<unsigned>(std::stoi(yyyymmdd.substr(6, 2)))));
}

std::string Text(chr::sys_days day) {
  const chr::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

// The bank works Monday to Friday.
bool WorkingDay(chr::sys_days day) {
  const chr::weekday w(day);
  return w != chr::Saturday && w != chr::Sunday;
}

chr::sys_days NextWorkingDay(chr::sys_days day) {
  do day += chr::days(1);
  while (!WorkingDay(day));
  return day;
}

// When an instruction the bank receives at `stamp` takes effect, as date and
// time: within the day's hours at once, before them at 09:00, after the
// cut-off (16:00) or on a day the bank is closed at 09:00 of the next
// working day.
std::pair<std::string, std::string> EffectiveAt(const std::string& stamp) {
  const std::string date = stamp.substr(0, 8);
  const std::string time = stamp.substr(8, 6);
  if (WorkingDay(Day(date)) && time <= "160000") return {date, time < "090000" ? "090000" : time};
  return {Text(NextWorkingDay(Day(date))), "090000"};
}

// An instruction expected on a day the bank is closed, at an hour it
// would take on a working day, is taken for 09:00 of the next working day,
// as a maturity change sent then takes effect (EffectiveAt): one calendar
// for every instruction. Any other date and hour stay as sent, for the
// judge to refuse.
void ToWorkingDay(BankRecord& order) {
  const std::string date = order.Get("EPTDAT");
  const std::string time = order.Get("EPTTIM");
  if (!IsCalendarDay(date) || WorkingDay(Day(date)) || !ClockTime(time) || time < "090000" || time > "160000")
    return;
  Put(order, "EPTDAT", Text(NextWorkingDay(Day(date))));
  Put(order, "EPTTIM", "090000");
}

// A term as its client names it, in the client's language: "D07" 七天
// (7 days), "M06" 六个月 (6 months), "Y01" 一年 (1 year); a text that is no
// such term stays as it is.
std::string TermName(const std::string& term) {
  static const char* const kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  if (term.size() < 2 || !AllDigits(term.substr(1), term.size() - 1)) return term;
  const int count = std::stoi(term.substr(1));
  if (count < 1 || count > 99) return term;
  std::string chinese = count == 2 ? "两" : "";
  if (chinese.empty()) {
    if (count >= 20) chinese += kDigits[count / 10];
    if (count >= 10) chinese += "十";
    chinese += kDigits[count % 10];
  }
  const std::string number = std::to_string(count) + " ";
  const char* plural = count == 1 ? "" : "s";
  if (term[0] == 'D') return Say(chinese + "天", number + "day" + plural);
  if (term[0] == 'M') return Say(chinese + "个月", number + "month" + plural);
  if (term[0] == 'Y') return Say(chinese + "年", number + "year" + plural);
  return term;
}

// The end of a term ("D07" seven days, "M03" three months, "Y01" one year)
// from its first day; a month's missing day is its last. None for a term
// that is no such text.
std::optional<chr::sys_days> TermEnd(chr::sys_days start, const std::string& term) {
  if (term.size() < 2 || !AllDigits(term.substr(1), term.size() - 1)) return std::nullopt;
  const int count = std::stoi(term.substr(1));
  chr::year_month_day date(start);
  if (term[0] == 'D') return start + chr::days(count);
  if (term[0] == 'M') date += chr::months(count);
  else if (term[0] == 'Y') date += chr::years(count);
  else return std::nullopt;
  if (!date.ok()) date = date.year() / date.month() / chr::last;
  return chr::sys_days(date);
}

// The bank's own rate for a principal: the first tier of the term, in the
// bank data's order, whose bound (inclusive, as an amount) is not below it;
// in ten-thousandths of a percent, with its text as the bank quotes it. A
// tier whose bound or rate cannot be read is named, never passed over: the
// next tier's rate would be a guess.
struct TierRate {
  std::string text;
  long long units = 0;
};
std::optional<TierRate> DepositRate(Ledger& l, const std::string& currency, const std::string& term,
                                    long long cents) {
  for (const BankFields& tier : l.Select("SELECT rowid, AMTAMT, INTRAT FROM INTRATE WHERE CCYNBR = ? AND "
                                         "DPSTXT = ? ORDER BY rowid",
                                         {currency, term})) {
    const std::string row = "rowid " + tier[0].second + " (CCYNBR=" + currency + ", DPSTXT=" + term + ")";
    const long long bound = LedgerAmount("INTRATE", row, "AMTAMT", tier[1].second);
    const long long units = LedgerRate("INTRATE", row, "INTRAT", tier[2].second, 4);
    if (cents <= bound) return TierRate{tier[2].second, units};
  }
  return std::nullopt;
}

// The maturity instruction and the account it pays to: A principal and
// interest to DPTACC, B interest to INTACC, C all renewed; an account named
// must be an open account of the bank.
Verdict JudgeMaturity(Ledger& l, const BankRecord& order) {
  const std::string flag = order.Get("RSTFLG");
  const std::string account = flag == "A" ? order.Get("DPTACC") : flag == "B" ? order.Get("INTACC") : "";
  const bool known = flag == "A" || flag == "B" || flag == "C";
  if (!known || ((flag == "A" || flag == "B") &&
                 l.Select("SELECT 1 FROM ACCOUNT WHERE ACCNBR = ? AND STATUS = 'A'", {account}).empty()))
    return {"HKB0017", Say("到期指示无效：%1 %2", "Not a valid maturity instruction: %1 %2", {flag, account})};
  return {};
}

// What a new fixed deposit needs beyond any instruction (whose principal is
// within what the account may still spend): a deposit in the account's own
// currency, a term the bank offers in it, and a maturity instruction.
Verdict JudgeNewDeposit(Ledger& l, const BankRecord& order, long long cents) {
  const std::string account = order.Get("ACCNBR");
  const auto currency = l.Select("SELECT CCYNBR FROM ACCOUNT WHERE ACCNBR = ?", {account});
  if (order.Get("CCYNBR") != currency[0][0].second)
    return {"HKB0007", Say("存款币种与付款账户的币种不符：%1", "The deposit's currency is not the account's: %1",
                           {CurrencyName(l, order.Get("CCYNBR"))})};
  if (l.Select("SELECT 1 FROM INTRATE WHERE CCYNBR = ? AND DPSTXT = ?", {currency[0][0].second, order.Get("DPSTXT")})
          .empty())
    return {"HKB0008", Say("本行不提供此币种的此存期：%1", "The bank offers no such term in this currency: %1",
                           {TermName(order.Get("DPSTXT"))})};
  // The rate its approval would place it at is read now: a tier the bank
  // cannot read is named (E12), never taken on the next tier's word.
  DepositRate(l, currency[0][0].second, order.Get("DPSTXT"), cents);
  return JudgeMaturity(l, order);
}

// A changed maturity instruction: the deposit is the account's and its
// status lets the instruction change, and it takes effect before the
// maturity date (the change is taken as of the bank's clock, so one sent
// after the cut-off counts for the next working day). The principal is the
// deposit's own, not spent again. `order` gets the effective date and time.
Verdict JudgeMaturityChange(Ledger& l, const std::string& oprnbr, const std::string& login,
                            const std::string& busmod, BankRecord& order, long long* cents) {
  const Verdict who = JudgeOperatorAndAccount(l, oprnbr, busmod, order);
  if (!who.code.empty()) return who;
  const Verdict reference = JudgeReference(l, oprnbr, login, busmod, order);
  if (!reference.code.empty()) return reference;
  const std::string number = order.Get("BUSNBR");
  const auto deposit = l.Select("SELECT AMOUNT, MATDAT, COALESCE(RCDSTS, '') FROM DEPOSIT WHERE DPTNBR = ? AND ACCNBR = ?",
                                {number, order.Get("ACCNBR")});
  if (deposit.empty())
    return {"HKB0009", Say("付款账户无此定期存款：%1", "The account holds no such fixed deposit: %1", {number})};
  const auto [date, time] = EffectiveAt(ServerStamp());
  if (deposit[0][2].second.rfind("LDE", 0) != 0 || date >= deposit[0][1].second)
    return {"HKB0010", Say("此定期存款的到期指示已不能修改：%1",
                           "The maturity instruction of this deposit can no longer be changed: %1", {number})};
  const Verdict maturity = JudgeMaturity(l, order);
  if (!maturity.code.empty()) return maturity;
  *cents = LedgerCents("DEPOSIT", "DPTNBR=" + number, "AMOUNT", deposit[0][0].second);
  Put(order, "EPTDAT", date);
  Put(order, "EPTTIM", time);
  return {};
}

// An approved new deposit: the principal leaves the balance and the deposit
// runs as ReckonDeposit reckons it.
Verdict PlaceDeposit(Ledger& l, const std::string& number, const BankFields& request) {
  const BankRecord r{"", request};
  const std::string account = r.Get("ACCNBR");
  Verdict refused;
  const std::optional<DepositTerms> terms = ReckonDeposit(l, number, &refused);
  if (!terms) return refused;
  const long long cents = terms->principal;
  if (cents > Available(l, account))
    return {"HKB0005", Say("账户可用余额不足，存款未能入账：%1",
                           "The account cannot pay the principal; the deposit was not placed: %1",
                           {Quoted(l, r.Get("CCYNBR"), cents)})};
  const std::string term = RequestField(l, number, "DPSTXT");
  const auto last = l.Select("SELECT COALESCE(MAX(CAST(substr(DPTNBR, 3) AS INTEGER)), 0) FROM DEPOSIT");
  char deposit[32];
  std::snprintf(deposit, sizeof deposit, "FD%010lld", std::stoll(last[0][0].second) + 1);
  l.Execute("INSERT INTO DEPOSIT (DPTNBR, ACCNBR, CCYNBR, AMOUNT, DPSTXT, INTRAT, VALDAT, MATDAT, STATUS, INTAMT, "
            "RCDSTS, RSTFLG, DPTACC, INTACC) VALUES (?, ?, ?, CAST(? AS INTEGER), ?, ?, ?, ?, 'A', ?, ?, ?, ?, ?)",
            {deposit, account, r.Get("CCYNBR"), std::to_string(cents), term, terms->rate, terms->value_date,
             terms->maturity_date, FormatCents(terms->interest), kRunningDeposit, RequestField(l, number, "RSTFLG"),
             RequestField(l, number, "DPTACC"), RequestField(l, number, "INTACC")});
  l.Execute("UPDATE ACCOUNT SET BALANCE = CAST(BALANCE AS INTEGER) - CAST(? AS INTEGER) WHERE ACCNBR = ?",
            {std::to_string(cents), account});
  return {};
}

// An approved change of a maturity instruction, if the deposit still allows
// it on the day it takes effect.
Verdict ChangeMaturity(Ledger& l, const std::string& number, const BankFields& request) {
  const BankRecord r{"", request};
  const std::string deposit = RequestField(l, number, "BUSNBR");
  const auto found = l.Select("SELECT COALESCE(RCDSTS, ''), MATDAT FROM DEPOSIT WHERE DPTNBR = ? AND ACCNBR = ?",
                              {deposit, r.Get("ACCNBR")});
  if (found.empty())
    return {"HKB0009", Say("付款账户无此定期存款：%1", "The account holds no such fixed deposit: %1", {deposit})};
  const std::string effective = std::max(r.Get("EPTDAT"), EffectiveAt(ServerStamp()).first);
  if (found[0][0].second.rfind("LDE", 0) != 0 || effective >= found[0][1].second)
    return {"HKB0010", Say("此定期存款的到期指示已不能修改：%1",
                           "The maturity instruction of this deposit can no longer be changed: %1", {deposit})};
  l.Execute("UPDATE DEPOSIT SET RSTFLG = ?, DPTACC = ?, INTACC = ? WHERE DPTNBR = ?",
            {RequestField(l, number, "RSTFLG"), RequestField(l, number, "DPTACC"), RequestField(l, number, "INTACC"),
             deposit});
  return {};
}

// Every field of an accepted instruction that the request row does not hold
// is kept for the request's detail, as sent (the bank neither checks nor
// escapes these texts).
void KeepInstructionFields(Ledger& l, const std::string& number, const BankRecord& order) {
  for (const auto& [name, value] : KeptFields(order))
    l.Execute("INSERT INTO REQFIELD (REQNBR, NAME, VALUE) VALUES (?, ?, ?)", {number, name, value});
}

// An instruction the bank accepts becomes a request waiting for approval; a
// new fixed deposit holds its principal on the account until then.
void SubmitInstruction(Ledger& l, const std::string& oprnbr, const std::string& login, const BankPackage& request,
                       BankPackage& reply) {
  const std::string busmod = Need(request, "NTOPRMODX", "BUSMOD");
  const BankRecord* sent = First(request, "NTOPRKSTX");
  if (!sent) throw Refused{"E03", Say("请求缺少字段：%1", "The request lacks the field %1", {"NTOPRKSTX"})};
  BankRecord order = *sent;
  long long cents = 0;
  Verdict verdict;
  if (IsMaturityChange(order)) {
    verdict = JudgeMaturityChange(l, oprnbr, login, busmod, order, &cents);
  } else {
    ToWorkingDay(order);
    verdict = JudgeInstruction(l, oprnbr, login, busmod, order, &cents);
    if (verdict.code.empty() && IsDeposit(order)) verdict = JudgeNewDeposit(l, order, cents);
  }
  if (!verdict.code.empty()) {
    BankRecord result{"NTKSTRTNZ", {{"ERRCOD", verdict.code}, {"ERRTXT", verdict.text}, {"OPRSQN", "OPR"}}};
    result.fields.insert(result.fields.end(), verdict.fields.begin(), verdict.fields.end());
    reply.push_back(result);
    return;
  }
  const auto last = l.Select("SELECT COALESCE(MAX(CAST(REQNBR AS INTEGER)), 0) FROM REQUEST");
  char number[32];
  std::snprintf(number, sizeof number, "%010lld", std::stoll(last[0][0].second) + 1);
  const std::string account = order.Get("ACCNBR");
  const auto currency = l.Select("SELECT CCYNBR FROM ACCOUNT WHERE ACCNBR = ?", {account});
  l.Execute("INSERT INTO REQUEST (REQNBR, TRSCOD, BUSMOD, ACCNBR, CCYNBR, AMOUNT, YURREF, REQSTS, OPRNBR, EPTDAT, "
            "RTNFLG) VALUES (?, ?, ?, ?, ?, ?, ?, 'AUT', ?, ?, '')",
            {number, order.Get("TRSCOD"), busmod, account, currency[0][0].second, std::to_string(cents),
             order.Get("YURREF"), oprnbr, order.Get("EPTDAT")});
  // In the account's own currency the payee receives what the account pays:
  // the request keeps that as its receiving amount when the client sent
  // none, so that its lists and detail show it.
  if (!IsDeposit(order) && order.Get("CRTAMT").empty() && !order.Get("APPAMT").empty() &&
      (order.Get("CRTCCY").empty() || order.Get("CRTCCY") == currency[0][0].second))
    Put(order, "CRTAMT", FormatCents(cents));
  KeepInstructionFields(l, number, order);
  l.Execute("INSERT INTO REQLOGIN (REQNBR, LOGIN) VALUES (?, ?)", {number, login});
  if (IsDeposit(order) && !IsMaturityChange(order)) {
    l.Execute("INSERT INTO HOLD (REQNBR, ACCNBR, AMOUNT) VALUES (?, ?, CAST(? AS INTEGER))",
              {number, account, std::to_string(cents)});
    l.Execute(std::string("UPDATE ACCOUNT SET FROZEN = ") + kFrozen + " + CAST(? AS INTEGER) WHERE ACCNBR = ?",
              {std::to_string(cents), account});
  }
  AddHistory(l, number, oprnbr, "SUBMIT", "");
  const auto name = l.Select("SELECT OPRNAM FROM OPERATOR WHERE OPRNBR = ?", {oprnbr});
  reply.push_back({"NTKSTRTNZ",
                   {{"ERRCOD", "SUC0000"}, {"ERRTXT", ""}, {"REQNBR", number}, {"REQSTA", "AUT"}, {"REQSTS", "AUT"},
                    {"OPRSQN", "OPR"}, {"OPRALS", name.empty() ? "" : name[0][0].second}, {"RTNFLG", ""},
                    {"EPTDAT", order.Get("EPTDAT")}, {"EPTTIM", order.Get("EPTTIM")}}});
}

}  // namespace

long long FrozenCents(Ledger& l, const std::string& account, const std::string& value) {
  const std::string key = "ACCNBR=" + account;
  // Below zero it would let the account spend money it does not have;
  // empty where a hold lies, spend what the hold keeps for its request.
  if (value.empty()) {
    if (!l.Select("SELECT 1 FROM HOLD WHERE ACCNBR = ? LIMIT 1", {account}).empty())
      throw UnreadableValue{"ACCOUNT", key, "FROZEN", value, UnreadableValue::Kind::kFrozen};
    return 0;
  }
  const long long cents = LedgerCents("ACCOUNT", key, "FROZEN", value);
  if (cents < 0) throw UnreadableValue{"ACCOUNT", key, "FROZEN", value, UnreadableValue::Kind::kFrozen};
  return cents;
}

Verdict Settle(Ledger& l, const std::string& number, Outcome outcome) {
  // What the request held goes back to the account whatever the outcome;
  // an approved deposit then spends it.
  // Read exactly, both: a hold written in units would give back a
  // hundredth of it and leave the rest frozen for good.
  // A hold is what its request holds: one of another amount (written in
  // units, where SQLite keeps "5000.00" as 5000 cents) is named.
  const auto requested = l.Select("SELECT AMOUNT FROM REQUEST WHERE REQNBR = ?", {number});
  for (const BankFields& held : l.Select("SELECT rowid, ACCNBR, AMOUNT FROM HOLD WHERE REQNBR = ?", {number})) {
    const std::string row = "rowid " + held[0].second + " (REQNBR=" + number + ")";
    const long long amount = LedgerCents("HOLD", row, "AMOUNT", held[2].second);
    if (!requested.empty() &&
        amount != LedgerCents("REQUEST", "REQNBR=" + number, "AMOUNT", requested[0][0].second))
      throw UnreadableValue{"HOLD", row, "AMOUNT", held[2].second, UnreadableValue::Kind::kHeld};
    const long long frozen = AccountBalances(l, held[1].second).frozen;
    const long long left = std::max(0LL, frozen - amount);
    l.Execute("UPDATE ACCOUNT SET FROZEN = NULLIF(CAST(? AS INTEGER), 0) WHERE ACCNBR = ?",
              {std::to_string(left), held[1].second});
  }
  l.Execute("DELETE FROM HOLD WHERE REQNBR = ?", {number});
  if (outcome != Outcome::kApproved) return {};
  const auto request = l.Select("SELECT TRSCOD, ACCNBR, CCYNBR, AMOUNT, EPTDAT FROM REQUEST WHERE REQNBR = ?", {number});
  if (request.empty() || request[0][0].second != "DPST") return {};
  return RequestField(l, number, "BUSNBR").empty() ? PlaceDeposit(l, number, request[0])
                                                    : ChangeMaturity(l, number, request[0]);
}

std::optional<DepositTerms> ReckonDeposit(Ledger& l, const std::string& number, Verdict* refused) {
  const auto request =
      l.Select("SELECT CCYNBR, AMOUNT, COALESCE(EPTDAT, ''), TRSCOD FROM REQUEST WHERE REQNBR = ?", {number});
  if (request.empty() || request[0][3].second != "DPST" || !RequestField(l, number, "BUSNBR").empty())
    return std::nullopt;
  const std::string currency = request[0][0].second;
  DepositTerms terms;
  terms.principal = LedgerCents("REQUEST", "REQNBR=" + number, "AMOUNT", request[0][1].second);
  // A ledger made before its data was checked may hold a principal that is
  // none: no deposit of it is placed.
  if (terms.principal <= 0) {
    *refused = {"HKB0005", Say("金额无效，存款未能入账：%1", "Not a valid amount; the deposit was not placed: %1",
                               {Quoted(l, currency, terms.principal)})};
    return std::nullopt;
  }
  const std::string term = RequestField(l, number, "DPSTXT");
  const std::optional<TierRate> rate = DepositRate(l, currency, term, terms.principal);
  const std::string start = std::max(request[0][2].second, ServerStamp().substr(0, 8));
  const std::optional<chr::sys_days> end = IsCalendarDay(start) ? TermEnd(Day(start), term) : std::nullopt;
  if (!end || !rate) {
    *refused = {"HKB0008",
                Say("本行不提供此币种的此存期：%1", "The bank offers no such term in this currency: %1", {TermName(term)})};
    return std::nullopt;
  }
  terms.interest = TermInterest(terms.principal, rate->units, (*end - Day(start)).count(), currency);
  terms.rate = rate->text;
  terms.value_date = start;
  terms.maturity_date = Text(*end);
  return terms;
}

std::optional<AtRate> ReckonAtRate(Ledger& l, const std::string& number, long long units, Verdict* refused) {
  const auto request = l.Select("SELECT CCYNBR, AMOUNT FROM REQUEST WHERE REQNBR = ?", {number});
  if (request.empty()) return std::nullopt;
  const std::string from = request[0][0].second;
  const std::string to = RequestField(l, number, "CRTCCY");
  if (to.empty() || to == from) return std::nullopt;
  AtRate at;
  at.debit_typed = !RequestField(l, number, "APPAMT").empty();
  if (at.debit_typed) {
    at.paid = LedgerCents("REQUEST", "REQNBR=" + number, "AMOUNT", request[0][1].second);
    const std::optional<long long> received = Converted(l, at.paid, from, units, true, to, refused);
    if (!received) return std::nullopt;
    at.received = *received;
    return at;
  }
  // The receiving amount its maker typed, as the bank kept it: one it
  // cannot read exactly, or none above zero, is named, never refused as the
  // maker's typing.
  at.received = KeptReceiving(number, RequestField(l, number, "CRTAMT"));
  const std::optional<long long> paid = Converted(l, at.received, to, units, false, from, refused);
  if (!paid) return std::nullopt;
  at.paid = *paid;
  return at;
}

long long KeptReceiving(const std::string& number, const std::string& typed) {
  long long cents = 0;
  if (!ParseCents(typed, &cents) || typed[0] == '+' || cents <= 0 || cents > kLargestCents)
    throw UnreadableValue{"REQFIELD", "REQNBR=" + number + ", NAME=CRTAMT", "VALUE", typed,
                          UnreadableValue::Kind::kReceiving};
  return cents;
}

Verdict BookAtRate(Ledger& l, const std::string& number, long long units) {
  Verdict refused;
  const std::optional<AtRate> at = ReckonAtRate(l, number, units, &refused);
  if (!at) return refused;
  if (at->debit_typed) {
    l.Execute("DELETE FROM REQFIELD WHERE REQNBR = ? AND NAME = 'CRTAMT'", {number});
    l.Execute("INSERT INTO REQFIELD (REQNBR, NAME, VALUE) VALUES (?, 'CRTAMT', ?)",
              {number, FormatCents(at->received)});
    return {};
  }
  const auto account = l.Select("SELECT ACCNBR FROM REQUEST WHERE REQNBR = ?", {number});
  if (at->paid > Available(l, account[0][0].second)) return Unaffordable(l, account[0][0].second, at->paid);
  l.Execute("UPDATE REQUEST SET AMOUNT = CAST(? AS INTEGER) WHERE REQNBR = ?", {std::to_string(at->paid), number});
  return {};
}

namespace {

// Running deposits whose maturity day has come.
const char kMaturing[] = "FROM DEPOSIT WHERE STATUS = 'A' AND COALESCE(MATDAT, '') <> '' AND MATDAT <= ?";

// Pays `cents` into an account, its balance read exactly.
void Credit(Ledger& l, const std::string& account, long long cents) {
  const auto row = l.Select("SELECT BALANCE FROM ACCOUNT WHERE ACCNBR = ?", {account});
  const long long balance = LedgerCents("ACCOUNT", "ACCNBR=" + account, "BALANCE", row[0][0].second);
  l.Execute("UPDATE ACCOUNT SET BALANCE = CAST(? AS INTEGER) WHERE ACCNBR = ?",
            {std::to_string(balance + cents), account});
}

// The account a matured deposit pays to: the one its instruction names when
// that is an open account in the deposit's currency, else the deposit's own.
std::string PaidTo(Ledger& l, const std::string& named, const std::string& own, const std::string& currency) {
  if (!named.empty() &&
      !l.Select("SELECT 1 FROM ACCOUNT WHERE ACCNBR = ? AND STATUS = 'A' AND CCYNBR = ?", {named, currency}).empty())
    return named;
  return own;
}

// Carries out one term's maturity of a deposit whose maturity day has come
// by `today`, as of the start of that day; true when it was renewed into a
// term that may mature too.
bool MatureOnce(Ledger& l, const std::string& number, const std::string& today) {
  const auto found = l.Select(
      "SELECT ACCNBR, CCYNBR, AMOUNT, DPSTXT, COALESCE(INTAMT, ''), MATDAT, COALESCE(RSTFLG, ''), "
      "COALESCE(DPTACC, ''), COALESCE(INTACC, ''), COALESCE(STATUS, '') FROM DEPOSIT WHERE DPTNBR = ?",
      {number});
  if (found.empty()) return false;
  const BankFields& d = found[0];
  const std::string account = d[0].second, currency = d[1].second, term = d[3].second, matures = d[5].second;
  const std::string flag = d[6].second;
  if (d[9].second != "A" || !IsCalendarDay(matures) || matures > today) return false;
  const std::string key = "DPTNBR=" + number;
  const long long principal = LedgerCents("DEPOSIT", key, "AMOUNT", d[2].second);
  const long long interest = d[4].second.empty() ? 0 : LedgerAmount("DEPOSIT", key, "INTAMT", d[4].second);
  // A renewal runs a new term from the maturity day at the bank's rate of
  // that day for its principal: B the principal alone, C with its interest.
  const long long renewed = flag == "C" ? principal + interest : principal;
  std::optional<TierRate> rate;
  std::optional<chr::sys_days> end;
  if (flag == "B" || flag == "C") {
    rate = DepositRate(l, currency, term, renewed);
    end = TermEnd(Day(matures), term);
  }
  const std::string stamp = matures + "000000";
  if (rate && end) {
    const std::string to = PaidTo(l, d[8].second, account, currency);
    if (flag == "B") Credit(l, to, interest);
    l.Execute("UPDATE DEPOSIT SET AMOUNT = CAST(? AS INTEGER), INTRAT = ?, VALDAT = ?, MATDAT = ?, INTAMT = ?, "
              "RCDSTS = ? WHERE DPTNBR = ?",
              {std::to_string(renewed), rate->text, matures, Text(*end),
               FormatCents(TermInterest(renewed, rate->units, (*end - Day(matures)).count(), currency)),
               kRunningDeposit, number});
    AddHistoryAt(l, number, "", "MATURE",
                 flag == "B" ? Say("到期：利息%1付至账户%2，本金%3续存至%4",
                                   "Matured: interest %1 paid to account %2, principal %3 renewed until %4",
                                   {Quoted(l, currency, interest), to, Quoted(l, currency, renewed), Text(*end)})
                             : Say("到期：本息%1续存至%2", "Matured: principal and interest %1 renewed until %2",
                                   {Quoted(l, currency, renewed), Text(*end)}),
                 stamp);
    return true;
  }
  // Paid out: A as its instruction says; B or C whose term the bank no
  // longer offers to the deposit's own account, told so.
  const std::string to = flag == "A" ? PaidTo(l, d[7].second, account, currency) : account;
  Credit(l, to, principal + interest);
  l.Execute("UPDATE DEPOSIT SET STATUS = 'M', RCDSTS = ? WHERE DPTNBR = ?", {kMaturedDeposit, number});
  AddHistoryAt(l, number, "", "MATURE",
               Say(flag == "A" ? "到期：本息%1付至账户%2" : "到期：本行不再提供此存期，未能续存，本息%1付至账户%2",
                   flag == "A" ? "Matured: principal and interest %1 paid to account %2"
                               : "Matured: the bank no longer offers this term, so it was not renewed; principal and "
                                 "interest %1 paid to account %2",
                   {Quoted(l, currency, principal + interest), to}),
               stamp);
  return false;
}

}  // namespace

bool HasMaturing(Ledger& l) {
  return !l.Select(std::string("SELECT 1 ") + kMaturing + " LIMIT 1", {ServerStamp().substr(0, 8)}).empty();
}

void MatureDeposits(Ledger& l) {
  const std::string today = ServerStamp().substr(0, 8);
  for (const BankFields& row : l.Select(std::string("SELECT DPTNBR ") + kMaturing + " ORDER BY rowid", {today})) {
    // A deposit whose figures the bank cannot read exactly is left as it
    // stands, for its list to name (E12); the others mature. Each term's
    // maturity is whole or nothing of it is written.
    try {
      l.Execute("SAVEPOINT mature");
      while (MatureOnce(l, row[0].second, today)) {
      }
      l.Execute("RELEASE mature");
    } catch (const UnreadableValue&) {
      l.Execute("ROLLBACK TO mature");
      l.Execute("RELEASE mature");
    }
  }
}

const Transactions& InstructionTransactions() {
  static const Transactions table = {
      {"NTKSTOPR", {.run_of_login = SubmitInstruction}},
  };
  return table;
}

}  // namespace kst_client::zovuz::bank
