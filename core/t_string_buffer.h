// TStringBuffer: the block buffer of the standard-string containers (TIni,
// TIniPlus, RecordText and the utilities built on them).
//
// The buffer itself is BlockBuffer (core/block_buffer.h), shared with
// QVStringBuffer: appending never moves what was written before, ToString
// copies the exact bytes out once (std::bad_alloc propagates), the buffer
// owns its blocks. This class adds the names the standard-string code calls;
// it has no clear operation other than Init: use one buffer per text.
#pragma once

#include "core/block_buffer.h"

class TStringBuffer : public BlockBuffer {
 public:
  TStringBuffer(int first_size, int growth_size) : BlockBuffer(first_size, growth_size) {}

  // Starts afresh: releases any blocks held, then allocates the first block.
  // Sizes below one byte count as one.
  void Init(int first_size, int growth_size) { Reset(first_size, growth_size); }

  // Blocks linked after the first one (the tail included).
  int ExtraBlocks() const { return BlockCount() - 1; }

 private:
  using BlockBuffer::Clear;
  using BlockBuffer::Reset;
};
