// TProperties, the key=value property file. A text that reads is read back
// from what ToString writes into the same entries; a text that does not read
// leaves the container empty.
#include <string>

#include "core/t_properties.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TProperties properties;
  if (!properties.LoadFromStream(text.data(), static_cast<std::int32_t>(text.size()))) {
    FUZZ_CHECK(properties.IsEmpty());
  } else {
    const std::string written = properties.ToString();
    TProperties again;
    FUZZ_CHECK(again.LoadFromStream(written.data(), static_cast<std::int32_t>(written.size())));
    FUZZ_CHECK(again.ToString() == written);
    FUZZ_CHECK(again.GetSize() == properties.GetSize());
    for (std::int32_t i = 0; i < properties.GetSize(); ++i) {
      const std::string key = properties.GetKey(i);
      FUZZ_CHECK(properties.IndexOf(key) == i);
      FUZZ_CHECK(again.GetProperty(key, "\x01missing") == properties.GetProperty(i));
    }
  }
  // Up to the first NUL, as a C string.
  TProperties c_text;
  c_text.LoadFromStream(text.c_str(), -1);
  return 0;
}
