// The HTML detail page of a request that waits for a decision.
//
// PrepareDetailPage completes the detail record in place (its caller throws it
// away afterwards) and shows it in the approval window's browser:
//   MODALS          the business mode's name (Common::GetBusModName)
//   C_EPTDAT, C_VALDAT, C_FINDAT, C_EPTTIM   display date and time
//   C_RSTFLG        maturity instruction text for "A" (KST0069), "B"
//                   (KST0113), "C" (KST0114); left as it was otherwise
//   C_REQSTS        gains "(" C_RTNFLG ")" when C_RTNFLG is filled
//   C_CRTAMT, C_INTAMT   "0.00" becomes ""
//   C_INTRAT        "3.50%" -> "3.5%", "10.0%" -> "10%", all zeros -> ""
//   C_BUSCOD        gains "(" BUSCOD ")", always
//   CRTNDR, BNKNDR, AGNNDR, TBKINF, PYMDEL   HTML-escaped, then every
//                   continuation line indented (JoinLinesForHtml); they reach
//                   the page service as markup ("_markup") so they are
//                   escaped exactly once. Every other value is escaped by the
//                   page service.
//   C_ACCBBK        the branch name, as the parameter tables give it (in the
//                   current code page already)
//   _formatfile     "KST_DEPOSIT.html" (TRSCOD "DPST"), "KST_TRANSFER.html"
//                   ("TRSF"), else "KST_REMIT.html"
//   LOGODIR         the image folder and "logo.jpg", with a "\" between them
//                   when the folder is filled and ends in neither "\" nor "/"
//   BNKNAM          the text of QVCB099
// Nothing is caught: a failing host lookup or page service leaves as its
// TException, the fields written before it stay and the browser keeps its
// page.
//
// JoinLinesForHtml appends count times "&nbsp;" after every LF of text; a
// count of 0 or less leaves it unchanged.
#pragma once

#include "core/qv_types.h"

class TCppWebBrowser;

namespace HKCommon {

void PrepareDetailPage(QVProperty& record, TCppWebBrowser* browser);
void JoinLinesForHtml(QVString& text, int count);

// The interest-rate display text as the page shows it (step on C_INTRAT).
QVString TrimRateForPage(const QVString& rate);

}  // namespace HKCommon
