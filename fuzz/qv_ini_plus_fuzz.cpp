// QVIniPlus, the maker's sectioned record text of every request and reply,
// and its record readers. What Serialize writes, Parse reads back into the
// same container; a record line read and written again stays as written;
// the records held packed (RecordBook) read and write as the records do.
// Input: first byte (reader choice), then field separator NUL record
// separator NUL text.
#include <string>
#include <string_view>

#include "core/qv_ini_plus.h"
#include "core/qv_property.h"
#include "core/qv_property_vector.h"
#include "core/record_book.h"
#include "fuzz/fuzz_support.h"

namespace {

// A record line that Parse would read as a comment or as a section's
// header (its first byte past blanks and tabs a "#", ";" or "["), or a key
// or value that its own text cannot carry, makes the written text mean
// something else; the format has no escape for those, so no round trip is
// promised.
bool Writable(const QVIniPlus& ini) {
  for (const auto& [name, records] : ini) {
    if (name.find_first_of("]\r\n") != std::string::npos) return false;
    for (const QVProperty& record : records) {
      if (record.empty()) return false;
      const std::string line = record.Serialize();
      const std::size_t first = line.find_first_not_of(" \t");
      if (line.size() < 2) return false;
      if (first != std::string::npos && std::string_view("#;[").find(line[first]) != std::string_view::npos)
        return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst_fuzz::Input in(data, size);
  const std::uint8_t choice = in.Byte();
  const std::string field_separator = in.Piece();
  const std::string record_separator = in.Piece();
  const std::string text = in.Rest();

  QVIniPlus ini;
  ini.Parse(text);
  const std::string written = ini.Serialize();
  QVIniPlus again;
  again.Parse(written);
  if (Writable(ini)) FUZZ_CHECK(again.Serialize() == written);

  for (const auto& [name, records] : ini) {
    FUZZ_CHECK(ini.GetSectionSize(name) == static_cast<std::int32_t>(records.size()));
    if (!records.empty() && !records[0].empty())
      FUZZ_CHECK(ini.GetField(name, records[0].begin()->first, 0) == records[0].begin()->second);
  }

  QVProperty record(text);
  const std::string line = record.Serialize();
  FUZZ_CHECK(QVProperty(line).Serialize() == line);
  QVProperty fields;
  fields.ParseFields(text, field_separator);

  QVPropertyVector rows;
  rows.Parse(text, field_separator, record_separator, choice & 1);
  QVPropertyVector lines;
  lines.ParseLines(text);
  const std::string rowsText = rows.Serialize(field_separator, record_separator, choice & 2);

  // The same records held packed read and write as the records do.
  RecordBook book;
  book.ParseLines(text);
  FUZZ_CHECK(book == lines);
  FUZZ_CHECK(book.Serialize() == lines.Serialize());
  const RecordBook packed(rows);
  FUZZ_CHECK(packed == rows);
  FUZZ_CHECK(packed.Serialize(field_separator, record_separator, choice & 2) == rowsText);
  return 0;
}
