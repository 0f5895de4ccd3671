// TRemitFormInterfaceFrm: the base of the receiver panels, the part of the
// remittance window that takes the receiver's details in the way of one
// kind of remittance (RemitType). A panel is a borderless form made without
// owner by RemitFormFactory, which owns and deletes it; the window sets its
// Parent to its receiver area, shows it and then speaks to it only through
// the operations below: a panel asks the bank for nothing on its own, so
// that the window's status line can tell each query.
//
//   SetData(payee)     shows a payee record: every control whose DataField
//                      the record holds takes its value, empty ones too
//   GetData(record)    checks the panel's free texts and writes its fields
//                      into the record; false after the failing check's
//                      balloon at its control, with nothing written. A
//                      fifth line is cut with the notice "KST0099" and is no
//                      failure. Empty fields are not refused here.
//   Clear()            empties the receiver's texts and leaves the bank
//                      lists on their blank entry
//   CurrencyChanged(r) the receiving currency's code in r["CCYNBR"], at
//                      start-up and after every change
//   Start()            the panel's own first queries, once, at the end of
//                      the window's start-up; the window's status line
//                      shows StartStatus() (a message code, "" for none)
//                      while they run, as it does for CurrencyChanged
//   Takes(payee)       whether the panel sends a payee of the book as it
//                      stands (formatted as the window offers it): the
//                      receiver and the panel's other texts pass GetData's
//                      check whole (HKCommon::RemitTextFault, no line cut),
//                      what the panel requires is there, and a bank the
//                      panel picks from a list is one of the list as it is
//                      now; nothing is shown
//
// DesignHeight is the panel's height as designed: the window sizes its
// receiver area to it.
#pragma once

#include "core/export.h"
#include "core/qv_types.h"
#include "ui/template_frm.h"

class TQVRichEdit;

// The four ways of sending money, the modes of the remittance window.
enum RemitType : int {
  rtInBank = 0,         // a transfer to another account within the bank
  rtOverseas = 1,       // an overseas remittance
  rtToMainland = 2,     // from Hong Kong to the bank's mainland branches
  rtHongKongLocal = 3,  // a Hong Kong local remittance
};

class TRemitFormInterfaceFrm : public TTemplateFrm {
  KST_VCL_CLASS(TRemitFormInterfaceFrm)

  // The panel's own design runs after the base panel's.
  TRemitFormInterfaceFrm(TComponent* AOwner, const TDesign& design);

  virtual void SetData(const QVProperty& record);
  virtual bool GetData(QVProperty& record);
  virtual void Clear();
  virtual void CurrencyChanged(const QVProperty& record);
  virtual void Start();
  virtual QVString StartStatus() const;
  virtual bool Takes(const QVProperty& payee) const;

  int DesignHeight() const { return designHeight; }

  // The receiver's OnChange (every panel): the check of GetData runs while
  // the user types, so the balloon shows and a fifth line goes at once; its
  // result waits for GetData.
  void redReceiverNameAddrChange(TObject* Sender);

 protected:
  // Each concrete panel records its height once its form is built.
  int designHeight = 0;

  // The check of one free text: characters, double-byte count, lines.
  bool CheckText(TQVRichEdit& edit);
  // The check of the free text that changed (an OnChange's Sender).
  void CheckTyped(TObject* Sender);

  // The designs' shared parts: the client-aligned panel every control sits
  // on, a free text of four lines under its label, and the hint on the
  // rules of the free texts.
  static TQVPanel* PlaceClientPanel(TCustomForm& form, const char* name, int width, int height);
  static TQVRichEdit* PlaceFreeText(TCustomForm& form, TWinControl* parent, const char* label,
                                    const std::string& caption, const char* name, const char* field,
                                    const std::string& ctrlName, int left, int top);
  static void PlaceRulesHint(TCustomForm& form, TWinControl* parent, int left, int top);
};

// The window variable the module exports for the host; the module itself
// neither writes nor reads it.
extern KST_EXPORT TRemitFormInterfaceFrm* RemitFormInterfaceFrm;
