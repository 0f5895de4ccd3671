/*
 * Tests QVWideString's conversions. Text goes through code pages 936 and 950 in both directions,
 * and a character without a form becomes '?'. It checks null, zero and negative lengths, and that
 * each COM string made is owned by the caller, using the kst::com live count before and after.
 * AppendAnsi and AnsiToBSTR are compared with the two-step forms they replace.
 */
#include "core/qv_wide_string.h"

#include <gtest/gtest.h>

#include "core/chinese_literal.h"
#include "core/t_exception.h"

namespace {

const char kLengthError[] = "loss of data while convert wstring::size_type to int";

TEST(QVWideString, GbkTextToTwoCharactersAndBackToEitherCodePage) {
  const std::string& gbk = GBK("中文");
  QVWideString wide(gbk.data(), static_cast<int>(gbk.size()), 936);
  EXPECT_EQ(wide, u"\u4E2D\u6587");
  EXPECT_EQ(wide.ToAnsi(936), gbk);
  // The output code page does not depend on the input one: the same two characters come out in
  // their Big5 form.
  EXPECT_EQ(wide.ToAnsi(950), BIG5("中文"));
}

TEST(QVWideString, BigFiveTextAndMixedAscii) {
  const std::string text = "No." + BIG5("國") + "1";
  QVWideString wide(text.data(), static_cast<int>(text.size()), 950);
  EXPECT_EQ(wide, u"No.\u570B1");
  // ASCII passes through both code pages unchanged, and only the one character is re-encoded.
  EXPECT_EQ(wide.ToAnsi(936), "No." + GBK("國") + "1");
}

TEST(QVWideString, CharacterWithoutFormBecomesQuestionMark) {
  EXPECT_EQ(QVWideString(u"a\u4EEC", 2).ToAnsi(950), "a?");  // simplified "men" has no Big5 code
}

TEST(QVWideString, NullOrZeroLengthChangesNothing) {
  EXPECT_TRUE(QVWideString(nullptr, 5, 936).empty());
  EXPECT_TRUE(QVWideString("abc", 0, 936).empty());
  EXPECT_TRUE(QVWideString(static_cast<const char16_t*>(nullptr), 3).empty());

  QVWideString kept(u"keep", 4);
  kept.AssignAnsi(nullptr, 3, 936);
  kept.AssignAnsi("xyz", 0, 936);
  EXPECT_EQ(kept, u"keep");
  kept.AssignAnsi("xyz", 3, 936);
  // A real conversion replaces "keep" entirely; it does not append to it.
  EXPECT_EQ(kept, u"xyz") << "a conversion replaces the content";
}

TEST(QVWideString, NegativeLengthThrows) {
  for (int length : {-1, -100}) {
    try {
      // The temporary throws before ADD_FAILURE can run, and the catch then checks the exact
      // message.
      QVWideString("abc", length, 936);
      ADD_FAILURE() << "no exception for " << length;
    } catch (const TException& e) {
      EXPECT_EQ(e.Message, kLengthError);
    }
    EXPECT_THROW(QVWideString(u"abc", length), TException);
  }
}

TEST(QVWideString, WideConstructorTakesTheFirstCharacters) {
  EXPECT_EQ(QVWideString(u"abcdef", 3), u"abc");
  // The length, not a terminator, decides what is copied, so the embedded NUL is kept.
  EXPECT_EQ(QVWideString(u"a\0b", 3), std::u16string(u"a\0b", 3));
}

TEST(QVWideString, EmptyStringGivesEmptyTextAndNullBstr) {
  QVWideString empty;
  EXPECT_EQ(empty.ToAnsi(936), "");
  EXPECT_EQ(empty.ToBSTR(), nullptr);
}

TEST(QVWideString, BstrHoldsEveryCharacterAndBelongsToTheCaller) {
  // The live count before and after shows that ToBSTR made exactly one COM string and that freeing
  // it is the caller's job.
  const int live = kst::com::LiveBstrCount();
  QVWideString wide(u"x\0\u4E2D", 3);
  BSTR bstr = wide.ToBSTR();
  ASSERT_NE(bstr, nullptr);
  EXPECT_EQ(SysStringLen(bstr), 3u);
  EXPECT_EQ(std::u16string(bstr, 3), wide);
  // Index 3 is the terminator that the COM allocation adds after the three characters.
  EXPECT_EQ(bstr[3], u'\0');
  EXPECT_EQ(kst::com::LiveBstrCount(), live + 1);
  SysFreeString(bstr);
  EXPECT_EQ(kst::com::LiveBstrCount(), live);
}

// AppendAnsi appends what ToAnsi gives, in place, for every kind of text.
TEST(QVWideString, AppendAnsiAppendsWhatToAnsiGives) {
  const struct {
    const char* name;
    std::u16string wide;
    int code_page;
  } cases[] = {
      {"Ascii", u"ACCNBR", 936},
      {"Chinese", u"\u4E2D\u6587 & Co", 936},
      {"BigFive", u"No.\u570B1", 950},
      {"WithoutForm", u"a\u4EEC", 950},
      {"Nul", std::u16string(u"a\0b", 3), 936},
      {"Empty", u"", 936},
  };
  for (const auto& c : cases) {
    // Starting from "kept" shows that the text is appended, not assigned. For the empty case, out
    // stays "kept".
    std::string out = "kept";
    QVWideString::AppendAnsi(c.wide, c.code_page, out);
    EXPECT_EQ(out, "kept" + QVWideString(c.wide.data(), static_cast<int>(c.wide.size())).ToAnsi(c.code_page))
        << c.name;
  }
}

// AnsiToBSTR gives the COM string of the conversion, owned by the caller.
TEST(QVWideString, AnsiToBstrIsTheBstrOfTheConversion) {
  const int live = kst::com::LiveBstrCount();
  // The embedded-NUL text checks that the length, not a terminator, governs the conversion.
  for (const std::string& text : {std::string("plain"), "No." + GBK("中文") + "1", std::string("a\0b", 3)}) {
    BSTR bstr = QVWideString::AnsiToBSTR(text.data(), static_cast<int>(text.size()), 936);
    ASSERT_NE(bstr, nullptr) << text;
    const QVWideString wide(text.data(), static_cast<int>(text.size()), 936);
    EXPECT_EQ(std::u16string(bstr, SysStringLen(bstr)), wide);
    SysFreeString(bstr);
  }
  // A null text or a length of 0 gives null, and a negative length throws. The final count check
  // shows that nothing was left allocated.
  EXPECT_EQ(QVWideString::AnsiToBSTR(nullptr, 3, 936), nullptr);
  EXPECT_EQ(QVWideString::AnsiToBSTR("abc", 0, 936), nullptr);
  EXPECT_THROW(QVWideString::AnsiToBSTR("abc", -1, 936), TException);
  EXPECT_EQ(kst::com::LiveBstrCount(), live);
}

}  // namespace
