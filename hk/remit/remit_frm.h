// TRemitFrm: the one window behind the four ways of sending money
// (RemitType: 0 a transfer within the bank, 1 an overseas remittance, 2 a
// remittance from Hong Kong to the bank's mainland branches, 3 a Hong Kong
// local remittance), commands 2 to 5.
//
// Opening: the command makes the window (owner: the application), calls
// SetRemitType and shows it only when that answers true (a type outside 0
// to 3 has no receiver panel: false, nothing shown). SetRemitType sets the
// mode's caption and titles, the receiving-currency list and the payee bank
// type; InitData, 50 ms after the window is shown, docks the mode's receiver
// panel (RemitFormFactory, owned by the window) into panelRemit and fills
// the business modes ("N20010"), the debit currencies, the host's date and
// hour, a new reference and the payer accounts ("NTQPYCTL"), then starts
// the panel. Whatever the panel asks the bank for, the window's status
// line tells.
//
// Layout: the receiving-amount row shows, and the window has its full
// height, only while a receiving currency other than the debit currency is
// chosen; the expected-date row then hides and is reset to the host's date
// and hour, and read again from the host's clock when the instruction is
// sent (a hidden row is no choice of the user's). One amount is typed at a time: the other is read-only until the
// typed one is emptied. Under code page 437 the capital words are hidden,
// though still filled; an instruction carries the words of the amount typed.
// Enter never moves the focus here, whatever the host's setting.
//
// The payee: typed by its number, chosen from the receiver account's
// drop-down, or found in the payee search (a double click on the payee
// number); a search cancelled or closed without a payee changes nothing.
// A payee chosen replaces the whole receiver panel, the fields it lacks
// emptied. Each of the three offers only the payees of the book the window
// sends as they stand (SendsPayee): of the mode's bank type, with an
// account of the remittance characters (within the bank: 8 or 16 of them),
// and that the receiver panel takes (TRemitFormInterfaceFrm::Takes), and
// that meet the rule of a payee every import holds to (HKCommon::PayeeRule).
//
// The capital words follow the amount typed, empty while it is no amount
// (nor one above zero), and so does the whole-amount rule of its currency
// (hk_remit_checks.h); a receiving currency or payer account (with the
// business mode) chosen after the amount was typed judges it anew in the
// currency then shown, once the layout is set, so that what is sent is
// what the field and its words show. Why an amount is none is told by the
// amount field's own check when the instruction is submitted, as is an
// instruction with no amount at all (the debit amount's field, unless the
// receiving amount is typed). An amount of a currency without decimals is
// rounded as the bank rounds it; one that would round to none the bank
// takes ("0.4") stays as typed and is refused, quoting it, when typed and
// when submitted.
//
// Submitting (btOperation): the controls' own checks (the window's, the
// payee number's ";" ("QVPY142", told while typed too), then its receiver
// panel's: a required field left empty), the expected date and
// hour, the receiver account's characters, the message, the overseas
// currency rule and the panel's checks, in that order, then whether the
// expected hour (a hidden row's: the hour it is sent in) is within the
// bank's hours and, with the row shown, not passed; the first that fails
// has told the user and nothing is sent. The hours are not judged of the
// instruction whose reply was lost sent again unchanged (ResendsLost;
// without the date row, at the hour it was first sent in): the bank, which
// may hold it, judges it whatever the hour now. The instruction goes out as
// "NTKSTOPR" with the payer taken from the selected payer-account entry's
// own record. Accepted: a payee the book lacks is saved in the payee book
// when the box is ticked, its fields' outer blanks dropped (its problems
// shown in boxes, "QVPY141" when a field would not read back from the book
// as it is, "QVPY136" when another window saved the book since this process
// read it, a failed save beginning with "QVLI021": the payee was not added;
// the instruction stays accepted); a payee the book holds writes nothing,
// and one taken from the book and sent as it was taken is not looked at
// again (nothing checked, nothing shown). Then the window resets with a new
// reference (NewReference). Refused or not sent: every field stays as typed,
// but for a refusal because another instruction holds the reference: the
// reference is then a new one.
//
// Its texts come from the form strings "[Kestrum:TRemitFrm]".
#pragma once

#include <memory>

#include "core/export.h"
#include "core/qv_types.h"
#include "hk/remit/remit_form_factory.h"
#include "hk/services/hk_operation_submit.h"
#include "hk/services/hk_payee_records.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_edit.h"
#include "ui/balloon_tip.h"
#include "ui/template_frm.h"

class TRemitFrm : public TTemplateFrm {
  KST_VCL_CLASS(TRemitFrm)

  explicit TRemitFrm(TComponent* AOwner);
  ~TRemitFrm() override;

  // payer
  TQVLabel* lbRemiter = Designed<TQVLabel>("lbRemiter");
  TQVComboBoxEx* cbxOperationMod = Designed<TQVComboBoxEx>("cbxOperationMod");
  TQVSpeedButton* btnModalQry = Designed<TQVSpeedButton>("btnModalQry");
  TQVSpeedButton* btnLineQry = Designed<TQVSpeedButton>("btnLineQry");
  TQVComboBoxEx* cbxRemAccountNo = Designed<TQVComboBoxEx>("cbxRemAccountNo");
  TQVSpeedButton* btnAccountQry = Designed<TQVSpeedButton>("btnAccountQry");
  TQVEdit* edReferenceID = Designed<TQVEdit>("edReferenceID");
  // remittance
  TQVLabel* lbRemite = Designed<TQVLabel>("lbRemite");
  TQVComboBoxEx* cbxRemCurrency = Designed<TQVComboBoxEx>("cbxRemCurrency");
  TQVEdit* edRemAmount = Designed<TQVEdit>("edRemAmount");
  TQVLabel* lbInword = Designed<TQVLabel>("lbInword");
  TQVEdit* edRemCapitalization = Designed<TQVEdit>("edRemCapitalization");
  TQVSpeedButton* MoneyLimitBtn = Designed<TQVSpeedButton>("MoneyLimitBtn");
  TQVPanel* panelExpectDate = Designed<TQVPanel>("panelExpectDate");
  TQVEdit* edExpectDay = Designed<TQVEdit>("edExpectDay");
  TQVEdit* edExpectTime = Designed<TQVEdit>("edExpectTime");
  TQVBitBtn* btnExpectedDate = Designed<TQVBitBtn>("btnExpectedDate");
  TQVSpeedButton* QueryWorkTimeBtn = Designed<TQVSpeedButton>("QueryWorkTimeBtn");
  TQVLabel* lbRemitAppertain = Designed<TQVLabel>("lbRemitAppertain");
  TQVRichEdit* redRemMessage = Designed<TQVRichEdit>("redRemMessage");
  TQVGroupBox* gbRemitFee = Designed<TQVGroupBox>("gbRemitFee");
  TQVRadioButton* rdRemiter = Designed<TQVRadioButton>("rdRemiter");
  TQVRadioButton* rdReceiver = Designed<TQVRadioButton>("rdReceiver");
  TQVRadioButton* rdShare = Designed<TQVRadioButton>("rdShare");
  // receiver
  TQVLabel* lbReceiver = Designed<TQVLabel>("lbReceiver");
  TQVListEdit* edRecAccount = Designed<TQVListEdit>("edRecAccount");
  TQVEdit* CrtSqnEd = Designed<TQVEdit>("CrtSqnEd");
  TQVBitBtn* btAutoMake = Designed<TQVBitBtn>("btAutoMake");
  TQVComboBoxEx* cbxRecCurrency = Designed<TQVComboBoxEx>("cbxRecCurrency");
  TQVPanel* panelRecAmt = Designed<TQVPanel>("panelRecAmt");
  TQVEdit* edRecAmount = Designed<TQVEdit>("edRecAmount");
  TQVSpeedButton* btExchangeRate = Designed<TQVSpeedButton>("btExchangeRate");
  TQVLabel* lbRecvInword = Designed<TQVLabel>("lbRecvInword");
  TQVEdit* edRecCapitalization = Designed<TQVEdit>("edRecCapitalization");
  TQVPanel* panelRemit = Designed<TQVPanel>("panelRemit");
  // bottom strip
  TQVButton* btnViewServiceArticle = Designed<TQVButton>("btnViewServiceArticle");
  TQVButton* btnShowPersonalItems = Designed<TQVButton>("btnShowPersonalItems");
  TQVCheckBox* cbSaveNewRecv = Designed<TQVCheckBox>("cbSaveNewRecv");
  TQVBitBtn* btOperation = Designed<TQVBitBtn>("btOperation");
  TQVBitBtn* btClear = Designed<TQVBitBtn>("btClear");
  TQVBitBtn* btExit = Designed<TQVBitBtn>("btExit");
  TQVBitBtn* btHelp = Designed<TQVBitBtn>("btHelp");

  // --- modes, start-up and layout ------------------------------------------
  bool SetRemitType(RemitType type);
  void InitData() override;
  // panelRemit takes the panel's design height and the window grows or
  // shrinks with it; the full and the short height follow.
  void FitReceiverPanel();
  void UpdateCurrencyLayout();
  // Mode 1 only: the hint "KST0080" at the receiving currency when one is
  // chosen whose remittance passes correspondent banks (record "CCYNBR").
  void ShowCurrencyTip(const QVProperty& record);
  // 0: only the debit amount may be typed, 1: only the receiving amount,
  // 2: both.
  void SetAmountEntry(int entryMode);

  void cbxOperationModChange(TObject* Sender);
  void cbxRemAccountNoChange(TObject* Sender);
  void btnModalQryClick(TObject* Sender);
  void btnLineQryClick(TObject* Sender);
  void btnAccountQryClick(TObject* Sender);
  void btnExpectedDateClick(TObject* Sender);
  void btnViewServiceArticleClick(TObject* Sender);
  void MoneyLimitBtnClick(TObject* Sender);
  void QueryWorkTimeBtnClick(TObject* Sender);
  void btnShowPersonalItemsClick(TObject* Sender);
  void btHelpClick(TObject* Sender);
  void FormKeyPress(TObject* Sender, char& Key);

  // --- submission -------------------------------------------------------
  void btOperationClick(TObject* Sender);
  void btClearClick(TObject* Sender);
  bool CollectRequest(QVProperty& record);
  bool CheckInBankAccount();
  // The payee as the window shows it, in the form the book stores.
  QVProperty PayeeShown();
  void SaveNewPayee();
  void ResetAfterSubmit();

  // --- payee, amount and rate fields --------------------------------------
  // Whether the window sends a payee of the book as it stands.
  bool SendsPayee(const QVProperty& payee) const;
  // SendsPayee and the payee rule, made for one look through the book.
  HKCommon::SendablePayee Sends() const;
  void ApplyPayee(const QVProperty& payee);
  void CrtSqnEdChange(TObject* Sender);
  void CrtSqnEdEnter(TObject* Sender);
  void CrtSqnEdDblClick(TObject* Sender);
  void btAutoMakeClick(TObject* Sender);
  void edRecAccountChange(TObject* Sender);
  void edRecAccountEnter(TObject* Sender);
  void edRecAccountRowSelect(TObject* Sender);
  void edRemAmountChange(TObject* Sender);
  void edRecAmountChange(TObject* Sender);
  void cbxRecCurrencyChange(TObject* Sender);
  void btExchangeRateClick(TObject* Sender);
  void redRemMessageChange(TObject* Sender);

  // The receiver panel of the mode (owned by the factory); null until
  // SetRemitType found one.
  TRemitFormInterfaceFrm* receiverPanel = nullptr;
  RemitType remitType = rtInBank;
  QVPropertyVector busModes;
  QVString busMod;
  int fullHeight = 0;
  int shortHeight = 0;
  QVString payeeBankType;
  QVString remCurrencyCode;
  QVString recCurrencyCode;
  HKCommon::InstructionReferences references;
  // The receiving-currency hint, the window's own balloon beside the base
  // form's; made by InitData.
  std::unique_ptr<BalloonTip> currencyHint;

 private:
  static void Design(TCustomForm& form);
  // The texts of one row of the mode table.
  void ApplyModeTexts();
  // Fills the payer accounts of the business mode, with its status.
  void FillPayerAccounts();
  // The capital words of the amount typed (the debit amount, or the
  // receiving amount when that one was typed); "" when neither was.
  QVString TypedAmountInWords() const;
  // An amount edit as the currency shown (its code) reads it: its capital
  // words, and the whole-amount rule (the correction also runs the edit's
  // change event).
  void JudgeAmount(TQVEdit& amount, const TQVComboBoxEx& currency, const QVString& code, TQVEdit& words);

  std::unique_ptr<RemitFormFactory> factory;
  // Set while a payee is shown, so that writing its number does not look
  // it up again.
  bool applyingPayee = false;
  // The last payee taken from the book, as the window showed it then
  // (PayeeShown); empty when none was.
  QVProperty takenPayee;
};

// The window variable the module exports for the host; the module itself
// neither writes nor reads it.
extern KST_EXPORT TRemitFrm* RemitFrm;
