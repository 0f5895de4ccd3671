/*
 * Tests list view selection events and the packed storage of subitems, then checks a few other
 * controls: a combo box and a page control fire OnChange only for a user's choice, and a timer
 * fires by a virtual clock.
 */
#include "platform/vcl/list_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop/clock.h"
#include "platform/vcl/combo_box.h"
#include "platform/vcl/exceptions.h"
#include "platform/vcl/page_control.h"
#include "platform/vcl/timer.h"

namespace {

// Selection events are compared as one sequence: each text is the row's caption with + for
// selected or - for unselected.
TEST(VclListView, SelectItemFiresOncePerRowWhoseSelectionChangesAndNeverOnDelete) {
  TListView view(nullptr);
  view.MultiSelect = true;
  for (int i = 0; i < 4; ++i) view.Items()->Add()->Caption = "row" + std::to_string(i);
  std::vector<std::string> events;
  view.OnSelectItem = [&](TObject*, TListItem* item, bool selected) {
    events.push_back(item->Caption + (selected ? "+" : "-"));
  };

  view.Items()->Item(1)->SetSelected(true);
  // Row 1 is already selected, so nothing fires.
  view.Items()->Item(1)->SetSelected(true);
  // Only rows 0, 2 and 3 change, in index order.
  view.SelectAll();
  // Rows 0 and 1 lose the selection; 2 and 3 are already selected.
  view.UserSelectRows({2, 3});
  view.Items()->Delete(3);
  // Deleting and clearing fire nothing, and ClearSelection on an empty list has nothing to change.
  view.Items()->Clear();
  view.ClearSelection();
  EXPECT_EQ(events, (std::vector<std::string>{"row1+", "row0+", "row2+", "row3+", "row0-", "row1-"}));

  view.MultiSelect = false;
  for (int i = 0; i < 3; ++i) view.Items()->Add()->Caption = "new" + std::to_string(i);
  events.clear();
  // Without MultiSelect only row 2, the last one given, is selected.
  view.UserSelectRows({0, 2});
  EXPECT_EQ(events, (std::vector<std::string>{"new2+"}));
  EXPECT_EQ(view.Selected(), view.Items()->Item(2));
  EXPECT_EQ(view.SelCount(), 1);
}

// A row's texts come back byte for byte whatever they hold, and texts whose
// room was set ahead are each copied once: the row's block is never made
// again while they are added.
TEST(VclListView, ARowsSubItemsComeBackAsAddedAndTakeTheRoomSetForThem) {
  const std::string gbk = "\xB8\xDB\xD4\xAA";  // two double-byte characters
  std::string gbk_long;
  for (int i = 0; i < 40; ++i) gbk_long += gbk;  // 160 bytes, every byte above 0x7F
  struct Case {
    const char* name;
    std::vector<std::string> earlier;  // added, then cleared
    std::vector<std::string> texts;
    bool room_set;
  };
  // Lengths 127, 128, 16383 and 16384 fall on either side of the points where the packed length
  // grows from one byte to two and from two to three.
  const std::vector<Case> cases = {
      {"none", {}, {}, true},
      {"empty texts", {}, {"", "", ""}, true},
      {"NUL bytes", {}, {std::string("a\0b", 3), std::string(1, '\0'), std::string("\0\0", 2)}, true},
      {"lengths about 7 and 14 bits",
       {},
       {std::string(127, 'a'), std::string(128, 'b'), "", std::string(16383, 'c'), std::string(16384, 'd'),
        std::string(200000, 'e'), "f"},
       true},
      {"GBK bytes", {}, {gbk, gbk_long, "HKD", gbk_long + gbk_long}, true},
      {"added one by one past the room", {}, {gbk_long, "x", std::string(300, 'y'), gbk, "", gbk_long}, false},
      {"clear then add", {"old", std::string(500, 'o'), "gone"}, {"new", ""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TListView view(nullptr);
    TListSubItems& items = *view.Items()->Add()->SubItems();
    for (const std::string& text : c.earlier) items.Add(text);
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
    std::size_t bytes = 0;
    for (const std::string& text : c.texts) bytes += text.size();
    // Room for every text is set ahead, so the address taken after the first Add must stay the
    // same.
    if (c.room_set) items.SetCapacity(static_cast<int>(c.texts.size()), bytes);
    const char* first = nullptr;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(items.Add(c.texts[i]), static_cast<int>(i));
      if (i == 0) first = items.View(0).data();
    }
    ASSERT_EQ(items.Count(), static_cast<int>(c.texts.size()));
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(items.Strings(static_cast<int>(i)), c.texts[i]) << "text " << i;
      EXPECT_EQ(items.View(static_cast<int>(i)), c.texts[i]) << "text " << i;
    }
    // Checked only when room was set and there is a text to point at.
    if (c.room_set && !c.texts.empty()) {
      EXPECT_EQ(items.View(0).data(), first) << "the block was made again";
    }
    EXPECT_THROW(items.Strings(items.Count()), EListError);
    EXPECT_THROW(items.Strings(-1), EListError);
  }

  // A text of the row added to it again, the block growing meanwhile.
  TListView view(nullptr);
  TListSubItems& items = *view.Items()->Add()->SubItems();
  items.Add(gbk_long);
  for (int i = 0; i < 4; ++i) items.Add(items.View(i));
  ASSERT_EQ(items.Count(), 5);
  // Every copy matches the first text, so none was read from a freed block.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(items.Strings(i), gbk_long);
}

TEST(VclComboBox, CodeFiresNothingAndOnlyAUsersChoiceFiresOnChange) {
  TComboBoxEx combo(nullptr);
  int changes = 0;
  combo.OnChange = [&](TObject*) { ++changes; };
  for (const char* t : {"HKD", "USD", "CNY"}) combo.Items()->Add(t);
  combo.SetItemIndex(1);
  combo.SetText("CNY");
  // SetItemIndex and SetText from code fire no OnChange.
  EXPECT_EQ(changes, 0);
  // A user's choice fires OnChange once and sets the text to the chosen item.
  combo.UserSelect(0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo.Text(), "HKD");

  // ItemsEx is the same list as Items.
  ASSERT_EQ(combo.ItemsEx()->Count(), 3);
  combo.ItemsEx()->GetComboItem(0)->SetCaption("Hong Kong dollar");
  EXPECT_EQ(combo.Items()->Strings(0), "Hong Kong dollar");
  // Item 0 is the selected one, so renaming it through ItemsEx also changes Text.
  EXPECT_EQ(combo.Text(), "Hong Kong dollar");
  combo.ItemsEx()->Add("EUR");
  EXPECT_EQ(combo.Items()->Count(), 4);
  // Adding through ItemsEx grows Items and fires nothing.
  EXPECT_EQ(changes, 1);
}

TEST(VclPageControl, OnlyAUsersTabChoiceFiresOnChange) {
  TPageControl pages(nullptr);
  auto* detail = new TTabSheet(&pages);
  auto* attach = new TTabSheet(&pages);
  detail->SetPageControl(&pages);
  attach->SetPageControl(&pages);
  int changes = 0;
  pages.OnChange = [&](TObject*) { ++changes; };
  // The first sheet added starts out active.
  EXPECT_EQ(pages.ActivePage(), detail);
  pages.SetActivePage(attach);
  EXPECT_EQ(changes, 0);
  attach->TabVisible = false;
  // Choosing the visible first tab fires once. The choice of the hidden tab after it is ignored
  // and fires nothing.
  pages.UserSelectPage(0);
  pages.UserSelectPage(1);
  EXPECT_EQ(pages.ActivePage(), detail);
  EXPECT_EQ(changes, 1);
}

TEST(VclTimer, FiresWhenTheVirtualClockPassesItsTimeAndStopsAsTold) {
  kst::clock::Set(1'000'000);
  TTimer timer(nullptr);
  timer.SetEnabled(false);
  timer.SetInterval(50);
  int fired = 0;
  timer.OnTimer = [&](TObject*) {
    ++fired;
    if (fired == 2) timer.SetInterval(0);  // a one-shot stops itself
  };
  // A disabled timer does not fire however far the clock moves.
  kst::clock::Advance(100);
  EXPECT_EQ(fired, 0);  // not enabled
  timer.SetEnabled(true);
  kst::clock::Advance(49);
  EXPECT_EQ(fired, 0);
  // The timer was enabled at the start of this 50 ms span, so it fires on the 50th ms.
  kst::clock::Advance(1);
  EXPECT_EQ(fired, 1);
  kst::clock::Advance(500);  // coalesced: once per advance
  EXPECT_EQ(fired, 2);
  kst::clock::Advance(500);
  // The handler set the interval to 0, so the timer has stopped.
  EXPECT_EQ(fired, 2);
  timer.SetInterval(50);
  kst::clock::Advance(50);
  // Setting the interval again restarts it, and it fires 50 ms later.
  EXPECT_EQ(fired, 3);
}

}  // namespace
