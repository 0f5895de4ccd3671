// RecordText: records and record lists cut with separators the input
// chooses, lines and escaped pieces.
// Input: field separator NUL record separator NUL text.
#include <string>
#include <vector>

#include "core/qv_ini_plus.h"
#include "core/record_text.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string WithoutCrBeforeLf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

bool HoldsEscape(const std::string& text) {
  return text.find(RecordText::kCrLfEscape) != std::string::npos ||
         text.find(RecordText::kLfEscape) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst_fuzz::Input in(data, size);
  const std::string field_separator = in.Piece();
  const std::string record_separator = in.Piece();
  const std::string text = in.Rest();

  // Lines joined by LF give the text back, less the CR of each CR LF.
  std::vector<std::string> lines;
  RecordText::SplitLines(text, lines);
  FUZZ_CHECK(kst_fuzz::Join(lines, "\n") == WithoutCrBeforeLf(text));

  std::vector<std::string> pieces;
  RecordText::SplitUnescape(text, field_separator, pieces);
  FUZZ_CHECK(pieces.size() == (field_separator.empty() ? 1 : kst_fuzz::CountOf(text, field_separator) + 1));

  // Escaped joining and unescaped splitting undo each other while the
  // separator is one byte that no piece holds and no piece spells an escape.
  if (field_separator.size() == 1 && RecordText::kCrLfEscape.find(field_separator[0]) == std::string::npos &&
      RecordText::kLfEscape.find(field_separator[0]) == std::string::npos) {
    bool plain = true;
    for (const std::string& p : pieces) plain = plain && p.find(field_separator) == std::string::npos && !HoldsEscape(p);
    if (plain) {
      std::vector<std::string> again;
      RecordText::SplitUnescape(RecordText::JoinEscaped(pieces, field_separator, false), field_separator, again);
      FUZZ_CHECK(again == pieces);
    }
  }

  Property record;
  RecordText::ParseRecord(text, record, field_separator);
  VecProperty records;
  RecordText::ParseRecords(text, records, field_separator, record_separator);
  VecProperty rows;
  Property header;
  RecordText::ParseHeaderAndRecords(text, rows, header, field_separator, record_separator);
  QVPropertyVector qv_rows;
  QVProperty qv_header;
  RecordText::ParseHeaderAndRows(text, qv_rows, qv_header, field_separator, record_separator);

  if (!records.empty() && !records[0].empty()) {
    const auto& [key, value] = *records[0].begin();
    FUZZ_CHECK(RecordText::FindRecord(records, key, value, true) == 0);
    FUZZ_CHECK(RecordText::GetMapValue(records[0], key) == value);
  }
  RecordText::AppendRecords(records, records);
  return 0;
}
