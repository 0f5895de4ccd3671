/*
 * Checks that parent lists follow SetParent, RemoveControl, InsertControl and deletion. It also
 * checks that deleting a parent deletes the controls it holds across owners, that loops are
 * refused, and that Caption and Text are one value.
 */
#include "platform/vcl/control.h"

#include <gtest/gtest.h>

#include "platform/vcl/custom_edit.h"
#include "platform/vcl/exceptions.h"
#include "platform/vcl/win_control.h"

namespace {

TEST(VclControl, ParentListsFollowSetParentAndDeletion) {
  TComponent form(nullptr);
  auto* top = new TWinControl(&form);
  auto* panel = new TWinControl(&form);
  auto* edit = new TEdit(&form);
  panel->SetParent(top);
  edit->SetParent(panel);
  ASSERT_EQ(panel->ControlCount(), 1);
  EXPECT_EQ(panel->Controls(0), edit);

  edit->SetParent(top);
  EXPECT_EQ(panel->ControlCount(), 0);
  ASSERT_EQ(top->ControlCount(), 2);
  EXPECT_EQ(top->Controls(1), edit);

  top->RemoveControl(edit);
  EXPECT_EQ(edit->Parent(), nullptr);
  panel->InsertControl(edit);
  EXPECT_EQ(edit->Parent(), panel);

  // Edit leaves both its parent's list and its owner's, so form keeps top and panel.
  delete edit;
  EXPECT_EQ(panel->ControlCount(), 0);
  EXPECT_EQ(form.ComponentCount(), 2);
}

TEST(VclControl, DeletingAParentDeletesTheControlsItHoldsWhoeverOwnsThem) {
  TComponent form(nullptr);
  TComponent otherOwner(nullptr);
  auto* panel = new TWinControl(&form);
  auto* inner = new TWinControl(&form);
  auto* edit = new TEdit(&otherOwner);
  inner->SetParent(panel);
  edit->SetParent(inner);

  // Inner and edit go with panel although edit has another owner; each leaves its owner's list, so
  // both counts fall to zero.
  delete panel;
  EXPECT_EQ(form.ComponentCount(), 0);
  EXPECT_EQ(otherOwner.ComponentCount(), 0);
}

TEST(VclControl, AControlCannotHoldItselfOrItsParents) {
  TWinControl outer(nullptr);
  auto* inner = new TWinControl(nullptr);
  inner->SetParent(&outer);
  EXPECT_THROW(outer.SetParent(inner), EInvalidOperation);
  EXPECT_THROW(inner->SetParent(inner), EInvalidOperation);
  EXPECT_EQ(outer.Parent(), nullptr);
  EXPECT_EQ(inner->Parent(), &outer);
}

TEST(VclControl, CaptionAndTextAreOneTextAndBoundsSetTogether) {
  TControl label(nullptr);
  label.SetCaption("Amount");
  EXPECT_EQ(label.Text(), "Amount");
  label.SetBounds(1, 2, 3, 4);
  label.SetWidth(30);
  EXPECT_EQ(label.Left() + label.Top() + label.Width() + label.Height(), 1 + 2 + 30 + 4);
  EXPECT_TRUE(label.Visible());
  EXPECT_TRUE(label.Enabled());
}

}  // namespace
