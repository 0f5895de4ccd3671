/*
 * Builds a form holding a panel, an edit inside the panel and a dialog, all through NewDesigned.
 * It checks lookup by name and the parent chain, then that a taken name is refused and adds
 * nothing.
 */
#include "platform/vcl/designed_component.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/custom_edit.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/std_controls.h"

namespace {

TEST(VclDesignedComponent, OwnedNamedAndShownInItsParent) {
  std::unique_ptr<TForm> form(Create<TForm>(nullptr));
  auto* panel = NewDesigned<TPanel>(*form, "pnMain", form.get());
  auto* edit = NewDesigned<TEdit>(*form, "edName", panel);
  auto* dialog = NewDesigned<TOpenDialog>(*form, "dlgOpen");
  EXPECT_EQ(form->Designed<TEdit>("edName"), edit);
  EXPECT_EQ(form->Designed<TOpenDialog>("dlgOpen"), dialog);
  EXPECT_EQ(edit->Parent(), panel);
  EXPECT_EQ(panel->Parent(), form.get());
  // A name taken twice is refused and leaves nothing behind.
  EXPECT_THROW(NewDesigned<TEdit>(*form, "EDNAME", panel), EComponentError);
  // Only the panel, the edit and the dialog.
  EXPECT_EQ(form->ComponentCount(), 3);
  EXPECT_EQ(panel->ControlCount(), 1);
}

}  // namespace
