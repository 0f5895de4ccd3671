// The bank's requests and approvals: the lists of requests, a request's
// detail and history, and the decisions on waiting requests.
#include "client/zovuz/bank_transactions.h"

namespace kst_client::zovuz::bank {
namespace {

const char kRequestColumns[] =
    "SELECT REQNBR, TRSCOD, REQSTS, COALESCE(RTNFLG, '') AS RTNFLG, BUSMOD, ACCNBR, CCYNBR, AMOUNT, YURREF, "
    "OPRNBR, EPTDAT, CASE WHEN REQSTS = 'AUT' THEN 'Y' ELSE 'N' END AS ATHFLG FROM REQUEST ";

// A request row as the bank answers it: the amount (kept in cents) as an
// amount, again as APPAMT.
BankFields Answered(BankFields row) {
  for (auto& [name, value] : row)
    if (name == "AMOUNT") value = FormatCents(std::stoll(value));
  row.push_back({"APPAMT", BankRecord{"", row}.Get("AMOUNT")});
  return row;
}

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
    reply.push_back({"NTWAUKSTZ", Answered(std::move(row))});
  }
}

// The detail: the common fields, and the section of the request's type with
// the instruction's own fields (the bank's number, amount and currency win).
void RequestDetail(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string number = Need(request, "NTWHKLSTX", "REQNBR");
  auto rows = l.Select(std::string(kRequestColumns) + "WHERE REQNBR = ?", {number});
  if (rows.empty()) throw Refused{"E06", Say("无此请求：%1", "No such request: %1", {number})};
  const BankRecord common{"NTWHKLSTZ", Answered(std::move(rows[0]))};
  reply.push_back(common);
  const std::string type = common.Get("TRSCOD");
  const char* section = type == "DPST" ? "NTDPTLSTZ" : type == "TRSF" ? "NTTRFLSTZ" : "NTRMTLSTZ";
  BankRecord detail{section, {{"REQNBR", number}, {"APPAMT", common.Get("APPAMT")}, {"CCYNBR", common.Get("CCYNBR")}}};
  for (const BankFields& field :
       l.Select("SELECT NAME, VALUE FROM REQFIELD WHERE REQNBR = ? ORDER BY rowid", {number})) {
    const std::string& name = field[0].second;
    bool present = false;
    for (const auto& [n, v] : detail.fields) present = present || n == name;
    if (!present) detail.fields.emplace_back(name, field[1].second);
  }
  reply.push_back(std::move(detail));
}

void RequestHistory(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string number = Need(request, "NTQBSHSTX", "REQNBR");
  if (l.Select("SELECT 1 FROM REQUEST WHERE REQNBR = ?", {number}).empty())
    throw Refused{"E06", Say("无此请求：%1", "No such request: %1", {number})};
  AppendRows(reply, "NTQBSHSTZ",
             l.Select("SELECT h.OPRNBR AS LGNNAM, COALESCE(o.OPRNAM, '') AS USRNAM, "
                      "COALESCE(o.RELNBR, '') AS USRREL, substr(h.STAMP, 1, 8) AS OPRDAT, "
                      "substr(h.STAMP, 9, 6) AS OPRTIM, h.CHANNEL AS OPRCHN, h.ACTION AS OPRALS, "
                      "h.NOTE AS OPRNAR FROM HISTORY h LEFT JOIN OPERATOR o ON o.OPRNBR = h.OPRNBR "
                      "WHERE h.REQNBR = ? ORDER BY CAST(h.SEQNBR AS INTEGER)",
                      {number}));
}

void AddHistory(Ledger& l, const std::string& number, const std::string& oprnbr, const std::string& action,
                const std::string& note) {
  const auto last = l.Select("SELECT COALESCE(MAX(CAST(SEQNBR AS INTEGER)), 0) FROM HISTORY WHERE REQNBR = ?",
                             {number});
  l.Execute("INSERT INTO HISTORY (REQNBR, SEQNBR, OPRNBR, ACTION, STAMP, NOTE, CHANNEL) VALUES (?, ?, ?, ?, ?, ?, '1')",
            {number, std::to_string(std::stoll(last[0][0].second) + 1), oprnbr, action, ServerStamp(), note});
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
      verdict = {"HKB0011", cancel ? Say("操作员%1无权撤销请求：%2", "Operator %1 holds no right to cancel the request %2",
                                         {oprnbr, number})
                                   : Say("操作员%1无权审批请求：%2", "Operator %1 holds no right to approve the request %2",
                                         {oprnbr, number})};
    else if (found.empty())
      verdict = {"HKB0012", Say("无此请求：%1", "No such request: %1", {number})};
    else if (found[0][0].second != "AUT")
      verdict = {"HKB0013", Say("请求状态不允许此操作：%1", "The request's state does not allow this: %1", {number})};
    else if (!cancel && found[0][1].second == oprnbr)
      verdict = {"HKB0014", Say("经办人不能审批自己的请求：%1", "The maker cannot approve his own request: %1", {number})};
    else if (cancel && found[0][1].second != oprnbr)
      verdict = {"HKB0015", Say("只有经办人可以撤销请求：%1", "Only the maker can cancel the request: %1", {number})};
    else if (!cancel && flag != "Y" && flag != "N")
      verdict = {"HKB0016", Say("审批标志无效：%1", "Not a valid approval flag: %1", {number})};
    if (!verdict.code.empty()) {
      reply.push_back({kind.reply, {{"REQNBR", number}, {"ERRCOD", verdict.code}, {"ERRTXT", verdict.text},
                                    {"REQSTS", found.empty() ? "" : found[0][0].second}, {"RTNFLG", ""}}});
      continue;
    }
    const std::string state = cancel ? "CAN" : "FIN";
    const Verdict booked =
        Settle(l, number, cancel ? Outcome::kCancelled : flag == "Y" ? Outcome::kApproved : Outcome::kRefused);
    const std::string result = cancel ? "" : !booked.code.empty() ? "F" : flag == "Y" ? "S" : "R";
    l.Execute("UPDATE REQUEST SET REQSTS = ?, RTNFLG = ? WHERE REQNBR = ?", {state, result, number});
    AddHistory(l, number, oprnbr, cancel ? "CANCEL" : flag == "Y" ? "APPROVE" : "REFUSE", row.Get("GRTDSP"));
    if (!booked.code.empty()) AddHistory(l, number, "", "FAIL", booked.text);
    reply.push_back({kind.reply, {{"REQNBR", number}, {"ERRCOD", "SUC0000"}, {"ERRTXT", ""}, {"REQSTS", state},
                                  {"RTNFLG", result}}});
  }
}

}  // namespace

const Transactions& RequestTransactions() {
  static const Transactions table = {
      {"NTWAUKST",
       {[](Ledger& l, const std::string&, const BankPackage& r, BankPackage& reply) {
         ListRequests(l, "NTWAUKSTX", true, r, reply);
       }}},
      {"NTWCLKST",
       {[](Ledger& l, const std::string&, const BankPackage& r, BankPackage& reply) {
         ListRequests(l, "NTWAUKSTX", true, r, reply);
       }}},
      {"NTKSTTRS",
       {[](Ledger& l, const std::string&, const BankPackage& r, BankPackage& reply) {
         ListRequests(l, "NTKSTTRSX", false, r, reply);
       }}},
      {"NTWHKLST", {RequestDetail}},
      {"NTQBSHST", {RequestHistory}},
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
