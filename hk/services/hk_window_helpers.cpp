/*
 * Fills window combos from host parameter tables or ini sections and maps a shown text back to its
 * code by localising the same table again and comparing. It also prints list views through a
 * preview or saves them to a chosen file, using all rows or only the selected ones as
 * ListRowsSelected decides; a failure shows an error box and answers false. GetOwnerForm walks up
 * the parent chain to the first control whose class name contains "Form" or "Frm".
 */
#include "hk/services/hk_window_helpers.h"

#include <string>

#include "core/qv_file.h"
#include "core/text_encoding.h"
#include "documents/qv_print.h"
#include "hk/services/hk_payer_accounts.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/parameter_tables.h"
#include "host/sys_command.h"
#include "host/sys_property.h"
#include "platform/qvctl/qv_list_view_text.h"
#include "platform/vcl/control.h"
#include "platform/vcl/forms.h"

namespace HKCommon {
namespace {

bool NamesAForm(const std::string& className) {
  return className.find("Form") != std::string::npos || className.find("Frm") != std::string::npos;
}

QVStringVector TextsOf(const QVProperty& table) {
  QVStringVector codes;
  QVStringVector texts;
  // SplitCodeTable clears both vectors first, so only the texts, in table order, are kept.
  SplitCodeTable(table, codes, texts);
  return texts;
}

// The host parameter lists: localised texts, an optional blank first, the
// first item current when there is one.
void FillHostParamList(TQVComboBoxEx& combo, const char* section, bool addBlank) {
  QVProperty table;
  Common::ParameterTables().GetHostParam(QVString(section), table);
  TStrings* items = combo.Items();
  items->BeginUpdate();
  items->Clear();
  if (addBlank) items->Add("");
  // Each text is localised exactly as HostParamCodeOf localises it, so a shown item maps back to
  // its code by equal text.
  for (const auto& [code, text] : table) items->Add(Common::GetMessageAnsi(text, true));
  items->EndUpdate();
  // With addBlank, index 0 is the blank entry, so no code is chosen at first.
  if (items->Count() > 0) combo.SetItemIndex(0);
}

// The code of the entry that the list above shows as `shown`; "" when none.
QVString HostParamCodeOf(const char* section, const QVString& shown) {
  QVProperty table;
  Common::ParameterTables().GetHostParam(QVString(section), table);
  for (const auto& [code, text] : table)
    if (Common::GetMessageAnsi(text, true) == shown) return code;
  return "";
}

}  // namespace

TControl* GetOwnerForm(TControl* control) {
  while (control != nullptr && !NamesAForm(control->ClassName())) control = control->Parent();
  return control;
}

void SplitCodeTable(const QVProperty& table, QVStringVector& codes, QVStringVector& texts) {
  codes.clear();
  texts.clear();
  for (const auto& [code, text] : table) {
    codes.push_back(code);
    texts.push_back(text);
  }
}

void FillHostCodeList(TQVComboBoxEx& combo, const QVString& section) {
  QVProperty table;
  SysCommand::GetIniSection("SYS:PROP:HOSTPARAM", section, table);
  combo.Init(TextsOf(table));
}

void FillBankTypeList(TQVComboBoxEx& combo) {
  QVProperty table;
  SysCommand::GetIniSection("SYS:PROP:SYSPARAM", "BANKTYPE", table);
  QVStringVector texts = TextsOf(table);
  // Bank type texts are localised before they are shown, while FillHostCodeList shows its texts as
  // the section holds them.
  for (QVString& text : texts) text = Common::GetMessageText(text, true);
  combo.Init(texts);
  combo.SetItemIndex(0);
}

void FillCrtCcyList(TQVComboBoxEx& combo, bool addBlank) { FillHostParamList(combo, "NCCRTCCY", addBlank); }
QVString GetCrtCcyCode(const QVString& shown) { return HostParamCodeOf("NCCRTCCY", shown); }
void FillHkAccCcyList(TQVComboBoxEx& combo, bool addBlank) { FillHostParamList(combo, "NCHKACCY", addBlank); }
void FillDepositTermList(TQVComboBoxEx& combo) { FillHostParamList(combo, "NCDPSTXT", false); }

void FillComboItems(TQVComboBoxEx& combo, QVStringVector& items) {
  // The blank entry is appended to the caller's own vector, which therefore changes too.
  items.push_back("");
  combo.Init(items);
  combo.SetItemIndex(0);
}

void CopyComboItems(const TQVComboBoxEx& source, TQVComboBoxEx& target) {
  TStrings* items = target.Items();
  items->BeginUpdate();
  items->Clear();
  for (int i = 0; i < source.Items()->Count(); ++i) items->Add(source.Items()->Strings(i));
  items->EndUpdate();
  CopyPayerAccountRecords(source, target);
}

bool PrintListView(const TQVListView& listView, const QVString& fields, const QVString& printName, bool allRows,
                   const QVString& note, const char* titleCode) {
  QVPropertyVector rows;
  // Selected rows only when allRows is false and at least one row is selected; otherwise every
  // row.
  listView.Get(rows, fields, ListRowsSelected(listView, allRows));
  QVProperty header{{"TITLE", Common::GetMessageText(titleCode, true)}};
  // The NOTE key is set only when a note is given.
  if (!note.empty()) header["NOTE"] = note;
  try {
    QVPrint::Preview(rows, header, printName);
    return true;
  } catch (const TException& e) {
    Common::ShowErrorBox(e.Message, "");
    return false;
  }
}

// For example, allRows false with nothing selected answers false, so every row is taken.
bool ListRowsSelected(const TQVListView& listView, bool allRows) { return !allRows && listView.SelCount() > 0; }

bool SaveListView(const TQVListView& listView, TCustomForm* owner, const QVString& note, bool allRows) {
  const std::string filter = Common::GetMessageText("QVAC061", true);
  const std::string path = QVUtil::SelectFile(owner != nullptr ? owner->Handle() : nullptr, true, filter, "", false);
  // An empty path ends the save with false and shows no message.
  if (path.empty()) return false;
  const std::string text = kst::qvctl::ListViewText(listView, note, ListRowsSelected(listView, allRows));
  // The text up to the first CR LF is passed along with the whole text; with no CR LF both are the
  // whole text.
  if (QVUtil::WriteFile(path, TextEncoding::SpreadsheetText(text.substr(0, text.find("\r\n")), text))) return true;
  const std::string reason = QVUtil::LastFileError();
  // KSTL001 is given the path and the file error as its arguments.
  Common::ShowErrorBox(Common::GetMessageText("KSTL001", {path, reason}, false), "");
  return false;
}

}  // namespace HKCommon
