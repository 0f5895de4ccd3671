// The simulated bank's data file ("bank/ledger.txt" of a profile): a file
// it accepts loads into a ledger whole, and the check the shell makes first
// says the same as the load; what it takes holds each field once and reads
// back whole from a reply.
// Input: the file's bytes.
#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "client/zovuz/bank_data.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_xml.h"
#include "client/zovuz/zovuz.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace zovuz = kst_client::zovuz;
  kst_fuzz::Input in(data, size);
  const std::string folder = kst_fuzz::FreshScratchFolder();
  std::filesystem::create_directories(folder + "/bank");
  kst_fuzz::WriteFile(folder + "/bank/ledger.txt", in.Rest());
  const std::string reason = zovuz::CheckBankData(folder);
  zovuz::BankPackage records;
  try {
    zovuz::ReadBankData(folder, [&](const zovuz::BankRecord& record) { records.push_back(record); });
  } catch (const std::runtime_error& e) {
    FUZZ_CHECK(reason == e.what());
    return 0;
  }
  FUZZ_CHECK(reason.empty());
  for (const zovuz::BankRecord& record : records) {
    const std::vector<std::string> columns = zovuz::TableColumns(record.section);
    FUZZ_CHECK(!columns.empty());
    std::set<std::string> names;
    for (const auto& [name, value] : record.fields) {
      FUZZ_CHECK(std::find(columns.begin(), columns.end(), name) != columns.end());
      FUZZ_CHECK(names.insert(name).second);  // each field once
    }
    // Whatever the bank took, a reply can carry: it reads back whole.
    const zovuz::ReadResult back = zovuz::ReadPackage(zovuz::WritePackage({record}, 936));
    FUZZ_CHECK(back.ok);
  }
  zovuz::Ledger ledger(":memory:", folder);
  std::set<std::string> tables;
  for (const zovuz::BankRecord& record : records) tables.insert(record.section);
  std::size_t rows = 0;
  for (const std::string& table : tables) rows += ledger.Select("SELECT 1 FROM \"" + table + "\"").size();
  FUZZ_CHECK(rows == records.size());
  return 0;
}
