// TIni::LoadFromStream on a 1.5 MB parameter table, next to the least any
// reader must do with the same text: cut it into lines. The ratio of the two
// is the cost of trimming, classifying and storing the pairs.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/t_ini.h"

namespace {

// Sections of "KEY = value" lines with a comment now and then, CR LF ends.
const std::string& Table() {
  static const std::string text = [] {
    std::string t;
    for (int section = 0; t.size() < 1536 * 1024; ++section) {
      t += "[SECTION" + std::to_string(section) + "]\r\n; parameter group\r\n";
      for (int row = 0; row < 40; ++row) {
        t += "KEY" + std::to_string(row) + " = value of row " + std::to_string(row) + " in section " +
             std::to_string(section) + "\r\n";
      }
    }
    return t;
  }();
  return text;
}

void BM_TIniLoadFromStream(benchmark::State& state) {
  const std::string& text = Table();
  for (auto _ : state) {
    TIni ini;
    ini.LoadFromStream(text);
    benchmark::DoNotOptimize(ini.GetSize());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TIniLoadFromStream)->Unit(benchmark::kMillisecond);

void BM_PlainLineSplit(benchmark::State& state) {
  const std::string& text = Table();
  for (auto _ : state) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
      size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
      lines.emplace_back(text, start, end - start);
    }
    lines.emplace_back(text, start, std::string::npos);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainLineSplit)->Unit(benchmark::kMillisecond);

}  // namespace
