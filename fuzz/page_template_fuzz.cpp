// Fuzz target: the page language (IE::BuildMultiRowPage) over any template.
// Whatever the template, a value's "<" never reaches the page unescaped.
#include <cstdint>
#include <string>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "docs/ie_page_template.h"
#include "fuzz/fuzz_support.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "platform/win32/libraries.h"

namespace {

bool SetUp() {
  kst_client::RegisterKv();
  KV::Instance(LoadLibraryA("kv.dll"));
  kst_client::txr::SetCharset(936);
  kst_client::txr::Register();
  EasyCom::LoadTxr("txr.dll");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  const std::string source(reinterpret_cast<const char*>(data), size);
  const std::string hostile = "\x01<\x02";
  const QVProperty header{{"_format", source}, {"H", hostile}};
  const QVPropertyVector rows{QVProperty{{"N", hostile}, {"M", "$H${X}"}}, QVProperty{{"N", "\n"}}};
  const std::string page = IE::BuildMultiRowPage(header, rows);
  if (source.find(hostile) == std::string::npos && source.find("\x01<") == std::string::npos)
    FUZZ_CHECK(page.find("\x01<") == std::string::npos);
  IE::ExpandTemplate(source, header);
  return 0;
}
