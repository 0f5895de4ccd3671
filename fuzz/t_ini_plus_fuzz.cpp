// TIniPlus, the wire text exchanged with the communication library, other
// modules and host items, in both reading modes. What ToStream writes,
// LoadStream reads back into the same sections and records; one record line
// read and written again stays as written.
// Input: first byte (bit 0: raw line breaks), field separator NUL text.
#include <string>

#include "core/t_ini_plus.h"
#include "fuzz/fuzz_support.h"

namespace {

// The text has no way to carry some things the reader can produce: an
// empty record (a line without any field; its written form " ;" reads as a
// comment), a line break in a key or a section name (the reader unescapes
// whole lines, the writer escapes values only), a key that begins with a
// blank (the first key of a line loses it when the line is trimmed), and an
// empty section (the reader creates the last section only when it has
// records). No round trip is promised for those.
bool Writable(TIniPlus& ini) {
  for (const std::string& name : ini.ListSectionName()) {
    if (name.find_first_of("\r\n") != std::string::npos || ini[name].empty()) return false;
    for (const Property& record : ini[name]) {
      if (record.empty()) return false;
      for (const auto& field : record)
        if (field.first.find_first_of("\r\n") != std::string::npos || field.first.rfind(' ', 0) == 0) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst_fuzz::Input in(data, size);
  const bool raw_breaks = in.Byte() & 1;
  const std::string separator = in.Piece();
  const std::string text = in.Rest();

  TIniPlus ini;
  ini.LoadStream(text, raw_breaks);
  const std::string written = ini.ToStream();
  if (Writable(ini)) {
    TIniPlus again;
    again.LoadStream(written);
    FUZZ_CHECK(again.ToStream() == written);
    FUZZ_CHECK(again.size() == ini.size());
    TIniPlus raw_again;
    raw_again.LoadStream(written, true);
    FUZZ_CHECK(raw_again.ToStream() == written);
  }

  for (const std::string& name : ini.ListSectionName()) {
    VecProperty& records = ini[name];
    FUZZ_CHECK(ini.GetSectionSize(name) == static_cast<std::int32_t>(records.size()));
    if (!records.empty() && !records[0].empty())
      FUZZ_CHECK(ini.GetField(name, records[0].begin()->first, 0) == records[0].begin()->second);
  }
  ini.Add(ini);

  TIniPlus::StringList pieces;
  ini.ParseString(text, separator, pieces);
  Property record;
  ini.ParseString(text, record, separator);
  ini.ToString(record, separator, true);
  // The record line of the wire, with its own separator.
  Property wire_record;
  ini.ParseString(text, wire_record, " ;");
  const std::string line = ini.ToString(wire_record, " ;", true);
  Property record_again;
  ini.ParseString(line, record_again, " ;");
  FUZZ_CHECK(ini.ToString(record_again, " ;", true) == line);
  ini.ReplaceRetChar(text, "<+Rx7Ytsc/>", "<+Nx7Ytsc/>");
  return 0;
}
