// QVStringBuffer: the maker's append-only text buffer, a chain of blocks.
//
// Long texts (record texts, file imports and exports) are assembled here
// instead of by repeated concatenation. The buffer itself is BlockBuffer
// (core/block_buffer.h), shared with TStringBuffer: the first block has the
// first size, every later block the growth size (sizes below 1 are taken as
// 1); the last block is never full; the content may hold any byte, NUL
// included; ToString copies it out once and lets std::bad_alloc through
// rather than hand back an empty text. The buffer owns its blocks.
#pragma once

#include <cstdint>

#include "core/block_buffer.h"

class QVStringBuffer : public BlockBuffer {
 public:
  QVStringBuffer(std::int32_t firstSize, std::int32_t growthSize) : BlockBuffer(firstSize, growthSize) {}

  // Blocks in the chain: 1 + the blocks linked after the first.
  std::int32_t GetBlockCount() const { return BlockCount(); }

 private:
  using BlockBuffer::Reset;
};
