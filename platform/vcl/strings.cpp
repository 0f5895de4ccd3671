/*
 * Stores the texts in a vector and sends every change through CheckIndex, then the vector, then
 * the matching hook, so a derived control hears of a change only after it is made. Assign and
 * SetText rebuild the list inside one BeginUpdate/EndUpdate batch.
 */
#include "platform/vcl/strings.h"

#include <algorithm>

#include "platform/vcl/exceptions.h"

KST_VCL_CLASS_INFO(TStrings, TPersistent)

void TStrings::CheckIndex(int index, int limit) const {
  // The limit is inclusive: Count() - 1 for reads, Count() for Insert; an empty list therefore
  // rejects every read and accepts only 0 for Insert.
  if (index < 0 || index > limit) throw EListError::OutOfBounds(index);
}

const std::string& TStrings::Strings(int index) const {
  CheckIndex(index, Count() - 1);
  return items_[static_cast<size_t>(index)];
}

int TStrings::IndexOf(const std::string& text) const {
  auto it = std::find(items_.begin(), items_.end(), text);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TStrings::Add(const std::string& text) {
  Insert(Count(), text);
  return Count() - 1;
}

int TStrings::Add(std::string&& text) {
  Insert(Count(), std::move(text));
  return Count() - 1;
}

void TStrings::Insert(int index, const std::string& text) { Insert(index, std::string(text)); }

void TStrings::Insert(int index, std::string&& text) {
  CheckIndex(index, Count());
  items_.insert(items_.begin() + index, std::move(text));
  Inserted(index);
}

void TStrings::Delete(int index) {
  CheckIndex(index, Count() - 1);
  items_.erase(items_.begin() + index);
  Deleted(index);
}

void TStrings::Clear() {
  items_.clear();
  Cleared();
}

void TStrings::Assign(const TStrings& source) {
  // Assigning a list to itself would clear the source before it is copied.
  if (&source == this) return;
  BeginUpdate();
  Clear();
  for (const std::string& text : source.items_) Add(text);
  EndUpdate();
}

void TStrings::Put(int index, const std::string& text) {
  CheckIndex(index, Count() - 1);
  items_[static_cast<size_t>(index)] = text;
  Replaced(index);
}

std::string TStrings::Text() const {
  std::string text;
  for (const std::string& item : items_) text += item + "\r\n";
  return text;
}

void TStrings::SetText(const std::string& text) {
  BeginUpdate();
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    size_t end = lf == std::string::npos ? text.size() : lf;
    // Example: "a\r\nb" gives "a" and "b"; with "a\n" the loop ends when start reaches the size,
    // so no empty last item is added.
    size_t cut = (end > start && text[end - 1] == '\r') ? end - 1 : end;
    Add(text.substr(start, cut - start));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  EndUpdate();
}
