// Stand-in for txr.dll, the client's language library.
//
// Register() puts the library's 19 exports into the platform's library table
// under "txr.dll", by name: FreeBuffer, UnLoad, GetCurrentCharset,
// GetLanguageName, GetSupportedLanguages, SetCurrentLanguage, GetVCLString,
// GetString, GetMappedString, UpdateResourceDB, GB2Big5, Big52GB, Init,
// GetFieldTransformDef, GetFieldDef, GetInterfaceDef, GetRequestDef,
// GetInterfaceFieldDef, GetRequestInterfaceDef. The entries the module calls
// return 0 on success; a text comes back as a library buffer and a byte
// length, and every buffer must go back through FreeBuffer (counted here).
//
//   GetCurrentCharset(int32_t* cp)                         936, 950 or 437
//   GetString(text, len, cp, 1, flag, char** buf, int* len)
//       the message of the 7-byte code at the start; the arguments after the
//       code ("CODE  ;a ;b" or "CODE a") fill "%1".."%9", and arguments
//       without a place are appended after a blank. Unknown code: 1.
//   GetMappedString(text, len, cp, char** buf, int* len)
//       a look-up of the whole text in the mapping catalogue (the GBK
//       texts of txr/mapped.437.txt): 950 its traditional Big5 form, 437
//       its English name; any other text, and any text under 936, comes
//       back unchanged (result 0).
//   GB2Big5 / Big52GB(text, len, char** buf)   output of the input's length
//   GetVCLString(module, mlen, cp, class, clen, char** buf, int* len)
//       [4-byte little-endian count][bytes] strings, in triples:
//       control, property, content.
//
// The catalogues come from the profile folder (txr_catalogue.h). The
// controls below let tests and the host shell choose the profile, the
// character set, add texts and inject failures; the reset restores the
// defaults and releases buffers a test left behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/txr/txr_catalogue.h"

namespace kst_client::txr {

// Registers the export table of "txr.dll".
void Register();

// The profile folder; default: $KST_PROFILE, else $KST_SOURCE_DIR/profiles/demo.
void SetProfileFolder(std::string folder);
std::string ProfileFolder();

// Overrides the profile's character set (936, 950, 437).
void SetCharset(int code_page);
// The character set GetCurrentCharset reports (the other client libraries
// ask here, without a call of the entry).
int CurrentCharset();

// The English name the mapping catalogue gives a whole text in simplified
// Chinese (UTF-8), as GetMappedString gives it under 437 ("港币" -> "HKD");
// the text itself when the catalogue has no name for it. For the other
// client libraries, which name things as the client's windows do.
std::string EnglishName(std::string_view simplified_utf8);

// The message of `code` in the current character set (936, 950 or 437) as
// UTF-8, its "%1".."%9" the arguments (UTF-8, as Substitute fills them);
// "" when the catalogue has none. For the host, which tells the user at
// start what the user must know in the user's language.
std::string MessageUtf8(const std::string& code, const std::vector<std::string>& args = {});

// Failures to inject: the entry returns a non-zero result.
struct Faults {
  bool charset = false;
  bool get_string = false;
  bool mapped = false;
  bool mapped_empty = false;  // GetMappedString succeeds with length 0
  bool gb2big5 = false;
  bool big52gb = false;
  bool vcl = false;
};
Faults& InjectedFaults();

// Texts added for a test, in code-page bytes, over the profile's.
void SetMessage(int code_page, const std::string& code, const std::string& text);
void AddFormText(int code_page, const std::string& module, const std::string& class_name, FormText text);
// A raw GetVCLString answer for one class (any bytes, for malformed buffers).
void SetRawFormBuffer(const std::string& class_name, std::string bytes);

// Calls of the entries, in order.
struct Call {
  std::string entry;
  std::string text;
  int code_page = 0;
  int one = -1;   // GetString's constant argument
  int flag = -1;  // GetString's flag byte
};
const std::vector<Call>& Calls();
int CallCount(std::string_view entry);
// Whether calls are logged (by default they are, for the tests that read
// them); the host shell, which reads none, keeps none.
void KeepCalls(bool keep);

// Buffers handed out and not yet released; releases of unknown pointers.
int OutstandingBuffers();
int UnknownFrees();

}  // namespace kst_client::txr
