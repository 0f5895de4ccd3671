#include "hk/services/hk_payee_records.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/byte_text.h"
#include "core/t_exception.h"
#include "core/utility_charset.h"
#include "hk/services/hk_bank_rules.h"
#include "hk/services/hk_record_format.h"
#include "hk/services/hk_remit_checks.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/sys_command.h"
#include "host/sys_info.h"
#include "host/txr.h"
#include "platform/win32/code_pages.h"
#include "ui/controls_binding.h"

namespace {

const char* const kPrefix = "ZRK";
const long kLastNumber = 9999999;

// The key of a row in a duplicate check: the values of the fields, each
// with its length, so no two different rows share a key (a missing field
// counts as empty, as QVPropertyVector::FindByFields reads it).
std::string KeyOf(const QVProperty& row, std::initializer_list<const char*> fields) {
  std::string key;
  for (const char* field : fields) {
    const auto it = row.find(field);
    const std::string_view value = it == row.end() ? std::string_view() : std::string_view(it->second);
    key += std::to_string(value.size());
    key += ':';
    key += value;
  }
  return key;
}

// The names of the fields the merge reads row after row, made once: a
// record found by a name written in line makes the name first.
const QVString kNumberField{"CRTSQN"}, kReasonField{"ERRMSG"}, kTypeField{"BNKTYP"}, kTypeTextField{"C_BNKTYP"};

// A field's value in place; a missing field as empty.
const QVString& Held(const QVProperty& record, const QVString& field) {
  static const QVString kNone;
  const auto it = record.find(field);
  return it == record.end() ? kNone : it->second;
}
std::string_view Value(const QVProperty& record, const QVString& field) { return Held(record, field); }

// The import's own check compares the rows as the review list shows them
// (the merge compares stored payees: SamePayees).
std::string DuplicateKey(const QVProperty& row) { return KeyOf(row, {"CRTACC", "CRTNDR", "BNKNDR", "C_BNKTYP"}); }

// A record of names of capitals, digits and "_" whose values hold none of
// what the record text ends, escapes or trims (";", "<", a NUL; a blank,
// control byte or line break at either end): it reads back as it is, and
// need not be written and read to tell.
bool PlainlyKept(const QVProperty& record) {
  for (const auto& [field, value] : record) {
    if (field.empty() || value.empty()) return false;
    for (const char c : field)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    if (static_cast<unsigned char>(value.front()) <= ' ' || static_cast<unsigned char>(value.back()) <= ' ' ||
        std::any_of(value.begin(), value.end(), [](char c) { return c == ';' || c == '<' || c == '\0'; }))
      return false;
  }
  return !record.empty();
}

// Whether the store gives the record back as it is (a record without
// fields comes back as no record at all).
bool ReadsBack(const QVProperty& record) {
  if (PlainlyKept(record)) return true;
  const QVPropertyVector read = SysCommand::IniPlusSectionReadBack(QVPropertyVector{record});
  return read.empty() ? record.empty() : read.size() == 1 && read[0] == record;
}

// The stored fields the user types or chooses, in the order of the payee
// list's columns, each with the message that titles its column.
const std::pair<const char*, const char*> kFieldTitles[] = {
    {"CRTSQN", "KST0088"}, {"CRTACC", "KST0087"}, {"CRTNDR", "KST0089"}, {"C_BNKNDR", "KST0090"}, {"AGNNDR", "KST0092"},
};

// A reason naming a field of the payee by its column's title.
QVString ReasonNaming(const char* code, const QVString& field) {
  QVString title = field;
  for (const auto& [name, titleCode] : kFieldTitles)
    if (field == name) title = Common::GetMessageText(titleCode, true);
  return QVString(code) + "  ;" + title;
}

}  // namespace

namespace Common {

namespace {

// The first free generated number after the "ZRK" numbers of ten characters
// that `each` gives.
template <class EachNumber>
QVString FirstFreeNumber(EachNumber each) {
  std::set<std::string> numbers;
  each([&](std::string_view number) {
    if (number.size() == 10 && number.compare(0, 3, kPrefix) == 0) numbers.emplace(number);
  });
  QVString candidate = "ZRK0000001";
  for (const std::string& number : numbers) {
    if (candidate < number) return candidate;
    candidate = NextPayeeNumberAfter(number);
  }
  return candidate;
}

}  // namespace

QVString GetNextPayeeNumber(const QVPropertyVector& payees) {
  return FirstFreeNumber([&](auto take) {
    for (const QVProperty& payee : payees) take(Value(payee, kNumberField));
  });
}

QVString GetNextPayeeNumber(const RecordBook& payees) {
  return FirstFreeNumber([&](auto take) {
    for (std::size_t i = 0; i < payees.size(); ++i) take(payees.Value(i, kNumberField));
  });
}

QVString NextPayeeNumberAfter(const QVString& number) {
  const long next = std::atol(number.size() > 3 ? number.substr(3, 7).c_str() : "") + 1;
  if (next > kLastNumber) throw TException("KST0396");
  // At least seven digits after the sign: "%07ld" would count the sign as one.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%s%07ld", next < 0 ? "-" : "", next < 0 ? -next : next);
  return kPrefix + std::string(digits);
}

}  // namespace Common

namespace HKCommon {

const char* const kPayeeBook = "HKRECVINFO";
const char* const kHongKongLocalBankType = "0";
const char* const kOtherBankType = "2";
const char* const kPayeeListFields = "CRTSQN; CRTACC; CRTNDR; BNKNDR; AGNNDR; C_BNKTYP";
const char* const kPayeeReviewFields = "CRTSQN; CRTACC; CRTNDR; BNKNDR; AGNNDR; C_BNKTYP; ERRMSG";
const char* const kSamePayeeFields = "CRTACC,CRTNDR,C_BNKNDR,BNKTYP";
const char* const kNotKeptAsIs = "QVPY140";
const char* const kNotAddedAsIs = "QVPY141";
const char* const kUnsendable = "QVPY192";

QVProperty StoredPayee(const QVProperty& record, bool presentOnly) {
  QVProperty payee;
  for (const char* field : {"CRTSQN", "CRTACC", "CRTNDR", "AGNNDR", "BNKTYP", "C_BNKNDR"})
    if (!presentOnly || record.ContainsKey(field)) payee[field] = record.GetValue(field);
  return payee;
}

namespace {

// The display fields a store may still hold: each shown as it was written,
// in the code page of whoever wrote it, were they kept.
const QVString kDisplayFields[] = {"BNKNDR", "C_BNKTYP"};

}  // namespace

QVPropertyVector ReadPayeeBook() {
  QVPropertyVector book;
  TLocalInfo().GetSection(kPayeeBook, book);
  for (QVProperty& payee : book)
    for (const QVString& field : kDisplayFields) payee.erase(field);
  return book;
}

void ReadPayeeBook(RecordBook& book) {
  TLocalInfo().GetSection(kPayeeBook, book);
  for (const QVString& field : kDisplayFields) book.EraseField(field);
}

void FormatPayee(QVProperty& payee) {
  RecordFormatter formatter;
  FormatPayee(payee, formatter);
}

void FormatPayee(QVProperty& payee, RecordFormatter& formatter) {
  // An imported row may name its type by its text only: the type is what
  // formatting would make of it (on a record of the type alone, formatting
  // does nothing else).
  QVProperty type{{"BNKTYP", payee.GetValue("BNKTYP")}};
  if (type["BNKTYP"].empty() && payee.ContainsKey("C_BNKTYP")) {
    type["C_BNKTYP"] = payee["C_BNKTYP"];
    formatter.Format(type);
  }
  if (type["BNKTYP"] != kHongKongLocalBankType) {
    if (payee.ContainsKey("BNKNDR")) {
      payee["C_BNKNDR"] = payee["BNKNDR"];
    } else if (payee.ContainsKey("C_BNKNDR")) {
      payee["BNKNDR"] = payee["C_BNKNDR"];
    }
  }
  formatter.Format(payee);
}

void FormatPayees(QVPropertyVector& payees) {
  RecordFormatter formatter;
  for (QVProperty& payee : payees) FormatPayee(payee, formatter);
}

void ReadOfferedPayees(const QVString& bankType, const QVString& currency, QVPropertyVector& book,
                       QVPropertyVector& offered, const SendablePayee& sendable) {
  book = ReadPayeeBook();
  FormatPayees(book);
  offered.clear();
  FilterPayees(book, bankType, currency, offered);
  if (sendable) std::erase_if(offered, [&](const QVProperty& payee) { return !sendable(payee); });
}

void DropOuterBlanks(QVProperty& record) {
  // Most values have no blank to drop: they are left as they are, not made anew.
  for (auto& [field, value] : record)
    if (const std::string_view kept = ByteText::Trim(value); kept.size() != value.size()) value = QVString(kept);
}

QVString FieldNotKeptAsIs(const QVProperty& payee) {
  if (ReadsBack(payee)) return QVString();
  // The field that the record text cannot carry even alone: the one the
  // user has to change.
  for (const auto& [field, title] : kFieldTitles)
    if (payee.ContainsKey(field) && !ReadsBack(QVProperty{{field, payee.GetValue(field)}})) return field;
  for (const auto& [field, value] : payee)
    if (!ReadsBack(QVProperty{{field, value}})) return field;
  return payee.begin()->first;
}

QVString NotKeptAsIs(const QVString& field) { return ReasonNaming(kNotKeptAsIs, field); }

QVString Unsendable(const QVString& field, const QVString& rule) {
  QVString title = field;
  for (const auto& [name, titleCode] : kFieldTitles)
    if (field == name) title = Common::GetMessageText(titleCode, true);
  return Common::GetMessageText(kUnsendable, {title, Common::GetMessageText(rule, true)}, true);
}

namespace {

// The text exactly as the code page holds it, or nothing.
QVString Exactly(UINT codePage, std::u16string_view wide) {
  const QVString bytes = kst::win32::FromWide(codePage, wide);
  return kst::win32::ToWide(codePage, bytes) == wide ? bytes : QVString();
}

// Of the run's own texts (`own`, in the user's language), the one a text
// of any language names: as it is; a Chinese text by its simplified form,
// as the tables are written, in the user's language; an English text by
// the English name of each.
QVString OwnTextOf(const QVStringVector& own, std::u16string_view text) {
  if (text.empty()) return QVString();
  for (const QVString& mine : own)
    if (kst::win32::ToWide(CP_ACP, mine) == text) return mine;
  for (const QVString& simplified : {Exactly(936, text), QVString(Charset::Big5ToGB(Exactly(950, text)))}) {
    if (simplified.empty()) continue;
    const QVString mapped = Common::GetMappedText(simplified);
    for (const QVString& mine : own)
      if (mapped == mine) return mine;
  }
  const bool big5 = TXR::GetCurrentCharset() == TXR::kCodePageBig5;
  for (const QVString& mine : own) {
    const QVString simplified = big5 ? QVString(Charset::Big5ToGB(mine)) : mine;
    if (kst::win32::ToWide(936, TXR::GetMappedString(simplified, TXR::kCodePageEnglish)) == text) return mine;
  }
  return QVString();
}

QVStringVector TableTexts(const char* section) {
  QVProperty table;
  SysCommand::GetIniSection("SYS:PROP:SYSPARAM", section, table);
  QVStringVector texts;
  for (const auto& [code, text] : table) texts.push_back(text);
  return texts;
}

}  // namespace

QVString OwnBankTypeText(std::u16string_view text) { return OwnTextOf(TableTexts("BANKTYPE"), text); }

QVString OwnBankLineText(std::u16string_view line, const QVString& bankType) {
  if (bankType.empty() ||
      bankType != SysCommand::GetIniValue("SYS:PROP:SYSPARAM", "BANKTYPE", kHongKongLocalBankType))
    return QVString();
  const std::size_t p = line.find_last_of(u", ");
  if (p == std::u16string_view::npos) return QVString();
  QVStringVector names;
  for (const QVString& name : TableTexts("PBCCYNBR")) names.push_back(Common::GetMessageText(name, true));
  const QVString currency = OwnTextOf(names, line.substr(p + 1));
  const QVString bank = Exactly(CP_ACP, line.substr(0, p + 1));
  return currency.empty() || bank.empty() ? QVString() : bank + currency;
}

bool SavePayee(const QVProperty& payee) {
  QVPropertyVector book = ReadPayeeBook();
  if (book.Find("CRTSQN", payee.GetValue("CRTSQN")) >= 0) return false;
  book.push_back(payee);
  TLocalInfo().SetSection(kPayeeBook, book);
  return true;
}

bool CheckNewPayee(const QVProperty& payee) {
  // A payee within the bank has no bank line.
  const bool bankLineOptional = payee.GetValue("BNKTYP") == kOtherBankType;
  for (const std::string_view field : {"CRTACC", "CRTNDR", "C_BNKNDR", "BNKTYP"}) {
    if (payee.GetValue(std::string(field)).empty() && !(bankLineOptional && field == "C_BNKNDR")) {
      Common::ShowInfoBox("KST0098", "");
      return false;
    }
  }
  const QVString unkept = FieldNotKeptAsIs(payee);
  if (!unkept.empty()) {
    Common::ShowInfoBox(Common::GetMessageText(ReasonNaming(kNotAddedAsIs, unkept), true), "");
    return false;
  }
  const QVPropertyVector book = ReadPayeeBook();
  const std::int32_t known = book.Find("CRTSQN", payee.GetValue("CRTSQN"));
  if (known >= 0) {
    for (const char* field : {"CRTACC", "CRTNDR", "C_BNKNDR", "BNKTYP"})
      if (payee.GetValue(field) != book[known].GetValue(field)) {
        Common::ShowInfoBox("KST0098", "");
        return false;
      }
    return true;
  }
  const std::int32_t same = book.FindByFields(kSamePayeeFields, payee);
  if (same < 0) return true;
  Common::ShowInfoBox(Common::GetMessageText("QVPY132  ;" + book[same].GetValue("CRTSQN"), true), "");
  return false;
}

void CheckImportedPayeeNumbers(QVPropertyVector& rows) {
  std::set<std::string> seen;
  for (QVProperty& row : rows)
    if (!seen.insert(row.GetValue("CRTSQN")).second) row["ERRMSG"] = Common::GetMessageText("QVPY131", true);
}

void CheckImportedPayeeDuplicates(QVPropertyVector& rows) {
  // The first accepted row of each key, as a walk of the accepted rows would
  // find it. A row with no fields at all matches nothing, as in that walk.
  std::unordered_map<std::string, QVString> accepted;
  for (QVProperty& row : rows) {
    const std::string key = DuplicateKey(row);
    const auto found = row.empty() ? accepted.end() : accepted.find(key);
    if (found != accepted.end()) {
      row["ERRMSG"] = Common::GetMessageText("QVPY132  ;" + found->second, true);
    } else {
      accepted.emplace(key, row.GetValue("CRTSQN"));
    }
  }
}

namespace {


// The fields from which formatting a payee makes the texts it shows of its
// own (the bank line, the type's text, and each of them coded). A payee
// without host values (HoldsHostValues) changes in nothing else.
const QVString kBankFields[] = {"BNKTYP", "C_BNKTYP", "BNKNDR", "C_BNKNDR"};

// A payee without host values changes, when formatted, only in its bank
// fields, which are made from its bank fields alone: the payees of a file
// or a book repeat those row after row, and each set of them is formatted
// once (FormatPayee on them alone).
class BankFieldsFormatter {
 public:
  // The payee's bank fields formatted; only for a payee without host values.
  const QVProperty& Of(const QVProperty& payee) {
    return OfFields([&](const QVString& field) -> std::optional<std::string_view> {
      const auto it = payee.find(field);
      if (it == payee.end()) return std::nullopt;
      return std::string_view(it->second);
    });
  }
  // The same of a payee whose bank fields `fieldOf` gives (none when missing).
  template <class FieldOf>
  const QVProperty& OfFields(FieldOf fieldOf) {
    // The bank fields in their order: each held one by its length and
    // value, each missing one (unlike an empty one) by "-".
    key_.clear();
    for (const QVString& field : kBankFields)
      if (const std::optional<std::string_view> value = fieldOf(field)) {
        char length[24];
        key_.append(length, std::to_chars(length, length + sizeof length, value->size()).ptr);
        key_ += '=';
        key_ += *value;
      } else {
        key_ += '-';
      }
    auto [at, added] = shown_.try_emplace(key_);
    if (added) {
      for (const QVString& field : kBankFields)
        if (const std::optional<std::string_view> value = fieldOf(field)) at->second.emplace(field, *value);
      FormatPayee(at->second, formatter_);
    }
    return at->second;
  }
  RecordFormatter& formatter() { return formatter_; }

 private:
  RecordFormatter formatter_;
  std::unordered_map<std::string, QVProperty> shown_;
  std::string key_;
};

// The stored payee of a formatted row: its stored fields taken out of it,
// only those it holds. A book of records gets them in nodes of its own
// (their values moved, not copied): the row's nodes go back whole with the
// row, and the book's payees lie together, not among the holes of the rows'
// other fields. A packed book keeps no node of the payee: the row's own
// nodes are handed over, and go back with the payee once it is written.
template <bool kOwnNodes>
QVProperty TakeStoredPayee(QVProperty& shown) {
  QVProperty payee;
  // In the book's key order, each node put at the end.
  static const QVString kStored[] = {"AGNNDR", "BNKTYP", "CRTACC", "CRTNDR", "CRTSQN", "C_BNKNDR"};
  for (const QVString& field : kStored)
    if (const auto it = shown.find(field); it != shown.end()) {
      if constexpr (kOwnNodes) {
        payee.emplace_hint(payee.end(), it->first, std::move(it->second));
      } else {
        payee.insert(payee.end(), shown.extract(it));
      }
    }
  return payee;
}

// A field of the book's payee `i`, in place.
std::string_view BookValue(const QVPropertyVector& book, std::size_t i, const QVString& field) {
  return Value(book[i], field);
}
std::string_view BookValue(const RecordBook& book, std::size_t i, const QVString& field) {
  return book.Value(i, field);
}

// Entries found by their hash, probed in one array (no node for each):
// each slot holds an entry's hash and its number (from 1; 0: free). Those
// of one hash are met in the order they were added. Room for `entries`
// at half full at most, made at once: no more are added.
class HashSlots {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  explicit HashSlots(std::size_t entries) {
    std::size_t size = 16;
    while (size < 2 * entries) size *= 2;
    slots_.resize(size);
    mask_ = size - 1;
  }
  // The first entry of `hash` that `same` takes, or kNone.
  template <class Same>
  std::size_t Find(std::size_t hash, Same same) const {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return kNone;
      if (slot.hash == Low(hash) && same(slot.entry - 1)) return slot.entry - 1;
    }
  }
  void Add(std::size_t hash, std::size_t entry) {
    std::size_t i = hash & mask_;
    while (slots_[i].entry != 0) i = (i + 1) & mask_;
    slots_[i] = {Low(hash), static_cast<std::uint32_t>(entry + 1)};
  }
  // Find, and when none is found `entry` is added, in one walk.
  template <class Same>
  std::size_t FindOrAdd(std::size_t hash, Same same, std::size_t entry) {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.entry == 0) {
        slot = {Low(hash), static_cast<std::uint32_t>(entry + 1)};
        return kNone;
      }
      if (slot.hash == Low(hash) && same(slot.entry - 1)) return slot.entry - 1;
    }
  }

 private:
  // Eight bytes a slot: the hash's low half tells most entries apart
  // before they are compared.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = 0;
  };
  static std::uint32_t Low(std::size_t hash) { return static_cast<std::uint32_t>(hash); }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

// The numbers taken, their bytes kept here one after another: a number is
// read from a payee that does not stay where it was (a packed book's text
// moves as the book grows, and a payee written into it is gone).
class TakenNumbers {
 public:
  explicit TakenNumbers(std::size_t numbers) : slots_(numbers) { numbers_.reserve(numbers); }
  // False when the number was taken already.
  bool Take(std::string_view number) {
    const std::size_t hash = std::hash<std::string_view>()(number);
    const auto same = [&](std::size_t i) { return At(i) == number; };
    if (slots_.FindOrAdd(hash, same, numbers_.size()) != HashSlots::kNone) return false;
    numbers_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(number.size())});
    bytes_.append(number);
    return true;
  }

 private:
  struct Number {
    std::uint32_t at;
    std::uint32_t size;
  };
  std::string_view At(std::size_t i) const { return std::string_view(bytes_).substr(numbers_[i].at, numbers_[i].size); }
  HashSlots slots_;
  std::vector<Number> numbers_;
  std::string bytes_;
};

// The payees of the book, each found by the fields that make two payees
// the same (account, name, bank line, bank type; a missing field counting
// as empty):
// the first of each, found through a hash of those fields and told apart
// by comparing them, so that no key text is kept for each payee. Payees
// are known by their place in the book, which stays while the book grows.
template <class Book>
class SamePayees {
 public:
  SamePayees(const Book& book, std::size_t payees) : book_(book), byHash_(payees) {}
  // The place of the first payee of the book the same as `payee` (of hash
  // `hash`), or HashSlots::kNone.
  std::size_t Find(const QVProperty& payee, std::size_t hash) const {
    return byHash_.Find(hash, [&](std::size_t i) { return Same(i, payee); });
  }
  // The book's payee at `index`, unless one the same comes before it.
  void Add(std::size_t index) {
    std::size_t hash = 0;
    for (const QVString& field : kFields) hash = Mix(hash, BookValue(book_, index, field));
    const bool known = byHash_.Find(hash, [&](std::size_t i) {
      for (const QVString& field : kFields)
        if (BookValue(book_, i, field) != BookValue(book_, index, field)) return false;
      return true;
    }) != HashSlots::kNone;
    if (!known) Added(index, hash);
  }
  // The book's payee at `index` (of hash `hash`), which Find found in no other.
  void Added(std::size_t index, std::size_t hash) { byHash_.Add(hash, index); }
  static std::size_t Hash(const QVProperty& payee) {
    std::size_t hash = 0;
    for (const QVString& field : kFields) hash = Mix(hash, Value(payee, field));
    return hash;
  }

 private:
  static inline const QVString kFields[] = {"CRTACC", "CRTNDR", "C_BNKNDR", "BNKTYP"};
  static std::size_t Mix(std::size_t hash, std::string_view value) {
    return (hash ^ std::hash<std::string_view>()(value)) * 1099511628211ULL + 0x9E3779B9;
  }
  bool Same(std::size_t i, const QVProperty& payee) const {
    for (const QVString& field : kFields)
      if (BookValue(book_, i, field) != Value(payee, field)) return false;
    return true;
  }
  const Book& book_;
  HashSlots byHash_;
};

// The merge of `count` rows, each row's record given by `take(i)` as it is
// merged (copied from rows the caller keeps, moved from rows handed over,
// or made from a table's row), into a book of records or a packed one.
template <class Book, class Take>
void MergeRows(Book& book, std::size_t count, Take take, QVPropertyVector& rejected) {
  constexpr bool kPacked = std::is_same_v<Book, RecordBook>;
  rejected.clear();
  TakenNumbers numbers(book.size() + count);
  // The first payee of each key, as a walk of the pool from its start finds it.
  SamePayees<Book> pool(book, book.size() + count);
  // Room for every row at once: a book grown row by row is moved over and
  // over, and holds up to half as much again while it moves.
  book.reserve(book.size() + count);
  for (std::size_t i = 0; i < book.size(); ++i) {
    numbers.Take(BookValue(book, i, kNumberField));
    pool.Add(i);
  }
  const QVString takenNumber = Common::GetMessageText("QVPY131", true);
  BankFieldsFormatter formatter;
  const PayeeRule sendable;
  for (std::size_t i = 0; i < count; ++i) {
    QVProperty shown = take(i);
    // The file's own reason: a cell of the row was not read as it is.
    const QVString reason = Held(shown, kReasonField);
    DropOuterBlanks(shown);
    if (!HoldsHostValues(shown)) {
      for (const auto& [field, value] : formatter.Of(shown)) shown[field] = value;
    } else {
      FormatPayee(shown, formatter.formatter());
    }
    const QVString typeText = Held(shown, kTypeTextField);
    const bool typed = !Held(shown, kTypeField).empty() && !typeText.empty();
    QVProperty payee = TakeStoredPayee<!kPacked>(shown);
    // The number first, as for every refused row: a row refused for its bank
    // type keeps its number, so the user's mended row is not refused later as
    // a repeat of a number another row of the file took meanwhile.
    if (!numbers.Take(Value(payee, kNumberField))) {
      payee["ERRMSG"] = takenNumber;
      rejected.push_back(std::move(payee));
      continue;
    }
    if (!reason.empty()) {
      payee["ERRMSG"] = reason;
      rejected.push_back(std::move(payee));
      continue;
    }
    if (!typed) {
      payee["C_BNKTYP"] = typeText;
      payee["ERRMSG"] = Common::GetMessageText("KSTP002", true);
      rejected.push_back(std::move(payee));
      continue;
    }
    const QVString unkept = FieldNotKeptAsIs(payee);
    if (!unkept.empty()) {
      payee["ERRMSG"] = Common::GetMessageText(NotKeptAsIs(unkept), true);
      rejected.push_back(std::move(payee));
      continue;
    }
    // What no window would send: the review names the field and the rule.
    if (QVString rule, field = sendable.UnsendableField(payee, rule); !field.empty()) {
      payee["ERRMSG"] = Unsendable(field, rule);
      rejected.push_back(std::move(payee));
      continue;
    }
    const std::size_t hash = SamePayees<Book>::Hash(payee);
    if (const std::size_t same = pool.Find(payee, hash); same != HashSlots::kNone) {
      payee["ERRMSG"] = Common::GetMessageText("QVPY132  ;" + QVString(BookValue(book, same, kNumberField)), true);
      rejected.push_back(std::move(payee));
      continue;
    }
    book.push_back(std::move(payee));
    pool.Added(book.size() - 1, hash);
  }
}

}  // namespace

void MergeImportedPayees(QVPropertyVector& book, const QVPropertyVector& rows, QVPropertyVector& rejected) {
  MergeRows(book, rows.size(), [&](std::size_t i) { return rows[i]; }, rejected);
}

void MergeImportedPayees(RecordBook& book, const QVPropertyVector& rows, QVPropertyVector& rejected) {
  MergeRows(
      book, rows.size(), [&](std::size_t i) { return rows[i]; }, rejected);
}

void MergeImportedPayees(QVPropertyVector& book, QVPropertyVector&& rows, QVPropertyVector& rejected) {
  MergeRows(book, rows.size(), [&](std::size_t i) { return std::move(rows[i]); }, rejected);
  rows.clear();
}

namespace {

// A file's rows as the file tool hands them on, each row's record made as
// it is merged with its reason in "ERRMSG".
template <class Book>
void MergeFileRows(Book& book, RecordRows& rows, const QVStringVector& reasons, QVPropertyVector& rejected) {
  MergeRows(
      book, rows.size(),
      [&](std::size_t i) {
        QVProperty row = rows.Take(i);
        row["ERRMSG"] = i < reasons.size() ? reasons[i] : QVString();
        return row;
      },
      rejected);
  rows.clear();
}

}  // namespace

void MergeImportedPayees(QVPropertyVector& book, RecordRows&& rows, const QVStringVector& reasons,
                         QVPropertyVector& rejected) {
  MergeFileRows(book, rows, reasons, rejected);
}

void MergeImportedPayees(RecordBook& book, RecordRows&& rows, const QVStringVector& reasons,
                         QVPropertyVector& rejected) {
  MergeFileRows(book, rows, reasons, rejected);
}

void RemoveSelectedPayees(const TQVListView& view, RecordBook& payees, const QVString& keyField, int column) {
  QVStringVector values;
  view.Get(values, column, true);
  for (const QVString& value : values) {
    const std::int32_t at = payees.Find(keyField, value);
    if (at >= 0) payees.erase(payees.begin() + at);
  }
}

void ClearPayeeFields(TComponent* window) {
  const QVProperty empty{{"CRTSQN", ""}, {"CRTACC", ""}, {"CRTNDR", ""}, {"AGNNDR", ""}};
  Common::SetControlsData(window, empty, true);
}


namespace {

// A payee as the list reads it (field by field, as a record): its bank line
// and its type's text from its formatted bank fields, the rest its own.
struct ShownPayee {
  using key_type = std::string;
  using Field = std::pair<const QVString, QVString>;
  const QVProperty* payee;
  const QVProperty* bank;
  const Field* find(const std::string& field) const {
    const QVProperty& from = field == "BNKNDR" || field == "C_BNKTYP" ? *bank : *payee;
    const auto it = from.find(field);
    return it == from.end() ? nullptr : &*it;
  }
  const Field* end() const { return nullptr; }
};

// The same of a packed book's payee, its own fields read where the book
// holds them (each row's entries read once, as the list's columns and the
// bank fields are asked for); or, for one holding host values, of its
// record made and formatted whole.
struct ShownBookPayee {
  using key_type = std::string;
  // Only the value is read of a field found.
  using Found = std::optional<std::pair<std::string_view, std::string_view>>;
  static constexpr std::size_t kHeld = 8;
  const RecordBook* book = nullptr;
  std::size_t i = 0;
  const QVProperty* bank = nullptr;
  const QVProperty* whole = nullptr;
  // The row's fields, read once; a row of more fields is read where it lies.
  std::array<std::pair<std::string_view, std::string_view>, kHeld> held{};
  std::size_t count = 0;
  bool many = false;

  void Read() {
    for (const auto& field : book->FieldsOf(i)) {
      if (count == kHeld) {
        many = true;
        return;
      }
      held[count++] = field;
    }
  }
  std::optional<std::string_view> Own(std::string_view field) const {
    if (many) return book->Field(i, field);
    for (std::size_t k = 0; k < count; ++k)
      if (held[k].first == field) return held[k].second;
    return std::nullopt;
  }
  Found find(const std::string& field) const {
    const QVProperty* from = whole ? whole : field == "BNKNDR" || field == "C_BNKTYP" ? bank : nullptr;
    if (from == nullptr) {
      const std::optional<std::string_view> value = Own(field);
      return value ? Found({std::string_view(), *value}) : std::nullopt;
    }
    const auto it = from->find(field);
    return it == from->end() ? std::nullopt : Found({std::string_view(), std::string_view(it->second)});
  }
  Found end() const { return std::nullopt; }
};

// The list filled with `count` payees, `show(i, formatter, made)` giving
// each as the list reads it (records it makes go into `made`, cleared with
// each batch of rows the list takes). A payee without host values shows its
// own fields and its formatted bank fields (BankFieldsFormatter): no payee
// is copied to be formatted. One holding host values is formatted as a
// whole.
template <class Row, class Show>
void FillList(std::size_t count, Show show, TQVListView& view) {
  view.Items()->Clear();
  BankFieldsFormatter formatter;
  constexpr std::size_t kRowsAtATime = 512;
  std::vector<Row> rows;
  std::deque<QVProperty> made;
  for (std::size_t i = 0; i < count; ++i) {
    rows.push_back(show(i, formatter, made));
    if (rows.size() == kRowsAtATime || i + 1 == count) {
      view.Add(rows, kPayeeReviewFields);
      rows.clear();
      made.clear();
    }
  }
}

}  // namespace

void FillPayeeList(const QVPropertyVector& payees, TQVListView& view) {
  FillList<ShownPayee>(
      payees.size(),
      [&](std::size_t i, BankFieldsFormatter& formatter, std::deque<QVProperty>& made) -> ShownPayee {
        const QVProperty& payee = payees[i];
        if (!HoldsHostValues(payee)) return {&payee, &formatter.Of(payee)};
        QVProperty& whole = made.emplace_back(payee);
        FormatPayee(whole, formatter.formatter());
        return {&whole, &whole};
      },
      view);
}

void FillPayeeList(const RecordBook& payees, TQVListView& view) {
  // Whether a field is the host's, asked once for each of the book's names
  // (known by where the book keeps the name, which stays while it is read);
  // a book none of whose names is the host's asks nothing of its payees.
  const std::vector<std::string>& names = payees.FieldNames();
  const bool anyHost =
      std::any_of(names.begin(), names.end(), [](const std::string& name) { return IsHostValueField(name); });
  std::vector<std::pair<const char*, bool>> hostNames;
  const auto hostName = [&](std::string_view name) {
    for (const auto& [known, host] : hostNames)
      if (known == name.data()) return host;
    return hostNames.emplace_back(name.data(), IsHostValueField(name)).second;
  };
  FillList<ShownBookPayee>(
      payees.size(),
      [&](std::size_t i, BankFieldsFormatter& formatter, std::deque<QVProperty>& made) -> ShownBookPayee {
        ShownBookPayee row;
        row.book = &payees;
        row.i = i;
        bool host = false;
        if (anyHost)
          for (const auto& [name, value] : payees.FieldsOf(i)) host = host || hostName(name);
        if (host) {
          QVProperty& whole = made.emplace_back(payees[i]);
          FormatPayee(whole, formatter.formatter());
          row.whole = &whole;
          return row;
        }
        row.Read();
        row.bank = &formatter.OfFields([&](const QVString& field) { return row.Own(field); });
        return row;
      },
      view);
}

void FilterPayees(const QVPropertyVector& payees, const QVString& bankType, const QVString& currency,
                  QVPropertyVector& out) {
  for (const QVProperty& payee : payees) {
    const QVString bankLine = payee.GetValue("BNKNDR");
    const std::size_t p = bankLine.find_last_of(", ");
    if (bankType == kHongKongLocalBankType && p != std::string::npos) {
      const QVString code = CurrencyCodeOf(bankLine.substr(p + 1));
      if (payee.GetValue("BNKTYP") != bankType || code != currency) continue;
      QVProperty copy = payee;
      // The bank's name ends just before the separator: before the comma of
      // ", ", before a lone comma or blank.
      const bool commaBlank = p > 0 && bankLine[p] == ' ' && bankLine[p - 1] == ',';
      copy["BNKNDR"] = bankLine.substr(0, commaBlank ? p - 1 : p);
      out.push_back(std::move(copy));
    } else if (payee.GetValue("BNKTYP") == bankType) {
      out.push_back(payee);
    }
  }
}

void FilterRecordsByText(QVPropertyVector& out, const QVPropertyVector& records, const QVString& field,
                         const QVString& text) {
  out.clear();
  for (const QVProperty& record : records)
    if (record.GetValue(field).find(text) != std::string::npos) out.push_back(record);
}

void ShowPayeeDropDown(TQVListEdit& edit, const QVString& bankType, const QVString& currency,
                       const SendablePayee& sendable) {
  if (!edit.Focused()) return;
  QVPropertyVector book, ofType;
  ReadOfferedPayees(bankType, currency, book, ofType, sendable);
  QVPropertyVector matching;
  FilterRecordsByText(matching, ofType, edit.DataField, edit.Text());
  auto text = [](const char* code) { return Common::GetMessageText(code, true); };
  edit.Init(text("KST0087") + ":100:C; " + text("KST0088") + ":100:C; " + text("KST0089") + ":180:C; " +
            text("KST0090") + ":180:C; " + text("KST0092") + ":180:C;");
  edit.SetData(matching, "CRTACC; CRTSQN; CRTNDR; BNKNDR; AGNNDR");
}

}  // namespace HKCommon
