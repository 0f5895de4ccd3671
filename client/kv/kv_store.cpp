/*
 * Holds the profile's data by kind and hands items and record fields back with each "${MACHINE}"
 * replaced by the current machine folder at the moment of reading. A sectioned text is kept as one
 * composed byte string behind a shared pointer, with each section's offset and length, so
 * SectionBody returns a view without parsing again. SetText derives those offsets from its parse,
 * and SetTextSection splices a single section into the string and shifts the offsets of the
 * sections after it.
 */
#include "client/kv/kv_store.h"

#include <algorithm>

#include "platform/files/machine_folder.h"

namespace kst_client::kv {

std::string ExpandMachineFolder(const std::string& value) {
  static const std::string kMachine = "${MACHINE}";
  std::string out = value;
  // The search resumes after the inserted folder, so a machine folder that itself contains
  // "${MACHINE}" is not expanded again; "${MACHINE}/Prop" with folder "/m" gives "/m/Prop".
  for (size_t pos = 0; (pos = out.find(kMachine, pos)) != std::string::npos;) {
    const std::string& folder = kst::MachineFolder();
    out.replace(pos, kMachine.size(), folder);
    pos += folder.size();
  }
  return out;
}

std::optional<std::string> Store::Item(const std::string& key) const {
  auto it = items_.find(key);
  if (it == items_.end()) return std::nullopt;
  return ExpandMachineFolder(it->second);
}

std::optional<std::string> Store::RecordField(const std::string& key, const std::string& field) const {
  auto it = records_.find(key);
  if (it == records_.end()) return std::nullopt;
  auto f = it->second.find(field);
  // An absent record gives nullopt but an absent field of a held record gives "", so a caller can
  // tell the two apart.
  return f == it->second.end() ? std::string() : ExpandMachineFolder(f->second);
}

const std::vector<std::string>* Store::List(const std::string& key) const {
  auto it = lists_.find(key);
  // The pointer refers into the store's map and stays usable only while that list is not replaced.
  return it == lists_.end() ? nullptr : &it->second;
}

const std::vector<std::string>* Store::RecordList(const std::string& key) const {
  auto it = record_lists_.find(key);
  return it == record_lists_.end() ? nullptr : &it->second;
}

const IniSection* Store::IniTable::Section(const std::string& name) const {
  // With duplicate section names, the first one in file order wins.
  for (const auto& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

void Store::SetIni(const std::string& key, std::string text) {
  IniTable table;
  // The text is parsed before it is moved into the table; a later SetIni under the same key
  // replaces the whole table.
  table.sections = ParseIni(text);
  table.text = std::move(text);
  tables_[key] = std::move(table);
}

const Store::IniTable* Store::Ini(const std::string& key) const {
  auto it = tables_.find(key);
  return it == tables_.end() ? nullptr : &it->second;
}

void Store::SetText(const std::string& key, std::string_view text) {
  const std::vector<TextSection> parsed = ParseSectionedText(text);
  SectionedText item;
  std::string composed = ComposeSectionedText(parsed);
  size_t at = 0;
  for (const TextSection& s : parsed) {
    // Each section's offsets skip a header of name.size() + 4 bytes, the length of "[name]\r\n":
    // for sections A (5 bytes) and BB (3), A's body starts at 5 and BB's at 16.
    at += s.name.size() + 4;
    item.sections.push_back({s.name, at, s.body.size()});
    at += s.body.size();
  }
  item.text = support::MakeSharedBytes(std::move(composed));
  texts_[key] = std::move(item);
}

std::optional<std::string> Store::Text(const std::string& key) const {
  auto it = texts_.find(key);
  if (it == texts_.end()) return std::nullopt;
  // Returns a copy of the text; SharedText hands out the same bytes without copying.
  return *it->second.text;
}

support::SharedBytes Store::SharedText(const std::string& key) const {
  auto it = texts_.find(key);
  return it == texts_.end() ? nullptr : it->second.text;
}

std::optional<std::string_view> Store::SectionBody(const std::string& key, const std::string& section) const {
  auto it = texts_.find(key);
  if (it == texts_.end()) return std::nullopt;
  for (const auto& s : it->second.sections)
    if (s.name == section) return std::string_view(*it->second.text).substr(s.begin, s.size);
  // An empty view means the text is held but has no such section; nullopt means there is no text
  // under the key.
  return std::string_view();
}

void Store::SetTextSection(const std::string& key, const std::string& section, std::string_view text) {
  // Creates an empty text for a new key, so the first section is appended to an empty string.
  SectionedText& item = texts_[key];
  const std::string_view old = item.text ? std::string_view(*item.text) : std::string_view();
  auto held = std::find_if(item.sections.begin(), item.sections.end(),
                           [&](const SectionedText::Section& s) { return s.name == section; });
  // The section's place: its old lines, or a header after the last section.
  const std::string header = held == item.sections.end() ? "[" + section + "]\r\n" : "";
  // For a new section, old 20 bytes and section "B": the header "[B]\r\n" takes 5 bytes, so the
  // body begins at 25 and nothing old follows it.
  const size_t begin = held == item.sections.end() ? old.size() + header.size() : held->begin;
  const size_t end = held == item.sections.end() ? old.size() : held->begin + held->size;
  const size_t size = RecordTextSize(text);
  // The new text is made at its full size at once: the old one and the
  // new one are all that is held while it is made.
  std::string made;
  // The offsets hold only if AppendRecordText appends exactly RecordTextSize(text) bytes.
  made.reserve(begin + size + (old.size() - end));
  made.append(old.substr(0, begin - header.size())).append(header);
  AppendRecordText(made, text);
  made.append(old.substr(end));
  if (held == item.sections.end()) {
    item.sections.push_back({section, begin, size});
  } else {
    const size_t before = held->size;
    held->size = size;
    // Later sections move by the size change: a held size of 10 replaced by 4 moves a section at
    // 50 to 44; subtracting first cannot underflow, since every later section starts past the held
    // one's end.
    for (auto later = held + 1; later != item.sections.end(); ++later) later->begin = later->begin - before + size;
  }
  item.text = support::MakeSharedBytes(std::move(made));
}

std::optional<void*> Store::Handle(const std::string& key) const {
  auto it = handles_.find(key);
  if (it == handles_.end()) return std::nullopt;
  // A key that is present gives its stored pointer as it is, even a null one; only an absent key
  // gives nullopt.
  return it->second;
}

}  // namespace kst_client::kv
