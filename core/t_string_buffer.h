// TStringBuffer: the append-only block buffer of the standard-string
// containers (TIni, TIniPlus, RecordText and the utilities built on them).
//
// Bytes are appended into a chain of blocks: the first block has the size
// given at construction, every later one the growth size. Appending never
// moves what was written before; the tail block is never full (a new block is
// linked as soon as one fills). ToString copies the whole content out once,
// NUL bytes included; an allocation failure there propagates as
// std::bad_alloc. The buffer owns its blocks and releases each once. It is
// neither copyable nor movable, and has no clear operation: use one buffer
// per text.
#pragma once

#include <string>

class TStringBuffer {
 public:
  TStringBuffer(int first_size, int growth_size);
  ~TStringBuffer();
  TStringBuffer(const TStringBuffer&) = delete;
  TStringBuffer& operator=(const TStringBuffer&) = delete;

  // Starts afresh: releases any blocks held, then allocates the first block.
  // Sizes below one byte count as one.
  void Init(int first_size, int growth_size);

  void AppendChar(char c);
  void Append(const std::string& text);
  void AppendText(const std::string& text);
  TStringBuffer& operator<<(char c);
  TStringBuffer& operator<<(const std::string& text);

  // The exact bytes appended so far; the buffer is unchanged.
  std::string ToString() const;

  // Blocks linked after the first one (the tail included).
  int ExtraBlocks() const { return extra_blocks_; }

 private:
  struct Block {
    Block* next;
    char* data;
  };

  void FreeBlocks();
  void LinkBlock();

  Block* head_ = nullptr;
  Block* tail_ = nullptr;
  char* cursor_ = nullptr;
  int count_ = 0;
  int first_size_ = 0;
  int growth_size_ = 0;
  int extra_blocks_ = 0;
  int capacity_ = 0;
};
