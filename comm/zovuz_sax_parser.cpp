#include "comm/zovuz_sax_parser.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "comm/zovuz_sax_handler.h"
#include "core/qv_wide_string.h"
#include "core/string_util.h"
#include "core/utility_charset.h"
#include "host/log.h"
#include "host/txr.h"
#include "platform/com/class_factories.h"
#include "platform/com/sax_xml_reader.h"
#include "platform/com/sequential_stream.h"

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

// The reply handed to the SAX reader as a stream of wide text (UTF-16,
// little-endian, after its byte-order mark), converted from the code page a
// piece at a time as the reader asks for it: a reply of many rows is never
// held as wide text whole. Each piece ends just after a '>', which no
// character of GBK or Big5 holds as its second byte, so the pieces convert
// as the whole reply would.
class WideReplyStream final : public ISequentialStream {
 public:
  WideReplyStream(std::string_view text, int code_page) : text_(text), code_page_(code_page) {}
  WideReplyStream(const WideReplyStream&) = delete;
  WideReplyStream& operator=(const WideReplyStream&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_ISequentialStream)) return E_NOINTERFACE;
    *object = static_cast<ISequentialStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
    if (!buffer && size) return E_POINTER;
    auto* out = static_cast<unsigned char*>(buffer);
    ULONG given = 0;
    while (given < size) {
      if (at_ == bytes_.size() && !NextPiece()) break;
      const std::size_t n = std::min<std::size_t>(size - given, bytes_.size() - at_);
      std::copy_n(bytes_.data() + at_, n, out + given);
      at_ += n;
      given += static_cast<ULONG>(n);
    }
    if (read) *read = given;
    return given == size ? S_OK : S_FALSE;
  }
  HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

 private:
  ~WideReplyStream() = default;

  // Small: a piece is held as bytes, as wide text and again by the reader
  // while it is read, which for a short list would cost more than its rows.
  static constexpr std::size_t kPieceBytes = 1 << 14;

  // The next piece as bytes (the mark before the first); false at the end.
  bool NextPiece() {
    bytes_.clear();
    at_ = 0;
    if (!marked_) {
      marked_ = true;
      bytes_ = {0xFF, 0xFE};
      return true;
    }
    if (text_.empty()) return false;
    std::size_t end = text_.size();
    if (end > kPieceBytes) {
      const std::size_t close = text_.find('>', kPieceBytes - 1);
      if (close != std::string_view::npos) end = close + 1;
    }
    const QVWideString wide(text_.data(), static_cast<int>(end), code_page_);
    text_.remove_prefix(end);
    bytes_.resize(2 * wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
      bytes_[2 * i] = static_cast<unsigned char>(wide[i] & 0xFF);
      bytes_[2 * i + 1] = static_cast<unsigned char>(wide[i] >> 8);
    }
    return true;
  }

  ULONG refs_ = 1;
  std::string_view text_;
  int code_page_;
  bool marked_ = false;
  std::vector<unsigned char> bytes_;
  std::size_t at_ = 0;
};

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

bool Unmarshal(std::string_view text, QVIniAncestor<QVPropertyVector>& content, const RowSink* rows) {
  ISAXXMLReader* reader = nullptr;
  if (FAILED(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                              reinterpret_cast<void**>(&reader))))
    return false;
  // Released on every path, a failure of the language library below included.
  const std::unique_ptr<ISAXXMLReader, void (*)(ISAXXMLReader*)> held(reader, [](ISAXXMLReader* r) { r->Release(); });
  if (text.empty()) return false;
  const int code_page = TXR::GetXmlCodePage();
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_UNKNOWN;
  input.punkVal = new WideReplyStream(text, code_page);
  bool ok = false;
  auto* handler = new ZOVUZSaxHandler(&content, code_page, rows);
  // Held here until the reader has taken its own reference, so a refused
  // handler is deleted by this Release and an adopted one by the reader's.
  handler->AddRef();
  if (SUCCEEDED(reader->putContentHandler(handler))) {
    ok = SUCCEEDED(reader->parse(input));
    if (!ok) Log::Error(std::string(text), "ZOVUZSaxParser:Unmarshal");
  }
  handler->Release();
  VariantClear(&input);
  return ok;
}

}  // namespace ZOVUZSaxParser
