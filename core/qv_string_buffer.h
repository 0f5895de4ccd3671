// QVStringBuffer: an append-only text buffer made of a chain of blocks.
//
// Long texts (record texts, file imports and exports) are assembled here
// instead of by repeated concatenation: appending never moves what was
// written before, and ToString copies the content out once. The first block
// has the first size, every later block the growth size; the last block is
// never full, because a new one is linked as soon as a byte fills it. The
// content may hold any byte, NUL included. The buffer owns its blocks.
// ToString lets std::bad_alloc through rather than hand back an empty text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QVStringBuffer {
 public:
  // Sizes below 1 are taken as 1.
  QVStringBuffer(std::int32_t firstSize, std::int32_t growthSize);
  QVStringBuffer(const QVStringBuffer&) = delete;
  QVStringBuffer& operator=(const QVStringBuffer&) = delete;
  ~QVStringBuffer();

  void AppendChar(char c);
  void Append(std::string_view text);
  void AppendText(std::string_view text) { Append(text); }
  QVStringBuffer& operator<<(char c) {
    AppendChar(c);
    return *this;
  }
  QVStringBuffer& operator<<(std::string_view text) {
    Append(text);
    return *this;
  }

  // The whole content; the buffer is unchanged.
  std::string ToString() const;
  // Drops every block and starts again with a fresh first block.
  void Clear();

  std::size_t Length() const;
  // Blocks in the chain: 1 + the blocks linked after the first.
  std::int32_t GetBlockCount() const { return static_cast<std::int32_t>(blocks_.size()); }

 private:
  void LinkBlock(std::int32_t size);

  std::vector<std::unique_ptr<char[]>> blocks_;  // head first, tail last
  char* cursor_ = nullptr;                       // next free byte of the tail
  std::int32_t count_ = 0;                       // bytes written into the tail
  std::int32_t firstSize_;
  std::int32_t growthSize_;
  std::int32_t capacity_ = 0;  // size of the tail block
};
