#include "client/kv/kv_store.h"

#include "platform/files/machine_folder.h"

namespace kst_client::kv {

std::string ExpandMachineFolder(const std::string& value) {
  static const std::string kMachine = "${MACHINE}";
  std::string out = value;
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
  return f == it->second.end() ? std::string() : ExpandMachineFolder(f->second);
}

const std::vector<std::string>* Store::List(const std::string& key) const {
  auto it = lists_.find(key);
  return it == lists_.end() ? nullptr : &it->second;
}

const std::vector<std::string>* Store::RecordList(const std::string& key) const {
  auto it = record_lists_.find(key);
  return it == record_lists_.end() ? nullptr : &it->second;
}

const IniSection* Store::IniTable::Section(const std::string& name) const {
  for (const auto& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

void Store::SetIni(const std::string& key, std::string text) {
  IniTable table;
  table.sections = ParseIni(text);
  table.text = std::move(text);
  tables_[key] = std::move(table);
}

const Store::IniTable* Store::Ini(const std::string& key) const {
  auto it = tables_.find(key);
  return it == tables_.end() ? nullptr : &it->second;
}

std::optional<std::string> Store::Text(const std::string& key) const {
  auto it = texts_.find(key);
  if (it == texts_.end()) return std::nullopt;
  return ComposeSectionedText(it->second);
}

std::optional<std::vector<std::string>> Store::SectionLines(const std::string& key, const std::string& section) const {
  auto it = texts_.find(key);
  if (it == texts_.end()) return std::nullopt;
  for (const auto& s : it->second)
    if (s.name == section) return s.lines;
  return std::vector<std::string>{};
}

void Store::SetTextSection(const std::string& key, const std::string& section, std::vector<std::string> lines) {
  auto& sections = texts_[key];
  for (auto& s : sections)
    if (s.name == section) {
      s.lines = std::move(lines);
      return;
    }
  sections.push_back(kv::TextSection{section, std::move(lines)});
}

std::optional<void*> Store::Handle(const std::string& key) const {
  auto it = handles_.find(key);
  if (it == handles_.end()) return std::nullopt;
  return it->second;
}

}  // namespace kst_client::kv
