/*
 * Appends bytes into a chain of fixed-size heap blocks and copies them out as one string. head_ is
 * the first block of first_size_ bytes, each later block has growth_size_ bytes, and tail_,
 * cursor_ and count_ track where the next byte goes. A block is linked as soon as the current one
 * fills, so the tail always has room and cursor_ always points at a free byte.
 */
#include "core/t_string_buffer.h"

#include <algorithm>
#include <cstring>

TStringBuffer::TStringBuffer(int first_size, int growth_size) { Init(first_size, growth_size); }

TStringBuffer::~TStringBuffer() { FreeBlocks(); }

void TStringBuffer::Init(int first_size, int growth_size) {
  FreeBlocks();
  // A block of no bytes would have no room for the byte that fills it.
  first_size_ = std::max(first_size, 1);
  growth_size_ = std::max(growth_size, 1);
  head_ = new Block{nullptr, new char[first_size_]};
  tail_ = head_;
  cursor_ = head_->data;
  count_ = 0;
  extra_blocks_ = 0;
  capacity_ = first_size_;
}

void TStringBuffer::FreeBlocks() {
  Block* block = head_;
  while (block) {
    Block* next = block->next;
    delete[] block->data;
    delete block;
    block = next;
  }
  head_ = tail_ = nullptr;
  cursor_ = nullptr;
}

void TStringBuffer::LinkBlock() {
  Block* block = new Block{nullptr, new char[growth_size_]};
  tail_->next = block;
  tail_ = block;
  cursor_ = block->data;
  count_ = 0;
  capacity_ = growth_size_;
  ++extra_blocks_;
}

void TStringBuffer::AppendChar(char c) {
  *cursor_ = c;
  if (++count_ == capacity_) {
    LinkBlock();
  } else {
    ++cursor_;
  }
}

void TStringBuffer::Append(const std::string& text) {
  // Block-wise copy: the same bytes and block chain as appending byte by byte.
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // room is at least one, since a full block is replaced at once; n is the part of the text that
    // fits in the current block.
    size_t room = static_cast<size_t>(capacity_ - count_);
    size_t n = std::min(room, left);
    std::memcpy(cursor_, p, n);
    p += n;
    left -= n;
    count_ += static_cast<int>(n);
    if (count_ == capacity_) {
      LinkBlock();
    } else {
      cursor_ += n;
    }
  }
}

void TStringBuffer::AppendText(const std::string& text) { Append(text); }

TStringBuffer& TStringBuffer::operator<<(char c) {
  AppendChar(c);
  return *this;
}

TStringBuffer& TStringBuffer::operator<<(const std::string& text) {
  Append(text);
  return *this;
}

std::string TStringBuffer::ToString() const {
  size_t length = static_cast<size_t>(count_);
  if (extra_blocks_ > 0) {
    // Every block but the tail is full. With sizes 4 and 3 and ten bytes appended, the head takes
    // 4, two blocks take 3 each and the fourth is empty, so the length is 4 + 2*3 + 0 = 10.
    length = static_cast<size_t>(first_size_) + static_cast<size_t>(extra_blocks_ - 1) * growth_size_ + count_;
  }
  std::string result(length, '\0');
  char* out = result.data();
  for (const Block* block = head_; block != tail_; block = block->next) {
    size_t size = block == head_ ? first_size_ : growth_size_;
    std::memcpy(out, block->data, size);
    out += size;
  }
  std::memcpy(out, tail_->data, static_cast<size_t>(count_));
  return result;
}
