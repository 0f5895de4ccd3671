// The bank-name pickers: how a payee's receiving bank ("BNKNDR") is entered,
// one small borderless form per bank type, docked by the payee-book editor
// and the import review dialog into a host panel of theirs.
//
//   type 0  THKLocalBankNameFrm   a Hong Kong RTGS member bank, each entry
//                                 "<bank>, <currency text>" ("NTRTGLST",
//                                 all currencies, asked once on creation)
//   type 1  TMainlandBankNameFrm  one of the bank's mainland branches
//                                 ("NTDPTNBR", asked once on creation)
//   type 2  TOtherBankNameFrm     free text under the remittance text rules
//
// The type is the position of the entry chosen in a bank-type list filled
// from the code table "BANKTYPE" (HKCommon::FillBankTypeList).
//
// A user speaks to a picker only through SetData (show a payee's bank),
// GetData (check and collect it into the record: only "BNKNDR" is written)
// and Clear. A bank the list lacks is told in the picker's own way (a
// balloon at the local list, a box for the branch list) and changes
// nothing; a list whose query failed holds its blank entry alone, and
// SetData asks the bank again for its look-up (the list stays as it is).
//
// BankNameFormFactory makes each picker on first request, without owner and
// without parent, and frees them all when it is itself deleted; a type
// outside 0 to 2 has no picker (nullptr). A window that docks pickers must
// delete its factory before its host panel goes, which would free them as
// its children.
#pragma once

#include <map>

#include "core/export.h"
#include "core/qv_types.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "ui/template_frm.h"

enum NameType : int { ntHKLocalBank = 0, ntMainlandBranch = 1, ntOtherBank = 2 };

class TBankNameFormInterfaceFrm : public TTemplateFrm {
  KST_VCL_CLASS(TBankNameFormInterfaceFrm)

  explicit TBankNameFormInterfaceFrm(TComponent* AOwner);

  virtual void SetData(const QVProperty& record);
  // False when the bank did not pass the picker's check (it has told the
  // user); "BNKNDR" is then left as it was.
  virtual bool GetData(QVProperty& record);
  virtual void Clear();

 protected:
  // The picker's own controls on top of the common frame.
  TBankNameFormInterfaceFrm(TComponent* AOwner, const TDesign& design);

 private:
  static void Design(TCustomForm& form);
};

class THKLocalBankNameFrm : public TBankNameFormInterfaceFrm {
  KST_VCL_CLASS(THKLocalBankNameFrm)

  explicit THKLocalBankNameFrm(TComponent* AOwner);

  TQVComboBoxEx* cbxRecBank = Designed<TQVComboBoxEx>("cbxRecBank");

  void SetData(const QVProperty& record) override;
  bool GetData(QVProperty& record) override;
  void Clear() override;

  // "RTGSBK", "RTGSNM" (with ", " and the currency text) and "CCYNBR".
  QVPropertyVector rtgsBanks;

 private:
  static void Design(TCustomForm& form);
};

class TMainlandBankNameFrm : public TBankNameFormInterfaceFrm {
  KST_VCL_CLASS(TMainlandBankNameFrm)

  explicit TMainlandBankNameFrm(TComponent* AOwner);

  TQVComboBoxEx* cbxBankBranch = Designed<TQVComboBoxEx>("cbxBankBranch");

  void SetData(const QVProperty& record) override;
  bool GetData(QVProperty& record) override;
  void Clear() override;

  // "MNUCOD", "MNUFAT", "MNUNAM", and the names in the same order.
  QVPropertyVector branches;
  QVStringVector branchNames;

 private:
  static void Design(TCustomForm& form);
};

class TOtherBankNameFrm : public TBankNameFormInterfaceFrm {
  KST_VCL_CLASS(TOtherBankNameFrm)

  explicit TOtherBankNameFrm(TComponent* AOwner);

  TQVRichEdit* redRecBankNameAddr = Designed<TQVRichEdit>("redRecBankNameAddr");

  void SetData(const QVProperty& record) override;
  bool GetData(QVProperty& record) override;
  void Clear() override;
  // The text rules while the user types (the balloon, the fifth line cut).
  void redRecBankNameAddrChange(TObject* Sender);

 private:
  static void Design(TCustomForm& form);
};

using MapNameForm = std::map<NameType, TBankNameFormInterfaceFrm*>;

class BankNameFormFactory : public MapNameForm {
 public:
  BankNameFormFactory() = default;
  BankNameFormFactory(const BankNameFormFactory&) = delete;
  BankNameFormFactory& operator=(const BankNameFormFactory&) = delete;
  ~BankNameFormFactory();

  TBankNameFormInterfaceFrm* GetForm(int type);
};

// The picker of a type docked into the host panel in place of the one shown
// there (hidden; none is shown for a type without picker); the picker now
// shown, or nullptr.
TBankNameFormInterfaceFrm* DockBankNamePicker(BankNameFormFactory* factory, TBankNameFormInterfaceFrm* shown, int type,
                                              TWinControl* host);

// The window variables the module exports for the host; the module itself
// neither writes nor reads them.
extern KST_EXPORT TBankNameFormInterfaceFrm* BankNameFormInterfaceFrm;
extern KST_EXPORT THKLocalBankNameFrm* HKLocalBankNameFrm;
extern KST_EXPORT TMainlandBankNameFrm* MainlandBankNameFrm;
extern KST_EXPORT TOtherBankNameFrm* OtherBankNameFrm;
