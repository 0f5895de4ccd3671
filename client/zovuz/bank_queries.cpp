// The bank's queries: rates and one account's record.
#include "client/zovuz/bank_transactions.h"

namespace kst_client::zovuz::bank {
namespace {

void ExchangeRates(Ledger& l, const std::string&, const BankPackage&, BankPackage& reply) {
  AppendRows(reply, "NTCURRATZ", l.Select("SELECT CCYNBR, MRKTYP, BUYRAT, SELRAT FROM FXRATE ORDER BY CCYNBR, MRKTYP"));
}

void InterestRates(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string currency = Need(request, "NTINTRATX", "CCYNBR");
  AppendRows(reply, "NTINTRATZ",
             l.Select("SELECT DPSTXT, AMTAMT, INTRAT FROM INTRATE WHERE CCYNBR = ? ORDER BY rowid", {currency}));
}

void PairRate(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string from = Need(request, "NTCCYCURX", "APPCCY");
  const std::string to = Need(request, "NTCCYCURX", "CRTCCY");
  if (from == to) {
    reply.push_back({"NTCCYCURZ", {{"CURRAT", "1.0000000"}}});
    return;
  }
  const auto rows = l.Select("SELECT CURRAT FROM CROSSRATE WHERE APPCCY = ? AND CRTCCY = ?", {from, to});
  if (rows.empty())
    throw Refused{"E05", Say("无此货币对的汇率：%1/%2", "No rate for the currency pair %1/%2", {from, to})};
  AppendRows(reply, "NTCCYCURZ", rows);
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
  for (const auto& [name, value] : rows[0]) {
    if (name == "BALANCE") {
      record.fields.emplace_back("ONLBLV", FormatCents(std::stoll(value)));
    } else if (name == "FROZEN") {
      if (value.empty()) continue;
      record.fields.emplace_back("HLDBLV", FormatCents(std::stoll(value)));
      record.fields.emplace_back("C_HLDBLV", FormatCents(std::stoll(value)));
    } else {
      record.fields.emplace_back(name, value);
    }
  }
  reply.push_back(std::move(record));
}

}  // namespace

const Transactions& QueryTransactions() {
  static const Transactions table = {
      {"NTCURRAT", {ExchangeRates}},
      {"NTINTRAT", {InterestRates}},
      {"NTCCYCUR", {PairRate}},
      {"NTHKAINF", {AccountInfo}},
  };
  return table;
}

}  // namespace kst_client::zovuz::bank
