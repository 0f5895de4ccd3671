/*
 * Checks a text of records against the field definitions stored for a section and key, giving one
 * message per record. CheckFormat strips one final line break and parses the header and the CR
 * LF–separated records, whose fields are split by " ;". It then runs CheckField for each defined
 * field until one fails. CheckField checks presence, data type and byte length, then hands any
 * content rule to CheckContent. Every message goes through Message, so it is localised when a
 * language is bound and stays the raw code and arguments otherwise.
 */
#include <optional>
#include <utility>

#include "core/chinese_literal.h"
#include "core/string_util.h"
#include "core/t_exception.h"
#include "core/utility_amount.h"
#include "core/utility_charset.h"
#include "core/utility_validators.h"
#include "documents/data_processor.h"
#include "host/common_message_text.h"

namespace {

using Failure = std::optional<std::string>;

// A message of the checks as the caller shows it. The checks promise no
// exception, so a failing language library leaves the code and arguments.
std::string Message(const std::string& text) {
  // Any TException from the lookup is caught and the unlocalised text returned.
  try {
    return Common::GetMessageText(text, false);
  } catch (const TException&) {
    return text;
  }
}

Failure Fail(const std::string& code) { return Message(code); }
// Code and arguments travel as one string separated by a space, e.g. "QVFR018 T".
Failure Fail(const std::string& code, const std::string& arguments) { return Message(code + " " + arguments); }

// Both code pages write a character of two bytes with a lead byte from 0x81,
// so one walk finds the character boundaries of GB and Big5 text alike.
bool HoldsWord(const std::string& text, const std::string& word) {
  // Compares at each character start and steps over a two-byte pair as one, so a match never
  // begins at a trail byte. In the GB text of 数据中心 the bytes of 行 lie across 中 and 心, and so are
  // not found.
  for (size_t i = 0; i + word.size() <= text.size();) {
    if (text.compare(i, word.size(), word) == 0) return true;
    const bool pair = i + 1 < text.size() &&
                      Utility::IsGBKPair(static_cast<unsigned char>(text[i]), static_cast<unsigned char>(text[i + 1]));
    i += pair ? 2 : 1;
  }
  return false;
}

// The words of bank names, each in its GB and its Big5 form.
const std::vector<std::pair<std::string, std::string>>& BankWords() {
  // Built once, on the first call; a name passes if it contains either form of any of these words.
  static const std::vector<std::pair<std::string, std::string>> words = {
      {GBK("行"), BIG5("行")},
      {GBK("信用社"), BIG5("信用社")},
      {GBK("合作社"), BIG5("合作社")},
      {GBK("联社"), BIG5("聯社")},
      {GBK("信托"), BIG5("信託")},
      {GBK("金库"), BIG5("金庫")},
      {GBK("农信社"), BIG5("農信社")},
      {GBK("结算公司"), BIG5("結算公司")},
      {GBK("邮政储汇"), BIG5("郵政儲匯")},
      {GBK("局"), BIG5("局")},
      {GBK("所"), BIG5("所")},
      {GBK("中国银联"), BIG5("中國銀聯")},
      {GBK("财务公司"), BIG5("財務公司")},
      {GBK("财务有限公司"), BIG5("財務有限公司")},
      {GBK("中国外汇交易中心"), BIG5("中國外匯交易中心")},
      {GBK("信托投资公司"), BIG5("信託投資公司")},
      {GBK("电子联行转换中心"), BIG5("電子聯行轉換中心")},
      {GBK("中国人民银行国库"), BIG5("中國人民銀行國庫")},
      {GBK("支付系统收费专户"), BIG5("支付系統收費專戶")},
      {GBK("中银香港"), BIG5("中銀香港")},
      {GBK("分理处"), BIG5("分理處")},
      {GBK("公开市场业务操作室"), BIG5("公開市場業務操作室")},
      {GBK("清算"), BIG5("清算")},
  };
  return words;
}

const std::vector<std::string>& Municipalities() {
  // Exact names of the four municipalities, in both encodings.
  static const std::vector<std::string> names = {
      GBK("北京市"),  GBK("上海市"),  GBK("重庆市"),  GBK("天津市"),
      BIG5("北京市"), BIG5("上海市"), BIG5("重慶市"), BIG5("天津市"),
  };
  return names;
}

Failure CheckContent(const std::string& rule, const std::string& value) {
  // J requires a plain amount, and JGT0 also requires it above zero, so "+0" and "0.00" fail with
  // QVFR028 while "+5" passes.
  if (rule == "J" || rule == "JGT0") {
    if (!Utility::IsAmount(value)) return Fail("QVFR027");
    // The value is a plain amount now; read directly, a leading "+" counts
    // as the sign it is (the amount normaliser would refuse it with a box).
    if (rule == "JGT0" && !(Utility::StrToFloat(value) > 0.0)) return Fail("QVFR028");
  }
  // Each remaining rule is one validator with its own code; a rule not named here, such as ZZ,
  // passes.
  if (rule == "D" && !Utility::IsDate(value)) return Fail("QVFR029");
  if (rule == "E" && !Utility::IsEmail(value)) return Fail("QVFR030");
  if (rule == "P" && !Utility::IsProvince(value)) return Fail("QVFR031");
  if (rule == "I" && !Utility::IsCityOrCounty(value)) return Fail("QVFR032");
  if (rule == "T" && !Utility::IsTime(value)) return Fail("QVFR033");
  if (rule == "B" && !DataProcessor::IsBankName(value)) return Fail("QVFR034");
  if (rule == "SAL_ACC" && !DataProcessor::IsSAL_ACC(value)) return Fail("QVFR035");
  return std::nullopt;
}

Failure CheckField(const Property& record, const std::string& name, const FldDef& def) {
  // A copy, since any part from "^" on is cut off below.
  std::string rule = def.checkRule;
  const auto field = record.find(name);
  const bool empty = field == record.end() || field->second.empty();
  // A rule like "I^PROV" names another field after the caret: rule becomes "I" and other becomes
  // "PROV". A second caret ends the name; otherwise it runs to the end.
  if (const size_t caret = rule.find('^'); caret != std::string::npos) {
    const size_t next = rule.find('^', caret + 1);
    const std::string other = rule.substr(caret + 1, next == std::string::npos ? next : next - caret - 1);
    rule.resize(caret);
    // A municipality has no city below it: its city field may stay empty.
    const auto province = record.find(other);
    // Only an empty city field whose named province field holds a municipality is exempt, and then
    // all of that field's checks end here.
    if (rule == "I" && empty && province != record.end() && DataProcessor::IsDistrict(province->second))
      return std::nullopt;
  }
  // A required field must be present, and a minimum length of 0 on a required field is refused
  // even when a value is given. An optional field that is missing or empty passes before its type
  // is looked at.
  if (!def.allowEmpty) {
    if (field == record.end()) return Fail("QVFR018", def.title);
    if (def.minLength == 0) return Fail("QVFR019", def.title);
  } else if (empty) {
    return std::nullopt;
  }
  // Reached only with the field present: a missing required field has already returned, and a
  // missing optional one counts as empty and has returned too.
  const std::string& value = field->second;
  std::string type_code;
  // Only N checks the content (digits only); each type also picks the code that names it in a
  // length message.
  if (def.dataType == "N") {
    if (!Utility::IsDigits(value)) return Fail("QVFR020", def.title);
    type_code = "QVFR021";
  } else if (def.dataType == "C") {
    type_code = "QVFR022";
  } else if (def.dataType == "L") {
    type_code = "QVFR023";
  } else {
    return Fail("QVFR024", def.title);
  }
  // Length is in bytes, so two GB characters count as 4.
  const auto length = static_cast<int64_t>(value.size());
  if (length < def.minLength)
    return Fail("QVFR025", def.title + " ;" + StringUtil::IntToStr(def.minLength) + " ;" + Message(type_code));
  if (length > def.maxLength)
    return Fail("QVFR026", def.title + " ;" + StringUtil::IntToStr(def.maxLength) + " ;" + Message(type_code));
  // Content rules run only once type and length pass.
  return rule.empty() ? std::nullopt : CheckContent(rule, value);
}

}  // namespace

bool DataProcessor::CheckFormat(const std::string& text, const std::string& key, std::vector<std::string>& errors,
                                int32_t section) const {
  // An empty text passes and adds no message.
  if (text.empty()) return true;
  const FieldDefs* definitions = Find(StringUtil::IntToStr(section), key);
  if (!definitions) {
    errors.push_back(*Fail("QVFR017", key));
    return false;
  }
  std::string records_text = text;
  // Drops one trailing LF or CR LF so the parser sees no empty last record; a text of only CR LF
  // becomes empty and gives no records.
  if (records_text.back() == '\n') {
    records_text.pop_back();
    if (!records_text.empty() && records_text.back() == '\r') records_text.pop_back();
  }
  VecProperty records;
  Property header;
  // Header lines, such as one starting with "#", go to header and are not checked.
  RecordText::ParseHeaderAndRecords(records_text, records, header, " ;", "\r\n");
  bool passed = true;
  for (const Property& record : records) {
    Failure failure;
    // Each field is checked on its own: an exempt field ends only its own checks.
    for (const auto& [name, def] : *definitions) {
      // Fields come in the order the definitions yield them, which the tests show is name order;
      // the first failure ends the record.
      failure = CheckField(record, name, def);
      if (failure) break;
    }
    if (failure) passed = false;
    // One entry per record, empty when it passed, so entries line up with records.
    errors.push_back(failure.value_or(std::string()));
  }
  return passed;
}

bool DataProcessor::IsBankName(const std::string& value) {
  for (const auto& [gb, big5] : BankWords())
    if (HoldsWord(value, gb) || HoldsWord(value, big5)) return true;
  return false;
}

bool DataProcessor::IsSAL_ACC(const std::string& value) {
  // Only the length counts: 12, 14 or 16 characters of any kind.
  return value.size() == 12 || value.size() == 14 || value.size() == 16;
}

bool DataProcessor::IsDistrict(const std::string& value) {
  // Whole-value match, so trailing text makes it fail.
  for (const std::string& name : Municipalities())
    if (value == name) return true;
  return false;
}
