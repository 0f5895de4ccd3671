// Base64 on 1 MiB of random bytes, next to OpenSSL's block encoder and
// decoder on the same bytes.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "core/base64.h"

namespace {

// The 1 MiB (1 << 20 bytes) input every benchmark here reads, made once on first call and shared;
// the fixed seed 42 gives the same bytes in every run, so runs compare.
const std::string& Bytes() {
  static const std::string bytes = [] {
    std::string b(1 << 20, '\0');
    std::mt19937 random(42);
    // Each byte keeps only the low eight bits of the generator's 32-bit output.
    for (char& c : b) c = static_cast<char>(random());
    return b;
  }();
  return bytes;
}

// The Base64 text of Bytes(), made once, so both decoders read the same text and its making is
// never timed.
const std::string& Text() {
  static const std::string text = Base64::Encode(Bytes());
  return text;
}

void BM_Base64Encode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Base64::Encode(Bytes()));
  // Encoders and decoders alike count the 1 MiB of raw bytes, so their MB/s figures compare
  // directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Bytes().size()));
}
BENCHMARK(BM_Base64Encode);

void BM_OpenSslEncodeBlock(benchmark::State& state) {
  for (auto _ : state) {
    // Into a string sized per call, as Base64::Encode returns its text.
    std::string text(Text().size() + 1, '\0');
    // EVP_EncodeBlock writes a NUL after the text, hence the extra byte above; its return leaves
    // that NUL out.
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(Bytes().data()), static_cast<int>(Bytes().size()));
    text.resize(static_cast<size_t>(length));
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Bytes().size()));
}
BENCHMARK(BM_OpenSslEncodeBlock);

void BM_Base64Decode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Base64::Decode(Text()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Bytes().size()));
}
BENCHMARK(BM_Base64Decode);

void BM_OpenSslDecodeBlock(benchmark::State& state) {
  for (auto _ : state) {
    // Text's length bounds the decoded size, since every four characters give at most three bytes.
    std::string bytes(Text().size(), '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(Text().data()), static_cast<int>(Text().size()));
    bytes.resize(static_cast<size_t>(length));  // the pad bytes stay: EVP_DecodeBlock counts them
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Bytes().size()));
}
BENCHMARK(BM_OpenSslDecodeBlock);

}  // namespace
