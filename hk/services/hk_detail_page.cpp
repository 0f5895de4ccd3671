#include "hk/services/hk_detail_page.h"

#include <string>

#include "documents/ie_browser_page.h"
#include "documents/ie_page_template.h"
#include "hk/services/hk_display_conversions.h"
#include "host/common_message_text.h"
#include "host/common_rights.h"
#include "host/request_status_text.h"
#include "host/sys_info.h"

namespace HKCommon {
namespace {

struct Indent {
  const char* field;
  int count;
};
// The page's column of labels is as wide as these runs of blanks.
constexpr Indent kIndents[] = {{"CRTNDR", 19}, {"BNKNDR", 19}, {"AGNNDR", 25}, {"TBKINF", 14}, {"PYMDEL", 17}};

// The maturity instruction's text code; "" for a flag without one.
const char* ResultFlagCode(const QVString& flag) {
  if (flag == "A") return "KST0069";
  if (flag == "B") return "KST0113";
  if (flag == "C") return "KST0114";
  return "";
}

QVString TemplateFor(const QVString& trscod) {
  if (trscod == "DPST") return "KST_DEPOSIT.html";
  if (trscod == "TRSF") return "KST_TRANSFER.html";
  return "KST_REMIT.html";
}

QVString LogoPath(const std::string& folder) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + "logo.jpg";
  return folder + "\\logo.jpg";
}

void BlankZeroAmount(QVString& amount) {
  // A whole-yen amount shows without decimals.
  if (amount == "0.00" || amount == "0") amount.clear();
}

}  // namespace

void JoinLinesForHtml(QVString& text, int count) {
  if (count <= 0 || text.find('\n') == std::string::npos) return;
  std::string indent;
  for (int i = 0; i < count; ++i) indent += "&nbsp;";
  std::string joined;
  joined.reserve(text.size());
  for (const char c : text) {
    joined += c;
    if (c == '\n') joined += indent;
  }
  text = joined;
}

QVString TrimRateForPage(const QVString& rate) {
  if (rate.empty()) return rate;
  std::string body = rate.substr(0, rate.size() - 1);
  if (body.find_first_not_of("0.") == std::string::npos) return "";
  // The list keeps one "0" after a bare point ("3.0"); the page drops it.
  body = TrimRateZeros(body);
  if (body.size() >= 2 && body.compare(body.size() - 2, 2, ".0") == 0) body.resize(body.size() - 2);
  return body + "%";
}

void PrepareDetailPage(QVProperty& record, TCppWebBrowser* browser) {
  // The request's fields come from the bank and other users: data only.
  IE::DropPageOptions(record);
  record["MODALS"] = Common::GetBusModName(record["BUSCOD"], record["BUSMOD"]);
  FormatDateFields(record, "EPTDAT; VALDAT; FINDAT", "; ");
  FormatTimeFields(record, "EPTTIM", "; ");
  const std::string flagCode = ResultFlagCode(record["RSTFLG"]);
  if (!flagCode.empty()) record["C_RSTFLG"] = Common::GetMessageText(flagCode, true);
  const QVString aside = Common::GetMessageText(Common::kAsideOpen, true);
  if (!record["C_RTNFLG"].empty()) record["C_REQSTS"] += aside + record["C_RTNFLG"] + ")";
  BlankZeroAmount(record["C_CRTAMT"]);
  record["C_INTRAT"] = TrimRateForPage(record["C_INTRAT"]);
  BlankZeroAmount(record["C_INTAMT"]);
  record["C_BUSCOD"] += aside + record["BUSCOD"] + ")";

  // Names and addresses come from other users and from the host: they are
  // escaped before the indents go in, and handed on as markup so the page
  // service does not escape the indents a second time.
  std::string markup;
  for (const Indent& indent : kIndents) {
    QVString& text = record[indent.field];
    text = IE::HtmlEscape(text);
    JoinLinesForHtml(text, indent.count);
    if (!markup.empty()) markup += ",";
    markup += indent.field;
  }
  const QVString page = TemplateFor(record["TRSCOD"]);
  record["C_ACCBBK"] = Common::GetMappedText(record["C_ACCBBK"]);
  record["_formatfile"] = page;
  record["LOGODIR"] = LogoPath(g_SysInfo->LocalFile.GetImgDir());
  record["BNKNAM"] = Common::GetMessageText("QVCB099", true);
  record["_markup"] = markup;
  IE::PrintSingleRowData(browser, record);
}

}  // namespace HKCommon
