// Common::QueryFlow / ShowQueryFlow: the approval history of a request.
//
// QueryFlow sends "NTQBSHST" (NTQBSHSTX.REQNBR) and turns every record of
// "NTQBSHSTZ", in order, into a display record: OPRALS, the bank's name of
// the step, through Common::GetMessageText (flag 1); the users' own texts --
// the opinion OPRNAR, the login LGNNAM and the name USRNAM -- as the bank
// keeps them, never taken for a message code or a catalogue text (an
// opinion "KST0009" or "否决" reads as typed); C_USRREL the company of
// USRREL ("SYS:CORP:PROPCORPS"); C_OPRDAT the digit form of OPRDAT+OPRTIM;
// C_OPRCHN the channel name of OPRCHN. A failed query answers false and
// leaves the rows as they were (the query showed its own box). A TException
// while the records are made is logged ("Common::QueryFlow"), shown in an
// error box and answers false; the rows then hold the records made before.
// No "NTQBSHSTZ": true, no rows.
//
// ShowQueryFlow shows the steps in the browser, one block per step, each
// ended by a rule; every value is escaped by the page language. A failed
// query leaves the browser as it was and answers false.
#pragma once

#include "core/qv_property_vector.h"
#include "core/qv_types.h"

class TCppWebBrowser;

namespace Common {

bool QueryFlow(const QVString& reqNbr, QVPropertyVector& rows);
bool ShowQueryFlow(const QVString& reqNbr, TCppWebBrowser* browser);

// The page template of the history.
extern const char kQueryFlowTemplate[];

}  // namespace Common
