// QVWideString's round trip 936 -> UTF-16 -> 936 on 1 MB of mixed GBK text,
// next to ICU's converter called directly on the same text: the ratio is
// the wrapper's overhead (the size query before each conversion, the
// system-call contract around ICU).
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <string>

#include "core/chinese_literal.h"
#include "core/qv_wide_string.h"

namespace {

const std::string& MixedText() {
  static const std::string text = [] {
    const std::string line = "RMTAMT=12345.67 ;PAYNAM=" + GBK("香港汇丰银行有限公司") +
                             " ;MEMO=" + GBK("国际汇款，手续费另计") + " ;ACCNBR=0123456789\r\n";
    std::string t;
    while (t.size() < (1u << 20)) t += line;
    return t;
  }();
  return text;
}

void BM_QVWideStringRoundTrip(benchmark::State& state) {
  const std::string& text = MixedText();
  for (auto _ : state) {
    QVWideString wide(text.data(), static_cast<int>(text.size()), 936);
    std::string back = wide.ToAnsi(936);
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_QVWideStringRoundTrip)->Unit(benchmark::kMillisecond);

void BM_IcuDirectRoundTrip(benchmark::State& state) {
  const std::string& text = MixedText();
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open("windows-936-2000", &status);
  for (auto _ : state) {
    // Buffers sized by the worst case instead of a size query.
    std::u16string wide(text.size(), u'\0');
    status = U_ZERO_ERROR;
    const int32_t units = ucnv_toUChars(conv, wide.data(), static_cast<int32_t>(wide.size()), text.data(),
                                        static_cast<int32_t>(text.size()), &status);
    wide.resize(static_cast<size_t>(units));
    std::string back(wide.size() * 2, '\0');
    status = U_ZERO_ERROR;
    const int32_t bytes = ucnv_fromUChars(conv, back.data(), static_cast<int32_t>(back.size()), wide.data(),
                                          static_cast<int32_t>(wide.size()), &status);
    back.resize(static_cast<size_t>(bytes));
    benchmark::DoNotOptimize(back);
  }
  ucnv_close(conv);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_IcuDirectRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
