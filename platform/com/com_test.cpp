/*
 * Tests the COM layer: per-thread initialisation and creation failures, the freeing of strings by
 * VariantClear, the SAX reader's references to its content handler, and the events the reader
 * delivers for strings and byte streams. Recorder writes each callback as a short token ("[",
 * "<name", "'text'", ">name", "]"), and Joined puts them in one string, so each case compares a
 * single string. ComTest initialises COM before each test and uninitialises after it; the two
 * plain TESTs run without it. ByteStream and WideBytes feed the reader UTF-16 little-endian bytes
 * in chosen cuts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/com/class_factories.h"
#include "platform/com/sax_xml_reader.h"
#include "platform/com/sequential_stream.h"
#include "platform/com/variant.h"

namespace {

// Records every event as a line: "<name", ">name", "'chunk'".
class Recorder final : public ISAXContentHandler {
 public:
  std::vector<std::u16string> events;
  // What every startElement answers unless the name is fail_at; a success code other than S_OK
  // must not stop the parse.
  HRESULT answer_start = S_OK;
  std::u16string fail_at;  // startElement of this name answers E_FAIL
  // Counts the references the reader holds; Release never deletes, since each recorder lives on
  // the stack.
  ULONG refs = 0;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT putDocumentLocator(ISAXLocator*) override { return S_OK; }
  HRESULT startDocument() override {
    events.push_back(u"[");
    return S_OK;
  }
  HRESULT endDocument() override {
    events.push_back(u"]");
    return S_OK;
  }
  HRESULT startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT endPrefixMapping(const WCHAR*, int) override { return S_OK; }
  HRESULT startElement(const WCHAR*, int, const WCHAR* local, int local_length, const WCHAR*, int,
                       ISAXAttributes*) override {
    const std::u16string name(local, static_cast<std::size_t>(local_length));
    events.push_back(u"<" + name);
    // fail_at wins over answer_start.
    return name == fail_at ? E_FAIL : answer_start;
  }
  HRESULT endElement(const WCHAR*, int, const WCHAR* local, int local_length, const WCHAR*, int) override {
    events.push_back(u">" + std::u16string(local, static_cast<std::size_t>(local_length)));
    return S_OK;
  }
  HRESULT characters(const WCHAR* chars, int length) override {
    events.push_back(u"'" + std::u16string(chars, static_cast<std::size_t>(length)) + u"'");
    return S_OK;
  }
  HRESULT ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
  HRESULT processingInstruction(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
  HRESULT skippedEntity(const WCHAR*, int) override { return S_OK; }
};

// Uses EXPECT rather than ASSERT so the helper can return a value; on failure it returns the null
// the creation left.
ISAXXMLReader* NewReader() {
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, &object), S_OK);
  return static_cast<ISAXXMLReader*>(object);
}

HRESULT Parse(ISAXXMLReader* reader, const std::u16string& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  // The length is passed explicitly, so the string keeps any NULs; VariantClear frees it, keeping
  // the string count balanced.
  v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  const HRESULT hr = reader->parse(v);
  VariantClear(&v);
  return hr;
}

std::u16string Joined(const std::vector<std::u16string>& events) {
  std::u16string out;
  // Every token is followed by one blank, so each expected string ends in a space.
  for (const auto& e : events) out += e + u" ";
  return out;
}

struct ComTest : ::testing::Test {
  // A leftover initialisation on the thread would make this answer S_FALSE and fail the test.
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

TEST(Com, CreationNeedsInitialisationOnTheThread) {
  // Starts non-null to show that the failure clears it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // The nested call answers S_FALSE and needs its own CoUninitialize, hence two below before the
  // thread is uninitialised.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  CoUninitialize();
  EXPECT_TRUE(kst::com::IsInitialized());
  CoUninitialize();
  EXPECT_FALSE(kst::com::IsInitialized());
}

TEST_F(ComTest, CreationFailuresLeaveNoObject) {
  const CLSID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  // A registered class asked for an interface it lacks fails inside the factory, and the object
  // stays null.
  EXPECT_EQ(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_ISAXContentHandler, &object),
            E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  kst::com::FailCreation(CLSID_SAXXMLReader40, E_OUTOFMEMORY);
  EXPECT_EQ(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, &object), E_OUTOFMEMORY);
  EXPECT_EQ(object, nullptr);
  // No object outlives any of the three failures.
  EXPECT_EQ(kst::com::LiveObjects(), 0);
}

TEST(Variant, ClearFreesTheStringOnce) {
  const int before = kst::com::LiveBstrCount();
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(u"abc", 3);
  EXPECT_EQ(kst::com::LiveBstrCount(), before + 1);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(kst::com::LiveBstrCount(), before);
  // An unrecognised type tag is refused.
  v.vt = 77;
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
}

TEST_F(ComTest, ReaderHoldsTheHandlerUntilItsLastRelease) {
  Recorder handler;
  ISAXXMLReader* reader = NewReader();
  EXPECT_EQ(kst::com::LiveObjects(), 1);
  // A null handler is refused without taking a reference.
  EXPECT_EQ(reader->putContentHandler(nullptr), E_INVALIDARG);
  EXPECT_EQ(reader->putContentHandler(&handler), S_OK);
  // The reader holds exactly one reference, and releasing the reader drops it and ends the
  // reader's life.
  EXPECT_EQ(handler.refs, 1u);
  reader->Release();
  EXPECT_EQ(handler.refs, 0u);
  EXPECT_EQ(kst::com::LiveObjects(), 0);

  kst::com::FailPutContentHandler(true);
  reader = NewReader();
  // A refused handler is left with no reference.
  EXPECT_TRUE(FAILED(reader->putContentHandler(&handler)));
  EXPECT_EQ(handler.refs, 0u);
  reader->Release();
}

struct EventCase {
  const char* name;
  std::u16string xml;
  std::u16string events;
  HRESULT result = S_OK;
};

// Events delivered up to the end, or up to a fault, which fails the parse.
TEST_F(ComTest, EventsOfDocuments) {
  // Each failing case lists the events sent before the fault, with no closing "]"; an empty or
  // refused document still gets startDocument.
  const EventCase cases[] = {
      {"declared encoding ignored, wide text read as it is", u"<?xml version=\"1.0\" encoding=\"GBK\"?><R>\u6C47</R>",
       u"[ <R '\u6C47' >R ] "},
      {"local names only, attributes dropped", u"<p:R xmlns:p=\"u\"><p:A k=\"v\">x</p:A></p:R>",
       u"[ <R <A 'x' >A >R ] "},
      {"an entity is a chunk of its own", u"<R>A&amp;B</R>", u"[ <R 'A' '&' 'B' >R ] "},
      {"CDATA arrives as characters", u"<R><![CDATA[<a&b>]]></R>", u"[ <R '<a&b>' >R ] "},
      {"a line break is a chunk of its own, CR LF and CR become LF", u"<R>a\r\nb\rc</R>",
       u"[ <R 'a' '\n' 'b' '\n' 'c' >R ] "},
      {"line breaks inside CDATA too", u"<R><![CDATA[a\r\nb]]></R>", u"[ <R 'a' '\n' 'b' >R ] "},
      {"a lone surrogate is a replacement character", std::u16string(u"<R>a") + char16_t(0xD800) + u"b</R>",
       u"[ <R 'a\uFFFDb' >R ] "},
      {"cut off", u"<R><A>1</A><B>2", u"[ <R <A '1' >A <B '2' ", SAX_E_NOT_WELL_FORMED},
      {"mismatched end", u"<R><A>1</B></R>", u"[ <R <A '1' ", SAX_E_NOT_WELL_FORMED},
      {"empty text", u"", u"[ ", SAX_E_NOT_WELL_FORMED},
      {"a document type is refused", u"<!DOCTYPE R [<!ENTITY e \"x\">]><R>&e;</R>", u"[ ", SAX_E_NOT_WELL_FORMED},
  };
  // A new reader and recorder for each case, so no events carry over.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder handler;
    ISAXXMLReader* reader = NewReader();
    reader->putContentHandler(&handler);
    EXPECT_EQ(Parse(reader, c.xml), c.result);
    EXPECT_EQ(Joined(handler.events), c.events);
    reader->Release();
  }
}

TEST_F(ComTest, OnlyAFailureCodeOfTheHandlerStopsTheParse) {
  Recorder handler;
  // S_FALSE is a success code, so the parse goes on to the end and answers S_OK.
  handler.answer_start = S_FALSE;
  ISAXXMLReader* reader = NewReader();
  reader->putContentHandler(&handler);
  EXPECT_EQ(Parse(reader, u"<R><A>1</A><B>2</B></R>"), S_OK);
  EXPECT_EQ(Joined(handler.events), u"[ <R <A '1' >A <B '2' >B >R ] ");

  // The same reader parses again; the failure of startElement for A stops it at once, without
  // endDocument, and its E_FAIL becomes the parse's result.
  handler.events.clear();
  handler.fail_at = u"A";
  EXPECT_EQ(Parse(reader, u"<R><A>1</A><B>2</B></R>"), E_FAIL);
  EXPECT_EQ(Joined(handler.events), u"[ <R <A ");
  reader->Release();
}

// The bytes of a stream handed over `step` at a time (S_OK while any are
// left, S_FALSE with none at the end); E_FAIL once `fail_at` bytes are read.
class ByteStream final : public ISequentialStream {
 public:
  ByteStream(std::string bytes, std::size_t step) : bytes_(std::move(bytes)), step_(step) {}
  std::size_t fail_at = std::string::npos;
  ULONG refs = 0;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_ISequentialStream)) return E_NOINTERFACE;
    *object = static_cast<ISequentialStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
    // Checked before reading: with fail_at 12 and step 6, reads end at bytes 6 and 12, and the
    // third read fails.
    if (at_ >= fail_at) return E_FAIL;
    // The smallest of the asked size, the step and what is left; at the end this is 0 and the
    // answer S_FALSE.
    const std::size_t n = std::min({static_cast<std::size_t>(size), step_, bytes_.size() - at_});
    bytes_.copy(static_cast<char*>(buffer), n, at_);
    at_ += n;
    *read = static_cast<ULONG>(n);
    return n ? S_OK : S_FALSE;
  }
  HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

 private:
  std::string bytes_;
  std::size_t step_;
  std::size_t at_ = 0;
};

// UTF-16 little-endian bytes, after the byte-order mark unless told not to.
std::string WideBytes(const std::u16string& text, bool mark = true) {
  // FF FE is the byte-order mark of UTF-16 little-endian.
  std::string bytes = mark ? "\xFF\xFE" : "";
  for (char16_t unit : text) {
    // Low byte first, then high byte.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

HRESULT ParseStream(ISAXXMLReader* reader, ByteStream& stream) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  // Put in without AddRef: the test owns the stream, so its refs count shows only the reader's
  // references.
  v.punkVal = &stream;
  return reader->parse(v);
}

// A stream of wide text reads as the same text in a string, whatever its
// reads cut (here every 7 bytes: units and surrogate pairs cut between
// reads), also where the reader's own pieces meet a pair; the reader holds
// the stream only while it parses. A failing read stops the parse with its
// code; a stream without the byte-order mark, or an object that is no
// stream, is refused before any event.
TEST_F(ComTest, AStreamOfWideTextReadsAsTheTextInAString) {
  // Past the reader's first piece of 32,768 units, a pair across its end.
  const std::u16string text = u"<R>" + std::u16string(32764, u'a') + u"\U0001F600b&amp;\r\nc</R>";
  // Joins only the character chunks, so the comparison ignores where the reader cuts the text.
  const auto characters = [](const Recorder& handler) {
    std::u16string joined;
    for (const auto& e : handler.events)
      if (e.front() == u'\'') joined += e.substr(1, e.size() - 2);
    return joined;
  };
  // The entity decodes to "&", CR LF becomes LF, and the surrogate pair arrives whole.
  const std::u16string expected = std::u16string(32764, u'a') + u"\U0001F600b&\nc";
  {
    Recorder handler;
    ISAXXMLReader* reader = NewReader();
    reader->putContentHandler(&handler);
    EXPECT_EQ(Parse(reader, text), S_OK);
    EXPECT_EQ(characters(handler), expected);
    // Seven-byte reads split units and pairs; a step of 1 << 20 delivers the whole stream in one
    // read.
    for (const std::size_t step : {std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE(step);
      handler.events.clear();
      ByteStream stream(WideBytes(text), step);
      EXPECT_EQ(ParseStream(reader, stream), S_OK);
      EXPECT_EQ(characters(handler), expected);
      EXPECT_EQ(handler.events.front(), u"[");
      EXPECT_EQ(handler.events.back(), u"]");
      // The reader has let go of the stream by the time the parse returns.
      EXPECT_EQ(stream.refs, 0u);
    }
    reader->Release();
  }
  Recorder handler;
  ISAXXMLReader* reader = NewReader();
  reader->putContentHandler(&handler);
  ByteStream failing(WideBytes(u"<R><A>1</A><B>2</B></R>"), 6);
  // With 6-byte reads the third read meets the failure, and its E_FAIL is the parse's result.
  failing.fail_at = 12;
  EXPECT_EQ(ParseStream(reader, failing), E_FAIL);
  EXPECT_EQ(Joined(handler.events), u"[ <R <A ");
  handler.events.clear();
  ByteStream unmarked(WideBytes(u"<R/>", false), 64);
  // Without FF FE the bytes are refused before any event.
  EXPECT_EQ(ParseStream(reader, unmarked), E_INVALIDARG);
  Recorder no_stream;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  // Recorder's QueryInterface refuses every interface, so the reader cannot get a stream from it.
  v.punkVal = &no_stream;
  EXPECT_EQ(reader->parse(v), E_INVALIDARG);
  // Neither refusal sent an event, as the list was cleared after the failing parse.
  EXPECT_TRUE(handler.events.empty());
  // A stream refused for its missing mark keeps no reference.
  EXPECT_EQ(unmarked.refs, 0u);
  reader->Release();
}

TEST_F(ComTest, OnlyAStringVariantIsParsed) {
  Recorder handler;
  ISAXXMLReader* reader = NewReader();
  reader->putContentHandler(&handler);
  VARIANT v;
  VariantInit(&v);
  // VariantInit leaves VT_EMPTY, which is refused before any event.
  EXPECT_EQ(reader->parse(v), E_INVALIDARG);
  EXPECT_TRUE(handler.events.empty());
  reader->Release();
}

}  // namespace
