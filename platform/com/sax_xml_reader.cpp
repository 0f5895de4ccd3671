#include "platform/com/sax_xml_reader.h"

#include <expat.h>

#include <climits>
#include <string>
#include <string_view>

#include "platform/com/class_factories.h"
#include "platform/process_state.h"

namespace {

bool fail_put_content_handler = false;
const bool registered = kst::RegisterReset("sax reader", [] { fail_put_content_handler = false; });

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(const char16_t* text, std::size_t length) {
  std::string out;
  out.reserve(length + length / 2);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Expat hands over well-formed UTF-8 only.
std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t c;
    int extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if (b < 0xE0) {
      c = b & 0x1F;
      extra = 1;
    } else if (b < 0xF0) {
      c = b & 0x0F;
      extra = 2;
    } else {
      c = b & 0x07;
      extra = 3;
    }
    ++i;
    for (int k = 0; k < extra && i < text.size(); ++k, ++i) c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

int Length(const std::u16string& s) { return static_cast<int>(s.size()); }

class SaxReader final : public ISAXXMLReader {
 public:
  SaxReader() { kst::com::ObjectCreated(); }
  SaxReader(const SaxReader&) = delete;
  SaxReader& operator=(const SaxReader&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_ISAXXMLReader)) return E_NOINTERFACE;
    *object = static_cast<ISAXXMLReader*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT getContentHandler(ISAXContentHandler** handler) override {
    if (!handler) return E_POINTER;
    *handler = handler_;
    if (handler_) handler_->AddRef();
    return S_OK;
  }

  HRESULT putContentHandler(ISAXContentHandler* handler) override {
    if (fail_put_content_handler) return E_FAIL;
    if (!handler) return E_INVALIDARG;
    handler->AddRef();
    if (handler_) handler_->Release();
    handler_ = handler;
    return S_OK;
  }

  HRESULT parse(VARIANT input) override;

 private:
  ~SaxReader() {
    if (handler_) handler_->Release();
    kst::com::ObjectDestroyed();
  }

  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char**) {
    auto* r = static_cast<SaxReader*>(self);
    const std::u16string qname = ToUtf16(name);
    const std::size_t colon = qname.rfind(u':');
    const std::u16string local = colon == std::u16string::npos ? qname : qname.substr(colon + 1);
    r->Deliver(r->handler_->startElement(u"", 0, local.c_str(), Length(local), qname.c_str(), Length(qname), nullptr));
  }

  static void XMLCALL OnEnd(void* self, const XML_Char* name) {
    auto* r = static_cast<SaxReader*>(self);
    const std::u16string qname = ToUtf16(name);
    const std::size_t colon = qname.rfind(u':');
    const std::u16string local = colon == std::u16string::npos ? qname : qname.substr(colon + 1);
    r->Deliver(r->handler_->endElement(u"", 0, local.c_str(), Length(local), qname.c_str(), Length(qname)));
  }

  static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
    auto* r = static_cast<SaxReader*>(self);
    const std::u16string chunk = ToUtf16(std::string_view(text, static_cast<std::size_t>(length)));
    r->Deliver(r->handler_->characters(chunk.c_str(), Length(chunk)));
  }

  static void XMLCALL OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* r = static_cast<SaxReader*>(self);
    r->Deliver(SAX_E_NOT_WELL_FORMED);
  }

  // A failure of the handler ends the parse with that failure.
  void Deliver(HRESULT hr) {
    if (SUCCEEDED(hr) || FAILED(stopped_)) return;
    stopped_ = hr;
    XML_StopParser(parser_, XML_FALSE);
  }

  ULONG refs_ = 0;
  ISAXContentHandler* handler_ = nullptr;
  XML_Parser parser_ = nullptr;
  HRESULT stopped_ = S_OK;
};

HRESULT SaxReader::parse(VARIANT input) {
  if (input.vt != VT_BSTR) return E_INVALIDARG;
  if (!handler_) return E_FAIL;
  const std::string text = ToUtf8(input.bstrVal, SysStringLen(input.bstrVal));
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return E_INVALIDARG;
  // The caller has already turned the bytes into wide text: a declared
  // encoding no longer describes them, so expat is told the real one.
  parser_ = XML_ParserCreate("UTF-8");
  if (!parser_) return E_OUTOFMEMORY;
  stopped_ = S_OK;
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser_, OnText);
  XML_SetStartDoctypeDeclHandler(parser_, OnDoctype);
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);

  HRESULT result = handler_->startDocument();
  if (SUCCEEDED(result)) {
    const XML_Status status = XML_Parse(parser_, text.data(), static_cast<int>(text.size()), XML_TRUE);
    if (FAILED(stopped_))
      result = stopped_;
    else if (status != XML_STATUS_OK)
      result = SAX_E_NOT_WELL_FORMED;
    else
      result = handler_->endDocument();
    if (SUCCEEDED(result)) result = S_OK;
  }
  XML_ParserFree(parser_);
  parser_ = nullptr;
  return result;
}

}  // namespace

namespace kst::com {

HRESULT CreateSAXXMLReader(REFIID iid, void** object) {
  auto* reader = new SaxReader;
  reader->AddRef();
  const HRESULT hr = reader->QueryInterface(iid, object);
  reader->Release();
  return hr;
}

void FailPutContentHandler(bool fail) { fail_put_content_handler = fail; }

}  // namespace kst::com
