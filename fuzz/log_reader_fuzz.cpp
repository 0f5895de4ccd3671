// quovan --read-log: the module's log file, as a damaged or cut one may
// read. Every line is an entry, "not a log entry", or the last one cut
// short; the status says whether one was not an entry. Nothing printed
// drives a terminal: no control character but the line ends.
// Input: first byte (bit 0: code page 950 instead of 936; bit 1: the log is
// enciphered under a password), then the file.
#include <sstream>
#include <string>

#include "apps/quovan/log_reader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst_fuzz::Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const std::string file = kst_fuzz::FreshScratchFolder() + "/kestrum.log";
  kst_fuzz::WriteFile(file, in.Rest());
  std::ostringstream out, err;
  const int status = quovan::PrintLog(file, (flags & 2) ? "log-password" : "", (flags & 1) ? 950 : 936, out, err);
  FUZZ_CHECK(status == 0 || status == 1);
  FUZZ_CHECK((status == 1) == (out.str().find("(line ") != std::string::npos));
  FUZZ_CHECK(err.str().empty());
  const std::string shown = out.str();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto c = static_cast<unsigned char>(shown[i]);
    FUZZ_CHECK((c >= 0x20 && c != 0x7F) || c == '\n' || c == '\t');
    // A C1 control in UTF-8.
    FUZZ_CHECK(!(c == 0xC2 && i + 1 < shown.size() && (static_cast<unsigned char>(shown[i + 1]) & 0xE0) == 0x80));
  }
  return 0;
}
