// SysCommand: one wrapper per entry of the host services library (kv.dll)
// that the module calls, over the object bound by KV::Instance (kv.h).
//
// Contract shared by every wrapper:
// - keys and texts go to the library as NUL-terminated 8-bit text, lengths as
//   byte counts;
// - every call starts with a zeroed 256-byte error text; when the entry
//   answers -1 the wrapper throws TException carrying that text (read up to
//   its first NUL, never past byte 255) and changes no output;
// - a text the library hands back is copied, exactly the length it reports,
//   and its buffer goes back through the library's release entry on every
//   path, also when the length is 0;
// - before KV is bound, every wrapper except HasHandle and RemoveHandle
//   throws TException; those two never throw.
// Lists go out joined by CR LF with their line breaks escaped and come back
// split at " ;": the host library exchanges them that way.
// SysCommand::CallModule, the call into another business module, lives with
// the module manager (sys_command_call_module.h).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/qv_types.h"
#include "core/record_book.h"
#include "core/record_text.h"

class TIni;
class TIniPlus;

namespace SysCommand {

bool GetBool(const std::string& key);                                        // 110
int GetInt(const std::string& key);                                          // 120
void SetInt(const std::string& key, int value);                              // 121
std::string GetString(const std::string& key);                               // 160
void* GetHandle(const std::string& key);                                     // 170
void SetHandle(const std::string& key, void* handle);                        // 171
bool HasHandle(const std::string& key);                                      // 172
void RemoveHandle(const std::string& key);                                   // 173
std::string GetItemField(const std::string& key, const std::string& field);  // 204

void GetList(const std::string& key, std::vector<std::string>& items);        // 210
void SetList(const std::string& key, const std::vector<std::string>& items);  // 211

// 220: the record lines of a record-list item (records at CR LF, fields at " ;").
void GetRecords(const std::string& key, QVPropertyVector& records);
void GetRecords(const std::string& key, VecProperty& records);

void GetIni(const std::string& key, TIni& ini);        // 300
void SetIni(const std::string& key, const TIni& ini);  // 301

// 306: one section of an INI item. The QVProperty form leaves the record as it
// was when the host answers an empty text; the map form is always replaced.
void GetIniSection(const std::string& table, const std::string& section, QVProperty& record);
void GetIniSection(const std::string& table, const std::string& section, Property& record);

std::string GetIniValue(const std::string& table, const std::string& section, const std::string& code);  // 308
std::string GetIniKey(const std::string& table, const std::string& section, const std::string& value);   // 309

// 311: the codes one level below a code of a table, one per CR LF line.
void GetChildren(const std::string& table, const std::string& code, std::vector<std::string>& children);

void GetText(const std::string& key, std::string& text);        // 350
void GetText(const std::string& key, TIniPlus& text);           // 350, read in normal mode
void SetText(const std::string& key, const std::string& text);  // 351
void SetText(const std::string& key, const TIniPlus& text);     // 351

// 355 / 356: one section of a sectioned record text item.
void GetIniPlusSection(const std::string& key, const std::string& section, QVPropertyVector& records);
void GetIniPlusSection(const std::string& key, const std::string& section, VecProperty& records);
void SetIniPlusSection(const std::string& key, const std::string& section, const QVPropertyVector& records);
// The same for records held packed: the same text, made of the book itself.
void GetIniPlusSection(const std::string& key, const std::string& section, RecordBook& records);
void SetIniPlusSection(const std::string& key, const std::string& section, const RecordBook& records);
// The records as SetIniPlusSection stores them and the GetIniPlusSection of
// a QVPropertyVector reads them back: the section's record text written and
// read again, without the library. A
// value the record text cannot carry (one holding " ;", blanks at its ends,
// the text it writes for a line break) comes back changed. The store
// reaches its file as a NUL-terminated text, so the text is read only up to
// its first NUL: a value holding one comes back cut there, and the records
// after it not at all.
QVPropertyVector IniPlusSectionReadBack(const QVPropertyVector& records);

}  // namespace SysCommand
