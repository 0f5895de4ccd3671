// Test support: the toolkit's test window (not part of the module) — a
// business window that docks a panel of no owner, opens a child dialog and
// reads its result after it closes, assigns its own create, show and key
// handlers, and has handlers that fail in each way a handler can. Include it
// in one file of a test binary (it defines the classes' run-time
// information).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/t_exception.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/vcl/application.h"
#include "platform/vcl/exceptions.h"
#include "ui/form_design.h"
#include "ui/template_frm.h"

// A dialog that hands back what was typed into it.
class TAskFrm : public TTemplateFrm {
  KST_VCL_CLASS(TAskFrm)
  explicit TAskFrm(TComponent* owner, std::string preset) : TTemplateFrm(owner, Design), answer(std::move(preset)) {
    btOk->OnClick = TNotifyEvent(this, &TAskFrm::btOkClick);
  }
  void btOkClick(TObject*) {
    answer = edAnswer->Text();
    ModalResult = mrOk;
  }
  TQVEdit* edAnswer = Designed<TQVEdit>("edAnswer");
  TQVButton* btOk = Designed<TQVButton>("btOk");
  std::string answer;

 private:
  static void Design(TCustomForm& form) {
    FormDesign::Window(form, "AskFrm", "Ask", 200, 100);
    FormDesign::Place<TQVEdit>(form, &form, "edAnswer", "", 8, 8);
    FormDesign::Place<TQVButton>(form, &form, "btOk", "OK", 8, 40);
  }
};
KST_VCL_CLASS_INFO(TAskFrm, TTemplateFrm)

// A panel docked into the window at run time: a form of no owner whose
// parent is a panel of the window, as receiver panels and bank pickers are.
class TDockedPanelFrm : public TTemplateFrm {
  KST_VCL_CLASS(TDockedPanelFrm)
  explicit TDockedPanelFrm(TComponent* owner) : TTemplateFrm(owner, Design) {}
  TQVEdit* edName = Designed<TQVEdit>("edName");

 private:
  static void Design(TCustomForm& form) {
    FormDesign::Window(form, "DockedPanelFrm", "", 280, 40);
    form.BorderStyle = bsNone;
    FormDesign::Place<TQVEdit>(form, &form, "edName", "", 8, 8)->TabStop = true;
  }
};
KST_VCL_CLASS_INFO(TDockedPanelFrm, TTemplateFrm)

// A window that takes every event slot for itself, docks a panel, opens a
// child dialog and has handlers that fail in each way a handler can.
class TToolkitFrm : public TTemplateFrm {
  KST_VCL_CLASS(TToolkitFrm)
  explicit TToolkitFrm(TComponent* owner) : TTemplateFrm(owner, Design) {
    OnCreate = TNotifyEvent(this, &TToolkitFrm::FormCreate);
    OnShow = TNotifyEvent(this, &TToolkitFrm::FormShow);
    OnKeyPress = TKeyPressEvent(this, &TToolkitFrm::FormKeyPress);
    btAsk->OnClick = TNotifyEvent(this, &TToolkitFrm::btAskClick);
    btFail->OnClick = TNotifyEvent(this, &TToolkitFrm::btFailClick);
    btQuiet->OnClick = TNotifyEvent(this, &TToolkitFrm::btQuietClick);
    edFirst->OnDblClick = TNotifyEvent(this, &TToolkitFrm::edFirstDblClick);
    docked = Create<TDockedPanelFrm>(nullptr);
    docked->SetParent(panelDock);
    docked->Show();
  }
  ~TToolkitFrm() override { docked->Free(); }
  void edFirstDblClick(TObject*) { journal.push_back("double-click"); }
  void FormCreate(TObject*) { journal.push_back("own OnCreate"); }
  void FormShow(TObject*) { journal.push_back("own OnShow"); }
  void FormKeyPress(TObject*, char& key) { journal.push_back(std::string("own key ") + key); }
  void InitData() override {
    journal.push_back("InitData");
    if (fail_init) throw TException("KST9001");
  }
  void btAskClick(TObject*) {
    auto dialog = MakeForm<TAskFrm>(this, "preset");
    dialog->ShowModal();
    asked = dialog->answer;
    dialog_owner = dialog->Owner();
  }
  void btFailClick(TObject*) { throw TException(fail_code); }
  void btQuietClick(TObject*) {
    Application->MessageBox("told already", "", 0);
    Abort();
  }

  TQVEdit* edFirst = Designed<TQVEdit>("edFirst");
  TQVPanel* panelDock = Designed<TQVPanel>("panelDock");
  TQVButton* btAsk = Designed<TQVButton>("btAsk");
  TQVButton* btFail = Designed<TQVButton>("btFail");
  TQVButton* btQuiet = Designed<TQVButton>("btQuiet");
  std::vector<std::string> journal;
  std::string asked;
  TComponent* dialog_owner = nullptr;
  bool fail_init = false;
  std::string fail_code = "KST0396";  // what btFail throws
  TDockedPanelFrm* docked = nullptr;

 private:
  static void Design(TCustomForm& form) {
    FormDesign::Window(form, "ToolkitFrm", "Toolkit", 300, 200);
    FormDesign::Place<TQVEdit>(form, &form, "edFirst", "", 8, 8)->TabStop = true;
    FormDesign::Place<TQVPanel>(form, &form, "panelDock", "", 8, 120, 284, 44);
    FormDesign::Place<TQVButton>(form, &form, "btAsk", "Ask", 8, 40);
    FormDesign::Place<TQVButton>(form, &form, "btFail", "Fail", 88, 40);
    FormDesign::Place<TQVButton>(form, &form, "btQuiet", "Quiet", 168, 40);
  }
};
KST_VCL_CLASS_INFO(TToolkitFrm, TTemplateFrm)
