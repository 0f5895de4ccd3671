// TRecvInfoQryFrm: the payee search of the remittance window. It offers the
// payees of the book ("HKRECVINFO") that the window's mode can use — those
// of its bank type and, for Hong Kong local payees, of its receiving
// currency (HKCommon::FilterPayees: the bank line then reads the bank's
// name alone), and of these those the window sends as they stand (its
// SendablePayee) — and hands back the one the user confirms.
//
// InitData (50 ms after the dialog is shown) reads and formats the book and
// lists the offered payees. A keyword (QueryBtn) lists every offered payee
// holding it in any field, display fields included, as they are first
// listed (whole characters of the code page, case-sensitive; blanks and
// control characters around it dropped; no keyword lists every offered
// payee): the dialog never lists a payee the window cannot take. OK (or a
// double click) takes the first selected row and closes; no row selected:
// "QVPY134". Edit opens the payee-book editor and, once it has closed,
// reads the book again and offers what it now holds, then runs the keyword
// query.
//
// The caller reads `chosen` after ShowModal: the confirmed payee, or an
// empty record (cancelled, or nothing confirmed).
//
// Its texts come from the form strings "[Kestrum:TRecvInfoQryFrm]".
#pragma once

#include "core/export.h"
#include "core/qv_types.h"
#include "hk/services/hk_payee_records.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_view.h"
#include "ui/template_frm.h"

class TRecvInfoQryFrm : public TTemplateFrm {
  KST_VCL_CLASS(TRecvInfoQryFrm)

  TRecvInfoQryFrm(TComponent* AOwner, const QVString& bankType, const QVString& currency,
                  HKCommon::SendablePayee sendable = {});

  TQVEdit* KeyEd = Designed<TQVEdit>("KeyEd");
  TQVSpeedButton* QueryBtn = Designed<TQVSpeedButton>("QueryBtn");
  TQVListView* RecvLv = Designed<TQVListView>("RecvLv");
  TQVLabel* Num = Designed<TQVLabel>("Num");
  TQVBitBtn* OkBtn = Designed<TQVBitBtn>("OkBtn");
  TQVBitBtn* CancelBtn = Designed<TQVBitBtn>("CancelBtn");
  TQVBitBtn* EditBtn = Designed<TQVBitBtn>("EditBtn");

  void InitData() override;
  void QueryBtnClick(TObject* Sender);
  void OkBtnClick(TObject* Sender);
  void RecvLvDblClick(TObject* Sender);
  void EditBtnClick(TObject* Sender);

  // The whole book, formatted for display.
  QVPropertyVector payees;
  // The payees the dialog offers: those of the bank type and currency.
  QVPropertyVector offered;
  QVString bankTypeFilter;
  QVString currencyCode;
  HKCommon::SendablePayee sendablePayee;
  // The confirmed payee; empty until one is confirmed.
  QVProperty chosen;

 private:
  static void Design(TCustomForm& form);
  // Reads and formats the book and filters the offered payees.
  void ReadBook();
  void ShowRows(const QVPropertyVector& rows);
};

// The window variable the module exports for the host; the module itself
// neither writes nor reads it.
extern KST_EXPORT TRecvInfoQryFrm* RecvInfoQryFrm;
