// Fuzz target: the module's reader of the bank host's XML replies
// (ZOVUZSaxParser::Unmarshal over the platform's SAX reader), under both XML
// code pages, the package layout and both RESPONSE layouts. Every reader, handler and COM string must be released on
// every path. The reply, which the reader takes as a stream of wide text
// converted a piece at a time, reads as the same reply handed over whole as
// one wide string: the same records and the same outcome. In the package
// layout, the records of a section handed to a row sink, and packed as
// ReplyRows keep them, are the records the content holds of it; the rest
// of the content is the same.
#include <cstdint>
#include <string>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "comm/reply_rows.h"
#include "comm/zovuz_sax_handler.h"
#include "comm/zovuz_sax_parser.h"
#include "core/qv_wide_string.h"
#include "fuzz/fuzz_support.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "host/txr.h"
#include "platform/com/bstr.h"
#include "platform/com/class_factories.h"
#include "platform/com/sax_xml_reader.h"
#include "platform/win32/libraries.h"

namespace {

bool SetUp() {
  kst_client::RegisterKv();
  KV::Instance(LoadLibraryA("kv.dll"));
  // A failed read is logged; the fuzzer writes no log.
  kst_client::kv::Data().SetRecordField("SYS:BASE:LOGCFG", "LOGPATH", "");
  // The character set is chosen per input, so no catalogue is read.
  kst_client::txr::SetCharset(936);
  kst_client::txr::Register();
  EasyCom::LoadTxr("txr.dll");
  CoInitialize(nullptr);
  return true;
}

// The reply converted whole and handed to the reader as one wide string.
bool ReadWhole(const std::string& text, QVIniPlus& content) {
  ISAXXMLReader* reader = nullptr;
  if (text.empty() || FAILED(CoCreateInstance(CLSID_SAXXMLReader40, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                              reinterpret_cast<void**>(&reader))))
    return false;
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_BSTR;
  input.bstrVal = QVWideString::AnsiToBSTR(text.data(), static_cast<int>(text.size()), TXR::GetXmlCodePage());
  auto* handler = new ZOVUZSaxHandler(&content, TXR::GetXmlCodePage());
  handler->AddRef();
  const bool ok = input.bstrVal && SUCCEEDED(reader->putContentHandler(handler)) && SUCCEEDED(reader->parse(input));
  handler->Release();
  reader->Release();
  VariantClear(&input);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int strings = kst::com::LiveBstrCount();
  for (int charset : {936, 950}) {
    kst_client::txr::SetCharset(charset);
    QVIniPlus reply, whole;
    const bool read = ZOVUZSaxParser::Unmarshal(text, reply);
    FUZZ_CHECK(read == ReadWhole(text, whole));
    FUZZ_CHECK(reply.Serialize() == whole.Serialize());
    // The last section in byte order (INFO is usually before it), of a
    // reply in the package layout: the RESPONSE layouts keep their own.
    bool response = false;
    for (const auto& [name, records] : reply)
      for (const QVProperty& record : records)
        response = response || record.GetValue("DATTYP") == "0" || record.GetValue("DATTYP") == "1";
    if (reply.empty() || response) continue;
    const QVString section = reply.rbegin()->first;
    ReplyRows packed;
    const ZOVUZSaxParser::RowSink sink{section, [&packed](QVProperty&& row) { packed.Add(row); }};
    QVIniPlus rest;
    FUZZ_CHECK(ZOVUZSaxParser::Unmarshal(text, rest, &sink) == read);
    const QVPropertyVector& rows = reply.at(section);
    FUZZ_CHECK(packed.Count() == rows.size());
    for (std::size_t i = 0; i < rows.size() && i < packed.Count(); ++i) {
      QVProperty record;
      packed.Take(i, record);
      FUZZ_CHECK(record == rows[i]);
    }
    reply.erase(section);
    FUZZ_CHECK(rest.Serialize() == reply.Serialize());
  }
  FUZZ_CHECK(kst::com::LiveBstrCount() == strings && kst::com::LiveObjects() == 0);
  return 0;
}
