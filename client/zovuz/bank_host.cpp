#include "client/zovuz/bank_host.h"

#include <functional>
#include <map>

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

using Transaction = std::function<void(Ledger&, const BankPackage&, BankPackage&)>;

const std::map<std::string, Transaction>& Transactions() {
  static const std::map<std::string, Transaction> table = {
      {"NTCURRAT",
       [](Ledger& l, const BankPackage&, BankPackage& reply) {
         AppendRows(reply, "NTCURRATZ",
                    l.Select("SELECT CCYNBR, MRKTYP, BUYRAT, SELRAT FROM FXRATE ORDER BY CCYNBR, MRKTYP"));
       }},
      {"NTINTRAT",
       [](Ledger& l, const BankPackage& request, BankPackage& reply) {
         const std::string currency = Need(request, "NTINTRATX", "CCYNBR");
         AppendRows(reply, "NTINTRATZ",
                    l.Select("SELECT DPSTXT, AMTAMT, INTRAT FROM INTRATE WHERE CCYNBR = ? ORDER BY rowid",
                             {currency}));
       }},
      {"NTCCYCUR",
       [](Ledger& l, const BankPackage& request, BankPackage& reply) {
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
       [](Ledger& l, const BankPackage& request, BankPackage& reply) {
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
       [](Ledger& l, const BankPackage& request, BankPackage& reply) {
         // The entries of one of the host's menus; the branch menu lists
         // every mainland branch, including those no customer may pick.
         const std::string menu = Need(request, "NTMNUDSPX", "MNUCOD");
         AppendRows(reply, "NTMNUDSPZ",
                    l.Select("SELECT MNUCOD, MNUFAT, MNUNAM FROM BRANCH WHERE MNUFAT = ? ORDER BY rowid", {menu}));
       }},
      {"NTRTGLST",
       [](Ledger& l, const BankPackage& request, BankPackage& reply) {
         // The whole list in one answer: the host never pages it. A currency
         // narrows it to that currency's members; the bank itself is a member.
         const BankRecord* r = First(request, "NTRTGLSTX");
         const std::string currency = r ? r->Get("CCYNBR") : "";
         AppendRows(reply, "NTRTGLSTZ",
                    l.Select("SELECT RTGSBK, RTGSNM, CCYNBR FROM RTGS WHERE ? = '' OR CCYNBR = ? ORDER BY rowid",
                             {currency, currency}));
       }},
      {"NTQPYCTL",
       [](Ledger& l, const BankPackage& request, BankPackage& reply) {
         const std::string code = Need(request, "NTBUSMODY", "BUSCOD");
         const std::string mode = Need(request, "NTBUSMODY", "BUSMOD");
         AppendRows(reply, "NTQPYACCZ",
                    l.Select("SELECT a.BBKNBR, a.ACCNBR, a.CCYNBR, a.ACCNAM, a.RELNBR FROM BUSACCOUNT b "
                             "JOIN ACCOUNT a ON a.ACCNBR = b.ACCNBR "
                             "WHERE b.BUSCOD = ? AND b.BUSMOD = ? AND a.STATUS = 'A' ORDER BY b.rowid",
                             {code, mode}));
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
      if (rights.empty()) throw Refused{"E04", "操作员" + oprnbr + "无权执行此交易：" + funnam};
      it->second(ledger, request, reply);
    });
  } catch (const Refused& r) {
    return Refusal(funnam, r.code, r.text);
  }
  return reply;
}

}  // namespace kst_client::zovuz
