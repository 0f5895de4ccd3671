/*
 * Tests DataProcessor::CheckFormat and its validators against definitions given as text. SetUp
 * binds the host services and language, and sets codes QVFR016 to QVFR035 in code page 936 to read
 * as themselves. QVFR025 and QVFR026 also append their three arguments, so each expected message
 * shows which check failed and what it passed. Check builds section 20 with key K and one field F
 * titled T from a definition, checks one record, and returns its single message.
 */
#include <gtest/gtest.h>

#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "documents/data_processor.h"
#include "tests/host_services_support.h"

namespace {

class FieldFormat : public ::testing::Test {
 protected:
  // Each check's text is its code followed by the arguments as the check
  // passed them, so a row reads as what the check chose, whatever the
  // profile's texts say.
  void SetUp() override {
    kst_test::BindHostServicesAndLanguage();
    for (int n = 16; n <= 35; ++n) {
      const std::string code = "QVFR0" + std::to_string(n);
      // Only the two length messages take arguments: title, limit and type code.
      kst_client::txr::SetMessage(936, code, code + (n == 25 || n == 26 ? " %1 ;%2 ;%3" : ""));
    }
  }

  // The one message of a one-record text checked against one field "F".
  static std::string Check(const std::string& definition, const std::string& record) {
    // Section 20 holds key K with one field, F, whose title T appears in messages.
    DataProcessor processor("[20]\nK=F:T:" + definition + "\n");
    std::vector<std::string> errors;
    const bool passed = processor.CheckFormat(record, "K", errors, 20);
    EXPECT_EQ(errors.size(), 1u) << definition << " / " << record;
    // passed must agree with the one message being empty.
    EXPECT_EQ(passed, errors.empty() || errors[0].empty()) << definition << " / " << record;
    // "?" marks the case of no message at all.
    return errors.empty() ? "?" : errors[0];
  }
};

TEST_F(FieldFormat, FieldChecks) {
  const struct {
    const char* definition;  // may-be-empty:type:rule:min:max
    std::string record;
    std::string expected;
  } cases[] = {
      // Presence and the minimum length setting.
      {"N:C::1:5", "G=1", "QVFR018 T"},
      {"y:C::1:5", "G=1", "QVFR018 T"},
      {"N:C::0:5", "F=abc", "QVFR019 T"},
      {"Y:X::5:9", "G=1", ""},
      {"Y:X::5:9", "F=", ""},
      // Type, then length in bytes.
      {"N:N::1:5", "F=", "QVFR025 T ;1 ;QVFR021"},
      {"N:N::1:5", "F=12a", "QVFR020 T"},
      {"N:X::1:5", "F=1", "QVFR024 T"},
      {"N:n::1:5", "F=12345", ""},
      {"N:C::4:4", "F=" + GBK("中文"), ""},
      {"N:C::2:4", "F=" + GBK("中文字"), "QVFR026 T ;4 ;QVFR022"},
      {"N:L::3:9", "F=ab", "QVFR025 T ;3 ;QVFR023"},
      {"Y:C::0:0", "F=a", "QVFR026 T ;0 ;QVFR022"},
      {"Y:C::0:0", "F=", ""},
      // Content rules.
      {"N:C:J:1:20", "F=-1234567890123.45", ""},
      {"N:C:J:1:20", "F=12.345", "QVFR027"},
      {"N:C:J:1:20", "F=12a", "QVFR027"},
      {"N:C:jgt0:1:20", "F=0.00", "QVFR028"},
      {"N:C:JGT0:1:20", "F=-3", "QVFR028"},
      {"N:C:JGT0:1:20", "F=0.01", ""},
      {"N:C:JGT0:1:20", "F=+5", ""},
      {"N:C:JGT0:1:20", "F=+0", "QVFR028"},
      {"N:C:D:1:20", "F=20240229", ""},
      {"N:C:D:1:20", "F=20230229", "QVFR029"},
      {"N:C:E:1:40", "F=a@b", ""},
      {"N:C:E:1:40", "F=ab@", "QVFR030"},
      {"N:C:P:1:40", "F=" + GBK("广东省"), ""},
      {"N:C:P:1:40", "F=" + GBK("广东"), "QVFR031"},
      {"N:C:I:1:40", "F=" + GBK("深圳市"), ""},
      {"N:C:I:1:40", "F=abc", "QVFR032"},
      {"N:C:T:1:20", "F=235959", ""},
      {"N:C:T:1:20", "F=240000", "QVFR033"},
      {"N:C:B:1:40", "F=" + GBK("中国银行"), ""},
      {"N:C:B:1:40", "F=" + GBK("数据中心"), "QVFR034"},
      {"N:C:SAL_ACC:1:40", "F=123456789012", ""},
      {"N:C:SAL_ACC:1:40", "F=1234567890123", "QVFR035"},
      {"N:C:ZZ:1:40", "F=anything", ""},
  };
  // Each row compares the record's single message, which is empty when the record passes.
  for (const auto& c : cases) EXPECT_EQ(Check(c.definition, c.record), c.expected) << c.definition << " / " << c.record;
}

TEST_F(FieldFormat, Records) {
  // Section 20 lists B before A, yet A's failure is reported first; section 30 allows at most one
  // optional character.
  DataProcessor processor(
      "[20]\nK=B:Bee:N:N::1:3 ;A:Ay:N:N::1:3\n"
      "[30]\nK=A:Ay:Y:C::0:1\n");
  const struct {
    const char* name;
    std::string text;
    int32_t section;
    bool passed;
    std::vector<std::string> errors;
  } cases[] = {
      {"empty text", "", 20, true, {}},
      {"only CR LF", "\r\n", 20, true, {}},
      {"one entry per record", "A=1 ;B=1\r\nA=1 ;B=x\r\nA=2 ;B=2", 20, false, {"", "QVFR020 Bee", ""}},
      {"final CR LF and header", "#A=x\r\nA=1 ;B=1\r\n", 20, true, {""}},
      {"first failure in name order", "A=1234 ;B=x", 20, false, {"QVFR026 Ay ;3 ;QVFR021"}},
      {"another section", "A=12", 30, false, {"QVFR026 Ay ;1 ;QVFR022"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    EXPECT_EQ(processor.CheckFormat(c.text, "K", errors, c.section), c.passed) << c.name;
    EXPECT_EQ(errors, c.errors) << c.name;
  }

  // Gives the unknown-definitions message a placeholder so the missing key shows.
  kst_client::txr::SetMessage(936, "QVFR017", "no %1");
  // CheckFormat appends, so the existing entry stays.
  std::vector<std::string> errors{"kept"};
  EXPECT_FALSE(processor.CheckFormat("A=1", "NONE", errors, 20));
  // Section 40 has no definitions, which is reported with the key.
  EXPECT_FALSE(processor.CheckFormat("A=1", "K", errors, 40));
  EXPECT_EQ(errors, (std::vector<std::string>{"kept", "no NONE", "no K"}));
}

// A municipality's city may stay empty; the record's other fields are still
// checked.
TEST_F(FieldFormat, MunicipalityExemptsOnlyTheCity) {
  // CITY carries rule I^PROV, tying its exemption to PROV.
  DataProcessor processor("[20]\nK=CITY:City:N:C:I^PROV:1:20 ;PROV:Province:N:C:P:1:20 ;ZIP:Zip:N:N::6:6\n");
  const std::string beijing = "PROV=" + GBK("北京市");
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {beijing + " ;ZIP=100000", ""},
      {"CITY= ;" + beijing + " ;ZIP=100000", ""},
      {beijing + " ;ZIP=12", "QVFR025 Zip ;6 ;QVFR021"},
      {"PROV=" + BIG5("重慶市") + " ;ZIP=1", "QVFR025 Zip ;6 ;QVFR021"},
      {"PROV=" + GBK("广东省") + " ;ZIP=100000", "QVFR018 City"},
      {"CITY=abc ;" + beijing + " ;ZIP=100000", "QVFR032"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    // Each text is one record, so exactly one message is expected.
    processor.CheckFormat(c.text, "K", errors, 20);
    EXPECT_EQ(errors, std::vector<std::string>{c.expected}) << c.text;
  }
}

TEST_F(FieldFormat, MessagesAreLocalised) {
  // With real texts, the arguments fill %1 to %3 and the type code is itself localised.
  kst_client::txr::SetMessage(936, "QVFR025", "%1: at least %2 of %3");
  kst_client::txr::SetMessage(936, "QVFR021", GBK("数字"));
  EXPECT_EQ(Check("N:N::5:9", "F=1"), "T: at least 5 of " + GBK("数字"));
}

// With no language bound, every message falls back to its code and arguments, the nested type code
// included.
TEST(FieldFormatWithoutLanguage, KeepsTheMessageCodes) {
  DataProcessor processor("[20]\nK=F:T:N:C::2:9\n");
  std::vector<std::string> errors;
  EXPECT_FALSE(processor.CheckFormat("F=1", "K", errors, 20));
  EXPECT_EQ(errors, std::vector<std::string>{"QVFR025 T ;2 ;QVFR022"});
}

// Checks IsBankName and IsDistrict on GB, Big5 and ASCII values, then IsSAL_ACC on lengths 11 to
// 17.
TEST(FieldFormatValidators, Words) {
  const struct {
    std::string value;
    bool bank, district;
  } cases[] = {
      {GBK("中国银行"), true, false},
      {BIG5("中國銀行"), true, false},
      {BIG5("郵政儲匯"), true, false},
      {GBK("农信社"), true, false},
      {GBK("数据中心"), false, false},  // the bytes of 行 straddle 中 and 心
      {"Bank", false, false},
      {"", false, false},
      {GBK("北京市"), false, true},
      {BIG5("重慶市"), false, true},
      {GBK("重庆市") + "x", false, false},
      {GBK("广州市"), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DataProcessor::IsBankName(c.value), c.bank) << c.value;
    EXPECT_EQ(DataProcessor::IsDistrict(c.value), c.district) << c.value;
  }
  // Only 12, 14 and 16 pass.
  for (size_t length = 11; length <= 17; ++length)
    EXPECT_EQ(DataProcessor::IsSAL_ACC(std::string(length, '1')), length == 12 || length == 14 || length == 16)
        << length;
}

}  // namespace
