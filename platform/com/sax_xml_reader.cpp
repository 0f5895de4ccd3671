#include "platform/com/sax_xml_reader.h"

#include <climits>
#include <memory>
#include <new>
#include <optional>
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

// Expat reads and reports UTF-8; the reader's callers speak UTF-16. The
// document goes to expat in pieces of UTF-8, each converted from the next
// units of the wide text, so that neither the document's UTF-8 nor expat's
// copy of it is ever held whole.
constexpr std::size_t kPieceUnits = 1 << 15;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// The wide text of a document, from a BSTR or from a stream, as pieces of
// UTF-8. A surrogate pair is never cut between two pieces, so the pieces
// read as the whole text converted at once.
class WideSource {
 public:
  explicit WideSource(std::u16string_view text) : text_(text) {}
  explicit WideSource(ISequentialStream* stream) : stream_(stream) {}

  // The stream's byte-order mark read: false (nothing read on) when the
  // stream does not start with FF FE, or its Read failed (failure()).
  bool ReadMark() {
    unsigned char mark[2] = {};
    ULONG got = 0;
    for (ULONG at = 0; at < 2; at += got) {
      got = 0;
      const HRESULT hr = stream_->Read(mark + at, 2 - at, &got);
      if (FAILED(hr)) failure_ = hr;
      if (FAILED(hr) || got == 0) return false;
    }
    return mark[0] == 0xFF && mark[1] == 0xFE;
  }

  // The next piece of UTF-8; empty at the end (or on a failing Read).
  std::string_view Next() {
    wide_.clear();
    if (carried_) wide_.push_back(*std::exchange(carried_, std::nullopt));
    if (stream_) {
      ReadUnits();
    } else {
      const std::u16string_view piece = text_.substr(0, kPieceUnits);
      text_.remove_prefix(piece.size());
      wide_.append(piece);
    }
    const bool more = stream_ ? !ended_ : !text_.empty();
    if (more && !wide_.empty() && IsHighSurrogate(wide_.back())) {
      carried_ = wide_.back();
      wide_.pop_back();
    }
    utf8_.clear();
    kst::win32::AppendFromWide(CP_UTF8, wide_, utf8_);
    // A piece that held only a carried unit is not the end.
    if (utf8_.empty() && more) return Next();
    return utf8_;
  }

  HRESULT failure() const { return failure_; }

 private:
  // Up to a piece's units from the stream, a byte of a unit cut by Read
  // kept for the next.
  void ReadUnits() {
    bytes_.resize(2 * kPieceUnits);
    std::size_t have = odd_ ? 1 : 0;
    if (odd_) bytes_[0] = static_cast<char>(*std::exchange(odd_, std::nullopt));
    while (!ended_ && have < bytes_.size()) {
      ULONG got = 0;
      const HRESULT hr = stream_->Read(bytes_.data() + have, static_cast<ULONG>(bytes_.size() - have), &got);
      if (FAILED(hr)) failure_ = hr;
      if (FAILED(hr) || got == 0) ended_ = true;
      have += got;
    }
    if (have % 2) odd_ = static_cast<unsigned char>(bytes_[--have]);
    for (std::size_t at = 0; at < have; at += 2)
      wide_.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes_[at]) |
                                            static_cast<unsigned char>(bytes_[at + 1]) << 8));
  }

  std::u16string_view text_;
  ISequentialStream* stream_ = nullptr;
  bool ended_ = false;
  HRESULT failure_ = S_OK;
  std::optional<char16_t> carried_;
  std::optional<unsigned char> odd_;  // a lone last byte is no unit: dropped at the end
  std::string bytes_;
  std::u16string wide_;
  std::string utf8_;
};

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
  if (input.vt != VT_BSTR && input.vt != VT_UNKNOWN) return E_INVALIDARG;
  if (!handler_) return E_FAIL;
  ISequentialStream* stream = nullptr;
  if (input.vt == VT_UNKNOWN &&
      (!input.punkVal || FAILED(input.punkVal->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&stream)))))
    return E_INVALIDARG;
  // The stream is held until the parse ends.
  const std::unique_ptr<ISequentialStream, void (*)(ISequentialStream*)> held(stream, [](ISequentialStream* s) {
    if (s) s->Release();
  });
  WideSource source = stream ? WideSource(stream)
                             : WideSource(std::u16string_view(input.bstrVal, SysStringLen(input.bstrVal)));
  if (stream && !source.ReadMark()) return FAILED(source.failure()) ? source.failure() : E_INVALIDARG;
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
      outcome = parser.Parse([&source] { return source.Next(); });
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (FAILED(stopped_))
      result = stopped_;
    else if (FAILED(source.failure()))
      result = source.failure();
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
