// TReceiveInfoEditFrm: the payee book ("HKRECVINFO" of the local
// information store) as the user keeps it — add, amend, delete, number
// automatically, print, save. Command 6 opens it; so does the payee search
// (its Edit button).
//
// The window edits a copy of the book read in InitData; only Save writes it
// back (and the store to disk, through the finance library; a failure is
// shown in an error box and keeps the changes unsaved). Other windows (other
// shells on the machine folder) may save the book meanwhile: a save writes
// only while the store on disk is still the one this process read or last
// saved, else it is refused with "QVPY135" ("QVLI030" when the list is the
// book as this window read or last saved it: nothing of it is lost),
// nothing written and the list kept, as every later save of this window
// is; the store then holds what is on disk, so the window opened again
// shows it. A store file removed since it was read is refused too (the
// finance wrapper's box tells how to restore it), and so is every save
// while it stays removed. The
// list shows a formatted copy; the book holds, for each payee, exactly
// "CRTSQN", "CRTACC", "CRTNDR", "AGNNDR", "BNKTYP" and "C_BNKNDR".
//
// States: 0 browse (list and file buttons), 1 add, 2 amend (the number is
// locked); OK or Cancel go back to 0, a refused OK stays. OK collects the
// detail with the controls' own checks, the account's characters and the
// text rules of the two rich edits, then the bank through the picker of the
// chosen bank type (payee_detail.h, shared with the import review), and
// refuses a payee the book would not give back as it is ("QVPY140" at the
// field; a payee number holding ";", "QVPY142"). A payee number already in the book
// ("KST0033") or a payee the book holds under another number ("QVPY132",
// naming it) is refused at the number; an amended payee is compared with
// the other payees only, and moves to the end of the list. A bank type
// with no picker is refused at the bank-type list ("KSTP001").
//
// Closing with unsaved changes asks "QVPY133": yes saves (and closes only
// when the save succeeded), no drops the changes, cancel stays.
//
// Files (the file tool, documents/qv_file_tool.h, asks for the file and
// shows its own failures): Export (btnSaveAs) writes the listed payees with
// the payee file's six columns, titled as the list's columns (the user's
// language), told by "QVPY123"; it saves nothing of the book, whose edits
// closing still asks about. An import takes a
// column by that title, by the simplified-Chinese title every earlier
// export wrote, by the list's title under any other language setting
// (936, 950, 437: a file another user exported), or by its field's name;
// a bank type's text, and the currency ending a local payee's bank line,
// written under any of them count as the user's own.
// Open (btnOpen) replaces the book by the payees of a file, Add (btnLoad)
// adds them; either merges the file into a copy (MergeImportedPayees, the
// book's rules; a row with a cell the file tool did not read as the file
// holds it is refused with the tool's reason) and shows the refused rows
// in TImportRecvResultFrm until
// none is refused or the user leaves it; the book takes the copy only when
// the file was read ("QVPY122" otherwise, and after a failure the file tool
// raised, its text in one box instead). An Open of which no row was taken
// changes nothing (book, list, modified) and is told as a file not read.
// A workbook's import names the sheet it read (the one the workbook shows):
// the review's heading ends with "QVPY198", and once the book takes the
// rows the status line says "QVPY199".
//
// Its texts come from the form strings "[Kestrum:TReceiveInfoEditFrm]".
#pragma once

#include "core/export.h"
#include "core/qv_types.h"
#include "core/record_book.h"
#include "hk/remit/payee_detail.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_view.h"
#include "ui/template_frm.h"

class TReceiveInfoEditFrm : public TTemplateFrm {
  KST_VCL_CLASS(TReceiveInfoEditFrm)

  explicit TReceiveInfoEditFrm(TComponent* AOwner);

  TQVListView* lvRecvInfo = Designed<TQVListView>("lvRecvInfo");
  TQVBitBtn* btnAdd = Designed<TQVBitBtn>("btnAdd");
  TQVBitBtn* btnAmend = Designed<TQVBitBtn>("btnAmend");
  TQVBitBtn* btnDelete = Designed<TQVBitBtn>("btnDelete");
  TQVBitBtn* btnSave = Designed<TQVBitBtn>("btnSave");
  TQVBitBtn* btnSaveAs = Designed<TQVBitBtn>("btnSaveAs");
  TQVBitBtn* btnLoad = Designed<TQVBitBtn>("btnLoad");
  TQVBitBtn* btnOpen = Designed<TQVBitBtn>("btnOpen");
  TQVBitBtn* btnPrintCurrent = Designed<TQVBitBtn>("btnPrintCurrent");
  TQVBitBtn* btnHelp = Designed<TQVBitBtn>("btnHelp");
  TQVBitBtn* btnExit = Designed<TQVBitBtn>("btnExit");
  TQVEdit* CrtSqnEd = Designed<TQVEdit>("CrtSqnEd");
  TQVBitBtn* btAutoMake = Designed<TQVBitBtn>("btAutoMake");
  TQVEdit* edReceiveAccount = Designed<TQVEdit>("edReceiveAccount");
  TQVRichEdit* redReceiverNameAddr = Designed<TQVRichEdit>("redReceiverNameAddr");
  TQVRichEdit* redCopreBankNameAddr = Designed<TQVRichEdit>("redCopreBankNameAddr");
  TQVComboBoxEx* cbxNameType = Designed<TQVComboBoxEx>("cbxNameType");
  TQVPanel* panelName = Designed<TQVPanel>("panelName");
  TQVBitBtn* btnOK = Designed<TQVBitBtn>("btnOK");
  TQVBitBtn* btnCancel = Designed<TQVBitBtn>("btnCancel");

  void InitData() override;
  void SetState(int s);
  bool AddPayee(const QVProperty& payee);
  bool AmendPayee(const QVProperty& payee);

  void btnAddClick(TObject* Sender);
  void btnAmendClick(TObject* Sender);
  void btnOKClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);
  void btnDeleteClick(TObject* Sender);
  void btnSaveClick(TObject* Sender);
  void btAutoMakeClick(TObject* Sender);
  void btnPrintCurrentClick(TObject* Sender);
  void btnHelpClick(TObject* Sender);
  void lvRecvInfoSelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void btnSaveAsClick(TObject* Sender);
  void btnOpenClick(TObject* Sender);
  void btnLoadClick(TObject* Sender);
  void btnOpenMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void btnLoadMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // The payees of a file the user chooses merged into `payees`, the review
  // repeated while rows are refused; false when no file was read.
  bool ImportPayees(RecordBook& payees);
  // The rows merged into `payees`; the refused ones in rejectedRows.
  void MergeImportedPayees(RecordBook& payees, const QVPropertyVector& rows);

  // The working copy of the payee book, in list order, held packed: a book
  // of many payees costs about its bytes, and each payee is made a record
  // only where one is read.
  RecordBook book;
  // The book as this window read it or last saved it, while the working
  // copy differs from it; while the two are one (`bookSaved`: the book just
  // read or saved) the working copy stands for it and this is empty, so a
  // large book is not held twice.
  RecordBook savedBook;
  bool bookSaved = true;
  // The rows the last import refused, each with "ERRMSG".
  QVPropertyVector rejectedRows;
  // The detail's fields and bank picker.
  PayeeDetail detail{*this};
  int state = 0;
  bool modified = false;
  // Another window saved the book since this one read it: no save of this
  // list is taken.
  bool outdated = false;

 private:
  static void Design(TCustomForm& form);
  // The book into the store and the store to disk; true when saved.
  bool SaveBook();
  // The refusal of a save over a book another window saved since.
  void ShowChangedElsewhere();
  // Before the working copy changes: the book as saved kept apart.
  void KeepSavedBook();
  void RefillList();
  // The book replaced by what an import made of it; the status line tells
  // the workbook's sheet read (sheetRead), or nothing for a text.
  void TakeImportedBook(RecordBook& payees);
  QVString sheetRead;
};

// The window variable the module exports for the host; the module itself
// neither writes nor reads it.
extern KST_EXPORT TReceiveInfoEditFrm* ReceiveInfoEditFrm;
