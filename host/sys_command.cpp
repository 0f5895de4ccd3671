/*
 * Implements the SysCommand services as calls into the bound host services library (KV). Each call
 * resolves KV::Current, passes a zeroed error buffer, and turns a -1 result into a TException
 * carrying that buffer's text. Reading entries hand back a library-owned buffer and a length;
 * ReadText copies the text out and returns the buffer through the release entry. Writing entries
 * receive the text together with its explicit length. Record, list and section texts use " ;"
 * between fields and CRLF between records.
 */
#include "host/sys_command.h"

#include <cstring>

#include "core/t_ini.h"
#include "core/t_ini_plus.h"
#include "host/kv.h"
#include "host/library_buffer.h"

namespace SysCommand {
namespace {

const std::string kFieldSeparator = " ;";
const std::string kRecordSeparator = "\r\n";

// A section of a sectioned record text as the module hands it to the host,
// of records as maps or held packed.
template <class Records>
std::string SectionText(const Records& records) {
  return records.Serialize(kFieldSeparator, kRecordSeparator, true);
}

// Throws instead of calling through a null table when no library is bound; HasHandle and
// RemoveHandle bypass this and quietly do nothing instead.
KV& Bound() {
  KV* kv = KV::Current();
  if (!kv) throw TException("Host services library is not bound.");
  return *kv;
}

// Zeroed before each call: an entry that fails without writing a text must
// not show the text of an earlier failure, and the text is read no further
// than its last byte even when the library left it unterminated.
struct ErrorText {
  char text[KV::kErrorTextSize] = {};
  std::string Message() {
    text[KV::kErrorTextSize - 1] = '\0';
    return std::string(text, std::strlen(text));
  }
};

void Check(int result, ErrorText& error) {
  // Only -1 counts as failure; any other result, positive ones included, passes without a check.
  if (result == -1) throw TException(error.Message());
}

// Runs one text-returning entry: call(kv, buffer, length, error) -> result.
// The buffer goes back through the release entry on every path, also when it
// came with length 0.
template <class Call>
std::string ReadText(Call call) {
  KV& kv = Bound();
  // Holds the library's release entry, so the text the call writes through Out can be handed back
  // to the library that allocated it.
  LibraryBuffer<char> buffer(kv.pRelease);
  int length = 0;
  ErrorText error;
  // error.text starts zeroed, and Check reads it only when the result is -1.
  Check(call(kv, buffer.Out(), &length, error.text), error);
  return buffer.Copy(length);
}

template <class Call>
void Write(Call call) {
  KV& kv = Bound();
  ErrorText error;
  Check(call(kv, error.text), error);
}

// entry points to a KV member holding a library function, so one helper serves every single-key
// text read.
std::string ReadKeyed(KV::GetTextFn KV::*entry, const std::string& key) {
  return ReadText(
      [&](KV& kv, char** data, int* length, char* error) { return (kv.*entry)(key.c_str(), data, length, error); });
}

void WriteKeyed(KV::SetTextFn KV::*entry, const std::string& key, const std::string& text) {
  Write([&](KV& kv, char* error) {
    // The length travels with the pointer, so the library is told the byte count instead of
    // relying on the terminating NUL.
    return (kv.*entry)(key.c_str(), text.c_str(), static_cast<int>(text.size()), error);
  });
}

// Serves entries keyed twice, such as table and section, key and field, or table and code.
std::string ReadTwoKeys(KV::GetFieldFn KV::*entry, const std::string& key, const std::string& second) {
  return ReadText([&](KV& kv, char** data, int* length, char* error) {
    return (kv.*entry)(key.c_str(), second.c_str(), data, length, error);
  });
}

std::string ReadTableValue(KV::GetTableValueFn KV::*entry, const std::string& table, const std::string& section,
                           const std::string& code) {
  return ReadText([&](KV& kv, char** data, int* length, char* error) {
    return (kv.*entry)(table.c_str(), section.c_str(), code.c_str(), data, length, error);
  });
}

}  // namespace

bool GetBool(const std::string& key) {
  unsigned char value = 0;
  // A value-reading entry goes through Write because no buffer comes back; value stays 0 when the
  // entry succeeds without setting it.
  Write([&](KV& kv, char* error) { return kv.pGetBool(key.c_str(), &value, error); });
  return value != 0;
}

int GetInt(const std::string& key) {
  std::int32_t value = 0;
  Write([&](KV& kv, char* error) { return kv.pGetInt(key.c_str(), &value, error); });
  return value;
}

void SetInt(const std::string& key, int value) {
  Write([&](KV& kv, char* error) { return kv.pSetInt(key.c_str(), value, error); });
}

std::string GetString(const std::string& key) { return ReadKeyed(&KV::pGetString, key); }

void* GetHandle(const std::string& key) {
  void* value = nullptr;
  Write([&](KV& kv, char* error) { return kv.pGetHandle(key.c_str(), &value, error); });
  return value;
}

void SetHandle(const std::string& key, void* handle) {
  Write([&](KV& kv, char* error) { return kv.pSetHandle(key.c_str(), handle, error); });
}

bool HasHandle(const std::string& key) {
  KV* kv = KV::Current();
  // Only the low byte of the result counts, so a result of 0x100 reads as false; with no library
  // bound the answer is false instead of a throw.
  return kv && (kv->pHasHandle(key.c_str()) & 0xFF) != 0;
}

void RemoveHandle(const std::string& key) {
  // With no library bound this does nothing, so it can be called without a TException.
  if (KV* kv = KV::Current()) kv->pRemoveHandle(key.c_str());
}

std::string GetItemField(const std::string& key, const std::string& field) {
  return ReadTwoKeys(&KV::pGetItemField, key, field);
}

void GetList(const std::string& key, std::vector<std::string>& items) {
  std::string text = ReadKeyed(&KV::pGetList, key);
  // The text is cut at each " ;" and the pieces are unescaped into items.
  RecordText::SplitUnescape(text, kFieldSeparator, items);
}

void SetList(const std::string& key, const std::vector<std::string>& items) {
  WriteKeyed(&KV::pSetList, key, RecordText::JoinEscaped(items, kRecordSeparator, false));
}

void GetRecords(const std::string& key, QVPropertyVector& records) {
  std::string text = ReadKeyed(&KV::pGetRecords, key);
  // Cleared first, so the result holds only the records of this read.
  records.clear();
  records.ParseLines(text);
}

void GetRecords(const std::string& key, VecProperty& records) {
  std::string text = ReadKeyed(&KV::pGetRecords, key);
  RecordText::ParseRecords(text, records, kFieldSeparator, kRecordSeparator);
}

void GetIni(const std::string& key, TIni& ini) { ini.LoadFromStream(ReadKeyed(&KV::pGetIni, key)); }

void SetIni(const std::string& key, const TIni& ini) { WriteKeyed(&KV::pSetIni, key, ini.ToString()); }

void GetIniSection(const std::string& table, const std::string& section, QVProperty& record) {
  std::string text = ReadTwoKeys(&KV::pGetIniSection, table, section);
  record.ParseFields(text, kFieldSeparator);
}

void GetIniSection(const std::string& table, const std::string& section, Property& record) {
  std::string text = ReadTwoKeys(&KV::pGetIniSection, table, section);
  RecordText::ParseRecord(text, record, kFieldSeparator);
}

std::string GetIniValue(const std::string& table, const std::string& section, const std::string& code) {
  return ReadTableValue(&KV::pGetIniValue, table, section, code);
}

std::string GetIniKey(const std::string& table, const std::string& section, const std::string& value) {
  return ReadTableValue(&KV::pGetIniKey, table, section, value);
}

void GetChildren(const std::string& table, const std::string& code, std::vector<std::string>& children) {
  std::string text = ReadTwoKeys(&KV::pGetChildren, table, code);
  // Children come one per CRLF-separated piece.
  RecordText::SplitUnescape(text, kRecordSeparator, children);
}

void GetText(const std::string& key, std::string& text) { text = ReadKeyed(&KV::pGetText, key); }

void GetText(const std::string& key, TIniPlus& text) { text.LoadStream(ReadKeyed(&KV::pGetText, key), false); }

void SetText(const std::string& key, const std::string& text) { WriteKeyed(&KV::pSetText, key, text); }

void SetText(const std::string& key, const TIniPlus& text) { WriteKeyed(&KV::pSetText, key, text.ToStream()); }

void GetIniPlusSection(const std::string& key, const std::string& section, QVPropertyVector& records) {
  std::string text = ReadTwoKeys(&KV::pGetIniPlusSection, key, section);
  records.ParseLines(text);
}

void GetIniPlusSection(const std::string& key, const std::string& section, VecProperty& records) {
  std::string text = ReadTwoKeys(&KV::pGetIniPlusSection, key, section);
  RecordText::ParseRecords(text, records, kFieldSeparator, kRecordSeparator);
}

namespace {

void WriteSection(const std::string& key, const std::string& section, const std::string& text) {
  Write([&](KV& kv, char* error) {
    return kv.pSetIniPlusSection(key.c_str(), section.c_str(), text.c_str(), static_cast<int>(text.size()), error);
  });
}

}  // namespace

void SetIniPlusSection(const std::string& key, const std::string& section, const QVPropertyVector& records) {
  WriteSection(key, section, SectionText(records));
}

void GetIniPlusSection(const std::string& key, const std::string& section, RecordBook& records) {
  std::string text = ReadTwoKeys(&KV::pGetIniPlusSection, key, section);
  records.ParseLines(text);
}

void SetIniPlusSection(const std::string& key, const std::string& section, const RecordBook& records) {
  WriteSection(key, section, SectionText(records));
}

// Serializes records exactly as SetIniPlusSection does, then parses them back only up to the first
// zero byte; when the text has none, find gives npos and substr keeps the whole text.
QVPropertyVector IniPlusSectionReadBack(const QVPropertyVector& records) {
  const std::string text = SectionText(records);
  QVPropertyVector read;
  read.ParseLines(text.substr(0, text.find('\0')));
  return read;
}

}  // namespace SysCommand
