// The parts of a request query's conditions that the approval window and its
// advanced query dialog share: the date-type and transaction-type lists, the
// default dates, the codes derived from the chosen texts, and the showing of
// conditions in the controls.
//
// A condition record holds BGNDAT and ENDDAT ("yyyymmdd"), C_DATFLG and
// DATFLG ("A" for the first date type, KST0037; "B" for the second,
// KST0038), C_TRSCOD and TRSCOD ("" for every type, KST0107; else a code of
// "NCKSTCOD" in "SYS:PROP:HOSTPARAM"), AUTSTR, RTNSTR, MINAMT, MAXAMT,
// OPRLGN and BUSCOD. A failing code-table lookup throws TException, not
// caught here.
#pragma once

#include "core/qv_types.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_edit.h"

namespace RequestConditions {

// The amounts that set no limit.
inline constexpr const char kMinAmount[] = "0";
inline constexpr const char kMaxAmount[] = "999999999999999";

// The first day of the month before the server's date and the server's
// date, into the two edits.
void InitDates(TQVEdit& begin, TQVEdit& end);
// The two date types, the first chosen; the host's transaction types in
// code order, then "all types", chosen.
void FillTypeLists(TQVComboBoxEx& dateType, TQVComboBoxEx& oprType);
// DATFLG from the date type's position and TRSCOD from C_TRSCOD.
void SetCodes(QVProperty& condition, const TQVComboBoxEx& dateType);
// C_TRSCOD, BGNDAT, ENDDAT and C_DATFLG of the record, in this order, into
// the controls.
void Show(const QVProperty& condition, TQVComboBoxEx& oprType, TQVEdit& begin, TQVEdit& end, TQVComboBoxEx& dateType);

}  // namespace RequestConditions
