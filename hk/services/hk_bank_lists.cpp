/*
 * Reads the bank's branch menu and its Hong Kong RTGS bank list from the host through DariZid
 * queries and loads them into combo boxes. The query functions fill records owned by the caller,
 * the Fill functions query and then rewrite a combo, and SelectBranch reuses the branch records a
 * fill left behind.
 */
#include "hk/services/hk_bank_lists.h"

#include "comm/dari_zid.h"
#include "hk/services/hk_record_format.h"
#include "hk/services/hk_window_helpers.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/sys_command.h"

namespace HKCommon {
namespace {

// The bank's own Hong Kong branch, an entry of the branch menu that is no
// mainland branch: a remittance to the mainland branches never goes there.
const char* const kHongKongBranch = "81";

// Head-office and clearing entries of the branch menu, and the Hong Kong
// branch: never a mainland payee's branch.
bool IsExcludedBranch(const QVString& code) {
  // The comparison is exact, so codes such as "0108", "108 " or "810" are kept.
  return code == "108" || code == "971" || code == "195" || code == kHongKongBranch;
}

const char* const kOwnBankName = "HONGLAN BANK CO., LTD.";

}  // namespace

bool QueryBranchList(QVProperty& request, QVPropertyVector& records, QVStringVector& names) {
  request.clear();
  // Records are cleared before the query, so a failure returns false with them empty, while names
  // is only appended to.
  records.clear();
  request["MNUCOD"] = "SYBBKNB1";
  request["FRMCAL"] = "";
  request["MNUFAT"] = "";
  QVPropertyVector rows;
  if (!DariZid::QuerySection("NTDPTNBR", "NTMNUDSPX", "NTMNUDSPZ", request, rows)) return false;
  FormatRecords(rows);
  for (QVProperty& row : rows)
    if (!IsExcludedBranch(row.GetValue("MNUCOD"))) records.push_back(std::move(row));
  for (const QVProperty& record : records) names.push_back(record.GetValue("MNUNAM"));
  return true;
}

void QueryRtgsBanks(QVProperty& request, QVPropertyVector& banks, bool addCurrency) {
  request["FRMCAL"] = "IN";
  for (const char* field : {"RTGSBK", "RTGSNM", "DELBNK", "CTNKEY", "SPLC01", "SPLC02", "SPL100"}) request[field] = "";
  banks.clear();
  // Cleared again so that a failed query leaves no rows and appends no currency.
  if (!DariZid::QuerySection("NTRTGLST", "NTRTGLSTX", "NTRTGLSTZ", request, banks)) {
    banks.clear();
    return;
  }
  if (!addCurrency) return;
  for (QVProperty& bank : banks) {
    // The table value goes through GetMessageText, so a message code stored there shows its
    // localised text. A name with no text stays as it is, giving for example "..., HKD". A failing
    // lookup throws from here.
    const QVString currency = SysCommand::GetIniValue("SYS:PROP:SYSPARAM", "PBCCYNBR", bank.GetValue("CCYNBR"));
    bank["RTGSNM"] = bank.GetValue("RTGSNM") + ", " + Common::GetMessageText(currency, true);
  }
}

void FillBranchCombo(TQVComboBoxEx& combo, QVPropertyVector& branches, QVStringVector& names) {
  QVProperty request;
  // The result is not checked: after a failure the combo shows only the names the caller passed
  // in.
  QueryBranchList(request, branches, names);
  FillComboItems(combo, names);
  // The combo keeps its entries in byte order, the blank one first.
  combo.Sort();
  combo.IndexFirst();
}

void SelectBranch(TQVComboBoxEx& combo, QVPropertyVector& branches, const QVString& bank) {
  if (branches.empty()) {
    QVProperty request;
    QVStringVector names;
    QueryBranchList(request, branches, names);
  }
  const std::int32_t found = branches.Find("MNUNAM", bank);
  if (found >= 0) {
    combo.IndexStr(branches[found].GetValue("MNUNAM"));
  } else if (!bank.empty()) {
    Common::ShowInfoBox("KST0061", "");
  }
}

void SelectBankEntry(TQVComboBoxEx& combo, const QVString& bank) { combo.SetItemIndex(combo.Items()->IndexOf(bank)); }

void FillRtgsBankCombo(TQVComboBoxEx& combo, QVPropertyVector& banks, QVProperty& request, bool addCurrency) {
  // The query and any currency lookup that can throw run before the combo is touched, so a throw
  // leaves its items as they were.
  QueryRtgsBanks(request, banks, addCurrency);
  combo.Items()->BeginUpdate();
  combo.Items()->Clear();
  combo.Items()->Add("");
  for (const QVProperty& bank : banks)
    if (bank.GetValue("RTGSNM") != kOwnBankName) combo.Items()->Add(bank.GetValue("RTGSNM"));
  combo.Sort();
  combo.Items()->EndUpdate();
  if (combo.Items()->Count() > 0) combo.SetItemIndex(0);
}

}  // namespace HKCommon
