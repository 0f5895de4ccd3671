/*
 * Lists the payees a remittance window can take and returns the one the user confirms. Design
 * builds the controls, and the constructor binds the four handlers to them. InitData reads the
 * book through ReadBook, which fills both `payees` and `offered`, and lists every offered payee.
 * QueryBtnClick only narrows `offered` and never rereads the book. OkBtnClick maps the selected
 * row back to an offered record through its CRTSQN and stores it in `chosen`. EditBtnClick rereads
 * the book after the editor closes, so later queries and confirmations see its changes.
 */
#include "hk/remit/recv_info_qry_frm.h"

#include <utility>

#include "core/byte_text.h"
#include "core/chinese_literal.h"
#include "hk/remit/receive_info_edit_frm.h"
#include "hk/services/hk_payee_records.h"
#include "hk/services/hk_record_format.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "platform/win32/system_info.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TRecvInfoQryFrm, TTemplateFrm)

TRecvInfoQryFrm* RecvInfoQryFrm = nullptr;

using FormDesign::Place;

namespace {

// Characters, not bytes: a keyword's bytes may stand across two characters
// of a payee that holds no such character.
bool HoldsKeyword(const QVProperty& payee, const QVString& keyword) {
  // The system ANSI code page decides where each character starts, so a keyword only matches at
  // whole-character boundaries of the payee's text.
  const unsigned codePage = GetACP();
  // Every field of the payee is searched, and the first field holding the keyword ends the search
  // with true.
  for (const auto& [field, value] : payee)
    if (ByteText::FindCharacters(value, keyword, codePage) != std::string::npos) return true;
  return false;
}

}  // namespace

// The design-time texts are the simplified-Chinese window's; the form
// strings replace them.
void TRecvInfoQryFrm::Design(TCustomForm& form) {
  // The whole window is 937 by 495; the panel sizes below add up to it.
  FormDesign::Window(form, "RecvInfoQryFrm", GBK("收方信息查询"), 937, 495);
  form.Position = poMainFormCenter;

  auto* top = Place<TQVPanel>(form, &form, "Panel1", "", 0, 0, 937, 89);
  top->Align = alTop;
  Place<TQVLabel>(form, top, "KeyLb", GBK("请输入查询收方信息的关键字:"), 17, 14);
  auto* key = Place<TQVEdit>(form, top, "KeyEd", "", 200, 10, 300, 20);
  key->MaxLength = 20;
  key->HelpContext = 10140101;
  Place<TQVSpeedButton>(form, top, "QueryBtn", GBK("查询[&Q]"), 510, 8, 80, 25);
  auto* note =
      Place<TQVLabel>(form, top, "NoteLb",
                      GBK("关键字可以是收款人帐号、收款人名称及地址、收款行名称、地址和收款行代理行名称及地址部"
                          "分或全部的匹配字符串，比如输入“广东”可以查询到所有包含“广东”的记录。不输入关键字可"
                          "查询所有记录。双击或确认一笔记录可以将该笔记录直接填写到编辑表内。"),
                      17, 40, 804, 24);
  note->AutoSize = false;
  note->WordWrap = true;

  // Side panels 17 and 5 wide leave 937 - 17 - 5 = 915 for the client panel, which the list and
  // bottom panel share as 353 + 31 = 384 in height.
  Place<TQVPanel>(form, &form, "Panel2", "", 0, 89, 17, 384)->Align = alLeft;
  Place<TQVPanel>(form, &form, "Panel3", "", 932, 89, 5, 384)->Align = alRight;
  auto* client = Place<TQVPanel>(form, &form, "Panel5", "", 17, 89, 915, 384);
  client->Align = alClient;
  auto* bottom = Place<TQVPanel>(form, client, "Panel7", "", 0, 353, 915, 31);
  bottom->Align = alBottom;
  auto* list = Place<TQVListView>(form, client, "RecvLv", "", 0, 0, 915, 353);
  list->Align = alClient;
  list->GridLines = true;
  list->RowSelect = true;
  list->MultiSelect = true;
  // OkBtnClick looks up column 0 of the selected row as CRTSQN, so the first column must keep
  // holding that value.
  list->SetColumns(
      GBK("收款人编号:80:L; 收款人帐号:120:C; 收款人名称及地址:180:C; 收款行名称及地址:180:C; "
          "收款行代理行名称及地址:180:C; 收款行类型:100:C"));

  auto* count = Place<TQVLabel>(form, bottom, "Num", "", 8, 8, 200, 16);
  count->AutoSize = false;
  auto* ok = Place<TQVBitBtn>(form, bottom, "OkBtn", GBK("确定[&O]"), 650, 3, 80, 25);
  ok->Default = true;
  ok->HelpContext = 10140103;
  auto* cancel = Place<TQVBitBtn>(form, bottom, "CancelBtn", GBK("取消[&C]"), 740, 3, 80, 25);
  cancel->Cancel = true;
  // Cancel closes through ModalResult alone, leaving `chosen` as it was.
  cancel->ModalResult = mrCancel;
  cancel->HelpContext = 10140104;
  Place<TQVBitBtn>(form, bottom, "EditBtn", GBK("编辑[&E]"), 830, 3, 80, 25)->HelpContext = 10140105;
}

TRecvInfoQryFrm::TRecvInfoQryFrm(TComponent* AOwner, const QVString& bankType, const QVString& currency,
                                 HKCommon::SendablePayee sendable)
    : TTemplateFrm(AOwner, Design), bankTypeFilter(bankType), currencyCode(currency), sendablePayee(std::move(sendable)) {
  QueryBtn->OnClick = TNotifyEvent(this, &TRecvInfoQryFrm::QueryBtnClick);
  OkBtn->OnClick = TNotifyEvent(this, &TRecvInfoQryFrm::OkBtnClick);
  RecvLv->OnDblClick = TNotifyEvent(this, &TRecvInfoQryFrm::RecvLvDblClick);
  EditBtn->OnClick = TNotifyEvent(this, &TRecvInfoQryFrm::EditBtnClick);
}

void TRecvInfoQryFrm::ReadBook() {
  // Both vectors are replaced on each call, so a reread after editing drops payees the book no
  // longer holds.
  HKCommon::ReadOfferedPayees(bankTypeFilter, currencyCode, payees, offered, sendablePayee);
}

void TRecvInfoQryFrm::InitData() {
  ReadBook();
  ShowRows(offered);
}

void TRecvInfoQryFrm::ShowRows(const QVPropertyVector& rows) {
  RecvLv->Items()->Clear();
  RecvLv->Add(rows, HKCommon::kPayeeListFields);
  // The count shows the rows actually listed, so it tracks the keyword filter and not the size of
  // the book.
  Num->SetCaption(Common::GetMessageAnsi("QVPY267", true) + std::to_string(RecvLv->Items()->Count()));
}

// Only payees the window can take are listed, as they are offered: the
// whole book would list payees OK cannot take, with their bank line read
// otherwise.
void TRecvInfoQryFrm::QueryBtnClick(TObject*) {
  // Control characters around the keyword are trimmed first; an empty result matches every offered
  // payee.
  const QVString keyword(ByteText::TrimControls(KeyEd->Text()));
  QVPropertyVector found;
  for (const QVProperty& payee : offered)
    if (keyword.empty() || HoldsKeyword(payee, keyword)) found.push_back(payee);
  ShowRows(found);
}

void TRecvInfoQryFrm::OkBtnClick(TObject*) {
  // Although MultiSelect is on, only the row Selected returns is taken.
  const TListItem* row = RecvLv->Selected();
  if (row == nullptr) {
    Common::ShowInfoBox("QVPY134", "");
    return;
  }
  // Every row listed is an offered payee.
  const std::int32_t at = offered.Find("CRTSQN", RecvLv->Cell(row->Index(), 0));
  // A row with no matching CRTSQN leaves the dialog open and `chosen` unchanged.
  if (at < 0) return;
  chosen = offered[at];
  ModalResult = mrOk;
}

void TRecvInfoQryFrm::RecvLvDblClick(TObject* Sender) { OkBtnClick(Sender); }

void TRecvInfoQryFrm::EditBtnClick(TObject* Sender) {
  // ShowModal returns only once the editor has closed, so the reread below sees what it saved.
  MakeForm<TReceiveInfoEditFrm>(this)->ShowModal();
  // What the editor changed is what the user now expects to find and take.
  ReadBook();
  // Reruns the current keyword over the freshly read offered list, so the rows and count reflect
  // the edited book.
  QueryBtnClick(Sender);
}
