// DataProcessor::CheckFormat: records checked against any definition.
// Input: definition NUL entry key NUL section number NUL record text.
// The check raises nothing, appends one message per record (or one for an
// undefined key), and passes exactly when every message is empty.
#include <string>
#include <vector>

#include "core/string_util.h"
#include "core/t_exception.h"
#include "documents/data_processor.h"
#include "fuzz/fuzz_support.h"
#include "tests/host_services_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (kst_test::BindHostServicesAndLanguage(), true);
  (void)ready;
  kst_fuzz::Input in(data, size);
  const std::string definition = in.Piece();
  const std::string key = in.Piece();
  const int32_t section = StringUtil::StrToInt(in.Piece());
  const std::string text = in.Rest();

  DataProcessor::IsBankName(text);
  DataProcessor::IsDistrict(text);
  DataProcessor::IsSAL_ACC(text);
  try {
    const DataProcessor processor(definition);
    std::vector<std::string> errors{"before"};
    const bool passed = processor.CheckFormat(text, key, errors, section);
    FUZZ_CHECK(errors.front() == "before");
    bool all_empty = true;
    for (std::size_t i = 1; i < errors.size(); ++i) all_empty = all_empty && errors[i].empty();
    FUZZ_CHECK(passed == all_empty);
    if (text.empty()) FUZZ_CHECK(errors.size() == 1);
  } catch (const TException& e) {
    FUZZ_CHECK(e.GetMessage() == "QVFR016");
  }
  return 0;
}
