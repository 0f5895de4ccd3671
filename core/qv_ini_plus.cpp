#include "core/qv_ini_plus.h"

#include <optional>
#include <string_view>
#include <utility>

#include "core/byte_text.h"
#include "core/qv_file.h"
#include "core/qv_string_buffer.h"
#include "platform/files/native_path.h"

template <class T>
void QVIniAncestor<T>::RemoveSection(const QVString& section) {
  this->erase(section);
}

template <class T>
bool QVIniAncestor<T>::LoadFromFile(const QVString& path) {
  QVString bytes;
  if (!QVUtil::ReadFile(path, bytes)) return false;
  // The text form has no NUL; a file holding one is read up to there.
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  Parse(bytes);
  return true;
}

template <class T>
bool QVIniAncestor<T>::SaveToFile(const QVString& path, bool /*flag*/) const {
  // Written beside the target and renamed over it: the old file stays whole
  // until the new text is complete on disk.
  return kst::WriteFileAtomic(path, Serialize());
}

template <class T>
void QVIniAncestor<T>::PutField(const QVString& section, const QVString& key, const QVString& value,
                                std::uint32_t index) {
  auto it = this->find(section);
  if (it == this->end()) {
    QVProperty record;
    record[key] = value;
    (*this)[section].push_back(std::move(record));
  } else if (index < it->second.size()) {
    it->second[index][key] = value;
  } else {
    QVProperty record;
    record[key] = value;
    it->second.push_back(std::move(record));
  }
}

template <class T>
void QVIniAncestor<T>::PutProperty(const QVString& section, QVProperty record, std::uint32_t index) {
  auto it = this->find(section);
  if (it == this->end()) it = this->emplace(section, T()).first;
  if (index < it->second.size()) {
    it->second[index] = std::move(record);
  } else {
    it->second.push_back(std::move(record));
  }
}

template <class T>
void QVIniAncestor<T>::SetVecProperty(const QVString& section, const T& records) {
  T copy(records);
  (*this)[section] = std::move(copy);
}

template <class T>
bool QVIniAncestor<T>::GetProperty(QVProperty& out, const QVString& section, std::uint32_t index) const {
  const auto it = this->find(section);
  if (it == this->end() || index >= it->second.size()) return false;
  if (&out != &it->second[index]) out = it->second[index];
  return true;
}

template <class T>
QVString QVIniAncestor<T>::GetField(const QVString& section, const QVString& key, std::uint32_t index) const {
  const auto it = this->find(section);
  if (it == this->end() || index >= it->second.size()) return QVString();
  return it->second[index].GetValue(key);
}

template <class T>
std::int32_t QVIniAncestor<T>::GetSectionSize(const QVString& section) const {
  const auto it = this->find(section);
  return it == this->end() ? -1 : static_cast<std::int32_t>(it->second.size());
}

template class QVIniAncestor<QVPropertyVector>;

QVString QVIniPlus::Serialize() const {
  QVStringBuffer out(20480, 10240);
  for (const auto& [name, records] : *this) {
    out.AppendChar('[');
    out.Append(name);
    out.AppendChar(']');
    out.Append(recordTerminator_);
    records.SerializeTo(out, fieldSeparator_, recordTerminator_, true);
  }
  return QVString(out.ToString());
}

namespace {

// The name of a header line, or nothing when the line is none. `line` holds
// the bytes before the LF (a CR included). The brackets are recognised byte
// by byte, so the trail byte of a double-byte character counts as "[" or "]"
// like its ASCII twin.
std::optional<std::string_view> HeaderName(std::string_view line) {
  // Only a line whose first byte past blanks and tabs is "[" can be one: most
  // lines are records and are passed over here without a scan.
  const std::string_view rest = ByteText::TrimLeft(line, ByteText::kBlankOrTab);
  if (rest.empty() || rest[0] != '[') return std::nullopt;
  bool atStart = true;
  bool inBracket = false;
  bool closed = false;
  std::size_t nameStart = 0;
  std::size_t nameEnd = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (closed && c != ' ' && c != '\t' && c != '\r') {
      closed = false;
      continue;
    }
    if (c == '[' && atStart) {
      inBracket = true;
      atStart = false;
      nameStart = i + 1;
    } else if (c == ']' && inBracket) {
      nameEnd = i;
      closed = true;
    } else if (atStart && c != ' ' && c != '\t') {
      atStart = false;
    }
  }
  if (!closed) return std::nullopt;
  return line.substr(nameStart, nameEnd - nameStart);
}

}  // namespace

void QVIniPlus::Parse(const std::string& text) {
  clear();
  const std::string_view all(text);

  std::optional<std::string_view> section;  // the open section's name
  std::size_t bodyStart = 0;
  // Sets the open section from its body. A body that a header line ends
  // loses the line break of its last line; the last body is the whole rest.
  auto closeSection = [&](std::size_t bodyEnd, bool atHeader) {
    if (!section) return;
    std::string_view body = all.substr(bodyStart, bodyEnd - bodyStart);
    if (atHeader && !body.empty() && body.back() == '\n') {
      body.remove_suffix(1);
      if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    }
    QVPropertyVector& records = (*this)[QVString(*section)];
    records.clear();
    if (!body.empty()) records.ParseLines(body);
  };

  std::size_t lineStart = 0;
  while (lineStart < all.size()) {
    const std::size_t lf = all.find('\n', lineStart);
    const std::size_t lineEnd = lf == std::string_view::npos ? all.size() : lf;
    if (const auto name = HeaderName(all.substr(lineStart, lineEnd - lineStart))) {
      closeSection(lineStart, true);
      section = name;
      bodyStart = lf == std::string_view::npos ? all.size() : lf + 1;
    }
    if (lf == std::string_view::npos) break;
    lineStart = lf + 1;
  }
  closeSection(all.size(), false);
}
