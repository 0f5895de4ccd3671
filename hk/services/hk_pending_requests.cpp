#include "hk/services/hk_pending_requests.h"

#include "comm/dari_zid.h"
#include "comm/reply_rows.h"
#include "hk/services/hk_operation_submit.h"
#include "hk/services/hk_record_format.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/request_status_text.h"

namespace HKCommon {
namespace {

const char kSuccess[] = "SUC0000";
const char kListFields[] =
    "REQNBR; ATHFLG; EPTDAT; C_TRSCOD; C_RESULT; ACCNBR; ACCNAM; C_CCYNBR; C_APPAMT; C_CRTAMT; CRTACC; CRTNDR; "
    "C_CRTCCY; OPRDAT; YURREF";

// A formatted result row's state as a box shows it: the state's text, then
// its result in brackets (a refusal in the catalogue's word for it).
QVString StateText(QVProperty& r) {
  QVString text = r["C_REQSTS"];
  if (!r["C_RTNFLG"].empty())
    text.append(Common::GetMessageText(Common::kAsideOpen, true))
        .append(r["RTNFLG"] == "R" ? Common::GetMessageText("KST0122", true) : r["C_RTNFLG"])
        .append(")");
  return text;
}

// The lines of the requests whose result row is not a success, each with
// the state the request is in when the bank says it; a request without a
// result row failed as well (the bank gave no verdict on it).
QVString FailedLines(const QVPropertyVector& sent, QVPropertyVector& results, const QVString& head,
                     const QVString& glue) {
  QVString text;
  for (std::size_t i = 0; i < sent.size() || i < results.size(); ++i) {
    const bool present = i < results.size();
    if (present && results[i]["ERRCOD"] == kSuccess) continue;
    const QVString number = i < sent.size() ? sent[i].GetValue("REQNBR") : QVString();
    QVString reason = present ? Common::GetMessageText(results[i]["ERRTXT"], false) : QVString();
    if (present && !results[i]["C_REQSTS"].empty())
      reason += Common::GetMessageText(kStateAfterRefusal, true) + StateText(results[i]);
    if (!text.empty()) text += "\r\n";
    text += number + " " + head + glue + reason;
  }
  return text;
}

// The lines of the approved requests the bank could not book (finished,
// failed: the balance no longer covers a deposit, the deposit no longer
// allows the change ...), each with the bank's reason and the state.
QVString UnbookedLines(const QVPropertyVector& sent, QVPropertyVector& results) {
  QVString text;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (results[i]["ERRCOD"] != kSuccess || results[i]["RTNFLG"] != "F") continue;
    const QVString number = i < sent.size() ? sent[i].GetValue("REQNBR") : results[i]["REQNBR"];
    if (!text.empty()) text += "\r\n";
    text += number + " " + Common::GetMessageText(kApprovedNotBooked, true) +
            Common::GetMessageText(results[i]["ERRTXT"], false) + Common::GetMessageText(kStateAfterRefusal, true) +
            StateText(results[i]);
  }
  return text;
}

}  // namespace

namespace {

// A formatted row as the list shows it: a maturity change named as such,
// the amounts the bank reckoned anew marked, the state with its result.
void MarkRequest(QVProperty& record) {
  // A maturity change is a deposit's business of another kind than a
  // new deposit: its own words, and its debit (nothing) as the bank says.
  if (record["TRSCOD"] == "DPST" && !record["BUSNBR"].empty())
    record["C_TRSCOD"] = Common::GetMessageText(kMaturityChangeKind, true);
  // The amounts the bank will book at its current rate, which are not
  // those entered, say so, on the screen as on paper: the side that follows
  // the rate (RATSID), never the one its maker typed; both when the bank
  // names neither.
  if (record["RATFLG"] == "Y") {
    const QVString mark = Common::GetMessageText(kAtCurrentRate, true);
    const QVString side = record["RATSID"];
    if (side != "CRT") record["C_APPAMT"] += mark;
    if (side != "APP") record["C_CRTAMT"] += mark;
  }
  if (record["C_RTNFLG"].empty()) {
    record["C_RESULT"] = record["C_REQSTS"];
    return;
  }
  if (record["C_RTNFLG"] == "Reject") record["C_RTNFLG"] = "Rejected";
  record["C_RESULT"] = record["C_REQSTS"] + Common::GetMessageText(Common::kAsideOpen, true) + record["C_RTNFLG"] + ")";
}

// The record cut to the fields named that it holds.
QVProperty KeptOf(QVProperty& record, const QVStringVector& fields) {
  QVProperty kept;
  for (const QVString& field : fields)
    if (const auto it = record.find(field); it != record.end()) kept.emplace(field, std::move(it->second));
  return kept;
}

// `kept` null keeps every field.
bool Query(const QVProperty& conditions, int mode, TQVListView& listView, QVPropertyVector& records,
           const QVStringVector* kept) {
  const char* function = mode == 1 ? "NTWCLKST" : mode == 2 ? "NTKSTTRS" : "NTWAUKST";
  const char* section = mode == 2 ? "NTKSTTRSX" : "NTWAUKSTX";
  records.clear();
  ReplyRows rows;
  if (!DariZid::QuerySection(function, section, "NTWAUKSTZ", conditions, rows)) return false;
  const std::vector<std::string> names = kst::qvctl::SplitFieldList(kListFields);
  TQVListView::Rows shown;
  shown.reserve(rows.Count());
  records.reserve(rows.Count());
  // A request the bank could not read is listed with the others, its row
  // naming the value (ERRMSG); the names are told in one box once the list
  // is filled.
  QVString unreadable;
  for (std::size_t i = 0; i < rows.Count(); ++i) {
    QVProperty record;
    rows.Take(i, record);
    if (const auto named = record.find("ERRMSG"); named != record.end() && !named->second.empty())
      unreadable += (unreadable.empty() ? "" : "\r\n") + record["REQNBR"] + " " + named->second;
    FormatRecord(record);
    MarkRequest(record);
    listView.MakeRow(shown, record, names);
    records.push_back(kept ? KeptOf(record, *kept) : std::move(record));
  }
  listView.ReplaceRows(std::move(shown));
  if (!unreadable.empty()) Common::ShowErrorBox(unreadable, "");
  return true;
}

}  // namespace

bool QueryRequests(const QVProperty& conditions, int mode, TQVListView& listView, QVPropertyVector& records) {
  return Query(conditions, mode, listView, records, nullptr);
}

bool QueryRequests(const QVProperty& conditions, int mode, TQVListView& listView, QVPropertyVector& records,
                   const QVStringVector& keptFields) {
  return Query(conditions, mode, listView, records, &keptFields);
}

bool QueryRequestDetail(const QVProperty& request, QVProperty& detail) {
  QVIniPlus reply;
  if (!DariZid::QueryWithRecord("NTWHKLST", "NTWHKLSTX", request, reply)) return false;
  reply.GetProperty(detail, "NTWHKLSTZ", 0);
  const QVString type = detail["TRSCOD"];
  const char* section = type == "DPST" ? "NTDPTLSTZ" : type == "TRSF" ? "NTTRFLSTZ" : "NTRMTLSTZ";
  QVProperty part;
  reply.GetProperty(part, section, 0);
  for (const auto& [name, value] : part) detail[name] = value;
  detail["INTERFACE"] = section;
  FormatRecord(detail);
  detail["ERRTXT"] = Common::GetMessageText(detail["ERRTXT"], false);
  return true;
}

bool ApproveRequests(const QVPropertyVector& rows) {
  QVIniPlus request, reply;
  request.PutSection("NTGRTKSTX", rows);
  if (!SendInstruction("NTGRTKST", request, reply)) return false;
  const auto section = reply.find("NTOPRRTNZ");
  QVPropertyVector results = section == reply.end() ? QVPropertyVector() : section->second;
  FormatRecords(results);
  const QVString head = Common::GetMessageText("KST0051", true);
  if (results.empty()) {
    Common::ShowErrorBox(head, "");
    return false;
  }
  // A request approved but not booked did not succeed either: told with
  // the refusals, never as a success.
  QVString failed = FailedLines(rows, results, head, "");
  const QVString unbooked = UnbookedLines(rows, results);
  if (!failed.empty() && !unbooked.empty()) failed += "\r\n";
  failed += unbooked;
  if (!failed.empty()) {
    Common::ShowErrorBox(failed, "");
    return false;
  }
  QVProperty& r = results[0];
  if (r["REQSTS"] == "AUT") r["C_REQSTS"] = Common::GetMessageText("KST0078", true);
  Common::ShowInfoBox(Common::GetMessageText("KST0050", true) + StateText(r), "");
  return true;
}

bool CancelRequests(const QVPropertyVector& rows, QVPropertyVector& replyRows) {
  QVIniPlus request, reply;
  request.PutSection("NTCCLKSTX", rows);
  if (!SendInstruction("NTCCLKST", request, reply)) return false;
  const auto section = reply.find("NTCCLRTNZ");
  replyRows = section == reply.end() ? QVPropertyVector() : section->second;
  FormatRecords(replyRows);
  if (replyRows.empty()) {
    Common::ShowErrorBox(Common::GetMessageText(kCancelResultMissing, true), "");
    return false;
  }
  const QVString failed = FailedLines(rows, replyRows, Common::GetMessageText("KST0053", true),
                                    Common::GetMessageText(Common::kLeadInColon, true));
  if (!failed.empty()) {
    Common::ShowErrorBox(failed, "");
    return false;
  }
  Common::ShowInfoBox(Common::GetMessageText("KST0052", true), "");
  return true;
}

}  // namespace HKCommon
