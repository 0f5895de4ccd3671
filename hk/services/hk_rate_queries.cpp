#include "hk/services/hk_rate_queries.h"

#include <algorithm>
#include <string>
#include <vector>

#include "comm/dari_zid.h"
#include "core/utility_amount.h"
#include "hk/services/hk_display_conversions.h"
#include "hk/services/hk_record_format.h"
#include "host/common_message_text.h"

namespace HKCommon {
namespace {

const char* const kTopTier = "9999999999999.99";

QVString Localised(const char* code) { return Common::GetMessageText(code, true); }

// The bounds of two rows' tiers compared exactly: -1, 0 or 1.
int CompareBounds(const QVProperty& a, const QVProperty& b) {
  return Utility::CompareAmounts(a.GetValue("AMTAMT"), b.GetValue("AMTAMT"));
}

// The caption of tiers[i], bounded below by tiers[i - 1]; each a row that
// names the tier. A bound is the last amount of its own tier (the bank's
// rate for 100,000.00 is that of the tier up to 100,000.00), so every tier
// above the first starts a cent above the bound below it, the open top
// tier too: "100,000.01 and above", never "100,000.00 and above".
QVString TierCaption(const std::vector<const QVProperty*>& tiers, size_t i) {
  const QVString bound = tiers[i]->GetValue("C_AMTAMT");
  if (i == 0) return QVString("0").append(Localised("KST0111")).append(bound).append("     :200:R");
  // The bound comes from the host: decimals past the second are cut, not refused.
  const double lower = Utility::AmountToFloat(tiers[i - 1]->GetValue("C_AMTAMT"), Utility::ExtraDecimals::Cut) + 0.01;
  if (tiers[i]->GetValue("AMTAMT") == kTopTier)
    return Utility::FormatThousands(lower) + Localised("KST0112") + "     :200:R";
  return Utility::FormatThousands(lower) + Localised("KST0111") + bound + "  :200:R";
}

}  // namespace

bool QueryFxRates(TQVListView& view) {
  QVPropertyVector rows;
  if (!DariZid::QuerySection("NTCURRAT", "", "NTCURRATZ", QVProperty(), rows)) return false;
  FormatRecords(rows);
  for (QVProperty& row : rows) {
    for (const char* field : {"C_BUYRAT", "C_SELRAT"}) row[field] = TrimRateZeros(row[field]);
    // A rate type the code table does not name is shown as the bank sent it,
    // not as nothing.
    if (row["C_MRKTYP"].empty()) row["C_MRKTYP"] = row["MRKTYP"];
  }
  view.Add(rows, "C_CCYNBR; C_MRKTYP; C_BUYRAT; C_SELRAT");
  return true;
}

bool QueryInterestRates(const QVProperty& request, QVPropertyVector& rows) {
  if (!DariZid::QuerySection("NTINTRAT", "NTINTRATX", "NTINTRATZ", request, rows)) return false;
  FormatRecords(rows);
  return true;
}

bool QueryCurrencyRate(const QVProperty& request, QVProperty& out) {
  if (!DariZid::QueryRecord("NTCCYCUR", "NTCCYCURX", "NTCCYCURZ", request, out)) return false;
  FormatRecord(out);
  return true;
}

QVString InterestRateFor(const QVPropertyVector& rows, const QVString& term, const std::string& amount) {
  const QVProperty* reaching = nullptr;
  for (const QVProperty& row : rows)
    if (row.GetValue("DPSTXT") == term && Utility::CompareAmounts(row.GetValue("AMTAMT"), amount) >= 0 &&
        (!reaching || CompareBounds(row, *reaching) < 0))
      reaching = &row;
  return reaching ? reaching->GetValue("C_INTRAT") : QVString();
}

void ShowInterestRateTable(const QVPropertyVector& rows, TQVListView& view) {
  if (rows.empty()) return;
  // The columns: every tier any term names, by ascending bound.
  std::vector<const QVProperty*> tiers;
  std::vector<const QVProperty*> terms;  // the first row of each, in the reply's order
  for (const QVProperty& row : rows) {
    auto at = std::find_if(tiers.begin(), tiers.end(), [&](const QVProperty* t) { return CompareBounds(*t, row) >= 0; });
    if (at == tiers.end() || CompareBounds(**at, row) != 0) tiers.insert(at, &row);
    const QVString code = row.GetValue("DPSTXT");
    if (std::none_of(terms.begin(), terms.end(), [&](const QVProperty* t) { return t->GetValue("DPSTXT") == code; }))
      terms.push_back(&row);
  }
  QVString columns = "       " + Localised("KST0110") + ":160:L";
  QVString fields = "C_DPSTXT";
  for (size_t i = 0; i < tiers.size(); ++i) {
    columns += "; " + TierCaption(tiers, i);
    fields += "; " + std::to_string(i);
  }
  view.SetColumns(columns);

  // A cell holds the rate an amount of its column earns for the term: that
  // of the term's lowest tier reaching the column's bound (a term may name
  // fewer tiers than another); empty when none of its tiers reaches it.
  QVPropertyVector matrix;
  for (const QVProperty* term : terms) {
    QVProperty line{{"C_DPSTXT", term->GetValue("C_DPSTXT")}};
    for (size_t j = 0; j < tiers.size(); ++j)
      line[std::to_string(j)] = InterestRateFor(rows, term->GetValue("DPSTXT"), tiers[j]->GetValue("AMTAMT"));
    matrix.push_back(std::move(line));
  }
  view.Items()->Clear();
  view.Add(matrix, fields);
}

}  // namespace HKCommon
