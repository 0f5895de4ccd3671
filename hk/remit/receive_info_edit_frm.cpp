#include "hk/remit/receive_info_edit_frm.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "core/byte_text.h"
#include "core/chinese_literal.h"
#include "core/record_table.h"
#include "core/t_exception.h"
#include "documents/qv_file_tool.h"
#include "documents/qv_print.h"
#include "hk/remit/import_recv_result_frm.h"
#include "hk/remit/payee_detail.h"
#include "hk/remit/payee_detail_design.h"
#include "hk/services/hk_payee_records.h"
#include "hk/services/hk_record_format.h"
#include "host/account_texts.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/finance.h"
#include "host/finance_local_info.h"
#include "host/log.h"
#include "host/sys_info.h"
#include "host/txr.h"
#include "platform/win32/code_pages.h"
#include "ui/base_template_frm.h"
#include "ui/controls_binding.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TReceiveInfoEditFrm, TTemplateFrm)

TReceiveInfoEditFrm* ReceiveInfoEditFrm = nullptr;

using FormDesign::Place;

namespace {

// The simplified-Chinese titles that every earlier export wrote, column by
// column, whatever the language.
const std::array<const std::string*, 6>& EarlierTitles() {
  static const std::array<const std::string*, 6> titles{&GBK("收款人编号"),
                                                        &GBK("收款人帐号"),
                                                        &GBK("收款人名称及地址"),
                                                        &GBK("收款行名称及地址"),
                                                        &GBK("收款行代理行名称及地址"),
                                                        &GBK("收款行类型")};
  return titles;
}

QVString OwnTitle(const TQVListView& list, std::size_t column) {
  return QVString(ByteText::Trim(list.Columns()->Items(static_cast<int>(column))->Caption()));
}

// The payee file's columns: each field of the list with its titles. An
// export writes the first, the list's own column title in the user's
// language; an import also takes the earlier title.
QVString FileColumns(const TQVListView& list) {
  const auto& earlier = EarlierTitles();
  const std::vector<std::string> fields = kst::qvctl::SplitFieldList(HKCommon::kPayeeListFields);
  QVString columns;
  for (size_t i = 0; i < fields.size() && i < std::size(earlier); ++i) {
    if (i > 0) columns += ",";
    columns += fields[i] + "|" + std::string(ByteText::Trim(list.Columns()->Items(static_cast<int>(i))->Caption())) +
               "|" + *earlier[i];
  }
  return columns;
}

// A payee file written under any language setting: the list's column
// titles of each (and the earlier ones) stand for the run's own, and so do
// the bank types' texts.
QVFileTool::OtherLanguages FileLanguages(const TQVListView& list, const std::string& windowClass) {
  std::vector<std::pair<std::u16string, QVString>> titles;
  const auto& earlier = EarlierTitles();
  const std::size_t columns = std::min<std::size_t>(earlier.size(), list.Columns()->Count());
  for (std::size_t i = 0; i < columns; ++i) titles.emplace_back(kst::win32::ToWide(936, *earlier[i]), OwnTitle(list, i));
  for (const int charset : {TXR::kCodePageGBK, TXR::kCodePageBig5, TXR::kCodePageEnglish}) {
    QVIniPlus strings;
    TXR::GetVCLString(strings, "Kestrum", charset, windowClass);
    const auto section = strings.find(list.Name());
    if (section == strings.end()) continue;
    // The English texts are ASCII, read in the Chinese code page of the desktop.
    const UINT codePage = charset == TXR::kCodePageBig5 ? 950 : 936;
    for (std::size_t i = 0; i < columns; ++i) {
      const QVString title(ByteText::Trim(TBaseTemplateFrm::GetContent(section->second, "Columns." + std::to_string(i))));
      if (!title.empty()) titles.emplace_back(kst::win32::ToWide(codePage, title), OwnTitle(list, i));
    }
  }
  QVFileTool::OtherLanguages languages;
  languages.title = [titles = std::move(titles)](std::u16string_view title) {
    for (const auto& [text, own] : titles)
      if (text == title) return own;
    return QVString();
  };
  // The bank type first: a local payee's bank line ends in a currency.
  languages.fields = QVStringVector{"C_BNKTYP", "BNKNDR"};
  // A file repeats its bank types and banks row after row: each text is
  // looked up (its code tables read, its code pages converted) once per file.
  // Each row's text is looked for by a key written over in place, not one
  // made for every row.
  struct Known {
    std::map<std::pair<QVString, std::u16string>, QVString> texts;
    std::pair<QVString, std::u16string> key;
  };
  languages.value = [known = std::make_shared<Known>()](const QVString& field, std::u16string_view value,
                                                         const QVProperty& row) {
    static const QVString kType{"C_BNKTYP"};
    const auto type = field == kType ? row.end() : row.find(kType);
    auto& [fieldAndType, text] = known->key;
    fieldAndType.assign(field);
    fieldAndType += '\n';
    if (type != row.end()) fieldAndType += type->second;
    text.assign(value);
    auto at = known->texts.find(known->key);
    if (at == known->texts.end()) {
      const QVString own = field == kType ? HKCommon::OwnBankTypeText(value)
                                          : HKCommon::OwnBankLineText(value, type == row.end() ? QVString() : type->second);
      at = known->texts.emplace(known->key, own).first;
    }
    return at->second;
  };
  return languages;
}

QVProperty RowRecord(const TQVListView& list, int row) {
  QVProperty record;
  const std::vector<std::string> fields = kst::qvctl::SplitFieldList(HKCommon::kPayeeListFields);
  for (size_t i = 0; i < fields.size(); ++i) record[fields[i]] = list.Cell(row, static_cast<int>(i));
  return record;
}

}  // namespace

// The design-time texts are the simplified-Chinese window's; the form
// strings replace them.
void TReceiveInfoEditFrm::Design(TCustomForm& form) {
  FormDesign::Window(form, "ReceiveInfoEditFrm", GBK("收方信息编辑"), 947, 606);
  form.Position = poMainFormCenter;

  Place<TQVLabel>(form, &form, "Label1", GBK("以下为收方信息概要"), 8, 8);
  auto* list = Place<TQVListView>(form, &form, "lvRecvInfo", "", 8, 26, 931, 236);
  list->GridLines = true;
  list->RowSelect = true;
  list->MultiSelect = true;
  list->SetColumns(
      GBK("收款人编号:80:L; 收款人帐号:120:C; 收款人名称及地址:200:C; 收款行名称及地址:200:C; "
          "收款行代理行名称及地址:200:C;     收款行类型:120:L"));

  int left = 8;
  for (const auto& [name, caption] : {std::pair{"btnAdd", GBK("增加[&A]")},
                                      {"btnAmend", GBK("修改[&M]")},
                                      {"btnDelete", GBK("删除[&D]")},
                                      {"btnPrintCurrent", GBK("打印[&P]")},
                                      {"btnLoad", GBK("添加收方信息[&I]")},
                                      {"btnOpen", GBK("导入收方信息[&L]")},
                                      {"btnSave", GBK("保存[&S]")},
                                      {"btnSaveAs", GBK("另存[&V]")},
                                      {"btnHelp", GBK("帮助[&H]")},
                                      {"btnExit", GBK("退出[&X]")}}) {
    const int width = caption.size() > 10 ? 120 : 80;
    Place<TQVBitBtn>(form, &form, name, caption, left, 270, width, 25);
    left += width + 8;
  }
  form.Designed<TQVBitBtn>("btnExit")->ModalResult = mrCancel;

  Place<TQVLabel>(form, &form, "Label2", GBK("以下为收方信息明细"), 8, 306);
  PayeeDetailDesign::Place(form, &form, 332, 480);

  auto* pickers = Place<TQVPanel>(form, &form, "panelName", "", 0, 494, 780, 90);
  pickers->BevelOuter = bvNone;
  Place<TQVBitBtn>(form, &form, "btnOK", GBK("确定[&O]"), 790, 520, 70, 25);
  Place<TQVBitBtn>(form, &form, "btnCancel", GBK("取消[&C]"), 868, 520, 70, 25);
}

TReceiveInfoEditFrm::TReceiveInfoEditFrm(TComponent* AOwner) : TTemplateFrm(AOwner, Design) {
  btnAdd->OnClick = TNotifyEvent(this, &TReceiveInfoEditFrm::btnAddClick);
  btnAmend->OnClick = TNotifyEvent(this, &TReceiveInfoEditFrm::btnAmendClick);
  btnDelete->OnClick = TNotifyEvent(this, &TReceiveInfoEditFrm::btnDeleteClick);
  btnOK->OnClick = TNotifyEvent(this, &TReceiveInfoEditFrm::btnOKClick);
  btnCancel->OnClick = TNotifyEvent(this, &TReceiveInfoEditFrm::btnCancelClick);
  btnSave->OnClick = TNotifyEvent(this, &TReceiveInfoEditFrm::btnSaveClick);
  btAutoMake->OnClick = TNotifyEvent(this, &TReceiveInfoEditFrm::btAutoMakeClick);
  btnPrintCurrent->OnClick = TNotifyEvent(this, &TReceiveInfoEditFrm::btnPrintCurrentClick);
  btnHelp->OnClick = TNotifyEvent(this, &TReceiveInfoEditFrm::btnHelpClick);
  lvRecvInfo->OnSelectItem = TLVSelectItemEvent(this, &TReceiveInfoEditFrm::lvRecvInfoSelectItem);
  OnClose = TCloseEvent(this, &TReceiveInfoEditFrm::FormClose);
  btnSaveAs->OnClick = TNotifyEvent(this, &TReceiveInfoEditFrm::btnSaveAsClick);
  btnOpen->OnClick = TNotifyEvent(this, &TReceiveInfoEditFrm::btnOpenClick);
  btnLoad->OnClick = TNotifyEvent(this, &TReceiveInfoEditFrm::btnLoadClick);
  btnOpen->OnMouseDown = TMouseEvent(this, &TReceiveInfoEditFrm::btnOpenMouseDown);
  btnLoad->OnMouseDown = TMouseEvent(this, &TReceiveInfoEditFrm::btnLoadMouseDown);
}

void TReceiveInfoEditFrm::InitData() {
  HKCommon::ReadPayeeBook(book);
  RecordBook().swap(savedBook);
  bookSaved = true;
  HKCommon::FillPayeeList(book, *lvRecvInfo);
  SetState(0);
  if (!detail.Start()) Close();
}

void TReceiveInfoEditFrm::SetState(int s) {
  state = s;
  const bool browsing = s == 0;
  const bool editing = s == 1 || s == 2;
  for (TControl* control : std::vector<TControl*>{btnAdd, btnAmend, btnDelete, btnSaveAs, btnLoad, btnOpen, btnSave,
                                                  btnExit, btnPrintCurrent, btnHelp, lvRecvInfo})
    control->SetEnabled(browsing);
  for (TControl* control : std::vector<TControl*>{btnOK, btnCancel, edReceiveAccount, redReceiverNameAddr, cbxNameType,
                                                  panelName, redCopreBankNameAddr})
    control->SetEnabled(editing);
  CrtSqnEd->SetEnabled(s == 1);
  btAutoMake->SetEnabled(CrtSqnEd->Enabled());
  if (s == 1 && CrtSqnEd->CanFocus()) CrtSqnEd->SetFocus();
  if (s == 0 && lvRecvInfo->CanFocus()) lvRecvInfo->SetFocus();
}

void TReceiveInfoEditFrm::RefillList() { HKCommon::FillPayeeList(book, *lvRecvInfo); }

bool TReceiveInfoEditFrm::AddPayee(const QVProperty& payee) {
  if (book.Find("CRTSQN", payee.GetValue("CRTSQN")) >= 0) {
    ShowInfoTip(CrtSqnEd, "KST0033");
    return false;
  }
  const std::int32_t same = book.FindByFields(HKCommon::kSamePayeeFields, payee);
  if (same >= 0) {
    ShowInfoTip(CrtSqnEd, "QVPY132  ;" + book[same].GetValue("CRTSQN"));
    return false;
  }
  KeepSavedBook();
  book.push_back(payee);
  return true;
}

bool TReceiveInfoEditFrm::AmendPayee(const QVProperty& payee) {
  // The payee's own stored record is no duplicate of it: an amendment that
  // keeps account, name, bank and type (a new agent bank) must pass.
  // Read in place: the others are not copied out of the book.
  const QVString number = payee.GetValue("CRTSQN");
  const QVStringVector same(HKCommon::kSamePayeeFields, ",", false);
  for (std::size_t i = 0; i < book.size() && !payee.empty(); ++i) {
    if (book.Value(i, "CRTSQN") == number || !book.SameFields(i, same, payee)) continue;
    ShowInfoTip(CrtSqnEd, "QVPY132  ;" + book.GetValue(i, "CRTSQN"));
    return false;
  }
  const std::int32_t at = book.Find("CRTSQN", number);
  if (at < 0) return false;
  KeepSavedBook();
  book.erase(book.begin() + at);
  book.push_back(payee);
  return true;
}

void TReceiveInfoEditFrm::btnAddClick(TObject*) {
  detail.Blank();
  SetState(1);
}

void TReceiveInfoEditFrm::btnAmendClick(TObject*) {
  if (lvRecvInfo->Selected() == nullptr) {
    Common::ShowInfoBox("KST0012", "");
    return;
  }
  SetState(2);
}

void TReceiveInfoEditFrm::btnOKClick(TObject*) {
  QVProperty record;
  if (!TBaseTemplateFrm::GetControlsData(this, record, true)) return;
  if (!detail.CheckTexts()) return;
  if (!detail.TakeBank(record)) return;
  if (!detail.TakeAsStored(record)) return;
  HKCommon::FormatPayee(record);
  const QVProperty payee = HKCommon::StoredPayee(record);
  if (!(state == 1 ? AddPayee(payee) : AmendPayee(payee))) return;
  SetState(0);
  RefillList();
  modified = true;
  detail.Clear();
}

void TReceiveInfoEditFrm::btnCancelClick(TObject*) {
  if (const TListItem* item = lvRecvInfo->Selected()) {
    detail.Show(RowRecord(*lvRecvInfo, item->Index()));
  } else {
    detail.Blank();
  }
  SetState(0);
}

void TReceiveInfoEditFrm::btnDeleteClick(TObject*) {
  const std::size_t before = book.size();
  KeepSavedBook();
  HKCommon::RemoveSelectedPayees(*lvRecvInfo, book, "CRTSQN", 0);
  RefillList();
  // Nothing selected deletes nothing: closing has nothing to ask about.
  if (book.size() != before) modified = true;
  detail.Clear();
}

bool TReceiveInfoEditFrm::SaveBook() {
  // The list started from a book another window has replaced on disk since:
  // writing it would drop what that window saved, however often it is asked.
  if (outdated) {
    ShowChangedElsewhere();
    return false;
  }
  g_SysInfo->LocalInfo.SetSection(HKCommon::kPayeeBook, book);
  // A save that writes nothing is shown there, in an error box: the user
  // must learn that the book is not on disk. The store is back to the book
  // on disk, so that no later save writes the edits the user may still
  // drop.
  switch (Finance::SaveLocalInfoChecked(g_Finance, true, "QVLI020")) {
    case Finance::LocalInfoSave::kSaved: break;
    case Finance::LocalInfoSave::kFailed:
    case Finance::LocalInfoSave::kFileGone: return false;
    case Finance::LocalInfoSave::kChangedElsewhere:
      // The store already holds the book on disk; the list stays for the
      // user to export or to repeat in the book opened again.
      outdated = true;
      ShowChangedElsewhere();
      return false;
  }
  RecordBook().swap(savedBook);
  bookSaved = true;
  modified = false;
  Common::ShowInfoBox("QVPY124", "");
  return true;
}

void TReceiveInfoEditFrm::ShowChangedElsewhere() {
  // A list with no change of its own loses nothing: the user is told so,
  // not asked to repeat a change there was none of.
  Common::ShowErrorBox(bookSaved || book == savedBook ? "QVLI030" : "QVPY135", "");
}

void TReceiveInfoEditFrm::KeepSavedBook() {
  if (!bookSaved) return;
  savedBook = book;
  bookSaved = false;
}

void TReceiveInfoEditFrm::btnSaveClick(TObject*) { SaveBook(); }

void TReceiveInfoEditFrm::btAutoMakeClick(TObject*) { CrtSqnEd->SetText(Common::GetNextPayeeNumber(book)); }

void TReceiveInfoEditFrm::btnPrintCurrentClick(TObject*) {
  if (book.empty()) return;
  QVPropertyVector rows;
  lvRecvInfo->Get(rows, HKCommon::kPayeeListFields, false);
  ScopedStatus status(*this, "KST0066");
  try {
    QVProperty header;
    QVPrint::Preview(rows, header, "VIDOZE_RECVINFO");
  } catch (const TException& e) {
    Common::ShowErrorBox(e.Message, "");
  }
}

void TReceiveInfoEditFrm::btnHelpClick(TObject*) {
  Common::ShowHelpTopic(std::string(Common::kHelpFolder) + "Heip_Page12");
}

void TReceiveInfoEditFrm::lvRecvInfoSelectItem(TObject*, TListItem* Item, bool Selected) {
  if (Selected) {
    detail.Show(RowRecord(*lvRecvInfo, Item->Index()));
  } else {
    detail.Clear();
  }
}

void TReceiveInfoEditFrm::FormClose(TObject*, TCloseAction& Action) {
  lvRecvInfo->ClearSelection();
  if (!modified) return;
  switch (Common::AskYesNoCancel("QVPY133")) {
    case mrCancel: Action = caNone; break;
    case mrYes:
      // Closing would lose the edits that did not reach the disk.
      if (!SaveBook()) Action = caNone;
      break;
    default: break;
  }
}

void TReceiveInfoEditFrm::btnSaveAsClick(TObject*) {
  // The listed rows are written as the file tool reads them from the list:
  // a large book is not copied once more for its export.
  QVFileTool::ExportRows rows;
  for (const std::string& field : kst::qvctl::SplitFieldList(HKCommon::kPayeeReviewFields)) rows.fields.push_back(field);
  rows.count = static_cast<std::size_t>(lvRecvInfo->Items()->Count());
  rows.cell = [list = lvRecvInfo](std::size_t row, std::size_t column) {
    return list->CellView(static_cast<int>(row), static_cast<int>(column));
  };
  QVProperty parameters{{"_FieldMappings", FileColumns(*lvRecvInfo)}};
  try {
    if (!QVFileTool::Export(rows, parameters)) return;
  } catch (const std::exception& e) {
    // Failures the file tool reports itself are not thrown: this one was
    // shown to nobody yet.
    Log::Error(e.what(), "TReceiveInfoEditFrm::btnSaveAsClick");
    Common::ShowErrorBox(e.what(), "");
    return;
  }
  // The file is a copy: the book's own edits are still unsaved, and closing
  // still asks about them.
  Common::ShowInfoBox("QVPY123", "");
}

void TReceiveInfoEditFrm::btnOpenMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  ShowInfoTip(btnOpen, "KST0095");
}

void TReceiveInfoEditFrm::btnLoadMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  ShowInfoTip(btnLoad, "KST0096");
}

// The book is replaced only once the file was read: a cancelled dialog, a
// wrong password or an unreadable file leave it as it was. So does a file
// of which no row was taken (an unclosed quote, columns out of place, a
// book written under another code page): an empty book would be saved by
// the close question's default answer.
void TReceiveInfoEditFrm::btnOpenClick(TObject*) {
  RecordBook payees;
  if (!ImportPayees(payees)) return;
  if (payees.empty()) {
    Common::ShowErrorBox("QVPY122", "");
    return;
  }
  TakeImportedBook(payees);
}

// A file of which the review took no row leaves the book as it was: nothing
// to save, and the close asks nothing.
void TReceiveInfoEditFrm::btnLoadClick(TObject*) {
  RecordBook payees = book;
  if (ImportPayees(payees) && !(payees == book)) TakeImportedBook(payees);
}

void TReceiveInfoEditFrm::TakeImportedBook(RecordBook& payees) {
  // The book as saved is the one replaced: kept apart as it is, not copied.
  if (bookSaved) {
    savedBook.swap(book);
    bookSaved = false;
  }
  book.swap(payees);
  RefillList();
  modified = true;
  StatusBar->SetSimpleText(sheetRead);
}

bool TReceiveInfoEditFrm::ImportPayees(RecordBook& payees) {
  rejectedRows.clear();
  QVProperty parameters{{"_FieldMappings", FileColumns(*lvRecvInfo)}, {"_FieldsToCheck", "CRTSQN,CRTACC"}};
  // The file's rows as its table: each row becomes a record only as it is
  // merged, so the file is never held as a record a row.
  RecordRows rows;
  QVStringVector inexact;
  bool read = false;
  try {
    const QVFileTool::OtherLanguages languages = FileLanguages(*lvRecvInfo, ClassName());
    read = QVFileTool::Import(rows, parameters, true, &inexact, &languages);
  } catch (const std::exception& e) {
    Log::Error(e.what(), "TReceiveInfoEditFrm::ImportPayees");
    Common::ShowErrorBox(e.what(), "");
    return false;
  }
  if (!read) {
    Common::ShowErrorBox("QVPY122", "");
    return false;
  }
  // A workbook's rows are the sheet's it shows, which need not be the first:
  // the clerk is told which, with the review and once the book takes them.
  const QVString sheet = parameters.GetValue("_Sheet");
  sheetRead = sheet.empty() ? QVString() : Common::GetMessageText("QVPY199", {sheet}, true);
  // A row's reason is the file tool's, never a column of the file that
  // happens to bear its name.
  HKCommon::MergeImportedPayees(payees, std::move(rows), inexact, rejectedRows);
  while (!rejectedRows.empty()) {
    auto review = MakeForm<TImportRecvResultFrm>(this, rejectedRows, payees);
    if (!sheet.empty())
      review->BaseLb->SetCaption(review->BaseLb->Caption() + Common::GetMessageText("QVPY198", {sheet}, true));
    if (review->ShowModal() == mrOk) {
      const QVPropertyVector again = review->reviewRows;
      MergeImportedPayees(payees, again);
    } else {
      rejectedRows.clear();
    }
  }
  return true;
}

void TReceiveInfoEditFrm::MergeImportedPayees(RecordBook& payees, const QVPropertyVector& rows) {
  HKCommon::MergeImportedPayees(payees, rows, rejectedRows);
}
