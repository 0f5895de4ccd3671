// The bank's lists: the payer accounts of a business mode, the host's menus
// and the RTGS member banks.
#include "client/zovuz/bank_transactions.h"

namespace kst_client::zovuz::bank {
namespace {

void PayerAccounts(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string code = Need(request, "NTBUSMODY", "BUSCOD");
  const std::string mode = Need(request, "NTBUSMODY", "BUSMOD");
  AppendRows(reply, "NTQPYACCZ",
             l.Select("SELECT a.BBKNBR, a.ACCNBR, a.CCYNBR, a.ACCNAM, a.RELNBR FROM BUSACCOUNT b "
                      "JOIN ACCOUNT a ON a.ACCNBR = b.ACCNBR "
                      "WHERE b.BUSCOD = ? AND b.BUSMOD = ? AND a.STATUS = 'A' ORDER BY b.rowid",
                      {code, mode}));
}

// The entries of one of the host's menus; the branch menu lists every
// mainland branch, including those no customer may pick.
void MenuEntries(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const std::string menu = Need(request, "NTMNUDSPX", "MNUCOD");
  AppendRows(reply, "NTMNUDSPZ",
             l.Select("SELECT MNUCOD, MNUFAT, MNUNAM FROM BRANCH WHERE MNUFAT = ? ORDER BY rowid", {menu}));
}

// The whole list in one answer: the host never pages it. A currency narrows
// it to that currency's members; the bank itself is a member.
void RtgsMembers(Ledger& l, const std::string&, const BankPackage& request, BankPackage& reply) {
  const BankRecord* r = First(request, "NTRTGLSTX");
  const std::string currency = r ? r->Get("CCYNBR") : "";
  AppendRows(reply, "NTRTGLSTZ",
             l.Select("SELECT RTGSBK, RTGSNM, CCYNBR FROM RTGS WHERE ? = '' OR CCYNBR = ? ORDER BY rowid",
                      {currency, currency}));
}

}  // namespace

const Transactions& ListTransactions() {
  static const Transactions table = {
      {"NTQPYCTL", {.run = PayerAccounts, .reads_only = true}},
      {"NTDPTNBR", {.run = MenuEntries, .reads_only = true}},
      {"NTRTGLST", {.run = RtgsMembers, .reads_only = true}},
  };
  return table;
}

}  // namespace kst_client::zovuz::bank
