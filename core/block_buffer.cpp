#include "core/block_buffer.h"

#include <algorithm>
#include <cstring>

BlockBuffer::BlockBuffer(std::int32_t first_size, std::int32_t growth_size) { Reset(first_size, growth_size); }

BlockBuffer::~BlockBuffer() = default;

void BlockBuffer::Reset(std::int32_t first_size, std::int32_t growth_size) {
  // A block of no bytes would have no room for the byte that fills it.
  first_size_ = std::max<std::int32_t>(first_size, 1);
  growth_size_ = std::max<std::int32_t>(growth_size, 1);
  blocks_.clear();
  Clear();
}

void BlockBuffer::Clear() {
  if (blocks_.empty()) {
    LinkBlock(first_size_);
    return;
  }
  // The first block (of the first size) is kept: emptied, it is all a fresh
  // one would be, and readers that clear once per line or cell then do not
  // allocate each time.
  blocks_.resize(1);
  cursor_ = blocks_[0].get();
  count_ = 0;
  capacity_ = first_size_;
}

void BlockBuffer::LinkBlock(std::int32_t size) {
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size)));
  cursor_ = blocks_.back().get();
  count_ = 0;
  capacity_ = size;
}

void BlockBuffer::Append(std::string_view text) {
  // Block-wise copy; the chain ends up exactly as byte-by-byte appending
  // leaves it (a block that fills links the next one at once).
  while (!text.empty()) {
    const std::size_t room = static_cast<std::size_t>(capacity_ - count_);
    const std::size_t n = std::min(room, text.size());
    std::memcpy(cursor_, text.data(), n);
    cursor_ += n;
    count_ += static_cast<std::int32_t>(n);
    text.remove_prefix(n);
    if (count_ == capacity_) LinkBlock(growth_size_);
  }
}

std::size_t BlockBuffer::Length() const {
  if (blocks_.size() == 1) return static_cast<std::size_t>(count_);
  return static_cast<std::size_t>(first_size_) + (blocks_.size() - 2) * static_cast<std::size_t>(growth_size_) +
         static_cast<std::size_t>(count_);
}

std::string BlockBuffer::ToString() const {
  std::string out;
  out.resize(Length());
  char* p = out.data();
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    std::size_t n;
    if (i + 1 == blocks_.size()) {
      n = static_cast<std::size_t>(count_);
    } else {
      n = static_cast<std::size_t>(i == 0 ? first_size_ : growth_size_);
    }
    std::memcpy(p, blocks_[i].get(), n);
    p += n;
  }
  return out;
}
