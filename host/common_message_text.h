// Common: message texts and the localisation of plain texts and parameter
// tables into the language library's current code page (936 simplified
// Chinese, 950 traditional Chinese, 437 English), asked afresh at each call.
//
// A message code is a text of exactly 7 bytes, or a longer one whose 8th byte
// is a blank (the code and its " ;" arguments); it is looked up whole in the
// language library, and an unknown code comes back unchanged. Any other text
// is a plain text: unchanged under 936, otherwise mapped by the library.
// A conversion that gives "" for a non-empty text falls back to the text
// itself: the user never sees an empty message and a table never loses a
// value.
//
// Only the language library's own faults throw (a missing entry, a failing
// character-set query; see host/txr.h); nothing here catches them.
#pragma once

#include <string>
#include <vector>

#include "core/qv_types.h"

class TIni;
class TIniPlus;

namespace Common {

// `flag` is 1 for information, questions, status texts, captions and list
// items, 0 for error texts; the library receives it inverted.
QVString GetMessageText(const QVString& text, bool flag);
// The text of a message code with its arguments (%1, %2 ...) put in as they
// are: an argument is never split, whatever it holds (the " ;" that
// separates the library's arguments included). The code's text is asked
// with marks for the arguments, which are then put in place of the marks,
// each text once and never read again for marks. An unknown code comes back
// as the code and its arguments.
QVString GetMessageText(const QVString& code, const std::vector<QVString>& args, bool flag);
// The same, for captions, hints and combo-box items.
std::string GetMessageAnsi(const std::string& text, bool flag);

// A plain text in the current code page.
QVString GetMappedText(const QVString& text);
QVString LocalizeText(const QVString& text);

// Big5 to GB under 950; the text unchanged under any other code page.
QVString ConvertBig5ToGB(const QVString& text);

// Every value mapped in place, under any code page but 936. LocalizeIni
// leaves "PBPVCCOD" and "SYPVCLST" alone unless the code page is 950; keys,
// field names and section names are never touched.
void LocalizeIni(TIni& ini);
void LocalizeIniPlus(TIniPlus& ini);

}  // namespace Common
