/*
 * Builds the payee detail fields at fixed offsets from the caller's top row. Labels stand at left
 * 8 and inputs at left 160, with the correspondent bank's label at 480 and its box at 636. Each
 * input gets a DataField naming its record key and a CtrlName. The two rich edits share one
 * helper, so they keep the same size and text limit.
 */
#include "hk/remit/payee_detail_design.h"

#include "core/chinese_literal.h"
#include "hk/services/hk_remit_checks.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "ui/form_design.h"

namespace PayeeDetailDesign {
namespace {

using FormDesign::Place;

// Each box is 300 by 75 and limited to the remit text length. It has no check on exit, since
// PayeeDetail checks on change and at OK. Callers set CanBeEmpty themselves.
TQVRichEdit* PlaceTextBox(TCustomForm& form, TWinControl* parent, const char* name, const char* field,
                          const std::string& ctrlName, int left, int top) {
  auto* edit = Place<TQVRichEdit>(form, parent, name, "", left, top, 300, 75);
  edit->DataField = field;
  edit->CtrlName = ctrlName;
  edit->MaxLength = HKCommon::kRemitTextLength;
  edit->CheckWhenExit = false;
  return edit;
}

}  // namespace

void Place(TCustomForm& form, TWinControl* parent, int top, int hintLeft) {
  Place<TQVLabel>(form, parent, "CrtSqnLb", GBK("收方编号:"), 8, top);
  // Inputs sit 4 pixels above their label's top, and buttons sit 6 pixels above. For example, with
  // top 332 the label stands at 332, the edit at 328 and the button at 326.
  auto* number = Place<TQVEdit>(form, parent, "CrtSqnEd", "", 160, top - 4, 120, 20);
  number->DataField = "CRTSQN";
  number->CtrlName = GBK("收方编号");
  // Ten characters, as in the stored number ZRK0000001.
  number->MaxLength = 10;
  Place<TQVBitBtn>(form, parent, "btAutoMake", GBK("自动生成"), 290, top - 6, 80, 25);
  Place<TQVLabel>(form, parent, "Label5", GBK("收款人帐号:"), 8, top + 28);
  auto* account = Place<TQVEdit>(form, parent, "edReceiveAccount", "", 160, top + 24, 300, 20);
  account->DataField = "CRTACC";
  account->CtrlName = GBK("收款人帐号");
  account->MaxLength = 140;
  Place<TQVLabel>(form, parent, "Label6", GBK("收款人名称及地址:"), 8, top + 56);
  // Only the name and address is required; the correspondent bank beside it may stay empty.
  PlaceTextBox(form, parent, "redReceiverNameAddr", "CRTNDR", GBK("收款人名称及地址"), 160, top + 52)->CanBeEmpty =
      false;
  Place<TQVLabel>(form, parent, "Label9", GBK("收款行代理行名称及地址:"), 480, top + 56);
  PlaceTextBox(form, parent, "redCopreBankNameAddr", "AGNNDR", GBK("收款行代理行名称及地址"), 636, top + 52);
  Place<TQVLabel>(form, parent, "QVLabel1", GBK("收款行类型:"), 8, top + 138);
  auto* type = Place<TQVComboBoxEx>(form, parent, "cbxNameType", "", 160, top + 134, 180, 20);
  type->DataField = "C_BNKTYP";
  type->Style = csDropDownList;
  type->CheckWhenExit = false;
  // The hint box stands 130 below top, level with the bank-type row. The editor passes 480, the
  // left edge of the correspondent-bank label above it.
  auto* hint = Place<TQVGroupBox>(form, parent, "QVGroupBox1", GBK("提示"), hintLeft, top + 130, 300, 64);
  Place<TQVLabel>(form, hint, "QVLabel3", GBK("银行、收款人名称、地址和附言栏位，"), 8, 14);
  Place<TQVLabel>(form, hint, "QVLabel2", GBK("最多可以输入4行，每行35个字符，"), 8, 30);
  Place<TQVLabel>(form, hint, "QVLabel4", GBK("中文最多28个字"), 8, 46);
}

}  // namespace PayeeDetailDesign
