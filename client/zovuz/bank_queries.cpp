// The bank's queries: rates, one account's record and its fixed deposits.
#include "client/support/chinese_script.h"
#include "client/zovuz/bank_money.h"
#include "client/zovuz/bank_transactions.h"

namespace kst_client::zovuz::bank {
namespace {

// Every rate is read exactly before it is quoted (bank_money.h): one the
// bank cannot read is named, never shown for the client to guess at.
void ExchangeRates(Ledger& l, const std::string&, const BankPackage&, BankPackage& reply) {
  const auto rows = l.Select("SELECT CCYNBR, MRKTYP, BUYRAT, SELRAT FROM FXRATE ORDER BY CCYNBR, MRKTYP");
  // An empty rate too: the rate window would show it as 0.00.
  for (const BankFields& row : rows)
    for (std::size_t i = 2; i < row.size(); ++i)
      LedgerRate("FXRATE", "CCYNBR=" + row[0].second + ", MRKTYP=" + row[1].second, row[i].first, row[i].second, 7);
  AppendRows(reply, "NTCURRATZ", rows);
}

void InterestRates(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string currency = Need(request, "NTINTRATX", "CCYNBR");
  auto rows = l.Select("SELECT rowid, DPSTXT, AMTAMT, INTRAT FROM INTRATE WHERE CCYNBR = ? ORDER BY rowid", {currency});
  for (BankFields& row : rows) {
    const std::string where = "rowid " + row[0].second + " (CCYNBR=" + currency + ", DPSTXT=" + row[1].second + ")";
    LedgerAmount("INTRATE", where, "AMTAMT", row[2].second);
    LedgerRate("INTRATE", where, "INTRAT", row[3].second, 4);
    row.erase(row.begin());
  }
  AppendRows(reply, "NTINTRATZ", rows);
}

void PairRate(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string from = Need(request, "NTCCYCURX", "APPCCY");
  const std::string to = Need(request, "NTCCYCURX", "CRTCCY");
  const std::string rate = CurrentRate(l, from, to);
  if (rate.empty())
    throw Refused{"E05", Say("无此货币对的汇率：%1/%2", "No rate for the currency pair %1/%2",
                             {CurrencyName(l, from), CurrencyName(l, to)})};
  reply.push_back({"NTCCYCURZ", {{"CURRAT", rate}}});
}

// One account of the group's companies: its record with the balances as
// amounts; the frozen balance only when the bank holds one. A branch, when
// sent, must be the account's.
void AccountInfo(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string account = Need(request, "NTQACINFX", "ACCNBR");
  const std::string branch = First(request, "NTQACINFX")->Get("BBKNBR");
  auto rows = l.Select(
      "SELECT ACCNAM, STATUS AS STSCOD, ACCNBR, BBKNBR, CCYNBR, RELNBR, BALANCE, COALESCE(FROZEN, '') AS FROZEN, "
      "COALESCE(OPNDAT, '') AS OPNDAT, COALESCE(INTTYP, '') AS INTTYP, COALESCE(DPSTXT, '') AS DPSTXT, "
      "COALESCE(INTRAT, '') AS INTRAT FROM ACCOUNT WHERE ACCNBR = ? AND (? = '' OR BBKNBR = ?)",
      {account, branch, branch});
  if (rows.empty()) throw Refused{"E05", Say("无此账户：%1 %2", "No such account: %1 %2", {branch, account})};
  BankRecord record{"NTQACINFZ", {}};
  const std::string key = "ACCNBR=" + account;
  for (const auto& [name, value] : rows[0]) {
    if (name == "BALANCE") {
      record.fields.emplace_back("ONLBLV", FormatCents(LedgerCents("ACCOUNT", key, name, value)));
    } else if (name == "FROZEN") {
      const long long cents = FrozenCents(l, account, value);
      if (value.empty()) continue;
      const std::string frozen = FormatCents(cents);
      record.fields.emplace_back("HLDBLV", frozen);
      record.fields.emplace_back("C_HLDBLV", frozen);
    } else {
      record.fields.emplace_back(name, value);
    }
  }
  reply.push_back(std::move(record));
}

// The fixed deposits of an account of a business mode. The mode comes by
// its code or by its name as the user's rights show it, in either script.
void Deposits(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string account = Need(request, "NTDPTINFX", "ACCNBR");
  const BankRecord* condition = First(request, "NTDPTINFX");
  const std::string business = BusinessCode(*condition);
  const std::string mode = condition->Get("BUSMOD");
  const std::string branch = condition->Get("ACCBBK");
  std::string code;
  for (const BankFields& m : l.Select("SELECT BUSMOD, MODALS FROM BUSMODE WHERE BUSCOD = ?", {business}))
    if (!mode.empty() &&
        (mode == m[0].second || support::ToSimplifiedUtf8(mode) == support::ToSimplifiedUtf8(m[1].second)))
      code = m[0].second;
  if (code.empty())
    throw Refused{"E05", Say("无此业务模式：%1/%2", "No such business mode: %1/%2", {business, mode})};
  const auto owned = l.Select(
      "SELECT a.BBKNBR FROM BUSACCOUNT b JOIN ACCOUNT a ON a.ACCNBR = b.ACCNBR "
      "WHERE b.BUSCOD = ? AND b.BUSMOD = ? AND a.ACCNBR = ?",
      {business, code, account});
  if (owned.empty() || (!branch.empty() && branch != owned[0][0].second))
    throw Refused{"E05", Say("此业务模式无此账户：%1 %2", "No such account under this business mode: %1 %2",
                             {branch, account})};
  // A running deposit whose maturity date has come is matured, whatever
  // status text it was placed with: its instruction can no longer change.
  auto rows = l.Select(
      "SELECT d.ACCNBR, a.BBKNBR AS ACCBBK, d.DPTNBR AS BUSNBR, d.CCYNBR, d.AMOUNT AS APPAMT, d.INTRAT, "
      "COALESCE(d.INTAMT, '') AS INTAMT, d.DPSTXT, d.VALDAT, d.MATDAT AS FINDAT, "
      "CASE WHEN COALESCE(d.STATUS, '') = 'M' OR (COALESCE(d.STATUS, '') = 'A' AND COALESCE(d.MATDAT, '') <> '' "
      "AND d.MATDAT <= ?) THEN ? "
      "ELSE COALESCE(d.RCDSTS, '') END AS RCDSTS, "
      "COALESCE(d.RSTFLG, '') AS RSTFLG, COALESCE(d.DPTACC, '') AS DPTACC, COALESCE(d.INTACC, '') AS INTACC "
      "FROM DEPOSIT d JOIN ACCOUNT a ON a.ACCNBR = d.ACCNBR WHERE d.ACCNBR = ? ORDER BY d.rowid",
      {ServerStamp().substr(0, 8), Say("LDM 已到期", "LDM matured"), account});
  for (BankFields& row : rows) {
    const std::string key = "DPTNBR=" + BankRecord{"", row}.Get("BUSNBR");
    for (auto& [name, value] : row) {
      if (name == "APPAMT") value = FormatCents(LedgerCents("DEPOSIT", key, "AMOUNT", value));
      if (name == "INTAMT" && !value.empty()) LedgerAmount("DEPOSIT", key, name, value);
      if (name == "INTRAT" && !value.empty()) LedgerRate("DEPOSIT", key, name, value, 4);
    }
  }
  AppendRows(reply, "NTDPTINFZ", rows);
}

}  // namespace

const Transactions& QueryTransactions() {
  static const Transactions table = {
      {"NTCURRAT", {.run = ExchangeRates, .reads_only = true}},
      {"NTINTRAT", {.run = InterestRates, .reads_only = true}},
      {"NTCCYCUR", {.run = PairRate, .reads_only = true}},
      {"NTHKAINF", {.run = AccountInfo, .reads_only = true}},
      {"NTDPTINF", {.run = Deposits, .reads_only = true}},
  };
  return table;
}

}  // namespace kst_client::zovuz::bank
