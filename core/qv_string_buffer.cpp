/*
 * Builds text in a chain of heap blocks: the first block holds firstSize_ bytes and each later one
 * growthSize_. cursor_, count_ and capacity_ describe only the last block. A new block is linked
 * the moment one fills, so every block but the last is full and the last always has room. Length
 * and ToString rely on that layout.
 */
#include "core/qv_string_buffer.h"

#include <algorithm>
#include <cstring>

QVStringBuffer::QVStringBuffer(std::int32_t firstSize, std::int32_t growthSize)
    : firstSize_(std::max<std::int32_t>(firstSize, 1)), growthSize_(std::max<std::int32_t>(growthSize, 1)) {
  LinkBlock(firstSize_);
}

QVStringBuffer::~QVStringBuffer() = default;

void QVStringBuffer::LinkBlock(std::int32_t size) {
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size)));
  cursor_ = blocks_.back().get();
  count_ = 0;
  capacity_ = size;
}

void QVStringBuffer::AppendChar(char c) {
  *cursor_++ = c;
  if (++count_ == capacity_) LinkBlock(growthSize_);
}

void QVStringBuffer::Append(std::string_view text) {
  // Block-wise copy; the chain ends up exactly as byte-by-byte appending
  // leaves it (a block that fills links the next one at once).
  while (!text.empty()) {
    const std::size_t room = static_cast<std::size_t>(capacity_ - count_);
    const std::size_t n = std::min(room, text.size());
    std::memcpy(cursor_, text.data(), n);
    cursor_ += n;
    count_ += static_cast<std::int32_t>(n);
    text.remove_prefix(n);
    if (count_ == capacity_) LinkBlock(growthSize_);
  }
}

std::size_t QVStringBuffer::Length() const {
  if (blocks_.size() == 1) return static_cast<std::size_t>(count_);
  // Example with sizes 4 and 4 after ten bytes: three blocks, so 4 + 1 x 4 + 2 = 10.
  return static_cast<std::size_t>(firstSize_) + (blocks_.size() - 2) * static_cast<std::size_t>(growthSize_) +
         static_cast<std::size_t>(count_);
}

std::string QVStringBuffer::ToString() const {
  std::string out;
  out.resize(Length());
  char* p = out.data();
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    std::size_t n;
    if (i + 1 == blocks_.size()) {
      n = static_cast<std::size_t>(count_);
    } else {
      n = static_cast<std::size_t>(i == 0 ? firstSize_ : growthSize_);
    }
    std::memcpy(p, blocks_[i].get(), n);
    p += n;
  }
  return out;
}

void QVStringBuffer::Clear() {
  // Frees every block and links a fresh first block, so the full-blocks layout holds again from an
  // empty start.
  blocks_.clear();
  LinkBlock(firstSize_);
}
