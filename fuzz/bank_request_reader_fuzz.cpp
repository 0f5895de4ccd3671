// Fuzz target: the simulated bank host's reader of request packages. A
// package it has read, with names the bank itself would write (ASCII), must
// write back and read again to as many records.
#include <cstdint>
#include <string_view>

#include "client/zovuz/bank_xml.h"
#include "fuzz/fuzz_support.h"

namespace {

bool AsciiNames(const kst_client::zovuz::BankPackage& package) {
  auto ascii = [](const std::string& s) {
    for (unsigned char c : s)
      if (c >= 0x80) return false;
    return true;
  };
  for (const auto& record : package) {
    if (!ascii(record.section)) return false;
    for (const auto& field : record.fields)
      if (!ascii(field.first)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kst_client::zovuz;
  const ReadResult first = ReadPackage(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!first.ok || !AsciiNames(first.package)) return 0;
  const int code_page = first.encoding == "BIG5" ? 950 : 936;
  const ReadResult again = ReadPackage(WritePackage(first.package, code_page));
  FUZZ_CHECK(again.ok && again.package.size() == first.package.size());
  return 0;
}
