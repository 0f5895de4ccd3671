// Stand-in for the maker's data-aware combo boxes TQVComboBox and
// TQVComboBoxEx (the latter with the class library's ItemsEx), bound to a
// record field, filled from texts or from one field of records, and read and
// written as text. They keep the class library's event rules
// (combo_box.h): nothing here fires an event.
//
//   Init(texts) / Init(records, field)
//                 the items become the texts (a record without the field
//                 gives an empty item, so items and records keep the same
//                 indexes); no item is current (ItemIndex -1, Text "")
//   Sort()        items in ascending byte order, equal ones in their order
//                 (so an empty item comes first); the current item stays
//                 current
//   IndexStr(v)   an item whose text is exactly v becomes current; else the
//                 first item whose text begins with v; else none (-1), and
//                 the text shown is v in csDropDown, "" in csDropDownList.
//                 An empty v selects only an empty item.
//   IndexFirst()  the first item becomes current; none without items
//   GetAnsiString / SetAnsiString   the text shown, read and written (as
//                 SetText: the item with that text becomes current)
//   Check(show)   false for an empty text in a field that must be filled
//   Get(rec)      rec[DataField] = the text shown
//
// TQVComboBoxEx is not a TQVComboBox: the window texts treat each by its
// own row.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/qvctl/qv_data_aware.h"
#include "platform/vcl/combo_box.h"

template <class Base>
class TQVComboControl : public Base, public TQVDataAware {
 public:
  explicit TQVComboControl(TComponent* AOwner) : Base(AOwner) {}

  template <class Texts>
  void Init(const Texts& texts) {
    this->Items()->BeginUpdate();
    this->Items()->Clear();
    for (const std::string& text : texts) this->Items()->Add(text);
    this->Items()->EndUpdate();
    this->SetItemIndex(-1);
  }

  template <class Records>
  void Init(const Records& records, const std::string& field) {
    std::vector<std::string> texts;
    for (const auto& record : records) texts.push_back(kst::qvctl::FieldOf(record, field));
    Init(texts);
  }

  void Sort() {
    std::vector<std::string> texts;
    for (int i = 0; i < this->Items()->Count(); ++i) texts.push_back(this->Items()->Strings(i));
    const int current = this->ItemIndex();
    const std::string shown = current >= 0 ? texts[static_cast<size_t>(current)] : std::string();
    std::vector<int> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return texts[static_cast<size_t>(a)] < texts[static_cast<size_t>(b)]; });
    for (size_t i = 0; i < order.size(); ++i)
      this->Items()->Put(static_cast<int>(i), texts[static_cast<size_t>(order[i])]);
    if (current >= 0) {
      const int moved = static_cast<int>(std::find(order.begin(), order.end(), current) - order.begin());
      this->SetItemIndex(moved);
    }
  }

  void IndexFirst() { this->SetItemIndex(0); }

  void IndexStr(const std::string& value) {
    int index = this->Items()->IndexOf(value);
    for (int i = 0; index < 0 && !value.empty() && i < this->Items()->Count(); ++i)
      if (this->Items()->Strings(i).compare(0, value.size(), value) == 0) index = i;
    if (index >= 0) {
      this->SetItemIndex(index);
    } else {
      this->SetItemIndex(-1);
      if (this->Style != csDropDownList) this->SetText(value);
    }
  }

  std::string GetAnsiString() const { return this->Text(); }
  void SetAnsiString(const std::string& text) { this->SetText(text); }

  bool Check(bool show_message) {
    if (!this->Text().empty() || CanBeEmpty) return true;
    return show_message ? kst::qvctl::RefuseWithBalloon(*this, *this, kst::qvctl::CheckFault::Empty) : false;
  }

  template <class Record>
  void Get(Record& record) const {
    if (!DataField.empty()) kst::qvctl::PutField(record, DataField, this->Text());
  }

  bool AutoSort = false;
  int ItemHeight = 16;
  int DropDownCount = 8;
  std::string LinkSymbol = "-";
};

class TQVComboBox : public TQVComboControl<TComboBox> {
  KST_VCL_CLASS(TQVComboBox)
  explicit TQVComboBox(TComponent* AOwner) : TQVComboControl(AOwner) {}
};

class TQVComboBoxEx : public TQVComboControl<TComboBoxEx> {
  KST_VCL_CLASS(TQVComboBoxEx)
  explicit TQVComboBoxEx(TComponent* AOwner) : TQVComboControl(AOwner) {}
};
