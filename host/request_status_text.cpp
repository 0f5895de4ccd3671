/*
 * Builds one status line from a reply record. When the record carries an error, the line is a
 * refusal lead-in plus the reason; otherwise it is an acceptance lead-in, the state's name from
 * the parameter tables and an optional aside.
 */
#include "host/request_status_text.h"

#include "host/common_message_text.h"
#include "host/sys_property.h"
#include "host/parameter_tables.h"

namespace Common {
namespace {

const char kSuccess[] = "SUC0000";

}  // namespace

QVString GetRequestStatusText(QVProperty& record, const QVString& extra, const QVString& kind_given) {
  const QVString kind = kind_given.empty() ? record["OPRSQN"] : kind_given;
  const QVString state = record["REQSTS"].empty() ? record["REQSTA"] : record["REQSTS"];
  const QVString code = record["ERRCOD"];
  // ERRTXT is filled from the code's catalogue text, so the refusal branch below also fires when
  // only ERRCOD came back.
  if (record["ERRTXT"].empty() && !code.empty() && code != kSuccess) record["ERRTXT"] = GetMessageText(code, false);

  QVString text;
  if (!record["ERRTXT"].empty() && code != kSuccess) {
    // QUERY gets a lead-in only here, on refusal; on acceptance it has none.
    if (kind == "OPR" || kind == "QUERY" || kind == "CANCEL") text = GetMessageText("QVMF142", true);
    return text + GetMessageText(record["ERRTXT"], false);
  }
  if (kind == "OPR") text = GetMessageText("QVMF143", true);
  if (kind == "CANCEL") text = GetMessageText("QVMF144", true);
  // Without a state, CANCEL gives only its lead-in, any other kind gives an empty text, and extra
  // is never added.
  if (state.empty()) return text;

  if (!text.empty()) text += GetMessageText(kLeadInColon, true);
  text += ParameterTables().GetC_ReqSts(state);
  if (state == "AUT" && !record["OPRALS"].empty()) {
    // The operator's name is the user's own text, shown as the bank keeps it.
    text.append(GetMessageText(kAsideOpen, true)).append(record["OPRALS"]).append(")");
  } else if (state == "FIN" && !record["RTNFLG"].empty()) {
    text.append(GetMessageText(kAsideOpen, true)).append(ParameterTables().GetC_RtnFlg(record["RTNFLG"])).append(")");
  }
  if (!extra.empty()) text += GetMessageText(extra, false);
  return text;
}

}  // namespace Common
