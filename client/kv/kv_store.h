// The data of the kv.dll stand-in: what the host knows about the login,
// held by kind, as the entries of the library read and write it.
//
// - items: scalar values by key ("SYS:BASE:APPNAM"); the entry that reads one
//   decides its kind (text, integer, boolean);
// - record items: fields by key ("SYS:BASE:LOGCFG", "SYS:CORP:PROPCORPS");
// - lists and record lists ("SYS:PROP:EXPANDNEEDED", "SYS:USER:VPAUTY");
// - INI tables ("SYS:PROP:HOSTPARAM"): the text as stored plus its sections;
// - sectioned record texts ("SYS:LOCALFILE:LOCALINFODATA", "SYS:PROP:LC"):
//   sections of record lines, the text composed from them on reading;
// - named handles, set at run time by the host and by the module.
// Values are held as the module sees them (GBK or Big5 bytes); the text
// "${MACHINE}" in an item or a record field stands for the machine folder
// and is expanded when read, so the local directories follow the folder the
// host shell chose.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/kv/kv_text.h"

namespace kst_client::kv {

class Store {
 public:
  void Clear() { *this = Store{}; }

  void SetItem(const std::string& key, std::string value) { items_[key] = std::move(value); }
  std::optional<std::string> Item(const std::string& key) const;
  void RemoveItem(const std::string& key) { items_.erase(key); }
  const std::map<std::string, std::string>& Items() const { return items_; }

  void SetRecordField(const std::string& key, const std::string& field, std::string value) {
    records_[key][field] = std::move(value);
  }
  // Unknown item: nullopt. Known item without the field: "".
  std::optional<std::string> RecordField(const std::string& key, const std::string& field) const;

  void SetList(const std::string& key, std::vector<std::string> items) { lists_[key] = std::move(items); }
  const std::vector<std::string>* List(const std::string& key) const;

  void SetRecordLines(const std::string& key, std::vector<std::string> lines) { record_lists_[key] = std::move(lines); }
  const std::vector<std::string>* RecordList(const std::string& key) const;

  struct IniTable {
    std::string text;
    std::vector<IniSection> sections;
    const IniSection* Section(const std::string& name) const;
  };
  void SetIni(const std::string& key, std::string text);
  const IniTable* Ini(const std::string& key) const;

  void SetText(const std::string& key, const std::string& text) { texts_[key] = ParseSectionedText(text); }
  std::optional<std::string> Text(const std::string& key) const;
  // Unknown item: nullopt; known item without the section: an empty list.
  std::optional<std::vector<std::string>> SectionLines(const std::string& key, const std::string& section) const;
  // Replaces (or appends) the section, creating the item when missing.
  void SetTextSection(const std::string& key, const std::string& section, std::vector<std::string> lines);

  // What is held of each kind, by key: a look over what a profile holds.
  const std::map<std::string, std::map<std::string, std::string>>& Records() const { return records_; }
  const std::map<std::string, std::vector<std::string>>& Lists() const { return lists_; }
  const std::map<std::string, std::vector<std::string>>& RecordLists() const { return record_lists_; }
  const std::map<std::string, IniTable>& Tables() const { return tables_; }
  const std::map<std::string, std::vector<kv::TextSection>>& Texts() const { return texts_; }

  void SetHandle(const std::string& key, void* handle) { handles_[key] = handle; }
  std::optional<void*> Handle(const std::string& key) const;
  bool RemoveHandle(const std::string& key) { return handles_.erase(key) > 0; }

 private:
  std::map<std::string, std::string> items_;
  std::map<std::string, std::map<std::string, std::string>> records_;
  std::map<std::string, std::vector<std::string>> lists_;
  std::map<std::string, std::vector<std::string>> record_lists_;
  std::map<std::string, IniTable> tables_;
  std::map<std::string, std::vector<kv::TextSection>> texts_;
  std::map<std::string, void*> handles_;
};

// "${MACHINE}" replaced by the machine folder.
std::string ExpandMachineFolder(const std::string& value);

}  // namespace kst_client::kv
