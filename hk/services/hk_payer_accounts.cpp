/*
 * Builds the payer-account entries of a business mode from the host's reply and keeps each entry's
 * reply record alongside the combo that shows it. QueryPayerAccounts makes the entries in the
 * reply's order. FillPayerAccounts puts them into the combo, sorts them and reorders the records
 * to match, then stores those records in a named child component of the combo. Selected, and
 * through it SelectedPayerAccount and GetAccountCurrency, answer a record only while the combo's
 * items still match the stored entries one for one. CopyPayerAccountRecords carries the records
 * over to a combo that received copies of the items.
 */
#include "hk/services/hk_payer_accounts.h"

#include <memory>
#include <string>
#include <utility>

#include "comm/dari_zid.h"
#include "hk/services/hk_record_format.h"
#include "host/account_texts.h"
#include "host/common_message_text.h"
#include "host/parameter_tables.h"
#include "host/sys_command.h"
#include "host/sys_info.h"
#include "host/sys_property.h"

namespace HKCommon {
namespace {

const char kSeparator[] = ", ";
// FillPayerAccounts and CopyPayerAccountRecords look for a component under this name and reuse it
// before making a new one.
const char kRecordsName[] = "PayerAccountRecords";

// The accounts behind a combo's items, in the items' order; owned by the
// combo, so they live and die with it.
class TPayerAccountRecords : public TComponent {
  KST_VCL_CLASS(TPayerAccountRecords)
  explicit TPayerAccountRecords(TComponent* owner) : TComponent(owner) { SetName(kRecordsName); }
  std::vector<PayerAccount> accounts;
};

KST_VCL_CLASS_INFO(TPayerAccountRecords, TComponent)

TPayerAccountRecords* RecordsOf(const TQVComboBoxEx& combo) {
  // A combo that was never filled, or whose component of this name is of another class, answers
  // null.
  return dynamic_cast<TPayerAccountRecords*>(combo.FindComponent(kRecordsName));
}

const PayerAccount* Selected(const TQVComboBoxEx& combo) {
  const TPayerAccountRecords* records = RecordsOf(combo);
  const int index = combo.ItemIndex();
  // An index of -1 (nothing selected, or a text typed in) or one past the stored records answers
  // no account.
  if (!records || index < 0 || static_cast<size_t>(index) >= records->accounts.size()) return nullptr;
  const PayerAccount& account = records->accounts[static_cast<size_t>(index)];
  // Items the window changed after the fill no longer answer for a record.
  if (combo.Items()->Count() != static_cast<int>(records->accounts.size()) ||
      combo.Items()->Strings(index) != account.entry)
    return nullptr;
  return &account;
}

}  // namespace

bool QueryPayerAccounts(const QVProperty& request, std::vector<PayerAccount>& accounts) {
  accounts.clear();
  QVPropertyVector rows;
  if (!DariZid::QuerySection("NTQPYCTL", "NTBUSMODY", "NTQPYACCZ", request, rows)) return false;
  FormatRecords(rows);
  for (QVProperty& row : rows) {
    // Only a group company ('G') gets the related company's name; for any other type the relation
    // is empty and its part is dropped below.
    const QVString relation = TCorpInfo().GetCorpType() == 'G' ? row["RELNBR"] : QVString();
    PayerAccount account;
    // FormatAccountEntry keeps empty parts in place (no branch gives ", 1, HKD, "), and
    // RemoveEmptyItems drops them here, so the branchless entry reads "812345678902, USD, ...".
    account.entry = Common::RemoveEmptyItems(
        FormatAccountEntry(row["BBKNBR"], row["ACCNBR"], row["C_CCYNBR"], row["ACCNAM"], relation, kSeparator),
        kSeparator);
    // The currency text is stored apart, so the selected entry's currency is never cut out of the
    // entry text.
    account.currency = Common::GetMessageText(row["C_CCYNBR"], true);
    account.record = std::move(row);
    accounts.push_back(std::move(account));
  }
  return true;
}

bool QueryPayerAccounts(const QVProperty& request, QVStringVector& entries) {
  entries.clear();
  std::vector<PayerAccount> accounts;
  if (!QueryPayerAccounts(request, accounts)) return false;
  for (PayerAccount& account : accounts) entries.push_back(std::move(account.entry));
  return true;
}

QVString FormatAccountEntry(const QVString& branch, const QVString& account, const QVString& currency,
                            const QVString& name, const QVString& relation, const QVString& separator) {
  // An empty branch leaves an empty first part instead of looking up a name for "".
  QVString entry = branch.empty() ? QVString() : QVString(Common::ParameterTables().GetC_BbkNbr(branch));
  entry += separator + account + separator + Common::GetMessageText(currency, true) + separator + name;
  if (!relation.empty()) entry += separator + SysCommand::GetItemField("SYS:CORP:PROPCORPS", relation);
  return entry;
}

void FillPayerAccounts(TQVComboBoxEx& combo, const QVString& code, const QVString& mode) {
  std::vector<PayerAccount> accounts;
  // A failed query returns before Init, so the combo's items, its selection and its records all
  // stay as they were.
  if (!QueryPayerAccounts(QVProperty{{"BUSCOD", code}, {"BUSMOD", mode}}, accounts)) return;
  QVStringVector entries;
  for (const PayerAccount& account : accounts) entries.push_back(account.entry);
  combo.Init(entries);
  combo.Sort();
  // The sort is stable: equal texts keep their order, so the first unused
  // account with an item's text is the one that item came from.
  std::vector<PayerAccount> ordered;
  // Marks which accounts have already been placed, so that two accounts with the same entry text
  // cannot both match the first of two equal items.
  std::vector<bool> used(accounts.size(), false);
  for (int i = 0; i < combo.Items()->Count(); ++i)
    for (size_t j = 0; j < accounts.size(); ++j)
      if (!used[j] && accounts[j].entry == combo.Items()->Strings(i)) {
        used[j] = true;
        ordered.push_back(std::move(accounts[j]));
        break;
      }
  TPayerAccountRecords* records = RecordsOf(combo);
  // The combo owns the new component, so the records are freed with it.
  if (!records) records = new TPayerAccountRecords(&combo);
  records->accounts = std::move(ordered);
  // The first sorted entry is selected; after an empty reply the records are empty too, and
  // Selected answers null.
  combo.SetItemIndex(0);
}

QVString GetAccountCurrency(const TQVComboBoxEx& combo) {
  if (const PayerAccount* account = Selected(combo)) return account->currency;
  // Only non-empty pieces are counted: "HONG KONG, 812345678901, HKD, ACME" gives "HKD", while
  // "HONG KONG, 812345678901" has two pieces and gives "".
  const QVStringVector pieces = QVString(combo.GetAnsiString()).Split(kSeparator, false);
  return pieces.size() < 3 ? QVString() : pieces[2];
}

const QVProperty* SelectedPayerAccount(const TQVComboBoxEx& combo) {
  const PayerAccount* account = Selected(combo);
  return account ? &account->record : nullptr;
}

void CopyPayerAccountRecords(const TQVComboBoxEx& source, TQVComboBoxEx& target) {
  const TPayerAccountRecords* from = RecordsOf(source);
  TPayerAccountRecords* to = RecordsOf(target);
  if (!from) {
    // A source without records clears the target's, so items copied from a plain combo answer no
    // stale record.
    if (to) to->accounts.clear();
    return;
  }
  if (!to) to = new TPayerAccountRecords(&target);
  // The vector is copy-assigned, so each combo owns its own records.
  to->accounts = from->accounts;
}

}  // namespace HKCommon
