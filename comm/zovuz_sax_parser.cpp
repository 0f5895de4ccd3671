#include "comm/zovuz_sax_parser.h"

#include <memory>

#include "comm/zovuz_sax_handler.h"
#include "core/qv_wide_string.h"
#include "core/string_util.h"
#include "core/utility_charset.h"
#include "host/log.h"
#include "host/txr.h"
#include "platform/com/class_factories.h"
#include "platform/com/sax_xml_reader.h"

namespace ZOVUZSaxParser {
namespace {

bool IsBlank(const QVString& name) { return StringUtil::Trim(name).empty(); }

bool IsHidden(const QVString& name) { return !name.empty() && name.front() == '$' && name.back() == '$'; }

void WriteRecord(std::string& out, const QVString& element, const QVProperty& record) {
  out += "<" + element + ">";
  for (const auto& [name, value] : record) {
    if (IsBlank(name)) continue;
    out += "<" + name + ">";
    out += ToCData(value);
    out += "</" + name + ">";
  }
  out += "</" + element + ">";
}

// The declaration, and the body in the code page the flag names.
QVString Declared(std::string body, bool big5) {
  const bool traditional = Utility::IsTraditionalChineseSystem();
  if (big5 && !traditional) body = Charset::GBToBig5(body);
  if (!big5 && traditional) body = Charset::Big5ToGB(body);
  return QVString(big5 ? "<?xml version=\"1.0\" encoding=\"BIG5\"?>" : "<?xml version=\"1.0\" encoding=\"GBK\"?>") +
         body;
}

void WriteFields(std::string& out, const QVProperty& record) {
  for (const auto& [name, value] : record) out += "<" + name + ">" + ToCData(value) + "</" + name + ">";
}

// <RESPONSE><INFO>..</INFO>, then SUMMARY and DETAIL as the layout writes
// them, then </RESPONSE>. INFO names are written as stored, blanks included.
template <typename WriteSummary, typename WriteDetail>
QVString Response(const QVIniAncestor<QVPropertyVector>& content, bool big5, WriteSummary summary,
                  WriteDetail detail) {
  std::string body = "<RESPONSE><INFO>";
  QVProperty info;
  content.GetProperty(info, "INFO", 0);
  WriteFields(body, info);
  body += "</INFO>";
  if (const auto s = content.find("SUMMARY"); s != content.end() && !s->second.empty()) {
    body += "<SUMMARY>";
    summary(body, s->second.front());
    body += "</SUMMARY>";
  }
  if (const auto d = content.find("DETAIL"); d != content.end()) {
    body += "<DETAIL>";
    detail(body, d->second);
    body += "</DETAIL>";
  }
  body += "</RESPONSE>";
  return Declared(std::move(body), big5);
}

}  // namespace

QVString Marshal(const QVIniAncestor<QVPropertyVector>& content, bool big5) {
  if (!content.IsSectionExist("INFO")) return "";
  const QVString type = content.GetField("INFO", "DATTYP", 0);
  if (type == "0") return MarshalType0(content, big5);
  if (type == "1") return MarshalType1(content, big5);
  if (type == "2") return MarshalType2(content, big5);
  return "";
}

QVString MarshalType0(const QVIniAncestor<QVPropertyVector>& content, bool big5) {
  return Response(
      content, big5, [](std::string& out, const QVProperty& record) { out += ToCData(record.Serialize(" ;")); },
      [](std::string& out, const QVPropertyVector& rows) { out += ToCData(rows.Serialize(" ;", "\r\n")); });
}

QVString MarshalType1(const QVIniAncestor<QVPropertyVector>& content, bool big5) {
  return Response(content, big5, WriteFields, [](std::string& out, const QVPropertyVector& rows) {
    for (const QVProperty& row : rows) {
      out += "<RECORD>";
      WriteFields(out, row);
      out += "</RECORD>";
    }
  });
}

QVString MarshalType2(const QVIniAncestor<QVPropertyVector>& content, bool big5) {
  std::string body = "<ZRKSDKPGK>";
  if (const auto info = content.find("INFO"); info != content.end())
    for (const QVProperty& record : info->second) WriteRecord(body, "INFO", record);
  for (const QVString& name : SectionNames(content)) {
    if (IsBlank(name) || name == "INFO" || IsHidden(name)) continue;
    for (const QVProperty& record : content.at(name)) WriteRecord(body, name, record);
  }
  body += "</ZRKSDKPGK>";
  return Declared(std::move(body), big5);
}

QVString ToCData(const QVString& value) {
  if (value.find_first_of("<>&\"'\n") == std::string::npos) return value;
  // "]]>" would end the section early: its ">" goes into a section of its own.
  return "<![CDATA[" + value.Replace("]]>", "]]]]><![CDATA[>") + "]]>";
}

QVStringVector SectionNames(const QVIniAncestor<QVPropertyVector>& content) {
  QVStringVector names;
  for (const auto& section : content) names.push_back(section.first);
  return names;
}

bool Unmarshal(const std::string& text, QVIniAncestor<QVPropertyVector>& content) {
  ISAXXMLReader* reader = nullptr;
  if (FAILED(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                              reinterpret_cast<void**>(&reader))))
    return false;
  // Released on every path, a failure of the language library below included.
  const std::unique_ptr<ISAXXMLReader, void (*)(ISAXXMLReader*)> held(reader, [](ISAXXMLReader* r) { r->Release(); });
  const int code_page = TXR::GetXmlCodePage();
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_BSTR;
  input.bstrVal = QVWideString::AnsiToBSTR(text.data(), static_cast<int>(text.size()), code_page);
  bool ok = false;
  if (input.bstrVal) {
    auto* handler = new ZOVUZSaxHandler(&content, code_page);
    // Held here until the reader has taken its own reference, so a refused
    // handler is deleted by this Release and an adopted one by the reader's.
    handler->AddRef();
    if (SUCCEEDED(reader->putContentHandler(handler))) {
      ok = SUCCEEDED(reader->parse(input));
      if (!ok) Log::Error(text, "ZOVUZSaxParser:Unmarshal");
    }
    handler->Release();
  }
  VariantClear(&input);
  return ok;
}

}  // namespace ZOVUZSaxParser
