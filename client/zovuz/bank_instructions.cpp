// The bank's instructions: judged, and when accepted kept as a request
// waiting for approval.
#include <algorithm>
#include <cstdio>

#include "client/zovuz/bank_transactions.h"

namespace kst_client::zovuz::bank {
namespace {

bool AllDigits(const std::string& text, std::size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The business an instruction is judged and kept under: Hong Kong account
// business unless the instruction names another.
std::string BusinessCode(const BankRecord& order) {
  return order.Get("BUSCOD").empty() ? "N20010" : order.Get("BUSCOD");
}

std::string Amount(const BankRecord& order) {
  return order.Get("APPAMT").empty() ? order.Get("CRTAMT") : order.Get("APPAMT");
}

Verdict JudgeInstruction(Ledger& l, const std::string& oprnbr, const std::string& busmod, const BankRecord& order) {
  const std::string buscod = BusinessCode(order);
  if (l.Select("SELECT 1 FROM OPRMODE WHERE OPRNBR = ? AND BUSCOD = ? AND BUSMOD = ?", {oprnbr, buscod, busmod})
          .empty())
    return {"HKB0001", Say("操作员%1无权经办此业务模式：%2/%3", "Operator %1 holds no right to the business mode %2/%3",
                           {oprnbr, buscod, busmod})};

  const std::string account = order.Get("ACCNBR");
  const auto accounts = l.Select(
      "SELECT a.BBKNBR, a.BALANCE FROM BUSACCOUNT b JOIN ACCOUNT a ON a.ACCNBR = b.ACCNBR "
      "WHERE b.BUSCOD = ? AND b.BUSMOD = ? AND a.ACCNBR = ? AND a.STATUS = 'A'",
      {buscod, busmod, account});
  const std::string branch = order.Get("ACCBBK");
  if (accounts.empty() || (!branch.empty() && branch != accounts[0][0].second))
    return {"HKB0002", Say("付款账号不是本公司此业务模式的账号：%1 %2",
                           "The payer account is no account of the company under this business mode: %1 %2",
                           {branch, account})};

  const std::string date = order.Get("EPTDAT");
  const std::string time = order.Get("EPTTIM");
  if (!AllDigits(date, 8) || !AllDigits(time, 6) || time < "090000" || time > "160000")
    return {"HKB0003", Say("期望日期时间须在09:00至16:00之间：%1 %2",
                           "The expected date and time must fall between 09:00 and 16:00: %1 %2", {date, time})};
  // Judged by the whole hour, as the client offers it: at 10:45, 10:00 of
  // the same day is still on time.
  const std::string now = ServerStamp();
  if (date + time < now.substr(0, 10) + "0000")
    return {"HKB0004", Say("期望日期时间已过：%1 %2", "The expected date and time have passed: %1 %2", {date, time})};

  const std::string amount = Amount(order);
  long long cents = 0;
  if (!ParseCents(amount, &cents) || cents <= 0)
    return {"HKB0005", Say("金额无效：%1", "Not a valid amount: %1", {amount})};
  if (cents > std::stoll(accounts[0][1].second))
    return {"HKB0005", Say("金额超过账户余额：%1", "The amount exceeds the account's balance: %1", {amount})};

  const std::string reference = order.Get("YURREF");
  if (reference.empty()) return {"HKB0006", Say("业务参考号为空。", "The business reference is empty.")};
  if (!l.Select("SELECT 1 FROM REQUEST WHERE YURREF = ?", {reference}).empty())
    return {"HKB0006", Say("业务参考号已使用：%1", "The business reference is already used: %1", {reference})};
  return {};
}

// Every field of an accepted instruction that the request row does not hold
// is kept for the request's detail, as sent (the bank neither checks nor
// escapes these texts). ATHFLG is the bank's own answer, not the client's.
void KeepInstructionFields(Ledger& l, const std::string& number, const BankRecord& order) {
  const std::vector<std::string> own = TableColumns("REQUEST");
  std::vector<std::string> kept;
  const auto keep = [&](const std::string& name, const std::string& value) {
    if (name == "ATHFLG" || std::find(own.begin(), own.end(), name) != own.end() ||
        std::find(kept.begin(), kept.end(), name) != kept.end())
      return;
    kept.push_back(name);
    l.Execute("INSERT INTO REQFIELD (REQNBR, NAME, VALUE) VALUES (?, ?, ?)", {number, name, value});
  };
  keep("BUSCOD", BusinessCode(order));
  for (const auto& field : order.fields) keep(field.first, order.Get(field.first));
}

// An instruction the bank accepts becomes a request waiting for approval.
void SubmitInstruction(Ledger& l, const std::string& oprnbr, const BankPackage& request, BankPackage& reply) {
  const std::string busmod = Need(request, "NTOPRMODX", "BUSMOD");
  const BankRecord* order = First(request, "NTOPRKSTX");
  if (!order) throw Refused{"E03", Say("请求缺少字段：%1", "The request lacks the field %1", {"NTOPRKSTX"})};
  const Verdict verdict = JudgeInstruction(l, oprnbr, busmod, *order);
  if (!verdict.code.empty()) {
    reply.push_back({"NTKSTRTNZ", {{"ERRCOD", verdict.code}, {"ERRTXT", verdict.text}, {"OPRSQN", "OPR"}}});
    return;
  }
  const auto last = l.Select("SELECT COALESCE(MAX(CAST(REQNBR AS INTEGER)), 0) FROM REQUEST");
  char number[32];
  std::snprintf(number, sizeof number, "%010lld", std::stoll(last[0][0].second) + 1);
  long long cents = 0;
  ParseCents(Amount(*order), &cents);
  const auto currency = l.Select("SELECT CCYNBR FROM ACCOUNT WHERE ACCNBR = ?", {order->Get("ACCNBR")});
  l.Execute("INSERT INTO REQUEST (REQNBR, TRSCOD, BUSMOD, ACCNBR, CCYNBR, AMOUNT, YURREF, REQSTS, OPRNBR, EPTDAT, "
            "RTNFLG) VALUES (?, ?, ?, ?, ?, ?, ?, 'AUT', ?, ?, '')",
            {number, order->Get("TRSCOD"), busmod, order->Get("ACCNBR"), currency[0][0].second,
             std::to_string(cents), order->Get("YURREF"), oprnbr, order->Get("EPTDAT")});
  KeepInstructionFields(l, number, *order);
  l.Execute("INSERT INTO HISTORY (REQNBR, SEQNBR, OPRNBR, ACTION, STAMP, NOTE, CHANNEL) "
            "VALUES (?, '1', ?, 'SUBMIT', ?, '', '1')", {number, oprnbr, ServerStamp()});
  const auto name = l.Select("SELECT OPRNAM FROM OPERATOR WHERE OPRNBR = ?", {oprnbr});
  reply.push_back({"NTKSTRTNZ",
                   {{"ERRCOD", "SUC0000"}, {"ERRTXT", ""}, {"REQNBR", number}, {"REQSTA", "AUT"}, {"REQSTS", "AUT"},
                    {"OPRSQN", "OPR"}, {"OPRALS", name.empty() ? "" : name[0][0].second}, {"RTNFLG", ""}}});
}

}  // namespace

const Transactions& InstructionTransactions() {
  static const Transactions table = {
      {"NTKSTOPR", {SubmitInstruction}},
  };
  return table;
}

}  // namespace kst_client::zovuz::bank
