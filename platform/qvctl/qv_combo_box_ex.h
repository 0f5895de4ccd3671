// Stand-in for the maker's data-aware combo box TQVComboBoxEx: a TComboBox
// bound to a record field, filled from texts or from one field of records,
// and read and written as text. It keeps the class library's event rules
// (combo_box.h): nothing here fires an event.
//
// Init replaces the items and leaves no item current (ItemIndex -1, Text "");
// a record without the field gives an empty item, so items and records keep
// the same indexes. Records are any list of maps from field name to text
// (the module's QVPropertyVector, or a std::vector of std::map).
#pragma once

#include <string>
#include <vector>

#include "platform/qvctl/qv_data_aware.h"
#include "platform/vcl/combo_box.h"

class TQVComboBoxEx : public TComboBox, public TQVDataAware {
  KST_VCL_CLASS(TQVComboBoxEx)

  explicit TQVComboBoxEx(TComponent* AOwner) : TComboBox(AOwner) {}

  // Texts: any list of std::string (or QVString).
  template <class Texts>
  void Init(const Texts& texts) {
    Items()->BeginUpdate();
    Items()->Clear();
    for (const std::string& text : texts) Items()->Add(text);
    Items()->EndUpdate();
    SetItemIndex(-1);
  }

  template <class Records>
  void Init(const Records& records, const std::string& field) {
    std::vector<std::string> texts;
    for (const auto& record : records) {
      auto it = record.find(field);
      texts.push_back(it == record.end() ? std::string() : std::string(it->second));
    }
    Init(texts);
  }

  // The first item becomes current; none when there are no items.
  void IndexFirst() { SetItemIndex(0); }
  // The first item with exactly this text becomes current; none when no item
  // has it.
  void IndexStr(const std::string& text) { SetItemIndex(Items()->IndexOf(text)); }

  std::string GetAnsiString() const { return Text(); }
  void SetAnsiString(const std::string& text) { SetText(text); }
};
