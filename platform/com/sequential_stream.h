// Stand-in for the COM interface of a stream read from front to back
// (ISequentialStream), as the home platform's readers take a document that
// need not be held whole.
//
// Read hands over up to `size` bytes into `buffer` and their number in
// `*read`: S_OK when it filled the buffer, S_FALSE when the stream ended
// first (0 bytes: nothing is left); a failure code stops the reader. Write
// is the other direction, which a source of a document need not offer
// (E_NOTIMPL).
#pragma once

#include "platform/com/unknown.h"

// {0C733A30-2A1C-11CE-ADE5-00AA0044773D}
inline constexpr IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};

struct ISequentialStream : IUnknown {
  virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;

 protected:
  ~ISequentialStream() = default;
};
