// TIni::LoadFromStream on a 1.5 MB parameter table, next to a plain
// std::string_view reader of the same text in the same run: the ratio of the
// two is what TIni's own structure (sections in a map) costs.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <utility>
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

// The peer: a plain std::string_view reader that does what any reader of
// this text must do. It cuts the text into lines, trims them, passes over
// comments and empty lines, takes "[name]" lines as section headers and cuts
// the others at "=" into a trimmed key and value, storing every pair (and
// every section name) in one vector of pairs.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void BM_PlainReader(benchmark::State& state) {
  const std::string& text = Table();
  for (auto _ : state) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string_view rest(text);
    while (!rest.empty()) {
      const size_t lf = rest.find('\n');
      std::string_view line = rest.substr(0, lf);
      rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      line = TrimBlanks(line);
      if (line.empty() || line[0] == ';' || line[0] == '#') continue;
      if (line[0] == '[' && line.back() == ']') {
        pairs.emplace_back(TrimBlanks(line.substr(1, line.size() - 2)), std::string());
        continue;
      }
      const size_t eq = line.find('=');
      if (eq == std::string_view::npos) {
        pairs.emplace_back(line, std::string());
      } else {
        pairs.emplace_back(TrimBlanks(line.substr(0, eq)), TrimBlanks(line.substr(eq + 1)));
      }
    }
    benchmark::DoNotOptimize(pairs.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainReader)->Unit(benchmark::kMillisecond);

}  // namespace
