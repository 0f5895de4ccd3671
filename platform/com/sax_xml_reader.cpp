#include "platform/com/sax_xml_reader.h"

#include <expat.h>

#include <climits>
#include <string>
#include <string_view>

#include "platform/com/class_factories.h"
#include "platform/process_state.h"
#include "platform/win32/code_pages.h"

namespace {

bool fail_put_content_handler = false;
const bool registered = kst::RegisterReset("sax reader", [] { fail_put_content_handler = false; });

// Expat reads and reports UTF-8; the reader's callers speak UTF-16.
std::string ToUtf8(const char16_t* text, std::size_t length) {
  return kst::win32::FromWide(CP_UTF8, std::u16string_view(text, length));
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
    const std::u16string& qname = r->Wide(name);
    const int local = r->LocalStart();
    r->Deliver(r->handler_->startElement(u"", 0, qname.c_str() + local, Length(qname) - local, qname.c_str(),
                                         Length(qname), nullptr));
  }

  static void XMLCALL OnEnd(void* self, const XML_Char* name) {
    auto* r = static_cast<SaxReader*>(self);
    const std::u16string& qname = r->Wide(name);
    const int local = r->LocalStart();
    r->Deliver(
        r->handler_->endElement(u"", 0, qname.c_str() + local, Length(qname) - local, qname.c_str(), Length(qname)));
  }

  static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
    auto* r = static_cast<SaxReader*>(self);
    const std::u16string& chunk = r->Wide(std::string_view(text, static_cast<std::size_t>(length)));
    r->Deliver(r->handler_->characters(chunk.c_str(), Length(chunk)));
  }

  static void XMLCALL OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* r = static_cast<SaxReader*>(self);
    r->Deliver(SAX_E_NOT_WELL_FORMED);
  }

  // A name or piece of text as the handler takes it. Held in one string for
  // every event, as the handler's pointers need to live only during its call:
  // a document of many elements makes no string for each.
  const std::u16string& Wide(std::string_view text) {
    kst::win32::ToWide(CP_UTF8, text, wide_);
    return wide_;
  }
  // Where the local name starts in the name converted last (after a prefix).
  int LocalStart() const {
    const std::size_t colon = wide_.rfind(u':');
    return colon == std::u16string::npos ? 0 : static_cast<int>(colon + 1);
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
  std::u16string wide_;
};

HRESULT SaxReader::parse(VARIANT input) {
  if (input.vt != VT_BSTR) return E_INVALIDARG;
  if (!handler_) return E_FAIL;
  const UINT length = SysStringLen(input.bstrVal);
  if (length > static_cast<UINT>(INT_MAX) / 3) return E_INVALIDARG;
  const std::string text = ToUtf8(input.bstrVal, length);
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
