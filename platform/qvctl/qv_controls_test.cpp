/*
 * Exercises the control package through its behaviour. It covers TQVEdit's text checks by type,
 * amount checks handed to an installed judge, and the balloon a failed check shows. It covers
 * record fields read and written through edits, combo boxes, check boxes and the date picker, and
 * combo selection and sorting. It covers the list view's columns, rows, selection and saved
 * tab-separated file, and the list edit's drop-down pick. It ends with the classes that must not
 * inherit from one another. A test that changes the amount judge puts back the one it found.
 */
#include "platform/qvctl/qv_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_edit.h"
#include "platform/qvctl/qv_list_view.h"
#include "platform/vcl/forms.h"
#include "tests/file_contents.h"
#include "tests/tab_separated_text.h"

namespace {

using Record = std::map<std::string, std::string>;

// An amount field "edAmount" of the form "DemoFrm", its balloons in English.
TQVEdit* AmountField(TForm& form) {
  // The form's and the edit's names are what a balloon reports as its window and control.
  form.SetName("DemoFrm");
  auto* edit = new TQVEdit(&form);
  edit->SetName("edAmount");
  edit->SetParent(&form);
  // CtrlName starts every balloon text, as in "Amount: 0 NOT ABOVE ZERO" and "Amount cannot be
  // empty".
  edit->CtrlName = "Amount";
  edit->Language = 0;
  return edit;
}

// Each case uses a fresh edit and Check(false), so only the verdict is compared. Examples:
// 20240229 passes, 20230229 fails because 2023 has no 29 February, and the seven-digit 2024022
// fails on its length. A percent may omit its sign, but the sign alone fails.
TEST(QVControls, TextChecksOfEveryKind) {
  struct Case {
    TTextType type;
    bool can_be_empty;
    const char* text;
    bool passes;
  } cases[] = {
      {ttCurrencyGtZero, true, "", true},  // an empty field that may be empty passes
      {ttCurrencyGtZero, false, "", false},
      {ttAllDigit, true, "0123", true},
      {ttAllDigit, true, "12 3", false},
      {ttDate, true, "20240229", true},
      {ttDate, true, "20230229", false},
      {ttDate, true, "2024022", false},
      {ttPercent, true, "3.5%", true},
      {ttPercent, true, "3.5", true},
      {ttPercent, true, "%", false},
      {ttNormal, false, "anything", true},
  };
  for (const auto& c : cases) {
    TQVEdit edit(nullptr);
    edit.TextType = c.type;
    edit.CanBeEmpty = c.can_be_empty;
    edit.SetText(c.text);
    EXPECT_EQ(edit.Check(false), c.passes) << c.type << " \"" << c.text << "\"";
  }
  EXPECT_TRUE(kst::desktop::Balloons().empty());  // nothing shown without asking
}

// The package reads no amount of its own: the judge installed decides, for
// a field of amounts above zero or of any amount, and its reason is the
// balloon. Without one, every amount text passes.
TEST(QVControls, AmountsAreJudgedByTheJudgeInstalled) {
  // Saving the installed judge lets the test restore it at the end. Installing none makes amount
  // fields accept any text.
  const kst::qvctl::AmountJudge before = kst::qvctl::SetAmountJudge(nullptr);
  TForm form(nullptr);
  TQVEdit* edit = AmountField(form);
  edit->SetText("x1");
  // With no judge, even "x1" passes for all three amount types.
  for (const TTextType type : {ttCurrency, ttCurrencyGeZero, ttCurrencyGtZero}) {
    edit->TextType = type;
    EXPECT_TRUE(edit->Check(true)) << type;
  }
  // The judge returns "" to accept, or else a reason. In the rows below, only ttCurrencyGtZero
  // asks with above_zero true, so only it refuses "0".
  kst::qvctl::SetAmountJudge([](const std::string& text, bool above_zero) {
    return text.find('x') != std::string::npos ? text + " NO AMOUNT"
           : above_zero && text == "0"           ? text + " NOT ABOVE ZERO"
                                                 : std::string();
  });
  const struct {
    TTextType type;
    const char* text;
    const char* balloon;  // "" passes
  } rows[] = {
      {ttCurrencyGtZero, "0", "Amount: 0 NOT ABOVE ZERO"}, {ttCurrency, "0", ""}, {ttCurrencyGeZero, "0", ""},
      {ttCurrencyGtZero, "1", ""},                         {ttCurrency, "x1", "Amount: x1 NO AMOUNT"},
  };
  for (const auto& r : rows) {
    // Clears earlier balloons, so Balloons() holds at most this row's.
    kst::desktop::ClearRecord();
    edit->TextType = r.type;
    edit->SetText(r.text);
    // A refused text fails Check and shows CtrlName, ": " and the judge's reason as a single
    // balloon.
    EXPECT_EQ(edit->Check(true), !*r.balloon) << r.type << " " << r.text;
    const auto balloons = kst::desktop::Balloons();
    // ASSERT stops the test before balloons[0] is read from an empty list.
    ASSERT_EQ(balloons.size(), *r.balloon ? 1u : 0u) << r.type << " " << r.text;
    if (*r.balloon) {
      EXPECT_EQ(balloons[0].text, r.balloon);
    }
  }
  // Restores the judge found at the start, so later tests are unaffected.
  kst::qvctl::SetAmountJudge(before);
}

TEST(QVControls, ACheckThatFailsShowsItsBalloonOnItsForm) {
  TForm form(nullptr);
  TQVEdit* edit = AmountField(form);
  // The edit's text is empty from construction, so forbidding an empty field makes Check fail with
  // the Empty fault.
  edit->CanBeEmpty = false;
  EXPECT_FALSE(edit->Check(true));
  auto balloons = kst::desktop::Balloons();
  ASSERT_EQ(balloons.size(), 1u);
  EXPECT_EQ(balloons[0].window, "DemoFrm");
  EXPECT_EQ(balloons[0].control, "edAmount");
  EXPECT_EQ(balloons[0].text, "Amount cannot be empty");
  EXPECT_EQ(balloons[0].hide_ms, 3000 + 30 * (22 - 10));
}

// Each control writes only its own DataField. The currency-typed edit with no text writes ""
// rather than any zero amount.
TEST(QVControls, EditsAndCombosWriteTheirTextAndAnEmptyAmountStaysEmpty) {
  TQVEdit amount(nullptr);
  amount.DataField = "TRSAMT";
  amount.TextType = ttCurrency;
  TQVComboBoxEx currency(nullptr);
  currency.DataField = "CCYNBR";
  currency.Init(std::vector<std::string>{"HKD", "USD"});
  // "USD" matches an item exactly, so the combo's text, and what Get writes, is "USD".
  currency.IndexStr("USD");
  TQVCheckBox save(nullptr);
  save.DataField = "SAVFLG";
  save.SetChecked(true);
  Record record;
  amount.Get(record);
  currency.Get(record);
  save.Get(record);
  EXPECT_EQ(record, (Record{{"TRSAMT", ""}, {"CCYNBR", "USD"}, {"SAVFLG", "1"}}));

  TQVDateTimePicker date(nullptr);
  date.DataField = "EPTDAT";
  date.Date = "20240101";
  // The record lacks EPTDAT, so the date picker keeps its date instead of clearing it.
  date.Set(Record{{"OTHER", "x"}});
  EXPECT_EQ(date.Date, "20240101");
  date.Set(Record{{"EPTDAT", "20240315"}});
  EXPECT_EQ(date.Date, "20240315");
}

// The items are "Central, 0012, HKD" at index 0 and "Central, 001" at index 1. "Central, 001"
// selects index 1 by an exact match, though item 0 also begins with it. "Central, 00" matches only
// as a prefix, so the first such item, index 0, wins. An empty value matches no item, because no
// item is empty.
TEST(QVControls, IndexStrTakesExactThenPrefixElseShowsTheValueOnlyInDropDown) {
  struct Case {
    const char* name;
    TComboBoxStyle style;
    const char* value;
    int index;
    const char* text;
  } cases[] = {
      {"exact before prefix", csDropDownList, "Central, 001", 1, "Central, 001"},
      {"prefix", csDropDownList, "Central, 00", 0, "Central, 0012, HKD"},
      {"unknown in a list", csDropDownList, "Kowloon", -1, ""},
      {"unknown in a drop-down", csDropDown, "Kowloon", -1, "Kowloon"},
      {"empty", csDropDown, "", -1, ""},
  };
  for (const auto& c : cases) {
    TQVComboBoxEx combo(nullptr);
    combo.Style = c.style;
    combo.Init(std::vector<std::string>{"Central, 0012, HKD", "Central, 001"});
    combo.IndexStr(c.value);
    EXPECT_EQ(combo.ItemIndex(), c.index) << c.name;
    EXPECT_EQ(combo.GetAnsiString(), c.text) << c.name;
  }
}

TEST(QVControls, SortIsStableByteOrderAndKeepsTheCurrentItem) {
  TQVComboBox combo(nullptr);
  // IndexStr("HKD") makes index 3 current. The stable sort gives the order [1, 3, 0, 2]: the empty
  // item, "HKD", "USD", then the non-ASCII text. The old index 3 now sits at position 1.
  combo.Init(std::vector<std::string>{"USD", "", "\xB8\xDB\xD4\xAA", "HKD"});
  combo.IndexStr("HKD");
  combo.Sort();
  std::vector<std::string> items;
  for (int i = 0; i < combo.Items()->Count(); ++i) items.push_back(combo.Items()->Strings(i));
  // In byte order, the empty text comes first and the text with high bytes comes after the ASCII
  // ones.
  EXPECT_EQ(items, (std::vector<std::string>{"", "HKD", "USD", "\xB8\xDB\xD4\xAA"}));
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(combo.Text(), "HKD");
}

TEST(QVControls, ListViewAddsAndReadsBackRowsByFieldsAndByColumn) {
  TQVListView view(nullptr);
  view.MultiSelect = true;
  // Each column is "caption:width:alignment;" and R maps to taRightJustify.
  view.SetColumns("Account:100:L; Amount:80:R; Currency:40:C;");
  ASSERT_EQ(view.Columns()->Count(), 3);
  EXPECT_EQ(view.Columns()->GetItem(1)->Caption(), "Amount");
  EXPECT_EQ(view.Columns()->GetItem(1)->Width, 80);
  EXPECT_EQ(view.Columns()->GetItem(1)->Alignment, taRightJustify);

  std::vector<Record> rows = {{{"ACC", "001"}, {"AMT", "1.00"}, {"CCY", "HKD"}}, {{"ACC", "002"}, {"CCY", "USD"}},
                              {{"ACC", "003"}, {"AMT", "3.00"}}};
  // Each column takes the named field, in the order listed. A row without that field, such as
  // "002" for AMT, gets an empty cell.
  view.Add(rows, "ACC; AMT; CCY");
  view.Items()->Item(0)->SetSelected(true);
  view.Items()->Item(2)->SetSelected(true);

  std::vector<Record> selected;
  // With true, Get reads only the selected rows, 0 and 2, and only the fields named, so "002" and
  // CCY are absent.
  view.Get(selected, "ACC; AMT", true);
  EXPECT_EQ(selected, (std::vector<Record>{{{"ACC", "001"}, {"AMT", "1.00"}}, {{"ACC", "003"}, {"AMT", "3.00"}}}));
  std::vector<std::string> currencies;
  // Column 2 of every row is read, since false means all rows. Row "003" has no currency, so it
  // gives "".
  view.Get(currencies, 2, false);
  EXPECT_EQ(currencies, (std::vector<std::string>{"HKD", "USD", ""}));

  Record first;
  EXPECT_TRUE(view.GetSelected(first, "ACC; AMT; CCY"));
  EXPECT_EQ(first["CCY"], "HKD");
  // Rewrites the first selected row, row 0, with only ACC and AMT. The record has no AMT, so that
  // cell is empty, and the old CCY cell is dropped, as the saved file shows.
  view.SetSelected(Record{{"ACC", "009"}}, "ACC; AMT");
  EXPECT_EQ(view.Cell(0, 0), "009");
  EXPECT_EQ(view.Cell(0, 1), "");

  // The process id in the name keeps concurrent runs from sharing one file.
  const auto path = std::filesystem::temp_directory_path() / ("kst-lv-" + std::to_string(::getpid()) + ".txt");
  ASSERT_TRUE(view.SaveToFile(path.string()));
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The saved file has a caption line, then one line per row, in list order. Cells are separated
  // by TABs and each line ends with CRLF, including the last.
  EXPECT_EQ(text.str(), "Account\tAmount\tCurrency\r\n009\t\t\r\n002\t\tUSD\r\n003\t3.00\t\r\n");
  std::filesystem::remove(path);

  // Rows 0 and 2 were selected and are removed, leaving row "002". With no row selected,
  // GetSelected returns false and leaves the record untouched.
  view.ClearSelected();
  EXPECT_EQ(view.Items()->Count(), 1);
  Record none;
  EXPECT_FALSE(view.GetSelected(none, "ACC"));
  EXPECT_TRUE(none.empty());
}

// A row written again, one step after another, holds exactly the new
// record's cells, fewer or more than it held, and the rows around it keep
// theirs.
TEST(QVControls, ListViewRowWrittenAgainHoldsOnlyItsNewCells) {
  TQVListView view(nullptr);
  view.Add(std::vector<Record>{{{"A", "a0"}, {"B", "b0"}, {"C", "c0"}},
                               {{"A", "a1"}, {"B", "b1"}, {"C", "c1"}},
                               {{"A", "a2"}, {"B", "b2"}, {"C", "c2"}}},
           "A; B; C");
  // Only the middle row is selected, so each SetSelected below rewrites row 1.
  view.Items()->Item(1)->SetSelected(true);
  const std::string long_text(300, 'L');
  // A 300-character text and a text with an embedded NUL check that cells keep their full length.
  const std::string nul("c\0c", 3);
  struct Step {
    const char* fields;
    Record record;
    std::vector<std::string> cells;
  };
  // The steps run in this order on the same row. A field missing from the record gives an empty
  // cell. Five fields grow the row past the view's three columns. The field list, not the record,
  // sets the cell order. An empty list leaves no cells.
  const std::vector<Step> steps = {
      {"A", {{"A", "1"}}, {"1"}},
      {"A; B", {{"B", long_text}}, {"", long_text}},
      {"A; B; C; D; E", {{"A", "9"}, {"C", nul}, {"E", long_text}}, {"9", "", nul, "", long_text}},
      {"B; A", {{"A", "x"}, {"B", "y"}}, {"y", "x"}},
      {"", {{"A", "z"}}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.fields);
    view.SetSelected(step.record, step.fields);
    // The first cell is the item's own caption, so the sub-items number one fewer than the cells,
    // and zero when there are none.
    EXPECT_EQ(view.Items()->Item(1)->SubItems()->Count(), std::max<int>(static_cast<int>(step.cells.size()) - 1, 0));
    // Columns up to 5 are checked, so cells left from a longer earlier step must be gone.
    for (int c = 0; c < 6; ++c) {
      const std::string want = c < static_cast<int>(step.cells.size()) ? step.cells[c] : "";
      EXPECT_EQ(view.Cell(1, c), want) << "column " << c;
    }
    // The row above and the row below keep their original texts, e.g. column 1 of row 2 is "b2".
    for (int row : {0, 2})
      for (int c = 0; c < 3; ++c) EXPECT_EQ(view.Cell(row, c), std::string("abc")[c] + std::to_string(row));
  }
}

// A cell with a line break (a name and address), a TAB or a quote is
// quoted, so each row of the list is one record of the saved file, and the
// file read back as tab-separated text gives the list's texts.
TEST(QVControls, ListViewSavesEachRowAsOneRecord) {
  TQVListView view(nullptr);
  view.SetColumns("Payee:100:L; Note:80:L; Amount:80:R;");
  // The cells hold CRLF, a TAB, quotes, a lone LF, a lone CR, a single quote character and an
  // empty text.
  const std::vector<std::vector<std::string>> rows = {
      {"CHAN TAI MAN\r\nWAN CHAI\r\nHONG KONG", "PART\tONE", "1.00"},
      {"THE \"EAST\" CO.", "LINE\nFEED", "2.00"},
      {"\"", "CR\rALONE", ""},
      {"PLAIN", "", "3.00"},
  };
  std::vector<Record> records;
  for (const auto& row : rows) records.push_back({{"N", row[0]}, {"T", row[1]}, {"A", row[2]}});
  view.Add(records, "N; T; A");

  const auto path = std::filesystem::temp_directory_path() / ("kst-lv-q-" + std::to_string(::getpid()) + ".txt");
  ASSERT_TRUE(view.SaveToFile(path.string()));
  const std::string text = kst_test::ReadFile(path);
  std::filesystem::remove(path);
  // A quoted cell doubles each quote inside it, so THE "EAST" CO. becomes "THE ""EAST"" CO.". A
  // lone quote becomes four quote characters: the opening one, the doubled one and the closing
  // one. Plain and empty cells stay unquoted.
  EXPECT_EQ(text,
            "Payee\tNote\tAmount\r\n"
            "\"CHAN TAI MAN\r\nWAN CHAI\r\nHONG KONG\"\t\"PART\tONE\"\t1.00\r\n"
            "\"THE \"\"EAST\"\" CO.\"\t\"LINE\nFEED\"\t2.00\r\n"
            "\"\"\"\"\t\"CR\rALONE\"\t\r\n"
            "PLAIN\t\t3.00\r\n");
  std::vector<std::vector<std::string>> expected = {{"Payee", "Note", "Amount"}};
  expected.insert(expected.end(), rows.begin(), rows.end());
  // Reading the file back as tab-separated text gives the caption row followed by exactly the
  // list's texts.
  EXPECT_EQ(kst_test::ReadTabSeparated(text), expected);
}

TEST(QVControls, ListEditPicksAWholeRecordFromItsDropDown) {
  TQVListEdit edit(nullptr);
  edit.Init("Account:120:L; Name:100:L;");
  EXPECT_EQ(edit.Columns().Count(), 2);
  std::vector<Record> payees = {{{"CRTACC", "111"}, {"CRTNDR", "Chan"}, {"BNKNDR", "HSBC"}},
                                {{"CRTACC", "222"}, {"CRTNDR", "Lee"}, {"BNKNDR", "BOC"}}};
  // The rows show only CRTACC and CRTNDR, yet the whole records are kept. GetSelectedProperty
  // later returns BNKNDR too.
  edit.SetData(payees, "CRTACC; CRTNDR");
  ASSERT_EQ(edit.RowCount(), 2);
  EXPECT_EQ(edit.Row(1), (std::vector<std::string>{"222", "Lee"}));
  int picked = 0;
  edit.OnRowSelect = [&](TObject*) { ++picked; };
  edit.DropDown();
  // A user's pick raises OnRowSelect once and closes the drop-down.
  edit.UserPickRow(1);
  EXPECT_EQ(picked, 1);
  EXPECT_FALSE(edit.DroppedDown());
  EXPECT_EQ(edit.GetSelectedProperty(), payees[1]);
}

// Each check goes through the class info's InheritsFrom, the relation the window texts rely on,
// not C++ derivation alone.
TEST(QVControls, ClassesStandApartWhereTheWindowTextsNeedIt) {
  TQVBitBtn bit(nullptr);
  TQVComboBoxEx ex(nullptr);
  TQVLabeledEdit labeled(nullptr);
  TQVRichEdit rich(nullptr);
  TQVListEdit list(nullptr);
  TQVSavePictureDialog picture(nullptr);
  TQVTitle title(nullptr);
  EXPECT_FALSE(bit.InheritsFrom(TQVButton::StaticClass()));
  EXPECT_FALSE(ex.InheritsFrom(TQVComboBox::StaticClass()));
  EXPECT_FALSE(labeled.InheritsFrom(TQVEdit::StaticClass()));
  EXPECT_FALSE(rich.InheritsFrom(TQVMemo::StaticClass()));
  EXPECT_FALSE(list.InheritsFrom(TQVEdit::StaticClass()));
  EXPECT_FALSE(picture.InheritsFrom(TQVSaveDialog::StaticClass()));
  EXPECT_FALSE(picture.InheritsFrom(TQVOpenPictureDialog::StaticClass()));
  EXPECT_FALSE(title.InheritsFrom(TQVLabel::StaticClass()));
}

}  // namespace
