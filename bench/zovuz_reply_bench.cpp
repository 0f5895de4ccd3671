// Reading a reply of the bank's host: 10,000 records of five fields (about
// 1 MB) read into sections by ZOVUZSaxParser::Unmarshal, next to expat
// parsing the same bytes with handlers that do nothing. The ratio is the
// cost of the wide-text round trip, the COM reader and the records.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "comm/zovuz_sax_parser.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "platform/com/class_factories.h"
#include "platform/win32/libraries.h"

namespace {

constexpr int kRecords = 10000;

const std::string& Reply() {
  static const std::string reply = [] {
    std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?><ZRKSDKPGK><INFO><DATTYP>2</DATTYP>"
                      "<FUNNAM>NTQPYCTL</FUNNAM><RETCOD>0</RETCOD><ERRMSG></ERRMSG></INFO>";
    for (int i = 0; i < kRecords; ++i)
      xml += "<NTQPYACCZ><BBKNBR>81</BBKNBR><ACCNBR>8123456" + std::to_string(100000 + i) +
             "</ACCNBR><CCYNBR>21</CCYNBR><ACCNAM>\xBB\xB7\xC7\xF2\xC3\xB3\xD2\xD7 &amp; Co</ACCNAM>"
             "<RELNBR>0000012345</RELNBR></NTQPYACCZ>";
    return xml + "</ZRKSDKPGK>";
  }();
  return reply;
}

void BindOnce() {
  static const bool bound = [] {
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
    kst_client::kv::Data().SetRecordField("SYS:BASE:LOGCFG", "LOGPATH", "");
    kst_client::txr::Register();
    EasyCom::LoadTxr("txr.dll");
    kst_client::txr::SetCharset(936);
    CoInitialize(nullptr);
    return true;
  }();
  (void)bound;
}

void ZovuzReply_Unmarshal(benchmark::State& state) {
  BindOnce();
  for (auto _ : state) {
    QVIniPlus reply;
    if (!ZOVUZSaxParser::Unmarshal(Reply(), reply) || reply.GetSectionSize("NTQPYACCZ") != kRecords)
      state.SkipWithError("the reply did not read");
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Reply().size()));
}
BENCHMARK(ZovuzReply_Unmarshal)->Unit(benchmark::kMillisecond);

void ZovuzReply_ExpatEmptyHandler(benchmark::State& state) {
  // GBK is not one of expat's encodings: the peer is told ISO-8859-1, which
  // reads the same bytes without conversion work of its own.
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreate("ISO-8859-1");
    XML_SetElementHandler(parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    if (XML_Parse(parser, Reply().data(), static_cast<int>(Reply().size()), XML_TRUE) != XML_STATUS_OK)
      state.SkipWithError("expat failed");
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Reply().size()));
}
BENCHMARK(ZovuzReply_ExpatEmptyHandler)->Unit(benchmark::kMillisecond);

}  // namespace
