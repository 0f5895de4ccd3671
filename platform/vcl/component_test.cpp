/*
 * Checks ownership, moving between owners and naming. Noted logs its name when destroyed, so the
 * order of deletions can be compared. The name cases run on a second component under the same
 * owner as the first.
 */
#include "platform/vcl/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/exceptions.h"

namespace {

// A component that notes its deletion by name.
class Noted : public TComponent {
 public:
  Noted(TComponent* owner, const std::string& name, std::vector<std::string>& log) : TComponent(owner), log_(log) {
    SetName(name);
  }
  // Name() is still readable here, because the base members outlive this destructor body.
  ~Noted() override { log_.push_back(Name()); }

 private:
  std::vector<std::string>& log_;
};

// Expected order: Edit on its own delete. Then Form from its destructor body, then its owned
// components last first: Button, then Panel, whose base deletes InPanel.
TEST(VclComponent, OwnerDeletesWhatItStillOwnsLastFirst) {
  std::vector<std::string> deleted;
  auto* owner = new Noted(nullptr, "Form", deleted);
  auto* panel = new Noted(owner, "Panel", deleted);
  new Noted(panel, "InPanel", deleted);
  auto* edit = new Noted(owner, "Edit", deleted);
  new Noted(owner, "Button", deleted);
  ASSERT_EQ(owner->ComponentCount(), 3);
  // Edit sits between Panel (0) and Button (2).
  EXPECT_EQ(edit->ComponentIndex(), 1);

  delete edit;  // leaves its owner's list itself
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(1)->Name(), "Button");

  delete owner;
  EXPECT_EQ(deleted, (std::vector<std::string>{"Edit", "Form", "Button", "Panel", "InPanel"}));
}

TEST(VclComponent, ComponentsMoveBetweenOwnersAndCanBeHandedBack) {
  std::vector<std::string> deleted;
  TComponent first(nullptr);
  TComponent second(nullptr);
  auto* edit = new Noted(&first, "Edit", deleted);
  second.InsertComponent(edit);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(edit->Owner(), &second);
  second.RemoveComponent(edit);
  EXPECT_EQ(edit->Owner(), nullptr);
  EXPECT_EQ(edit->ComponentIndex(), -1);
  // After being handed back, edit is not deleted with second, so the test deletes it itself.
  second.DestroyComponents();
  EXPECT_TRUE(deleted.empty());
  delete edit;
}

TEST(VclComponent, NamesAreIdentifiersUniqueWithinTheOwnerInAnyCase) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("edAmount");
  EXPECT_EQ(owner.FindComponent("EDAMOUNT"), a);
  EXPECT_EQ(owner.FindComponent(""), nullptr);

  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {
      {"EdAmount", false},               // taken, whatever the case
      {"1st", false},                    // begins with a digit
      {"ed Amount", false},              // a blank
      {"ed-amount", false},              // a sign
      {"_ed2", true},       {"", true},  // no name
  };
  for (const auto& c : cases) {
    // Reset before each case so a rejected name can be shown to keep the previous one.
    b->SetName("Before");
    if (c.accepted) {
      b->SetName(c.name);
      EXPECT_EQ(b->Name(), c.name);
    } else {
      EXPECT_THROW(b->SetName(c.name), EComponentError) << c.name;
      EXPECT_EQ(b->Name(), "Before") << c.name;
    }
  }
  // Accepted because the only case-insensitive match is a itself.
  a->SetName("EDAMOUNT");  // its own name in another case
  EXPECT_EQ(a->Name(), "EDAMOUNT");
  // The owner holds two components, so index 2 is out of range.
  EXPECT_THROW(owner.Components(2), EListError);
}

}  // namespace
