/*
 * Checks the combo box's contract with case tables. Index, text and item changes made from code
 * keep index and text in step and fire nothing. Only user selection and typing fire events,
 * recorded in order as a string of names. Item access out of range is also checked.
 */
#include "platform/vcl/combo_box.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/exceptions.h"

namespace {

// A combo box with items A, B, C whose events are written down in order.
struct Combo {
  // The box has no owner; each event appends its name and a space, so two changes read "change
  // change ". OnSelect is left unset, so a selection falls back to OnChange.
  explicit Combo(TComboBoxStyle style = csDropDown) : box(nullptr) {
    box.Style = style;
    for (const char* item : {"A", "B", "C"}) box.Items()->Add(item);
    box.OnChange = [this](TObject*) { events += "change "; };
    box.OnClick = [this](TObject*) { events += "click "; };
  }
  TComboBox box;
  std::string events;
};

TEST(VclComboBox, IndexAndTextFromCodeStayInStepAndFireNothing) {
  struct Case {
    const char* name;
    TComboBoxStyle style;
    int index;         // set first (-2: not set)
    const char* text;  // then set (nullptr: not set)
    int expected_index;
    const char* expected_text;
  } cases[] = {
      {"index shows its item", csDropDown, 1, nullptr, 1, "B"},
      {"-1 shows nothing", csDropDown, -1, nullptr, -1, ""},
      {"index past the end selects nothing", csDropDown, 3, nullptr, -1, ""},
      {"text of an item selects it", csDropDown, -2, "C", 2, "C"},
      {"text of no item is shown unselected", csDropDown, 1, "X", -1, "X"},
      {"items match whole texts only", csDropDown, -2, "a", -1, "a"},
      {"drop-down list ignores a text of no item", csDropDownList, 1, "X", 1, "B"},
      {"drop-down list selects by text", csDropDownList, 1, "A", 0, "A"},
  };
  for (const auto& c : cases) {
    // A fresh box per case, so no state leaks between them. For example, a drop-down list at index
    // 1 given "X" keeps 1 and "B", since no item is "X".
    Combo combo(c.style);
    // -1 is itself a valid input here, which is why unset is marked by -2.
    if (c.index != -2) combo.box.SetItemIndex(c.index);
    if (c.text != nullptr) combo.box.SetText(c.text);
    EXPECT_EQ(combo.box.ItemIndex(), c.expected_index) << c.name;
    EXPECT_EQ(combo.box.Text(), c.expected_text) << c.name;
    EXPECT_EQ(combo.events, "") << c.name;
  }
}

TEST(VclComboBox, ChangingItemsKeepsTheCurrentItemCurrent) {
  struct Case {
    const char* name;
    TComboBoxStyle style;
    void (*change)(TStrings&);
    int expected_index;
    const char* expected_text;
  } cases[] = {
      {"insert before", csDropDown, [](TStrings& s) { s.Insert(0, "Z"); }, 2, "B"},
      {"insert after", csDropDown, [](TStrings& s) { s.Add("Z"); }, 1, "B"},
      {"delete before", csDropDown, [](TStrings& s) { s.Delete(0); }, 0, "B"},
      {"delete the current", csDropDown, [](TStrings& s) { s.Delete(1); }, -1, "B"},
      {"clear keeps the text", csDropDown, [](TStrings& s) { s.Clear(); }, -1, "B"},
      {"clear of a drop-down list", csDropDownList, [](TStrings& s) { s.Clear(); }, -1, ""},
      {"delete the current of a drop-down list", csDropDownList, [](TStrings& s) { s.Delete(1); }, -1, ""},
  };
  for (const auto& c : cases) {
    Combo combo(c.style);
    // Every case starts with "B" (index 1) current, so the expected values show how each list
    // change moved or dropped it.
    combo.box.SetItemIndex(1);
    c.change(*combo.box.Items());
    EXPECT_EQ(combo.box.ItemIndex(), c.expected_index) << c.name;
    EXPECT_EQ(combo.box.Text(), c.expected_text) << c.name;
    EXPECT_EQ(combo.events, "") << c.name;
  }
}

TEST(VclComboBox, OnlyTheUsersChoiceFiresEvents) {
  Combo combo;
  // Picking an item fires click and then, with no OnSelect set, change.
  combo.box.UserSelect(2);
  EXPECT_EQ(combo.box.Text(), "C");
  EXPECT_EQ(combo.events, "click change ");

  combo.events.clear();
  int selects = 0;
  combo.box.OnSelect = [&](TObject*) { ++selects; };
  // With OnSelect set, Select calls it instead of OnChange, so only click is recorded.
  combo.box.UserSelect(2);  // the current item again
  EXPECT_EQ(combo.events, "click ");
  EXPECT_EQ(selects, 1);

  combo.events.clear();
  // Index 3 is past the end: the throw comes before Show, so index 2 stays and nothing fires.
  EXPECT_THROW(combo.box.UserSelect(3), EListError);
  EXPECT_EQ(combo.box.ItemIndex(), 2);
  EXPECT_EQ(combo.events, "");

  // Typing "A" changes "C" to "A" and selects item 0. The same "A" again fires nothing, and "Ab"
  // matches no item, so there are two changes in all.
  combo.box.UserType("A");
  EXPECT_EQ(combo.box.ItemIndex(), 0);
  combo.box.UserType("A");
  combo.box.UserType("Ab");
  EXPECT_EQ(combo.box.ItemIndex(), -1);
  EXPECT_EQ(combo.events, "change change ");
}

TEST(VclComboBox, ItemsRejectIndexesOutsideTheList) {
  Combo combo;
  TStrings& items = *combo.box.Items();
  EXPECT_THROW(items.Strings(3), EListError);
  EXPECT_THROW(items.Delete(-1), EListError);
  EXPECT_THROW(items.Insert(4, "Z"), EListError);
  // Inserting at Count appends, while Count + 1 throws.
  items.Insert(3, "D");
  EXPECT_EQ(items.Count(), 4);
  EXPECT_EQ(items.IndexOf("D"), 3);
}

}  // namespace
