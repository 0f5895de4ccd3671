#include "client/zovuz/bank_xml.h"

#include <expat.h>

#include <stdexcept>

#include "client/support/code_page_text.h"

namespace kst_client::zovuz {
namespace {

using support::Loss;

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The encoding named in the XML declaration; "" when there is none.
std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 5) != "<?xml") return "";
  const std::size_t end = bytes.find("?>");
  if (end == std::string_view::npos) return "";
  const std::string_view decl = bytes.substr(0, end);
  const std::size_t at = decl.find("encoding=");
  if (at == std::string_view::npos || at + 10 > decl.size()) return "";
  const char quote = decl[at + 9];
  if (quote != '"' && quote != '\'') return "";
  const std::size_t close = decl.find(quote, at + 10);
  if (close == std::string_view::npos) return "";
  return Upper(std::string(decl.substr(at + 10, close - at - 10)));
}

struct Reader {
  XML_Parser parser = nullptr;
  int depth = 0;
  BankPackage package;
  std::string field;
  std::string text;
  std::string error;

  void Fail(std::string why) {
    if (error.empty()) error = std::move(why);
    XML_StopParser(parser, XML_FALSE);
  }

  static void XMLCALL Start(void* self, const XML_Char* name, const XML_Char**) {
    auto* r = static_cast<Reader*>(self);
    ++r->depth;
    if (r->depth == 2) {
      r->package.push_back({name, {}});
    } else if (r->depth == 3) {
      r->field = name;
      r->text.clear();
    } else if (r->depth > 3) {
      r->Fail(std::string("element nested in field ") + r->field);
    }
  }

  static void XMLCALL End(void* self, const XML_Char*) {
    auto* r = static_cast<Reader*>(self);
    if (r->depth == 3) r->package.back().fields.emplace_back(r->field, r->text);
    --r->depth;
  }

  static void XMLCALL Text(void* self, const XML_Char* s, int length) {
    auto* r = static_cast<Reader*>(self);
    if (r->depth == 3) r->text.append(s, static_cast<std::size_t>(length));
  }

  static void XMLCALL Doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<Reader*>(self)->Fail("document type declarations are not accepted");
  }
};

// A text of the package (a name or a value, UTF-8) appended in the code
// page, a value's & < > and CR as entities and every control byte XML
// cannot carry, even as an entity, as "?". Text by text, so the package is
// never held in UTF-8 or UTF-16 beside its bytes. Escaping after the
// conversion gives the bytes escaping before it would: these are ASCII,
// and no byte below 0x40 is the second byte of a GBK or Big5 character.
void Append(std::string& out, std::string_view text, int code_page, bool escape) {
  std::string converted;
  if (!IsAscii(text)) {
    converted = Utf8ToCodePage(text, code_page);
    text = converted;
  }
  if (!escape) {
    out += text;
    return;
  }
  // The bytes between two that are escaped go on at once: a list of many
  // rows is mostly such runs.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '\r': entity = "&#13;"; break;
      case '\t':
      case '\n': continue;
      default:
        if (static_cast<unsigned char>(text[i]) >= 0x20) continue;
        entity = "?";
    }
    out.append(text.data() + run, i - run);
    out += entity;
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

void Tag(std::string& out, const char* open, std::string_view name, int code_page) {
  out += open;
  Append(out, name, code_page, false);
  out += '>';
}

}  // namespace

std::string BankRecord::Get(std::string_view field) const {
  std::string value;
  for (const auto& [name, v] : fields)
    if (name == field) value = v;
  return value;
}

std::string Utf8ToCodePage(std::string_view text, int code_page) {
  if (IsAscii(text)) return std::string(text);
  return support::SimplifiedUtf8ToCodePage(code_page == 950 ? 950 : 936, text, Loss::kQuestionMark);
}

std::string CodePageToUtf8(std::string_view text, int code_page) {
  if (IsAscii(text)) return std::string(text);
  return support::CodePageToUtf8(code_page == 950 ? 950 : 936, text, Loss::kQuestionMark);
}

ReadResult ReadPackage(std::string_view bytes) {
  ReadResult result;
  result.encoding = DeclaredEncoding(bytes);
  int code_page = 0;
  if (result.encoding == "GBK") code_page = 936;
  if (result.encoding == "BIG5") code_page = 950;
  if (code_page == 0) {
    result.error = result.encoding.empty() ? "no declared encoding" : "unknown encoding " + result.encoding;
    return result;
  }
  std::string utf8;
  try {
    utf8 = IsAscii(bytes) ? std::string(bytes) : support::CodePageToUtf8(code_page, bytes);
  } catch (const support::CodePageError& e) {
    result.error = e.what();
    return result;
  }
  Reader reader;
  reader.parser = XML_ParserCreate("UTF-8");
  if (!reader.parser) {
    result.error = "out of memory";
    return result;
  }
  XML_SetUserData(reader.parser, &reader);
  XML_SetElementHandler(reader.parser, Reader::Start, Reader::End);
  XML_SetCharacterDataHandler(reader.parser, Reader::Text);
  XML_SetStartDoctypeDeclHandler(reader.parser, Reader::Doctype);
  const XML_Status status = XML_Parse(reader.parser, utf8.data(), static_cast<int>(utf8.size()), XML_TRUE);
  if (status != XML_STATUS_OK && reader.error.empty())
    reader.error = std::string(XML_ErrorString(XML_GetErrorCode(reader.parser))) + " at line " +
                   std::to_string(XML_GetCurrentLineNumber(reader.parser));
  XML_ParserFree(reader.parser);
  result.ok = reader.error.empty();
  result.error = reader.error;
  result.package = std::move(reader.package);
  return result;
}

void AppendRecord(std::string& xml, const BankRecord& record, int code_page) {
  code_page = code_page == 950 ? 950 : 936;
  Tag(xml, "<", record.section, code_page);
  for (const auto& [name, value] : record.fields) {
    Tag(xml, "<", name, code_page);
    Append(xml, value, code_page, true);
    Tag(xml, "</", name, code_page);
  }
  Tag(xml, "</", record.section, code_page);
}

std::string WritePackage(const BankPackage& package, int code_page) {
  return WritePackage(package, code_page, std::string());
}

std::string WritePackage(const BankPackage& package, int code_page, std::string&& written) {
  code_page = code_page == 950 ? 950 : 936;
  // Room for the whole package at once: names and values, about as long in
  // the code page as in UTF-8, and the tags around them.
  std::size_t room = 64;
  for (const BankRecord& record : package) {
    room += 2 * record.section.size() + 5;
    for (const auto& [name, value] : record.fields) room += 2 * name.size() + value.size() + 5;
  }
  std::string xml;
  xml.reserve(room + room / 16);
  xml += code_page == 950 ? "<?xml version=\"1.0\" encoding=\"BIG5\"?>" : "<?xml version=\"1.0\" encoding=\"GBK\"?>";
  xml += "<ZRKSDKPGK>";
  for (const BankRecord& record : package) AppendRecord(xml, record, code_page);
  if (!written.empty() && written.capacity() >= written.size() + xml.size() + 16) {
    // In the room the written text keeps before it: not a second copy of it.
    written.insert(0, xml);
    xml = std::move(written);
  } else {
    xml += written;
  }
  xml += "</ZRKSDKPGK>";
  return xml;
}

}  // namespace kst_client::zovuz
