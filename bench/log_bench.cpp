// The log's cost per line as its file grows: 10,000 lines written into a log
// whose file is small, and into one just under its size limit, next to a
// plain append of the same stored line. The three should stay close: a line
// costs the same whatever the file already holds, until a trim is due.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "client/kv/kv.h"
#include "core/base64.h"
#include "host/kv.h"
#include "host/log.h"
#include "platform/win32/libraries.h"

namespace {

constexpr int kLines = 10000;
constexpr std::uintmax_t kLimit = 64u << 20;  // MAXSIZE: 64 MB

std::string LogPath() {
  return (std::filesystem::temp_directory_path() / ("kst_log_bench_" + std::to_string(::getpid()) + ".log")).string();
}

void Configure(const std::string& path) {
  static const bool bound = [] {
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
    return true;
  }();
  (void)bound;
  auto& data = kst_client::kv::Data();
  data.SetRecordField("SYS:BASE:LOGCFG", "ID", "B");
  data.SetRecordField("SYS:BASE:LOGCFG", "LOGPATH", path);
  data.SetRecordField("SYS:BASE:LOGCFG", "PASSWORD", "");
  data.SetRecordField("SYS:BASE:LOGCFG", "MAXSIZE", std::to_string(kLimit));
}

// A file of `size` bytes of log lines, so the log starts that full.
void Prefill(const std::string& path, std::uintmax_t size) {
  const std::string line = Base64::Encode(std::string(90, 'x')) + "\r\n";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  for (std::uintmax_t written = 0; written + line.size() <= size; written += line.size())
    std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

void RunLog(benchmark::State& state, std::uintmax_t prefill) {
  const std::string path = LogPath();
  Configure(path);
  for (auto _ : state) {
    state.PauseTiming();
    Prefill(path, prefill);
    state.ResumeTiming();
    for (int i = 0; i < kLines; ++i) Log::Info("a line of the benchmark", "LogBench");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  std::filesystem::remove(path);
}

void BM_LogLinesIntoSmallFile(benchmark::State& state) { RunLog(state, 0); }
BENCHMARK(BM_LogLinesIntoSmallFile)->Unit(benchmark::kMillisecond);

void BM_LogLinesNearSizeLimit(benchmark::State& state) { RunLog(state, kLimit - (2u << 20)); }
BENCHMARK(BM_LogLinesNearSizeLimit)->Unit(benchmark::kMillisecond);

// The peer: the same stored line appended with stdio, opened and closed per
// line as the log does.
void BM_PlainAppendPerLine(benchmark::State& state) {
  const std::string path = LogPath();
  const std::string line = Base64::Encode("[2026:01:01: 00:00:00][B][INFO][LogBench]a line of the benchmark") + "\r\n";
  for (auto _ : state) {
    state.PauseTiming();
    Prefill(path, kLimit - (2u << 20));
    state.ResumeTiming();
    for (int i = 0; i < kLines; ++i) {
      std::FILE* file = std::fopen(path.c_str(), "ab");
      std::fwrite(line.data(), 1, line.size(), file);
      std::fclose(file);
    }
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  std::filesystem::remove(path);
}
BENCHMARK(BM_PlainAppendPerLine)->Unit(benchmark::kMillisecond);

}  // namespace
