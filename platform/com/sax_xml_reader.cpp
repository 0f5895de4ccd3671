#include "platform/com/sax_xml_reader.h"

#include <climits>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/class_factories.h"
#include "platform/process_state.h"
#include "platform/text/xml_parser.h"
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
  void Deliver(HRESULT hr, kst::text::XmlParser& parser) {
    if (SUCCEEDED(hr) || FAILED(stopped_)) return;
    stopped_ = hr;
    parser.Stop();
  }

  ULONG refs_ = 0;
  ISAXContentHandler* handler_ = nullptr;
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
  kst::text::XmlParser parser(kst::text::XmlParser::Names::AsWritten, "UTF-8");
  parser.on_start = [&](std::string_view name, const kst::text::XmlAttributes&) {
    const std::u16string& qname = Wide(name);
    const int local = LocalStart();
    Deliver(handler_->startElement(u"", 0, qname.c_str() + local, Length(qname) - local, qname.c_str(), Length(qname),
                                   nullptr),
            parser);
  };
  parser.on_end = [&](std::string_view name) {
    const std::u16string& qname = Wide(name);
    const int local = LocalStart();
    Deliver(handler_->endElement(u"", 0, qname.c_str() + local, Length(qname) - local, qname.c_str(), Length(qname)),
            parser);
  };
  parser.on_text = [&](std::string_view piece) {
    const std::u16string& chunk = Wide(piece);
    Deliver(handler_->characters(chunk.c_str(), Length(chunk)), parser);
  };
  stopped_ = S_OK;

  HRESULT result = handler_->startDocument();
  if (SUCCEEDED(result)) {
    kst::text::XmlParser::Outcome outcome;
    try {
      outcome = parser.Parse(text);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (FAILED(stopped_))
      result = stopped_;
    else if (outcome != kst::text::XmlParser::Outcome::Complete)
      result = SAX_E_NOT_WELL_FORMED;
    else
      result = handler_->endDocument();
    if (SUCCEEDED(result)) result = S_OK;
  }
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

namespace {
const bool installed = InstallClass(CLSID_SAXXMLReader40, CreateSAXXMLReader, u"Msxml2.SAXXMLReader.4.0");
}  // namespace

}  // namespace kst::com
