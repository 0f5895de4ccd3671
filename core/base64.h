// Base64: bytes to Base64 text and back (alphabet A-Z a-z 0-9 + /, "=" as the
// pad, no line breaks). Exported from the module with every routine; the log,
// the window placements and the cryptography wrapper use it.
//
// All routines are static and keep no state; any byte, NUL included, can be
// encoded and comes back from decoding. None throws, except that an exhausted
// memory (or an input too long for the int lengths) surfaces as the standard
// library's exception from Encode and Decode.
//
// The buffer routines write into the caller's array and never past `size`:
//  - base64_Encoding gives the count of characters written (a multiple of 4)
//    and adds a NUL when the count is below size - 1; it gives 0 for a null or
//    empty input and when the array cannot hold every group.
//  - base64_Decoding is lenient: it skips every byte outside the alphabet,
//    ends at the first "=", accepts a final group of three characters with or
//    without its "=", a final group of two only with its "==", and gives 0 for
//    a single character after the last full group. It reads a group only while
//    three bytes of room remain, so a short array ends the data early.
// Decode gives the empty string for an empty or invalid text alike.
#pragma once

#include <string>

#include "core/export.h"

class KST_EXPORT Base64 {
 public:
  static int base64_Encoding(unsigned char* input, int length, char* output, int size);
  static int base64_Decoding(char* text, int length, unsigned char* output, int size);
  // The value of an alphabet character (0..63); 65 for any other byte, "=" too.
  static int IndexOfTAB(unsigned char c);
  static std::string Encode(const std::string& bytes);
  static std::string Decode(const std::string& text);
};
