/*
 * Tests the shared form services: normalising amount and six-character fields in a record, walking
 * a container to collect control values or to show a record in them, parsing dates, times and
 * amounts, writing amounts in words, and checking a date range. Collecting and showing match a
 * component only by its exact class, which TMyEdit, derived from TQVEdit, shows by being passed
 * over. Failed checks are observed through the desktop's recorded balloons and message boxes.
 * TRangeFrm provides a shown form holding the edStart and edEnd edits that the range check works
 * on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "core/t_exception.h"
#include "core/utility_amount.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "host/sys_property.h"
#include "platform/desktop/desktop.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_edit.h"
#include "platform/win32/libraries.h"
#include "platform/win32/tool_tips.h"
#include "tests/host_services_support.h"
#include "ui/balloon_tip.h"
#include "ui/base_template_frm.h"
#include "ui/controls_binding.h"
#include "ui/value_parsing.h"

// Derives from TQVEdit without changing it, so the tests can tell exact-class matching from
// matching that accepts subclasses.
class TMyEdit : public TQVEdit {
  KST_VCL_CLASS(TMyEdit)
  explicit TMyEdit(TComponent* owner) : TQVEdit(owner) {}
};
KST_VCL_CLASS_INFO(TMyEdit, TQVEdit)

class TRangeFrm : public TBaseTemplateFrm {
  KST_VCL_CLASS(TRangeFrm)
  explicit TRangeFrm(TComponent* owner)
      : TBaseTemplateFrm(owner, [](TCustomForm& form) {
          form.SetName("RangeFrm");
          for (const char* name : {"edStart", "edEnd"}) {
            auto* edit = new TQVEdit(&form);
            edit->SetName(name);
            edit->SetParent(&form);
          }
        }) {}
};
KST_VCL_CLASS_INFO(TRangeFrm, TBaseTemplateFrm)

namespace {

class CommonServices : public kst_test::DemoProfileTables {};

template <class T>
T* Put(TComponent& owner, const char* field, const char* text = "") {
  auto* c = new T(&owner);
  // Names come from the owner's component count, so they differ within one owner; DataField is the
  // record key the control binds to.
  c->SetName(std::string("c") + std::to_string(owner.ComponentCount()));
  c->DataField = field;
  c->SetText(text);
  return c;
}

// Amounts are formatted with two decimals and no grouping. An eight-character field such as
// "C_APPAMT" keeps the typed text and stores the amount under its last six characters, "APPAMT".
// An empty value adds no key. Six-character fields are padded on the right with zeros or cut: "09"
// → "090000", "1234567" → "123456". Other types are left as typed.
TEST_F(CommonServices, AmountsAndSixCharactersAreNormalised) {
  const struct {
    const char* field;
    int type;
    const char* value;
    const char* stored_under;
    const char* stored;
  } cases[] = {
      {"C_APPAMT", ttCurrencyGtZero, "1,234.5", "APPAMT", "1234.50"},
      {"MINAMT", ttCurrency, "1,000", "MINAMT", "1000.00"},
      {"XXCRTAMT", ttCurrencyGeZero, "7", "CRTAMT", "7.00"},
      {"C_APPAMT", ttCurrencyGtZero, "", "APPAMT", nullptr},
      {"BRANCH", ttSixChars, "09", "BRANCH", "090000"},
      {"BRANCH", ttSixChars, "1234567", "BRANCH", "123456"},
      {"NAME", ttNormal, "1,0", "NAME", "1,0"},
  };
  for (const auto& c : cases) {
    QVProperty record{{c.field, c.value}};
    Common::NormalizeFieldValue(record, c.field, c.type);
    if (c.stored == nullptr) {
      EXPECT_FALSE(record.ContainsKey(c.stored_under)) << c.field;
    } else {
      EXPECT_EQ(record.GetValue(c.stored_under), c.stored) << c.field;
      // Eight-character fields keep the typed text; the rest hold the formatted value in their own
      // key.
      EXPECT_EQ(record.GetValue(c.field), std::string(c.field).size() == 8 ? c.value : c.stored) << c.field;
    }
  }
}

// With checks on, the walk collects the amount and its six-character key, skips TMyEdit and the
// hidden picker, and stores the checked box as "1". It then stops at the empty required edit with
// one balloon, so the memo after it is never read.
TEST_F(CommonServices, CollectingWalksExactClassesAndStopsAtAFailedCheck) {
  TComponent owner(nullptr);
  auto* amount = Put<TQVEdit>(owner, "C_APPAMT", "1,234.5");
  amount->TextType = ttCurrencyGtZero;
  Put<TMyEdit>(owner, "DERIVED", "x");
  auto* picker = Put<TQVDateTimePicker>(owner, "HIDDEN");
  picker->SetVisible(false);
  auto* box = Put<TQVCheckBox>(owner, "FLAG");
  box->SetChecked(true);
  Put<TQVLabeledEdit>(owner, "LABELED", "l");
  auto* required = Put<TQVEdit>(owner, "REQ");
  required->CanBeEmpty = false;
  required->CtrlName = "Req";
  Put<TQVMemo>(owner, "MEMO", "after");

  QVProperty record;
  EXPECT_FALSE(Common::GetControlsData(&owner, record, true));
  EXPECT_EQ(record, (QVProperty{{"C_APPAMT", "1,234.5"}, {"APPAMT", "1234.50"}, {"FLAG", "1"}, {"LABELED", "l"}}));
  EXPECT_EQ(kst::desktop::Balloons().size(), 1u);

  record.clear();
  // Without checks the empty required edit passes, and the walk reaches the memo.
  EXPECT_TRUE(Common::GetControlsData(&owner, record, false));
  EXPECT_EQ(record.GetValue("MEMO"), "after");
  EXPECT_FALSE(record.ContainsKey("DERIVED"));
  EXPECT_FALSE(record.ContainsKey("HIDDEN"));

  // The editor's older walk passes labeled edits and check boxes over.
  record.clear();
  EXPECT_TRUE(TBaseTemplateFrm::GetControlsData(&owner, record, false));
  EXPECT_FALSE(record.ContainsKey("LABELED"));
  EXPECT_FALSE(record.ContainsKey("FLAG"));
  EXPECT_TRUE(record.ContainsKey("REQ"));
}

// "1,00" is no amount: the field's own check, which reads amounts as the
// module does, refuses it with the reason in its one balloon, and the walk
// stops there.
TEST_F(CommonServices, CollectingWalkStopsAtAnAmountTheFieldRefusesSayingWhy) {
  TComponent owner(nullptr);
  auto* amount = Put<TQVEdit>(owner, "C_APPAMT", "1,00");
  amount->TextType = ttCurrencyGtZero;
  Put<TQVMemo>(owner, "MEMO", "after");
  QVProperty record;
  EXPECT_FALSE(Common::GetControlsData(&owner, record, true));
  EXPECT_FALSE(record.ContainsKey("APPAMT"));
  EXPECT_FALSE(record.ContainsKey("MEMO"));
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
  ASSERT_EQ(kst::desktop::Balloons().size(), 1u);
  EXPECT_EQ(kst::desktop::Balloons()[0].text, Utility::AmountRefusal("1,00", true));
}

// With write_empty false, the empty NAME leaves the edit's "old" text, while the label and the
// combo box take their filled values. The check box reads the whole record, and without FLAG in it
// ends unchecked. With write_empty true the edit is cleared, but TMyEdit keeps "mine", not being
// an exact class.
TEST_F(CommonServices, ShowingHonoursWriteEmpty) {
  TComponent owner(nullptr);
  auto* edit = Put<TQVEdit>(owner, "NAME", "old");
  auto* label = Put<TQVLabel>(owner, "SHOWN", "old");
  auto* derived = Put<TMyEdit>(owner, "NAME", "mine");
  auto* combo = Put<TQVComboBoxEx>(owner, "CCY");
  combo->Init(std::vector<std::string>{"HKD", "USD"});
  auto* box = Put<TQVCheckBox>(owner, "FLAG");
  box->SetChecked(true);

  Common::SetControlsData(&owner, QVProperty{{"NAME", ""}, {"SHOWN", "new"}, {"CCY", "USD"}}, false);
  EXPECT_EQ(edit->Text(), "old");
  EXPECT_EQ(label->Caption(), "new");
  EXPECT_EQ(combo->Text(), "USD");
  EXPECT_FALSE(box->Checked());  // check boxes read every record
  Common::SetControlsData(&owner, QVProperty{{"NAME", ""}}, true);
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(derived->Text(), "mine");
}

// Dates must be eight digits and times six. A wrong shape throws QVMF100 or QVMF102 alone. A
// well-shaped value that is no real date or time throws QVMF101 or QVMF103 with " ;" and the text:
// 30 February 2023, month 13, hour 24, minute 60. 29 February 2024 parses as a leap day.
TEST_F(CommonServices, DateAndTimeParsing) {
  const struct {
    const char* text;
    const char* error;  // nullptr: parses
  } dates[] = {{"20240229", nullptr},          {"20230230", "QVMF101  ;20230230"}, {"2023021", "QVMF100"},
               {"2023-02-01", "QVMF100"},      {"", "QVMF100"},                    {"20231301", "QVMF101  ;20231301"}},
    times[] = {{"235959", nullptr}, {"240000", "QVMF103  ;240000"}, {"1230", "QVMF102"}, {"126000", "QVMF103  ;126000"}};
  // The error a parser throws, "" when it parses.
  auto error_of = [](TDateTime (*parse)(const std::string&), const char* text) -> std::string {
    try {
      parse(text);
      return "";
    } catch (const TException& e) {
      return e.Message;
    }
  };
  for (const auto& c : dates) EXPECT_EQ(error_of(Common::StrToDate, c.text), c.error ? c.error : "") << c.text;
  for (const auto& c : times) EXPECT_EQ(error_of(Common::StrToTime, c.text), c.error ? c.error : "") << c.text;
}

TEST_F(CommonServices, AmountsAndCapitalWords) {
  // Amounts count ten-thousandths: 1,234.5 × 10000 = 12,345,000, and an empty text is 0. A third
  // decimal throws after showing one message box.
  EXPECT_EQ(Common::StrToAmount("").TenThousandths, 0);
  EXPECT_EQ(Common::StrToAmount("1,234.5").TenThousandths, 12'345'000);
  EXPECT_THROW(Common::StrToAmount("12.345"), TException);
  EXPECT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  // Currency "10" gives an empty text for a filled amount as well as an empty one.
  EXPECT_EQ(Common::GetCapitalAmount("1,000.00", "10"), "");
  EXPECT_EQ(Common::GetCapitalAmount("", "10"), "");
  const std::string name = g_SysProperty->GetC_CcyNbr("21");
  ASSERT_NE(name, "10");
  // A named currency is written as " (name) " followed by the amount in words.
  EXPECT_EQ(Common::GetCapitalAmount("100", "21"), " (" + name + ") " + Utility::AmountInWords("100", "21"));
  // Currency "99" has no name, so its text starts with message QVFR005, set here.
  kst_client::txr::SetMessage(936, "QVFR005", "RMB");
  // A currency without a name.
  EXPECT_EQ(Common::GetCapitalAmount("100", "99"), "RMB" + Utility::AmountInWords("100", "99"));
}

// A failure leaves one balloon at the edit at fault. 1 Jan to 1 Feb 2024 fails a limit of 31 while
// 1 Jan to 31 Jan passes. Blanks and control characters around either date are dropped. An empty
// end, or a start that holds only a tab, passes, and a limit of 0 lets a year's span through.
TEST_F(CommonServices, DateRanges) {
  std::unique_ptr<TRangeFrm> form(new TRangeFrm(nullptr));
  form->Show();
  auto* start = form->Designed<TQVEdit>("edStart");
  auto* end = form->Designed<TQVEdit>("edEnd");
  kst_client::txr::SetMessage(936, "QVAC022", "order");
  // QVAC025's %1 is replaced by the limit, giving "limit 31".
  kst_client::txr::SetMessage(936, "QVAC025", "limit %1");
  kst_client::txr::SetMessage(936, "QVMF100", "shape");
  const struct {
    const char* from;
    const char* to;
    int limit;
    bool ok;
    const char* balloon;  // at the start edit unless the end's
    bool at_end;
  } cases[] = {
      {"20240101", "20240201", 31, false, "limit 31", false},
      {"20240101", "20240131", 31, true, nullptr, false},
      {"20240201", "20240101", 31, false, "order", false},
      {"20240101", "", 31, true, nullptr, false},
      {" 20240101 ", "20250101", 0, true, nullptr, false},
      // Control characters go with the blanks.
      {"20240101\t", "\r\n20240131\x01", 31, true, nullptr, false},
      {"\t", "20240131", 31, true, nullptr, false},
      {"2024", "junk", 31, false, "shape", false},
      {"20240101", "2024-1", 31, false, "shape", true},
  };
  for (const auto& c : cases) {
    // Clears what the desktop recorded, so each case sees only its own balloons.
    kst::desktop::ClearRecord();
    start->SetText(c.from);
    end->SetText(c.to);
    EXPECT_EQ(Common::CheckDateRange(start, end, c.limit, form.get()), c.ok) << c.from << ".." << c.to;
    const auto balloons = kst::desktop::Balloons();
    if (c.balloon == nullptr) {
      EXPECT_TRUE(balloons.empty());
    } else {
      ASSERT_EQ(balloons.size(), 1u) << c.from;
      EXPECT_EQ(balloons[0].text, c.balloon);
      EXPECT_EQ(balloons[0].control, c.at_end ? "edEnd" : "edStart");
    }
  }
}

}  // namespace
