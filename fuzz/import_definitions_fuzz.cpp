// DataProcessor: a definition text, then the record buffers and records it
// filters. Input: definition NUL entry key NUL record buffer.
// A definition is either read or refused with "QVFR016"; what a filter
// keeps, filtered again, stays as it is.
#include <string>
#include <vector>

#include "core/string_util.h"
#include "core/t_exception.h"
#include "documents/data_processor.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst_fuzz::Input in(data, size);
  const std::string definition = in.Piece();
  const std::string key = in.Piece();
  const std::string buffer = in.Rest();

  try {
    DataProcessor processor(definition);

    std::string output = "untouched";
    const int length = processor.ProcessBuf(buffer, output, key);
    if (length < 0) {
      FUZZ_CHECK(output == "untouched");
    } else {
      FUZZ_CHECK(static_cast<std::size_t>(length) == output.size());
      std::string again = "untouched";
      if (!output.empty()) {
        FUZZ_CHECK(processor.ProcessBuf(output, again, key) == length);
        FUZZ_CHECK(again == output);
      }
    }

    VecProperty records;
    Property header;
    RecordText::ParseHeaderAndRecords(buffer, records, header, " ;", "\r\n");
    std::vector<FldDef> defs;
    const bool defined = processor.GetFieldsDef(key, 20, defs);
    if (processor.Filter(records, key)) {
      FUZZ_CHECK(defined);
      for (const Property& record : records)
        for (const auto& [name, value] : record) FUZZ_CHECK(!StringUtil::Trim(value).empty());
    }
    std::vector<std::string> names;
    FUZZ_CHECK(processor.GetFields(key, 20, names) == defined);
    FUZZ_CHECK(names.size() == defs.size());
    FUZZ_CHECK(processor.GetFieldNames(key) == (defined ? kst_fuzz::Join(names, "; ") : ""));
    processor.GetDBFFields(key);
  } catch (const TException& e) {
    FUZZ_CHECK(e.GetMessage() == "QVFR016");
  }
  return 0;
}
