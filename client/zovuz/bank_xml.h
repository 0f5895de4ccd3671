// The simulated bank host's own XML: the reader of the request packages it
// receives and the writer of its replies. It shares no code with the
// module's writer and reader, so a fault in one is not hidden by the same
// fault in its peer.
//
// Reading: the bytes are decoded by the declared encoding ("GBK" or "BIG5",
// any case) into UTF-8 and parsed with expat; bytes that are no text of that
// encoding fail the read. Depth 1 is the envelope (any
// name), each depth-2 element one record of the section of that name, each
// depth-3 element one field; character data of a field is joined whole.
// Anything else (no or another declared encoding, an element deeper than a
// field, text that is not well-formed) makes the read fail with a reason.
//
// Writing: the package layout, "ZRKSDKPGK" envelope, one element per record
// in the order given, values escaped as entities (& < > and CR; a control
// byte XML cannot carry at all, such as 0x0B, becomes "?"), the whole
// text in GBK or Big5 with the matching declaration, converted name by name
// and value by value (a reply of 50,000 rows is never held in UTF-8 or
// UTF-16 beside its bytes). Text goes in and comes out as UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kst_client::zovuz {

using BankFields = std::vector<std::pair<std::string, std::string>>;

struct BankRecord {
  std::string section;
  BankFields fields;

  // The value of a field; "" when absent (the last one of a repeated name).
  std::string Get(std::string_view field) const;
};

using BankPackage = std::vector<BankRecord>;

struct ReadResult {
  bool ok = false;
  BankPackage package;
  std::string encoding;  // the declared one, upper case
  std::string error;     // why the read failed
};

ReadResult ReadPackage(std::string_view bytes);

// code_page 950 writes Big5, anything else GBK.
std::string WritePackage(const BankPackage& package, int code_page);
// The same with records written already (AppendRecord, the same code page)
// after the package's own: the text of those becomes the package's, the
// rest written around it, not copied beside it.
std::string WritePackage(const BankPackage& package, int code_page, std::string&& written);
// One record as WritePackage writes it, appended to `xml`.
void AppendRecord(std::string& xml, const BankRecord& record, int code_page);

// UTF-8 to the code page (950 Big5 with simplified characters mapped to
// traditional ones, else GBK) and back, for texts shown to a person (the
// replies, error texts): what has no form becomes '?'.
std::string Utf8ToCodePage(std::string_view text, int code_page);
std::string CodePageToUtf8(std::string_view text, int code_page);

}  // namespace kst_client::zovuz
