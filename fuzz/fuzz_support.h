// What the fuzz targets share: cutting one input into the pieces a target
// needs, a property check that fails the same way under libFuzzer and in the
// replay test, and a scratch folder for readers that take files or folders.
//
// A target is one LLVMFuzzerTestOneInput. It must accept any bytes, keep no
// state from one input to the next (a target that touches process-wide
// state resets it first), and crash only on a fault: a sanitizer report, an
// uncaught exception, or a FUZZ_CHECK whose property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) ::kst_fuzz::PropertyBroken(#condition, __FILE__, __LINE__); \
  } while (0)

namespace kst_fuzz {

[[noreturn]] void PropertyBroken(const char* condition, const char* file, int line);

// Consumes an input from the front. Every call succeeds: past the end it
// gives zero bytes and empty texts.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t Byte();
  // The bytes up to the next `separator` (which is consumed), or all the rest.
  std::string Piece(char separator = '\0');
  std::string Rest();
  bool Empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// Non-overlapping occurrences of pattern, left to right (0 for an empty one).
std::size_t CountOf(std::string_view text, std::string_view pattern);
std::string Join(const std::vector<std::string>& items, std::string_view separator);

// A folder of this process under the system's temporary folder, emptied on
// every call and removed at exit.
std::string FreshScratchFolder();

// Writes the files of a bundle into `folder`. A bundle is a text of files,
// each opened by a line "@@ NAME" and holding the lines up to the next such
// line. NAME is a relative path of plain name characters (letters, digits,
// ".", "_", "-", ":") with at most one "/" after one of `subfolders`;
// anything else is passed over, so no input writes outside the folder.
void WriteBundle(const std::string& folder, std::string_view bundle, const std::vector<std::string>& subfolders);

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

}  // namespace kst_fuzz
