// BlockBuffer: the append-only block buffer behind TStringBuffer (the
// standard-string containers) and QVStringBuffer (the maker's containers).
//
// Bytes are appended into a chain of blocks: the first block has the first
// size, every later one the growth size (sizes below one byte count as one).
// Appending never moves what was written before; the tail block is never full,
// because a new block is linked as soon as a byte fills one. ToString copies
// the whole content out once, NUL bytes included, and leaves the buffer as it
// is; an allocation failure there propagates as std::bad_alloc rather than
// handing back an empty text. The buffer owns its blocks and releases each
// once. It is neither copyable nor movable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class BlockBuffer {
 public:
  BlockBuffer(std::int32_t first_size, std::int32_t growth_size);
  BlockBuffer(const BlockBuffer&) = delete;
  BlockBuffer& operator=(const BlockBuffer&) = delete;
  ~BlockBuffer();

  void AppendChar(char c) {
    *cursor_++ = c;
    if (++count_ == capacity_) LinkBlock(growth_size_);
  }
  void Append(std::string_view text);
  void AppendText(std::string_view text) { Append(text); }
  BlockBuffer& operator<<(char c) {
    AppendChar(c);
    return *this;
  }
  BlockBuffer& operator<<(std::string_view text) {
    Append(text);
    return *this;
  }

  std::string ToString() const;
  std::size_t Length() const;
  // Blocks in the chain: the first one and those linked after it.
  std::int32_t BlockCount() const { return static_cast<std::int32_t>(blocks_.size()); }

  // Drops every block and starts again with a fresh first block: of the sizes
  // given (Reset) or of the same sizes (Clear).
  void Reset(std::int32_t first_size, std::int32_t growth_size);
  void Clear();

 private:
  void LinkBlock(std::int32_t size);

  std::vector<std::unique_ptr<char[]>> blocks_;  // head first, tail last
  char* cursor_ = nullptr;                       // next free byte of the tail
  std::int32_t count_ = 0;                       // bytes written into the tail
  std::int32_t first_size_ = 1;
  std::int32_t growth_size_ = 1;
  std::int32_t capacity_ = 0;  // size of the tail block
};
