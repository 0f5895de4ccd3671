// The data of the kv.dll stand-in: what the host knows about the login,
// held by kind, as the entries of the library read and write it.
//
// - items: scalar values by key ("SYS:BASE:APPNAM"); the entry that reads one
//   decides its kind (text, integer, boolean);
// - record items: fields by key ("SYS:BASE:LOGCFG", "SYS:CORP:PROPCORPS");
// - lists and record lists ("SYS:PROP:EXPANDNEEDED", "SYS:USER:VPAUTY");
// - INI tables ("SYS:PROP:HOSTPARAM"): the text as stored plus its sections;
// - sectioned record texts ("SYS:LOCALFILE:LOCALINFODATA", "SYS:PROP:LC"):
//   the text as one whole, "[name]" CR LF and the section's record lines
//   each ended by CR LF, with where each section's lines lie in it: the
//   text is read (and handed out) as it is held, and a section written
//   makes the text anew;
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
#include "client/support/bookkeeping.h"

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

  struct SectionedText {
    struct Section {
      std::string name;
      size_t begin = 0;  // the section's record lines in the text
      size_t size = 0;
    };
    support::SharedBytes text;
    std::vector<Section> sections;
  };
  void SetText(const std::string& key, std::string_view text);
  std::optional<std::string> Text(const std::string& key) const;
  // The text itself, null for an unknown item: it is not copied, and a
  // later write leaves it as it is (the write makes a new text).
  support::SharedBytes SharedText(const std::string& key) const;
  // Unknown item: nullopt; known item without the section: "". The view
  // lasts until the item is next written.
  std::optional<std::string_view> SectionBody(const std::string& key, const std::string& section) const;
  // Replaces (or appends) the section with the record lines of the text
  // (RecordText), creating the item when missing.
  void SetTextSection(const std::string& key, const std::string& section, std::string_view text);

  // What is held of each kind, by key: a look over what a profile holds.
  const std::map<std::string, std::map<std::string, std::string>>& Records() const { return records_; }
  const std::map<std::string, std::vector<std::string>>& Lists() const { return lists_; }
  const std::map<std::string, std::vector<std::string>>& RecordLists() const { return record_lists_; }
  const std::map<std::string, IniTable>& Tables() const { return tables_; }
  const std::map<std::string, SectionedText>& Texts() const { return texts_; }

  void SetHandle(const std::string& key, void* handle) { handles_[key] = handle; }
  std::optional<void*> Handle(const std::string& key) const;
  bool RemoveHandle(const std::string& key) { return handles_.erase(key) > 0; }

 private:
  std::map<std::string, std::string> items_;
  std::map<std::string, std::map<std::string, std::string>> records_;
  std::map<std::string, std::vector<std::string>> lists_;
  std::map<std::string, std::vector<std::string>> record_lists_;
  std::map<std::string, IniTable> tables_;
  std::map<std::string, SectionedText> texts_;
  std::map<std::string, void*> handles_;
};

// "${MACHINE}" replaced by the machine folder.
std::string ExpandMachineFolder(const std::string& value);

}  // namespace kst_client::kv
