/*
 * Fills and reads the condition controls that a request query shares: default dates from the
 * server clock, the two type lists, the codes derived from the chosen texts, and a saved condition
 * shown back in the controls. SetCodes reads DATFLG from the date list's position alone, so it
 * relies on FillTypeLists having added the two date types in this fixed order.
 */
#include "hk/deposit/request_conditions.h"

#include "hk/services/hk_window_helpers.h"
#include "host/common_message_text.h"
#include "host/sys_command.h"
#include "host/sys_info.h"

namespace RequestConditions {

void InitDates(TQVEdit& begin, TQVEdit& end) {
  const TSysDateTime now = g_SysInfo->BaseInfo.GetServerTime();
  end.SetText(now.GetDateStr());
  begin.SetText(now.GetFirstDayOfLastMonth());
}

void FillTypeLists(TQVComboBoxEx& dateType, TQVComboBoxEx& oprType) {
  dateType.Items()->Clear();
  dateType.Items()->Add(Common::GetMessageAnsi("KST0037", true));
  dateType.Items()->Add(Common::GetMessageAnsi("KST0038", true));
  dateType.SetItemIndex(0);
  HKCommon::FillHostCodeList(oprType, "NCKSTCOD");
  oprType.Items()->Add(Common::GetMessageAnsi("KST0107", true));
  // The last index is the all-types entry just appended, so a freshly filled list asks for every
  // transaction type.
  oprType.SetItemIndex(oprType.Items()->Count() - 1);
}

void SetCodes(QVProperty& condition, const TQVComboBoxEx& dateType) {
  condition["DATFLG"] = QVString(dateType.ItemIndex() == 0 ? "A" : "B");
  const QVString type = condition["C_TRSCOD"];
  // The all-types text sends an empty code, and any other text is taken as its key in the host's
  // NCKSTCOD table.
  condition["TRSCOD"] = type == Common::GetMessageText("KST0107", true)
                            ? QVString()
                            : QVString(SysCommand::GetIniKey("SYS:PROP:HOSTPARAM", "NCKSTCOD", type));
}

void Show(const QVProperty& condition, TQVComboBoxEx& oprType, TQVEdit& begin, TQVEdit& end, TQVComboBoxEx& dateType) {
  oprType.IndexStr(condition.GetValue("C_TRSCOD"));
  begin.SetText(condition.GetValue("BGNDAT"));
  end.SetText(condition.GetValue("ENDDAT"));
  dateType.IndexStr(condition.GetValue("C_DATFLG"));
}

}  // namespace RequestConditions
