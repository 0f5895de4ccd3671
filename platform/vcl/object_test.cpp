/*
 * Checks that the run-time class information reports the class library's names and parent chains.
 * Lineage joins a class name and every parent name up to TObject. The first test compares those
 * chains for controls, the application and an exception. The second checks that InheritsFrom is
 * true only for a class and its parents.
 */
#include "platform/vcl/object.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/vcl/application.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/exceptions.h"

namespace {

// "TEdit<TCustomEdit<...<TObject": the class and its parents, as the
// run-time class information reports them.
std::string Lineage(const TObject& object) {
  std::string text = object.ClassName();
  // The loop ends at TObject, whose ClassParent is null, so every chain ends in "<TObject".
  for (TClass c = object.ClassParent(); c != nullptr; c = c->ClassParent()) text += "<" + c->ClassName();
  return text;
}

TEST(VclObject, ClassNamesAndParentsAreTheClassLibrarys) {
  // Each object made with new below is given owner as its owner.
  TComponent owner(nullptr);
  struct Case {
    const TObject* object;
    const char* lineage;
  } cases[] = {
      {&owner, "TComponent<TPersistent<TObject"},
      {new TEdit(&owner), "TEdit<TCustomEdit<TWinControl<TControl<TComponent<TPersistent<TObject"},
      {new TQVEdit(&owner), "TQVEdit<TEdit<TCustomEdit<TWinControl<TControl<TComponent<TPersistent<TObject"},
      {new TComboBox(&owner), "TComboBox<TCustomComboBox<TWinControl<TControl<TComponent<TPersistent<TObject"},
      {new TQVComboBoxEx(&owner),
       "TQVComboBoxEx<TComboBoxEx<TCustomComboBoxEx<TCustomComboBox<TWinControl<TControl<TComponent<TPersistent<TObject"},
      {new TButton(&owner), "TButton<TButtonControl<TWinControl<TControl<TComponent<TPersistent<TObject"},
      {new TCheckBox(&owner), "TCheckBox<TButtonControl<TWinControl<TControl<TComponent<TPersistent<TObject"},
      {new TRadioButton(&owner), "TRadioButton<TButtonControl<TWinControl<TControl<TComponent<TPersistent<TObject"},
      {Application, "TApplication<TComponent<TPersistent<TObject"},
  };
  for (const auto& c : cases) EXPECT_EQ(Lineage(*c.object), c.lineage);

  // Exceptions carry the same class information, and their chain reaches TObject without going
  // through TComponent.
  EListError error("x");
  EXPECT_EQ(Lineage(error), "EListError<Exception<TObject");
}

TEST(VclObject, InheritsFromItsOwnClassAndItsParentsOnly) {
  TQVComboBoxEx combo(nullptr);
  EXPECT_TRUE(combo.InheritsFrom(TQVComboBoxEx::StaticClass()));
  EXPECT_TRUE(combo.InheritsFrom(TCustomComboBox::StaticClass()));
  EXPECT_TRUE(combo.InheritsFrom(TObject::StaticClass()));
  // A combo box is not an edit, even though both are window controls.
  EXPECT_FALSE(combo.InheritsFrom(TCustomEdit::StaticClass()));
  TComboBox plain(nullptr);
  // A parent class does not inherit from one derived from it.
  EXPECT_FALSE(plain.InheritsFrom(TQVComboBoxEx::StaticClass()));
}

}  // namespace
