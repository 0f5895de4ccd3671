/*
 * Answers one request package for the simulated bank host. It looks up the INFO record's FUNNAM
 * across the four transaction families, checks the session operator's right, and runs the
 * transaction against the ledger. A write transaction first matures deposits and expires overdue
 * requests, then does its work, all in one ledger transaction. A read-only transaction attempts
 * that catch-up as a separate write beforehand, then runs in a read transaction. A thrown Refused
 * or UnreadableValue becomes an INFO-only refusal in place of the reply.
 */
#include "client/zovuz/bank_host.h"

#include <array>
#include <stdexcept>

#include "client/zovuz/bank_money.h"
#include "client/zovuz/bank_transactions.h"

namespace kst_client::zovuz {
namespace {

using bank::Refused;
using bank::Transaction;

// Every family of transactions the bank answers.
std::array<const bank::Transactions*, 4> Families() {
  return {&bank::QueryTransactions(), &bank::ListTransactions(), &bank::InstructionTransactions(),
          &bank::RequestTransactions()};
}

// Searches the families in the order Families() lists them and returns the first match, so a name
// present in two families resolves to the earlier one.
const Transaction* Find(const std::string& funnam) {
  for (const bank::Transactions* family : Families()) {
    const auto it = family->find(funnam);
    if (it != family->end()) return &it->second;
  }
  return nullptr;
}

// An empty operator_id falls back to the OPERATOR row with the lowest rowid, and to "" when the
// table is empty.
std::string SessionOperator(Ledger& ledger, const std::string& operator_id) {
  if (!operator_id.empty()) return operator_id;
  const auto first = ledger.Select("SELECT OPRNBR FROM OPERATOR ORDER BY rowid LIMIT 1");
  return first.empty() ? "" : first[0][0].second;
}

// Builds the header record every answer starts with. DATTYP is always "2", and RETCOD "0" with an
// empty ERRMSG means success.
BankRecord Info(const std::string& funnam, const std::string& code, const std::string& text) {
  return {"INFO", {{"FUNNAM", funnam}, {"DATTYP", "2"}, {"RETCOD", code}, {"ERRMSG", text}}};
}

}  // namespace

std::vector<std::string> TransactionNames() {
  std::vector<std::string> names;
  for (const bank::Transactions* family : Families())
    for (const auto& [name, transaction] : *family) names.push_back(name);
  return names;
}

BankPackage Refusal(const std::string& funnam, const std::string& code, const std::string& text) {
  return {Info(funnam, code, text)};
}

BankPackage AnswerRequest(Ledger& ledger, const std::string& operator_id, const BankPackage& request,
                          const std::string& login) {
  const BankRecord* info = bank::First(request, "INFO");
  const std::string funnam = info ? info->Get("FUNNAM") : "";
  if (funnam.empty()) return Refusal(funnam, "E02", bank::Say("请求缺少INFO.FUNNAM", "The request has no INFO.FUNNAM"));
  const Transaction* transaction = Find(funnam);
  if (!transaction)
    return Refusal(funnam, "E01", bank::Say("主机不支持此交易：%1", "The host does not answer the transaction %1", {funnam}));
  // The reply starts as a success. Transactions append their records to it, and a refusal discards
  // it entirely, so partial output from a refused run is never returned.
  BankPackage reply{Info(funnam, "0", "")};
  // Deferred so that resolving the operator, the right check and the run all happen inside
  // whichever ledger transaction wraps the call below.
  const auto work = [&] {
    const std::string oprnbr = SessionOperator(ledger, operator_id);
    // Transactions flagged right_per_request skip this blanket check.
    if (!transaction->right_per_request && !bank::HasRight(ledger, oprnbr, funnam))
      throw Refused{"E04", bank::Say("操作员%1无权执行此交易：%2", "Operator %1 holds no right to the transaction %2",
                                     {oprnbr, funnam})};
    if (transaction->run_of_login)
      transaction->run_of_login(ledger, oprnbr, login, request, reply);
    else
      transaction->run(ledger, oprnbr, request, reply);
  };
  try {
    if (transaction->reads_only) {
      // A read writes nothing, but the requests whose day has gone end
      // first, in a write of their own. A bank that may not write, that
      // stays busy or finds a damaged page there reads them as they stand
      // (a read that reaches the damage is refused by itself), and a later
      // call ends them.
      try {
        // The catch-up write is attempted only when the ledger reports no read-only reason and
        // something is actually due.
        if (ledger.ReadOnly().empty() && (bank::HasOverdue(ledger) || bank::HasMaturing(ledger)))
          ledger.InTransaction([&] {
            bank::MatureDeposits(ledger);
            bank::ExpireOverdue(ledger);
          });
      } catch (const std::runtime_error&) {
      }
      ledger.InReadTransaction(work);
    } else {
      // Maturing and expiring run before the work, so the transaction sees balances and request
      // states brought up to the present.
      ledger.InTransaction([&] {
        bank::MatureDeposits(ledger);
        bank::ExpireOverdue(ledger);
        work();
      });
    }
  } catch (const Refused& r) {
    return Refusal(funnam, r.code, r.text);
  } catch (const UnreadableValue& v) {
    return Refusal(funnam, "E12", bank::UnreadableText(v));
  }
  return reply;
}

namespace bank {

// Picks the clause describing what the field should hold by its kind. Any kind not listed falls
// through to the last clause, the request's amount in cents.
std::string UnreadableText(const UnreadableValue& v) {
  using Kind = UnreadableValue::Kind;
  const std::string what =
      v.kind == Kind::kCents    ? Say("应为以分计的整数", "it holds whole cents")
      : v.kind == Kind::kAmount ? Say("应为金额，至多两位小数", "it holds an amount with at most two decimals")
      : v.kind == Kind::kRate ? Say("应为大于零的数，无单位", "it holds a number above zero, without a unit")
      : v.kind == Kind::kFrozen ? Say("应为以分计的整数，不小于零，有保留金额时不能为空",
                                      "it holds whole cents, zero or more, never empty while a hold lies on "
                                      "the account")
      : v.kind == Kind::kAbove  ? Say("应为以分计的整数，大于零", "it holds whole cents above zero")
      : v.kind == Kind::kReceiving
          ? Say("应为大于零的金额，至多两位小数，不带千位分隔符",
                "it holds an amount above zero with at most two decimals, without a thousands separator")
          : Say("应为其请求的金额，以分计", "it holds its request's amount, in cents");
  return Say("银行账簿中有无法读取的值：表%1，行%2，字段%3，值\"%4\"（%5）；未入账，请修正账簿",
             "The bank's ledger holds a value it cannot read: table %1, row %2, field %3, value \"%4\" (%5); "
             "nothing was booked: mend the ledger",
             {v.table, v.row, v.field, v.value, what});
}

}  // namespace bank

}  // namespace kst_client::zovuz
