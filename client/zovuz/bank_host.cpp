#include "client/zovuz/bank_host.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>

#include "client/kv/kv.h"
#include "platform/desktop/clock.h"

namespace kst_client::zovuz {
namespace {

struct Refused {
  std::string code;
  std::string text;
};

const BankRecord* First(const BankPackage& request, const std::string& section) {
  for (const BankRecord& r : request)
    if (r.section == section) return &r;
  return nullptr;
}

std::string Need(const BankPackage& request, const std::string& section, const std::string& field) {
  const BankRecord* r = First(request, section);
  const std::string value = r ? r->Get(field) : "";
  if (value.empty()) throw Refused{"E03", "请求缺少字段：" + section + "." + field};
  return value;
}

void AppendRows(BankPackage& reply, const std::string& section, const std::vector<BankFields>& rows) {
  for (const BankFields& row : rows) reply.push_back({section, row});
}

// The bank's clock: the workstation's clock and the offset the host
// services report for the server ("SYS:BASE:SERVERTIMEDIFFERENT", in
// milliseconds), as "yyyymmddhhnnss" in local time.
std::string ServerStamp() {
  long long diff = 0;
  if (const auto item = kst_client::kv::Data().Item("SYS:BASE:SERVERTIMEDIFFERENT"))
    std::sscanf(item->c_str(), "%lld", &diff);
  const std::time_t seconds = static_cast<std::time_t>((kst::clock::NowMilliseconds() + diff) / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

bool AllDigits(const std::string& text, std::size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Why the bank refuses an instruction ("" code: accepted). The codes are the
// bank's business refusals; they reach the user through the reply record.
struct Verdict {
  std::string code;
  std::string text;
};

// The business an instruction is judged and kept under: Hong Kong account
// business unless the instruction names another.
std::string BusinessCode(const BankRecord& order) {
  return order.Get("BUSCOD").empty() ? "N20010" : order.Get("BUSCOD");
}

Verdict JudgeInstruction(Ledger& l, const std::string& oprnbr, const std::string& busmod, const BankRecord& order) {
  const std::string buscod = BusinessCode(order);
  if (l.Select("SELECT 1 FROM OPRMODE WHERE OPRNBR = ? AND BUSCOD = ? AND BUSMOD = ?", {oprnbr, buscod, busmod})
          .empty())
    return {"HKB0001", "操作员" + oprnbr + "无权经办此业务模式：" + buscod + "/" + busmod};

  const std::string account = order.Get("ACCNBR");
  const auto accounts = l.Select(
      "SELECT a.BBKNBR, a.BALANCE FROM BUSACCOUNT b JOIN ACCOUNT a ON a.ACCNBR = b.ACCNBR "
      "WHERE b.BUSCOD = ? AND b.BUSMOD = ? AND a.ACCNBR = ? AND a.STATUS = 'A'",
      {buscod, busmod, account});
  const std::string branch = order.Get("ACCBBK");
  if (accounts.empty() || (!branch.empty() && branch != accounts[0][0].second))
    return {"HKB0002", "付款账号不是本公司此业务模式的账号：" + branch + " " + account};

  const std::string date = order.Get("EPTDAT");
  const std::string time = order.Get("EPTTIM");
  if (!AllDigits(date, 8) || !AllDigits(time, 6) || time < "090000" || time > "160000")
    return {"HKB0003", "期望日期时间须在09:00至16:00之间：" + date + " " + time};
  // Judged by the whole hour, as the client offers it: at 10:45, 10:00 of
  // the same day is still on time.
  const std::string now = ServerStamp();
  if (date + time < now.substr(0, 10) + "0000")
    return {"HKB0004", "期望日期时间已过：" + date + " " + time};

  const std::string amount = order.Get("APPAMT").empty() ? order.Get("CRTAMT") : order.Get("APPAMT");
  long long cents = 0;
  if (!ParseCents(amount, &cents) || cents <= 0) return {"HKB0005", "金额无效：" + amount};
  if (cents > std::stoll(accounts[0][1].second))
    return {"HKB0005", "金额超过账户余额：" + amount};

  const std::string reference = order.Get("YURREF");
  if (reference.empty() || !l.Select("SELECT 1 FROM REQUEST WHERE YURREF = ?", {reference}).empty())
    return {"HKB0006", "业务参考号已使用：" + reference};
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
  if (!order) throw Refused{"E03", "请求缺少字段：NTOPRKSTX"};
  const Verdict verdict = JudgeInstruction(l, oprnbr, busmod, *order);
  if (!verdict.code.empty()) {
    reply.push_back({"NTKSTRTNZ", {{"ERRCOD", verdict.code}, {"ERRTXT", verdict.text}, {"OPRSQN", "OPR"}}});
    return;
  }
  const auto last = l.Select("SELECT COALESCE(MAX(CAST(REQNBR AS INTEGER)), 0) FROM REQUEST");
  char number[32];
  std::snprintf(number, sizeof number, "%010lld", std::stoll(last[0][0].second) + 1);
  const std::string amount = order->Get("APPAMT").empty() ? order->Get("CRTAMT") : order->Get("APPAMT");
  long long cents = 0;
  ParseCents(amount, &cents);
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

void AddHistory(Ledger& l, const std::string& number, const std::string& oprnbr, const std::string& action,
                const std::string& note) {
  const auto last = l.Select("SELECT COALESCE(MAX(CAST(SEQNBR AS INTEGER)), 0) FROM HISTORY WHERE REQNBR = ?",
                             {number});
  l.Execute("INSERT INTO HISTORY (REQNBR, SEQNBR, OPRNBR, ACTION, STAMP, NOTE, CHANNEL) VALUES (?, ?, ?, ?, ?, ?, '1')",
            {number, std::to_string(std::stoll(last[0][0].second) + 1), oprnbr, action, ServerStamp(), note});
}

bool HasRight(Ledger& l, const std::string& oprnbr, const std::string& funnam) {
  return !l.Select("SELECT 1 FROM OPRRIGHT WHERE OPRNBR = ? AND (FUNNAM = ? OR FUNNAM = '*')", {oprnbr, funnam})
              .empty();
}

const char kRequestColumns[] =
    "SELECT REQNBR, TRSCOD, REQSTS, COALESCE(RTNFLG, '') AS RTNFLG, BUSMOD, ACCNBR, CCYNBR, AMOUNT, YURREF, "
    "OPRNBR, EPTDAT, CASE WHEN REQSTS = 'AUT' THEN 'Y' ELSE 'N' END AS ATHFLG FROM REQUEST ";

// The request lists: the waiting ones for approval or cancellation, every
// request for the query; the conditions narrow by transaction type, state,
// result, expected dates, amounts and maker (thirty "*" stand for anyone).
void ListRequests(Ledger& l, const std::string& section, bool waitingOnly, const BankPackage& request,
                  BankPackage& reply) {
  const BankRecord* c = First(request, section);
  const auto get = [c](const char* field) { return c ? c->Get(field) : std::string(); };
  std::string maker = get("OPRLGN");
  if (maker.find_first_not_of('*') == std::string::npos) maker.clear();
  auto rows = l.Select(std::string(kRequestColumns) +
                           "WHERE (? = '0' OR REQSTS = 'AUT') AND (? = '' OR TRSCOD = ?) AND (? = '' OR REQSTS = ?) "
                           "AND (? = '' OR COALESCE(RTNFLG, '') = ?) AND (? = '' OR EPTDAT >= ?) "
                           "AND (? = '' OR EPTDAT <= ?) AND (? = '' OR OPRNBR = ?) ORDER BY REQNBR",
                       {waitingOnly ? "1" : "0", get("TRSCOD"), get("TRSCOD"), get("REQSTS"), get("REQSTS"),
                        get("RTNFLG"), get("RTNFLG"), get("BGNDAT"), get("BGNDAT"), get("ENDDAT"), get("ENDDAT"),
                        maker, maker});
  for (BankFields& row : rows) {
    BankRecord r{"", row};
    long long cents = 0;
    const long long low = !get("MINAMT").empty() && ParseCents(get("MINAMT"), &cents) ? cents : -1;
    const long long high = !get("MAXAMT").empty() && ParseCents(get("MAXAMT"), &cents) ? cents : -1;
    const long long amount = std::stoll(r.Get("AMOUNT"));
    if ((low >= 0 && amount < low) || (high >= 0 && amount > high)) continue;
    for (auto& [name, value] : row)
      if (name == "AMOUNT") value = FormatCents(amount);
    row.push_back({"APPAMT", FormatCents(amount)});
    reply.push_back({"NTWAUKSTZ", row});
  }
}

// The detail: the common fields, and the section of the request's type with
// the instruction's own fields (the bank's number, amount and currency win).
void RequestDetail(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string number = Need(request, "NTWHKLSTX", "REQNBR");
  auto rows = l.Select(std::string(kRequestColumns) + "WHERE REQNBR = ?", {number});
  if (rows.empty()) throw Refused{"E06", "无此请求：" + number};
  const BankRecord common{"NTWHKLSTZ", rows[0]};
  const std::string amount = FormatCents(std::stoll(common.Get("AMOUNT")));
  reply.push_back(common);
  const std::string type = common.Get("TRSCOD");
  const char* section = type == "DPST" ? "NTDPTLSTZ" : type == "TRSF" ? "NTTRFLSTZ" : "NTRMTLSTZ";
  BankRecord detail{section, {{"REQNBR", number}, {"APPAMT", amount}, {"CCYNBR", common.Get("CCYNBR")}}};
  for (const BankFields& field :
       l.Select("SELECT NAME, VALUE FROM REQFIELD WHERE REQNBR = ? ORDER BY rowid", {number})) {
    const std::string& name = field[0].second;
    bool present = false;
    for (const auto& [n, v] : detail.fields) present = present || n == name;
    if (!present) detail.fields.emplace_back(name, field[1].second);
  }
  reply.push_back(std::move(detail));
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
    const auto found = l.Select("SELECT REQSTS, OPRNBR FROM REQUEST WHERE REQNBR = ?", {number});
    Verdict verdict;
    const std::string flag = row.Get("GRTFLG");
    if (!HasRight(l, oprnbr, kind.funnam))
      verdict = {"HKB0011", "操作员" + oprnbr + "无权" + (cancel ? "撤销" : "审批") + "请求：" + number};
    else if (found.empty())
      verdict = {"HKB0012", "无此请求：" + number};
    else if (found[0][0].second != "AUT")
      verdict = {"HKB0013", "请求状态不允许此操作：" + number};
    else if (!cancel && found[0][1].second == oprnbr)
      verdict = {"HKB0014", "经办人不能审批自己的请求：" + number};
    else if (cancel && found[0][1].second != oprnbr)
      verdict = {"HKB0015", "只有经办人可以撤销请求：" + number};
    else if (!cancel && flag != "Y" && flag != "N")
      verdict = {"HKB0016", "审批标志无效：" + number};
    if (!verdict.code.empty()) {
      reply.push_back({kind.reply, {{"REQNBR", number}, {"ERRCOD", verdict.code}, {"ERRTXT", verdict.text},
                                    {"REQSTS", found.empty() ? "" : found[0][0].second}, {"RTNFLG", ""}}});
      continue;
    }
    const std::string state = cancel ? "CAN" : "FIN";
    const std::string result = cancel ? "" : flag == "Y" ? "S" : "R";
    l.Execute("UPDATE REQUEST SET REQSTS = ?, RTNFLG = ? WHERE REQNBR = ?", {state, result, number});
    AddHistory(l, number, oprnbr, cancel ? "CANCEL" : flag == "Y" ? "APPROVE" : "REFUSE", row.Get("GRTDSP"));
    reply.push_back({kind.reply, {{"REQNBR", number}, {"ERRCOD", "SUC0000"}, {"ERRTXT", ""}, {"REQSTS", state},
                                  {"RTNFLG", result}}});
  }
}

// One account of the group's companies (NTHKAINF): its record with the
// balances as amounts; the frozen balance only when the bank holds one. A
// branch, when sent, must be the account's.
void AccountInfo(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string account = Need(request, "NTQACINFX", "ACCNBR");
  const std::string branch = First(request, "NTQACINFX")->Get("BBKNBR");
  auto rows = l.Select(
      "SELECT ACCNAM, STATUS AS STSCOD, ACCNBR, BBKNBR, CCYNBR, RELNBR, BALANCE, COALESCE(FROZEN, '') AS FROZEN, "
      "COALESCE(OPNDAT, '') AS OPNDAT, COALESCE(INTTYP, '') AS INTTYP, COALESCE(DPSTXT, '') AS DPSTXT, "
      "COALESCE(INTRAT, '') AS INTRAT FROM ACCOUNT WHERE ACCNBR = ? AND (? = '' OR BBKNBR = ?)",
      {account, branch, branch});
  if (rows.empty()) throw Refused{"E05", "无此账户：" + branch + " " + account};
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

using Transaction = std::function<void(Ledger&, const std::string&, const BankPackage&, BankPackage&)>;

const std::map<std::string, Transaction>& Transactions() {
  static const std::map<std::string, Transaction> table = {
      {"NTCURRAT",
       [](Ledger& l, const std::string&, const BankPackage&, BankPackage& reply) {
         AppendRows(reply, "NTCURRATZ",
                    l.Select("SELECT CCYNBR, MRKTYP, BUYRAT, SELRAT FROM FXRATE ORDER BY CCYNBR, MRKTYP"));
       }},
      {"NTINTRAT",
       [](Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
         const std::string currency = Need(request, "NTINTRATX", "CCYNBR");
         AppendRows(reply, "NTINTRATZ",
                    l.Select("SELECT DPSTXT, AMTAMT, INTRAT FROM INTRATE WHERE CCYNBR = ? ORDER BY rowid",
                             {currency}));
       }},
      {"NTCCYCUR",
       [](Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
         const std::string from = Need(request, "NTCCYCURX", "APPCCY");
         const std::string to = Need(request, "NTCCYCURX", "CRTCCY");
         if (from == to) {
           reply.push_back({"NTCCYCURZ", {{"CURRAT", "1.0000000"}}});
           return;
         }
         const auto rows = l.Select("SELECT CURRAT FROM CROSSRATE WHERE APPCCY = ? AND CRTCCY = ?", {from, to});
         if (rows.empty()) throw Refused{"E05", "无此货币对的汇率：" + from + "/" + to};
         AppendRows(reply, "NTCCYCURZ", rows);
       }},
      {"NTQBSHST",
       [](Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
         const std::string number = Need(request, "NTQBSHSTX", "REQNBR");
         if (l.Select("SELECT 1 FROM REQUEST WHERE REQNBR = ?", {number}).empty())
           throw Refused{"E06", "无此请求：" + number};
         AppendRows(reply, "NTQBSHSTZ",
                    l.Select("SELECT h.OPRNBR AS LGNNAM, COALESCE(o.OPRNAM, '') AS USRNAM, "
                             "COALESCE(o.RELNBR, '') AS USRREL, substr(h.STAMP, 1, 8) AS OPRDAT, "
                             "substr(h.STAMP, 9, 6) AS OPRTIM, h.CHANNEL AS OPRCHN, h.ACTION AS OPRALS, "
                             "h.NOTE AS OPRNAR FROM HISTORY h LEFT JOIN OPERATOR o ON o.OPRNBR = h.OPRNBR "
                             "WHERE h.REQNBR = ? ORDER BY CAST(h.SEQNBR AS INTEGER)",
                             {number}));
       }},
      {"NTDPTNBR",
       [](Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
         // The entries of one of the host's menus; the branch menu lists
         // every mainland branch, including those no customer may pick.
         const std::string menu = Need(request, "NTMNUDSPX", "MNUCOD");
         AppendRows(reply, "NTMNUDSPZ",
                    l.Select("SELECT MNUCOD, MNUFAT, MNUNAM FROM BRANCH WHERE MNUFAT = ? ORDER BY rowid", {menu}));
       }},
      {"NTRTGLST",
       [](Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
         // The whole list in one answer: the host never pages it. A currency
         // narrows it to that currency's members; the bank itself is a member.
         const BankRecord* r = First(request, "NTRTGLSTX");
         const std::string currency = r ? r->Get("CCYNBR") : "";
         AppendRows(reply, "NTRTGLSTZ",
                    l.Select("SELECT RTGSBK, RTGSNM, CCYNBR FROM RTGS WHERE ? = '' OR CCYNBR = ? ORDER BY rowid",
                             {currency, currency}));
       }},
      {"NTQPYCTL",
       [](Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
         const std::string code = Need(request, "NTBUSMODY", "BUSCOD");
         const std::string mode = Need(request, "NTBUSMODY", "BUSMOD");
         AppendRows(reply, "NTQPYACCZ",
                    l.Select("SELECT a.BBKNBR, a.ACCNBR, a.CCYNBR, a.ACCNAM, a.RELNBR FROM BUSACCOUNT b "
                             "JOIN ACCOUNT a ON a.ACCNBR = b.ACCNBR "
                             "WHERE b.BUSCOD = ? AND b.BUSMOD = ? AND a.STATUS = 'A' ORDER BY b.rowid",
                             {code, mode}));
       }},
      {"NTKSTOPR", SubmitInstruction},
      {"NTHKAINF", AccountInfo},
      {"NTWAUKST",
       [](Ledger& l, const std::string&, const BankPackage& r, BankPackage& reply) {
         ListRequests(l, "NTWAUKSTX", true, r, reply);
       }},
      {"NTWCLKST",
       [](Ledger& l, const std::string&, const BankPackage& r, BankPackage& reply) {
         ListRequests(l, "NTWAUKSTX", true, r, reply);
       }},
      {"NTKSTTRS",
       [](Ledger& l, const std::string&, const BankPackage& r, BankPackage& reply) {
         ListRequests(l, "NTKSTTRSX", false, r, reply);
       }},
      {"NTWHKLST", RequestDetail},
      {"NTGRTKST",
       [](Ledger& l, const std::string& o, const BankPackage& r, BankPackage& reply) {
         Decide(l, o, r, reply, {"NTGRTKST", "NTGRTKSTX", "NTOPRRTNZ"});
       }},
      {"NTCCLKST",
       [](Ledger& l, const std::string& o, const BankPackage& r, BankPackage& reply) {
         Decide(l, o, r, reply, {"NTCCLKST", "NTCCLKSTX", "NTCCLRTNZ"});
       }},
  };
  return table;
}

std::string SessionOperator(Ledger& ledger, const std::string& operator_id) {
  if (!operator_id.empty()) return operator_id;
  const auto first = ledger.Select("SELECT OPRNBR FROM OPERATOR ORDER BY rowid LIMIT 1");
  return first.empty() ? "" : first[0][0].second;
}

BankRecord Info(const std::string& funnam, const std::string& code, const std::string& text) {
  return {"INFO", {{"FUNNAM", funnam}, {"DATTYP", "2"}, {"RETCOD", code}, {"ERRMSG", text}}};
}

}  // namespace

std::vector<std::string> TransactionNames() {
  std::vector<std::string> names;
  for (const auto& [name, transaction] : Transactions()) names.push_back(name);
  return names;
}

BankPackage Refusal(const std::string& funnam, const std::string& code, const std::string& text) {
  return {Info(funnam, code, text)};
}

BankPackage AnswerRequest(Ledger& ledger, const std::string& operator_id, const BankPackage& request) {
  const BankRecord* info = First(request, "INFO");
  const std::string funnam = info ? info->Get("FUNNAM") : "";
  if (funnam.empty()) return Refusal(funnam, "E02", "请求缺少INFO.FUNNAM");
  const auto it = Transactions().find(funnam);
  if (it == Transactions().end()) return Refusal(funnam, "E01", "主机不支持此交易：" + funnam);
  BankPackage reply{Info(funnam, "0", "")};
  try {
    ledger.InTransaction([&] {
      const std::string oprnbr = SessionOperator(ledger, operator_id);
      const auto rights = ledger.Select(
          "SELECT 1 FROM OPRRIGHT WHERE OPRNBR = ? AND (FUNNAM = ? OR FUNNAM = '*')", {oprnbr, funnam});
      // A decision is refused request by request, in its result rows.
      const bool judgedPerRequest = funnam == "NTGRTKST" || funnam == "NTCCLKST";
      if (rights.empty() && !judgedPerRequest) throw Refused{"E04", "操作员" + oprnbr + "无权执行此交易：" + funnam};
      it->second(ledger, oprnbr, request, reply);
    });
  } catch (const Refused& r) {
    return Refusal(funnam, r.code, r.text);
  }
  return reply;
}

}  // namespace kst_client::zovuz
