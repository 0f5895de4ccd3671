// TXR: the module's wrappers of the language library txr.dll (localised
// texts, the current character set, GB <-> Big5).
//
// Every wrapper fetches its entry from EasyCom::EntryPoints ("TXR" + entry
// name, bound at start-up) at each call; a missing entry throws
// TException("Get function address failed for <name> in TXR."). A text the
// library returns is copied (exactly the returned length) and its buffer goes
// back through the library's FreeBuffer on every path. Apart from a missing
// entry and a failing character-set query ("Get current charset failed."),
// nothing throws: a failing library falls back to the input text, an empty
// text or an empty QVIniPlus, as each wrapper says.
//
// Code pages: 936 simplified Chinese (GBK, the default), 950 traditional
// Chinese (Big5), 437 English. The current one is asked afresh at every call.
#pragma once

#include <string>

#include "core/qv_types.h"

namespace TXR {

inline constexpr int kCodePageEnglish = 437;
inline constexpr int kCodePageGBK = 936;
inline constexpr int kCodePageBig5 = 950;

int GetCurrentCharset();

// The control texts of a window class: one section per control, one record
// {control, property, content} per text, in the library's order. out is
// replaced; it is empty when the library fails or has no texts.
void GetVCLString(QVIniPlus& out, const std::string& module, int charset, const std::string& className);
void GetVCLString(QVIniPlus& out, const std::string& module, const std::string& className);
// The module "Kestrum" in the current character set.
void GetVCLStrings(QVIniPlus& out, const std::string& className);

// The message text of a message code (exactly 7 bytes, or a blank as the 8th
// byte: the code and its " ;" arguments, passed whole); any other text, an
// unknown code or an empty answer gives the text unchanged. The flag goes to
// the library as it is.
std::string GetString(const std::string& text, int charset, bool flag);
std::string GetString(const std::string& text, bool flag);

// The text in the given code page: unchanged under 936 (no library call);
// the library's mapping (possibly empty); when that fails, GB2Big5 under 950
// and the text unchanged otherwise.
std::string GetMappedString(const std::string& text, int charset);
std::string GetMappedString(const std::string& text);

// GB <-> Big5 of the same length; "" when the library fails.
std::string GB2Big5(const std::string& text);
std::string Big52GB(const std::string& text);

// The code page of the XML exchange: 950 under 950, else 936.
int GetXmlCodePage();

}  // namespace TXR
