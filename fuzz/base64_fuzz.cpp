// Base64, as the log, the window placements and the cryptography wrapper
// read it. Decoding never fails and never writes past the caller's array;
// what Encode writes, Decode gives back.
// Input: first byte (the array size of the buffer routines), then the text.
#include <memory>
#include <string>

#include "core/base64.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst_fuzz::Input in(data, size);
  const int room = in.Byte();
  const std::string text = in.Rest();

  Base64::Decode(text);
  const std::string encoded = Base64::Encode(text);
  FUZZ_CHECK(encoded.size() == (text.size() + 2) / 3 * 4);
  FUZZ_CHECK(Base64::Decode(encoded) == text);

  // The buffer routines on arrays of exactly their size, so a step past
  // either end is caught.
  auto source = std::make_unique<char[]>(text.size());
  std::copy(text.begin(), text.end(), source.get());
  auto decoded = std::make_unique<unsigned char[]>(static_cast<std::size_t>(room));
  const int decoded_count = Base64::base64_Decoding(source.get(), static_cast<int>(text.size()), decoded.get(), room);
  FUZZ_CHECK(decoded_count >= 0 && decoded_count <= room);

  auto bytes = std::make_unique<unsigned char[]>(text.size());
  std::copy(text.begin(), text.end(), bytes.get());
  auto written = std::make_unique<char[]>(static_cast<std::size_t>(room));
  const int written_count = Base64::base64_Encoding(bytes.get(), static_cast<int>(text.size()), written.get(), room);
  FUZZ_CHECK(written_count == 0 || written_count == static_cast<int>(encoded.size()));
  if (written_count > 0) FUZZ_CHECK(std::string(written.get(), static_cast<std::size_t>(written_count)) == encoded);
  return 0;
}
