/*
 * Builds and runs the dialog that reviews refused import rows. Design lays out the list, its
 * buttons, the shared payee detail and the panel where pickers dock. The constructor copies the
 * rows, keeps only the book's numbers and wires the handlers. InitData fills the list, enters
 * browsing and starts the detail, closing the dialog if that fails. Modify enters state 2, and OK
 * passes the row through the detail's checks in turn. ApplyRow then writes the row back and checks
 * every row again, and Import ends with mrOk only once no row carries "ERRMSG".
 */
#include "hk/remit/import_recv_result_frm.h"

#include <vector>

#include "core/chinese_literal.h"
#include "hk/remit/payee_detail.h"
#include "hk/remit/payee_detail_design.h"
#include "hk/services/hk_payee_records.h"
#include "host/common_message_box.h"
#include "ui/controls_binding.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TImportRecvResultFrm, TTemplateFrm)

TImportRecvResultFrm* ImportRecvResultFrm = nullptr;

using FormDesign::Place;

// The design-time texts are the simplified-Chinese window's; the form
// strings replace them.
void TImportRecvResultFrm::Design(TCustomForm& form) {
  FormDesign::Window(form, "ImportRecvResultFrm", GBK("添加导入结果"), 986, 626);
  form.Position = poMainFormCenter;

  auto* top = Place<TQVPanel>(form, &form, "Panel1", "", 0, 0, 986, 41);
  top->Align = alTop;
  Place<TQVLabel>(form, top, "BaseLb", GBK("以下是导入收方信息出错情况"), 17, 12);
  Place<TQVPanel>(form, &form, "Panel2", "", 0, 41, 17, 563)->Align = alLeft;
  Place<TQVPanel>(form, &form, "Panel3", "", 981, 41, 5, 563)->Align = alRight;
  auto* client = Place<TQVPanel>(form, &form, "Panel5", "", 17, 41, 964, 563);
  client->Align = alClient;

  auto* list = Place<TQVListView>(form, client, "lvRecvInfo", "", 0, 0, 964, 153);
  list->Align = alTop;
  list->GridLines = true;
  list->RowSelect = true;
  list->MultiSelect = true;
  list->SetColumns(
      GBK("收款人编号:80:L; 收款人帐号:120:C; 收款人名称及地址:200:C; 收款行名称及地址:200:C; "
          "收款行代理行名称及地址:200:C; 收款行类型:80:L; 错误原因:80:L"));
  auto* buttons = Place<TQVPanel>(form, client, "Panel7", "", 0, 153, 964, 31);
  buttons->Align = alTop;
  // Each button is 80 wide with an 8 gap, so they start at 8, 96, 184 and 272.
  int left = 8;
  for (const auto& [name, caption] : {std::pair{"ModifyBtn", GBK("修改[&M]")},
                                      {"DeleteBtn", GBK("删除[&D]")},
                                      {"OkBtn", GBK("确定[&O]")},
                                      {"CancelBtn", GBK("取消[&C]")}}) {
    Place<TQVSpeedButton>(form, buttons, name, caption, left, 3, 80, 25);
    left += 88;
  }

  auto* detail = Place<TQVPanel>(form, client, "QVPanel1", "", 0, 184, 964, 250);
  detail->Align = alTop;
  detail->BevelOuter = bvNone;
  Place<TQVLabel>(form, detail, "Label1", GBK("以下为收方信息明细"), 8, 6);
  // This must run before the two lookups below, which fetch controls it placed by name.
  PayeeDetailDesign::Place(form, detail, 30, 360);
  // An imported row is taken only with its number and account.
  form.Designed<TQVEdit>("CrtSqnEd")->CanBeEmpty = false;
  form.Designed<TQVEdit>("edReceiveAccount")->CanBeEmpty = false;
  auto* group = Place<TQVGroupBox>(form, detail, "BtnGrp", "", 680, 160, 200, 64);
  Place<TQVBitBtn>(form, group, "ImportBtn", GBK("导入[&I]"), 8, 20, 80, 25)->HelpContext = 14020012;
  auto* exit = Place<TQVBitBtn>(form, group, "btnExit", GBK("退出[&X]"), 100, 20, 80, 25);
  exit->HelpContext = 13030014;
  // Exit ends the modal run with mrCancel, and Cancel makes Esc press it.
  exit->ModalResult = mrCancel;
  exit->Cancel = true;

  // The remaining client area below the detail, which SetState enables only while a row is edited.
  auto* pickers = Place<TQVPanel>(form, client, "panelName", "", 0, 434, 964, 129);
  pickers->Align = alClient;
  pickers->BevelOuter = bvNone;
}

TImportRecvResultFrm::TImportRecvResultFrm(TComponent* AOwner, const QVPropertyVector& rows, const RecordBook& book)
    : TTemplateFrm(AOwner, Design), reviewRows(rows) {
  // Only each payee's "CRTSQN" is kept, which is all btAutoMakeClick needs to avoid the book's
  // numbers.
  payeeNumbers.reserve(book.size());
  for (std::size_t i = 0; i < book.size(); ++i)
    payeeNumbers.push_back(QVProperty{{"CRTSQN", book.GetValue(i, "CRTSQN")}});
  ModifyBtn->OnClick = TNotifyEvent(this, &TImportRecvResultFrm::ModifyBtnClick);
  DeleteBtn->OnClick = TNotifyEvent(this, &TImportRecvResultFrm::DeleteBtnClick);
  OkBtn->OnClick = TNotifyEvent(this, &TImportRecvResultFrm::OkBtnClick);
  CancelBtn->OnClick = TNotifyEvent(this, &TImportRecvResultFrm::CancelBtnClick);
  ImportBtn->OnClick = TNotifyEvent(this, &TImportRecvResultFrm::ImportBtnClick);
  btAutoMake->OnClick = TNotifyEvent(this, &TImportRecvResultFrm::btAutoMakeClick);
  lvRecvInfo->OnSelectItem = TLVSelectItemEvent(this, &TImportRecvResultFrm::lvRecvInfoSelectItem);
  OnClose = TCloseEvent(this, &TImportRecvResultFrm::FormClose);
}

// The list is filled and browsing set before the detail starts. If Start fails the dialog closes
// at once and fieldList stays unset.
void TImportRecvResultFrm::InitData() {
  HKCommon::FillPayeeList(reviewRows, *lvRecvInfo);
  SetState(0);
  if (!detail.Start()) {
    Close();
    return;
  }
  fieldList = HKCommon::kPayeeReviewFields;
}

// Any state other than 0 counts as editing. btAutoMake follows CrtSqnEd, so the number button
// works exactly when the number edit does.
void TImportRecvResultFrm::SetState(int s) {
  state = s;
  const bool browsing = s == 0;
  for (TControl* control : std::vector<TControl*>{ModifyBtn, DeleteBtn, ImportBtn, btnExit, lvRecvInfo})
    control->SetEnabled(browsing);
  for (TControl* control : std::vector<TControl*>{OkBtn, CancelBtn, CrtSqnEd, edReceiveAccount, cbxNameType, panelName,
                                                  redReceiverNameAddr, redCopreBankNameAddr})
    control->SetEnabled(!browsing);
  btAutoMake->SetEnabled(CrtSqnEd->Enabled());
}

// Selecting a row shows it in the detail, read through fieldList. Deselecting restores the picker
// and empties the detail, so no earlier row's values stay shown.
void TImportRecvResultFrm::lvRecvInfoSelectItem(TObject*, TListItem*, bool Selected) {
  if (Selected) {
    QVProperty record;
    lvRecvInfo->GetSelected(record, fieldList);
    detail.Show(record);
  } else {
    detail.ShowPicker();
    detail.Clear();
  }
}

void TImportRecvResultFrm::ModifyBtnClick(TObject*) {
  // With no row selected, Modify shows "KST0012" and stays in browsing.
  if (lvRecvInfo->Selected() == nullptr) {
    Common::ShowInfoBox("KST0012", "");
    return;
  }
  SetState(2);
}

void TImportRecvResultFrm::DeleteBtnClick(TObject*) {
  // ClearSelected drops the selected items from the list. reviewRows is then rebuilt from what
  // remains, so the list is the source of the rows, and deleting every row leaves reviewRows
  // empty.
  lvRecvInfo->ClearSelected();
  reviewRows.clear();
  lvRecvInfo->Get(reviewRows, fieldList, false);
  detail.Clear();
}

void TImportRecvResultFrm::OkBtnClick(TObject*) {
  // The checks run in this order, and the first failure returns while staying in state 2 with the
  // row unchanged. Each check shows its own message.
  if (!detail.CheckTexts()) return;
  QVProperty record;
  if (!Common::GetControlsData(this, record, true)) return;
  if (!detail.TakeBank(record)) return;
  if (!detail.TakeAsStored(record)) return;
  ApplyRow(record);
  SetState(0);
  detail.Clear();
}

void TImportRecvResultFrm::ApplyRow(const QVProperty& record) {
  // The record is written into the selected list item. The rows are then read back and both checks
  // run over the whole set, not only the edited row. The list is refilled so any new reasons show.
  lvRecvInfo->SetSelected(record, fieldList);
  reviewRows.clear();
  lvRecvInfo->Get(reviewRows, fieldList, false);
  HKCommon::CheckImportedPayeeNumbers(reviewRows);
  HKCommon::CheckImportedPayeeDuplicates(reviewRows);
  HKCommon::FillPayeeList(reviewRows, *lvRecvInfo);
}

// A row counts as clean when its "ERRMSG" is empty, and an empty reviewRows counts as clean as
// well.
bool TImportRecvResultFrm::AllRowsClean() const {
  for (const QVProperty& row : reviewRows)
    if (!row.GetValue("ERRMSG").empty()) return false;
  return true;
}

void TImportRecvResultFrm::CancelBtnClick(TObject*) {
  // Cancel drops the edit and returns to browsing without touching the list or reviewRows.
  detail.Blank();
  SetState(0);
}

void TImportRecvResultFrm::ImportBtnClick(TObject*) {
  // While any row carries a reason the press does nothing and the dialog stays open.
  if (AllRowsClean()) ModalResult = mrOk;
}

// The rows under review as they are now: a row deleted or renumbered since
// an earlier press no longer holds its number.
void TImportRecvResultFrm::btAutoMakeClick(TObject*) {
  // For example, with the book at "ZRK0000001" and rows "ZRK0000002" and "N1", the proposal is
  // "ZRK0000003". Once the "ZRK0000002" row is deleted, it becomes "ZRK0000002".
  RecordBook taken = payeeNumbers;
  for (const QVProperty& row : reviewRows) taken.push_back(row);
  CrtSqnEd->SetText(Common::GetNextPayeeNumber(taken));
}

// Closing clears the list's selection.
void TImportRecvResultFrm::FormClose(TObject*, TCloseAction&) { lvRecvInfo->ClearSelection(); }
