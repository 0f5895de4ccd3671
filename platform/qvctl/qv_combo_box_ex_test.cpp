/*
 * Checks that refilling a TQVComboBoxEx from records gives one item per record, leaves nothing
 * current, and fires no OnChange, and that IndexFirst on an empty list leaves nothing current.
 */
#include "platform/qvctl/qv_combo_box_ex.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Record = std::map<std::string, std::string>;

TEST(QVComboBoxEx, InitFromRecordsShowsOneFieldAndSelectsNothing) {
  TQVComboBoxEx combo(nullptr);
  int changes = 0;
  // Counts OnChange calls; no Init, IndexStr or IndexFirst below may raise it.
  combo.OnChange = [&](TObject*) { ++changes; };
  combo.Init(std::vector<std::string>{"old"});
  // Making an item current first shows that the second Init clears the selection, not merely that
  // a new combo starts without one.
  combo.IndexFirst();

  std::vector<Record> records = {{{"MODALS", "Operate"}, {"BUSMOD", "1"}}, {{"BUSMOD", "2"}}, {{"MODALS", "Query"}}};
  combo.Init(records, "MODALS");
  ASSERT_EQ(combo.Items()->Count(), 3);
  EXPECT_EQ(combo.Items()->Strings(0), "Operate");
  EXPECT_EQ(combo.Items()->Strings(1), "");  // a record without the field keeps its place
  EXPECT_EQ(combo.Items()->Strings(2), "Query");
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.GetAnsiString(), "");

  combo.IndexStr("Query");
  EXPECT_EQ(combo.ItemIndex(), 2);
  combo.IndexStr("Unknown");
  EXPECT_EQ(combo.ItemIndex(), -1);
  combo.IndexFirst();
  EXPECT_EQ(combo.GetAnsiString(), "Operate");
  EXPECT_EQ(changes, 0);
}

TEST(QVComboBoxEx, IndexFirstOfNoItemsSelectsNothing) {
  TQVComboBoxEx combo(nullptr);
  combo.Init(std::vector<Record>{}, "MODALS");
  combo.IndexFirst();
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.Text(), "");
}

}  // namespace
