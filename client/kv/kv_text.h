// Text helpers of the kv.dll stand-in, written for the stand-in alone (it
// shares no code with the module, so a fault in one is not hidden by the
// same fault in the other).
//
// - the two line-break escapes of the host's record texts;
// - INI text read into sections of key/value pairs (comments ";" "#", header
//   "[name]", pairs split at the first "=", blanks and tabs trimmed);
// - sectioned record texts read into sections of record lines and written
//   back ("[name]" CR LF, then each record line and CR LF);
// - UTF-8 profile text converted to the host's code page (936 or 950).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/support/profile_pairs.h"

namespace kst_client::kv {

std::string EscapeBreaks(std::string_view text);
std::string UnescapeBreaks(std::string_view text);

// Lines cut at LF, a CR before the LF dropped; an empty text has no lines.
std::vector<std::string> Lines(std::string_view text);
// Blanks and tabs trimmed from both ends: an editor's tab is a blank too.
std::string TrimBlanks(std::string_view text);
// The refusal of a profile file whose last line has no line end
// (client/support/profile_pairs.h).
using support::LastLineWithoutEnd;
using support::WhereCutShort;

struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> pairs;
};
std::vector<IniSection> ParseIni(std::string_view text);

// A section of a sectioned record text: its record lines, each ended by
// CR LF, held as one text.
struct TextSection {
  std::string name;
  std::string body;
};
std::vector<TextSection> ParseSectionedText(std::string_view text);
// "[name]" CR LF and the body, for each section in turn.
std::string ComposeSectionedText(const std::vector<TextSection>& sections);

// The record lines of one section as sent by the module, as a body: the text
// cut at LF (a CR before it goes with it), lines of blanks and tabs alone
// dropped, every other line kept as it stands and ended by CR LF.
std::string RecordText(std::string_view text);
// The same appended to `out`; the bytes it appends are counted first
// (RecordTextSize), so a caller can make room for them once.
void AppendRecordText(std::string& out, std::string_view text);
size_t RecordTextSize(std::string_view text);

// UTF-8 to code page 950 (Big5, simplified characters in their traditional
// forms) or else 936 (GBK); a text that has no form there throws support::CodePageError (client/support/code_page_text.h),
// its text led by `source` (the file it came from) when one is given.
std::string FromUtf8(std::string_view text, int code_page, std::string_view source = "");

}  // namespace kst_client::kv
