/*
 * Allocates each COM string as one heap block: a 32-bit byte count, then the characters, then a
 * zeroed terminator. The returned pointer is the start of the characters, so SysStringLen and
 * SysFreeString step back one 32-bit word to reach the block. A process-wide counter follows
 * allocations and frees for LiveBstrCount.
 */
#include "platform/com/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
int live = 0;
}

BSTR SysAllocStringLen(const OLECHAR* source, UINT length) {
  // The home platform keeps the byte length in the 32 bits before the text.
  if (length > (0x7FFFFFFFu - sizeof(std::uint32_t)) / sizeof(OLECHAR) - 1) return nullptr;
  const std::size_t bytes = sizeof(std::uint32_t) + (static_cast<std::size_t>(length) + 1) * sizeof(OLECHAR);
  // calloc zeroes the block, so the terminator is already in place, and with a null source the
  // whole text is zeros.
  auto* block = static_cast<std::uint32_t*>(std::calloc(1, bytes));
  if (!block) return nullptr;
  // The prefix holds bytes, not characters: length 3 stores 6.
  block[0] = length * static_cast<std::uint32_t>(sizeof(OLECHAR));
  auto* text = reinterpret_cast<OLECHAR*>(block + 1);
  if (source) std::memcpy(text, source, length * sizeof(OLECHAR));
  ++live;
  return text;
}

BSTR SysAllocString(const OLECHAR* source) {
  if (!source) return nullptr;
  UINT length = 0;
  while (source[length]) ++length;
  return SysAllocStringLen(source, length);
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  // Bytes divided by the unit size: a prefix of 6 answers 3.
  return reinterpret_cast<std::uint32_t*>(text)[-1] / sizeof(OLECHAR);
}

void SysFreeString(BSTR text) {
  if (!text) return;
  --live;
  std::free(reinterpret_cast<std::uint32_t*>(text) - 1);
}

namespace kst::com {
int LiveBstrCount() { return live; }
}  // namespace kst::com
