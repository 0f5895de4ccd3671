/*
 * Fetches a request's approval steps with one query and turns each reply record into a display
 * record with readable company, date, channel and step names. ShowQueryFlow builds on QueryFlow
 * and fills the browser page from those records through a per-step template; it renders nothing
 * when QueryFlow fails.
 */
#include "documents/common_query_flow.h"

#include "comm/dari_zid.h"
#include "core/qv_ini_plus.h"
#include "core/t_exception.h"
#include "core/utility_date.h"
#include "documents/ie_browser_page.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/log.h"
#include "host/parameter_tables.h"
#include "host/sys_command.h"
#include "host/sys_property.h"

namespace Common {

const char kQueryFlowTemplate[] =
    "<font style=\"font:12px Tahoma\"><%VP%><b>{QVMF132}</b>$LGNNAM$<br><b>{QVMF133}</b>$USRNAM$<br><b>{QVMF134}"
    "</b>$C_USRREL$<br><b>{QVMF135}</b>$C_OPRDAT$<br><b>{QVMF136}</b>$C_OPRCHN$<br><b>{QVMF137}</b>$OPRALS$<br>"
    "<b>{QVMF701}</b>$GRTDSP$<br><b>{QVMF138}</b>$OPRNAR$<br><hr><%VP:END%></font>";

bool QueryFlow(const QVString& reqNbr, QVPropertyVector& rows) {
  try {
    QVIniPlus request, reply;
    request.PutField("NTQBSHSTX", "REQNBR", reqNbr, 0);
    if (!DariZid::Query("NTQBSHST", request, reply)) return false;
    const std::int32_t count = reply.GetSectionSize("NTQBSHSTZ");
    // The rows are cleared only after the query succeeds, so a failed query leaves the caller's
    // rows untouched, while an exception in the loop leaves the steps pushed before it.
    rows.clear();
    for (std::int32_t i = 0; i < count; ++i) {
      QVProperty step;
      reply.GetProperty(step, "NTQBSHSTZ", static_cast<std::uint32_t>(i));
      step["OPRALS"] = GetMessageText(step["OPRALS"], true);
      step["C_USRREL"] = SysCommand::GetItemField("SYS:CORP:PROPCORPS", step["USRREL"]);
      step["C_OPRDAT"] = Utility::FormatDateTime(step["OPRDAT"] + step["OPRTIM"], true, true, false);
      step["C_OPRCHN"] = Common::ParameterTables().GetC_OprChn(step["OPRCHN"]);
      rows.push_back(step);
    }
    return true;
  } catch (const TException& e) {
    Log::Error(e.Message, "Common::QueryFlow");
    ShowErrorBox(e.Message, "");
    return false;
  }
}

bool ShowQueryFlow(const QVString& reqNbr, TCppWebBrowser* browser) {
  QVPropertyVector rows;
  if (!QueryFlow(reqNbr, rows)) return false;
  // The template is passed as the _format field of a one-field property, next to the rows.
  IE::PrintMultiRowData(browser, QVProperty{{"_format", kQueryFlowTemplate}}, rows);
  return true;
}

}  // namespace Common
