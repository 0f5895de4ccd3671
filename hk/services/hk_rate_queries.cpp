#include "hk/services/hk_rate_queries.h"

#include <string>

#include "comm/dari_zid.h"
#include "core/utility_amount.h"
#include "hk/services/hk_display_conversions.h"
#include "hk/services/hk_record_format.h"
#include "host/common_message_text.h"

namespace HKCommon {
namespace {

const char* const kTopTier = "9999999999999.99";

QVString Localised(const char* code) { return Common::GetMessageText(code, true); }

// The caption of the tier of rows[i], bounded below by rows[i - 1].
QVString TierCaption(const QVPropertyVector& rows, size_t i) {
  const QVString bound = rows[i].GetValue("C_AMTAMT");
  if (i == 0) return QVString("0").append(Localised("KST0111")).append(bound).append("     :200:R");
  const QVString below = rows[i - 1].GetValue("C_AMTAMT");
  if (rows[i].GetValue("AMTAMT") == kTopTier) return below + Localised("KST0112") + "     :200:R";
  // The bound comes from the host: decimals past the second are cut, not refused.
  const double lower = Utility::AmountToFloat(below, Utility::ExtraDecimals::Cut) + 0.01;
  return Utility::FormatThousands(lower) + Localised("KST0111") + bound + "  :200:R";
}

}  // namespace

bool QueryFxRates(TQVListView& view) {
  QVPropertyVector rows;
  if (!DariZid::QuerySection("NTCURRAT", "", "NTCURRATZ", QVProperty(), rows)) return false;
  FormatRecords(rows);
  for (QVProperty& row : rows)
    for (const char* field : {"C_BUYRAT", "C_SELRAT"}) row[field] = TrimRateZeros(row[field]);
  view.Add(rows, "C_CCYNBR; MRKTYP; C_BUYRAT; C_SELRAT");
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

void ShowInterestRateTable(const QVPropertyVector& rows, TQVListView& view) {
  if (rows.empty()) return;
  const QVString term = rows[0].GetValue("DPSTXT");
  QVString columns = "       " + Localised("KST0110") + ":160:L";
  QVString fields = "C_DPSTXT";
  size_t tiers = 0;
  for (size_t i = 0; i < rows.size() && rows[i].GetValue("DPSTXT") == term; ++i, ++tiers) {
    columns += "; " + TierCaption(rows, i);
    fields += "; " + std::to_string(tiers);
  }
  view.SetColumns(columns);

  QVPropertyVector matrix;
  for (size_t k = 0; k < rows.size(); k += tiers) {
    QVProperty line{{"C_DPSTXT", rows[k].GetValue("C_DPSTXT")}};
    // A short last term leaves its missing cells empty.
    for (size_t j = 0; j < tiers; ++j)
      line[std::to_string(j)] = k + j < rows.size() ? rows[k + j].GetValue("C_INTRAT") : QVString();
    matrix.push_back(std::move(line));
  }
  view.Items()->Clear();
  view.Add(matrix, fields);
}

}  // namespace HKCommon
