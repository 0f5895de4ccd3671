// The record text of QVIniPlus: writing and reading a few MB of realistic
// record text (20 sections x 500 records x 20 fields, some values with line
// breaks, about a third of the bytes GBK), in MB/s, next to a plain
// std::string_view reader of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/chinese_literal.h"
#include "core/qv_ini_plus.h"

namespace {

QVIniPlus MakeReply() {
  const std::vector<std::string> words = {
      GBK("收款人名称及地址"),
      GBK("香港中环德辅道中"),
      GBK("汇款用途"),
      GBK("定期存款"),
      GBK("活期账户"),
      GBK("港币"),
      GBK("美元"),
      GBK("银行代理行"),
  };
  QVIniPlus ini;
  for (int s = 0; s < 20; ++s) {
    const QVString section = "NTQ" + std::to_string(s) + "Z";
    QVPropertyVector records;
    records.reserve(500);
    for (int r = 0; r < 500; ++r) {
      QVProperty record;
      for (int f = 0; f < 20; ++f) {
        const QVString key = "FLD" + std::string(1, static_cast<char>('A' + f)) + "NBR";
        std::string value;
        if (f % 3 == 1) {
          value = words[(r + f) % words.size()] + words[(r * 3 + f) % words.size()];
        } else if (f == 18 && r % 10 == 0) {
          value = "first line\r\nsecond line\nthird";
        } else {
          value = std::to_string(1000 + (r * 37 + f) % 9000);
        }
        record[key] = value;
      }
      records.push_back(std::move(record));
    }
    ini.SetVecProperty(section, records);
  }
  return ini;
}

const QVIniPlus& Reply() {
  static const QVIniPlus reply = MakeReply();
  return reply;
}

const std::string& ReplyText() {
  static const std::string text = Reply().Serialize();
  return text;
}

// Share of the text's bytes that belong to GBK characters.
double GbkShare(const std::string& text) {
  std::size_t high = 0;
  for (const char c : text) high += static_cast<unsigned char>(c) >= 0x80;
  return text.empty() ? 0.0 : static_cast<double>(high) / static_cast<double>(text.size());
}

void BM_RecordText_Serialize(benchmark::State& state) {
  const QVIniPlus& reply = Reply();
  state.counters["text_MB"] = static_cast<double>(ReplyText().size()) / 1e6;
  state.counters["gbk_share"] = GbkShare(ReplyText());
  for (auto _ : state) {
    QVString text = reply.Serialize();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(ReplyText().size()));
}

void BM_RecordText_Parse(benchmark::State& state) {
  const std::string& text = ReplyText();
  for (auto _ : state) {
    QVIniPlus ini;
    ini.Parse(text);
    benchmark::DoNotOptimize(ini.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// A process that has run for a while: 100,000 payee records made, a
// formatted field added to each later (so a record's nodes lie apart), then
// freed in no particular order. Whatever the pool or the heap keeps from
// this, the parse after it must not pay for.
void BuildAndFreeRecords() {
  constexpr int kRecords = 100000;
  std::vector<std::unique_ptr<QVProperty>> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    auto record = std::make_unique<QVProperty>();
    (*record)["CRTSQN"] = "ZRK" + std::to_string(1000000 + i);
    (*record)["CRTACC"] = std::to_string(812300000000LL + i);
    (*record)["CRTNDR"] = "PAYEE " + std::to_string(i) + GBK("收款人名称及地址");
    (*record)["BNKNDR"] = "HSBC, " + GBK("港币");
    (*record)["CCYNBR"] = i % 2 ? "21" : "32";
    (*record)["CHGTYP"] = i % 3 ? "OUR" : "BEN";
    records.push_back(std::move(record));
  }
  for (auto& record : records) {
    (*record)["C_CCYNBR"] = GBK("港币");
    (*record)["C_BNKNDR"] = (*record)["BNKNDR"] + GBK("香港中环德辅道中");
  }
  std::shuffle(records.begin(), records.end(), std::mt19937(29));
  records.clear();
}

void BM_RecordText_ParseAfterChurn(benchmark::State& state) {
  const std::string& text = ReplyText();
  BuildAndFreeRecords();
  for (auto _ : state) {
    QVIniPlus ini;
    ini.Parse(text);
    benchmark::DoNotOptimize(ini.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// The peer: a plain std::string_view reader that does what any reader of
// this text must do. It cuts the text into lines, takes "[NAME]" lines as
// section headers, cuts the other lines into " ;" fields and each field into
// key=value with blanks trimmed, unescapes the line breaks of the values and
// stores every pair (and every section name) in one vector of pairs.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string UnescapeBreaks(std::string_view value) {
  if (value.find("<+") == std::string_view::npos) return std::string(value);
  std::string out;
  out.reserve(value.size());
  while (!value.empty()) {
    if (value.starts_with("<+Rx7Ytsc/>")) {
      out += "\r\n";
      value.remove_prefix(11);
    } else if (value.starts_with("<+Nx7Ytsc/>")) {
      out += '\n';
      value.remove_prefix(11);
    } else {
      out += value.front();
      value.remove_prefix(1);
    }
  }
  return out;
}

void PeerRead(std::string_view text, std::vector<std::pair<std::string, std::string>>& pairs) {
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      pairs.emplace_back(std::string(line.substr(1, line.size() - 2)), std::string());
      continue;
    }
    while (!line.empty()) {
      const std::size_t end = line.find(" ;");
      const std::string_view field = line.substr(0, end);
      line.remove_prefix(end == std::string_view::npos ? line.size() : end + 2);
      const std::size_t eq = field.find('=');
      if (eq == std::string_view::npos) continue;
      const std::string_view key = TrimBlanks(field.substr(0, eq));
      if (key.empty()) continue;
      pairs.emplace_back(std::string(key), UnescapeBreaks(TrimBlanks(field.substr(eq + 1))));
    }
  }
}

void BM_RecordText_PlainReader(benchmark::State& state) {
  const std::string& text = ReplyText();
  for (auto _ : state) {
    std::vector<std::pair<std::string, std::string>> pairs;
    PeerRead(text, pairs);
    benchmark::DoNotOptimize(pairs.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_RecordText_PlainReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordText_Serialize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordText_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordText_ParseAfterChurn)->Unit(benchmark::kMillisecond);
