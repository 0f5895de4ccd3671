/*
 * Formats stamps and bytes as text and moves flat name-value records to and from registry keys.
 * FormatDateTime slices a 14-byte stamp and joins the parts with separators or with GetWord's date
 * words, and BytesToHex maps each byte to two digits. Both read overloads share one template: it
 * opens the key, clears the record and walks the values by index until the system reports no more.
 * The writer creates or opens the key and stores each field as a string value.
 */
#include "core/utility_date.h"

#include <cstring>

#include "core/qv_property.h"
#include "core/utility_validators.h"
#include "platform/win32/registry.h"

namespace Utility {

std::string FormatDateTime(const std::string& stamp, bool digits, bool time, bool slash) {
  // Cutting to 14 bytes and padding with '0' keeps every substr below in range: "20090715" becomes
  // "20090715000000", so hour, minute and second read as 00.
  std::string s = stamp.substr(0, 14);
  s.resize(14, '0');
  const std::string year = s.substr(0, 4), month = s.substr(4, 2), day = s.substr(6, 2);
  const std::string hour = s.substr(8, 2), minute = s.substr(10, 2), second = s.substr(12, 2);
  // digits wins over slash; in both layouts a clear time flag leaves only the hour.
  if (digits) return year + month + day + "-" + hour + (time ? ":" + minute + ":" + second : "");
  if (slash) return year + "/" + month + "/" + day + " " + hour + (time ? ":" + minute + ":" + second : "");
  std::string text =
      year + GetWord(Word::Year) + month + GetWord(Word::Month) + day + GetWord(Word::Day) + hour + GetWord(Word::Hour);
  if (time) text += minute + GetWord(Word::Minute) + second + GetWord(Word::Second);
  return text;
}

std::string BytesToHex(const std::string& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  // Iterating as unsigned char keeps bytes of 0x80 and above non-negative for the shift: 0xA0
  // gives hex[10] then hex[0], "A0".
  for (unsigned char c : bytes) {
    text += hex[c >> 4];
    text += hex[c & 15];
  }
  return text;
}

namespace {

// Both record types are filled the same way.
template <class Record>
bool ReadValues(HKEY root, const std::string& sub_key, Record& record) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, sub_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // The record is cleared only after the key opened, so a failed open leaves the caller's record
  // as it was.
  record.clear();
  bool result = false;
  for (DWORD index = 0;; ++index) {
    char name[256] = {};
    DWORD name_length = sizeof name;
    const LONG status = RegEnumValueA(key, index, name, &name_length, nullptr, nullptr, nullptr, nullptr);
    if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) {
      result = true;
      break;
    }
    // Any other status ends the walk with false, such as a name longer than the 256-byte buffer;
    // the values read so far stay.
    if (status != static_cast<LONG>(ERROR_SUCCESS)) break;
    const std::string value_name(name, std::min<DWORD>(name_length, sizeof name));
    BYTE data[256] = {};
    DWORD data_length = sizeof data;
    // A value whose data exceeds 256 bytes fails this query and is skipped without ending the
    // walk.
    if (RegQueryValueExA(key, value_name.c_str(), nullptr, nullptr, data, &data_length) != ERROR_SUCCESS) continue;
    // Bounded by what the registry returned: data of exactly 256 bytes has no
    // NUL inside the buffer.
    const size_t length = std::min<size_t>(data_length, sizeof data);
    const void* nul = std::memchr(data, 0, length);
    const size_t text_length = nul ? static_cast<const BYTE*>(nul) - data : length;
    // Data is cut at its first NUL, so REG_SZ "abc\0def" is stored as "abc" and a REG_DWORD of 5
    // as "\x05".
    record[value_name] = std::string(reinterpret_cast<const char*>(data), text_length);
  }
  RegCloseKey(key);
  return result;
}

}  // namespace

bool ReadRegistryValues(HKEY root, const std::string& sub_key, Property& record) {
  return ReadValues(root, sub_key, record);
}

bool ReadRegistryValues(HKEY root, const std::string& sub_key, QVProperty& record) {
  return ReadValues(root, sub_key, record);
}

bool WriteRegistryValues(HKEY root, const std::string& sub_key, const Property& record) {
  HKEY key = nullptr;
  if (RegCreateKeyA(root, sub_key.c_str(), &key) != ERROR_SUCCESS) return false;
  bool result = true;
  for (const auto& [name, value] : record) {
    // The length counts the terminating NUL, so "640" is stored as four bytes. Values written
    // before a failure stay in the key.
    if (RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS) {
      result = false;
      break;
    }
  }
  RegCloseKey(key);
  return result;
}

}  // namespace Utility
