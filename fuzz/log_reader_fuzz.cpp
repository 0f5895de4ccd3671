// quovan --read-log: the module's log file, as a damaged or cut one may
// read. Every line is an entry, "not a log entry", or the last one cut
// short; the status says whether one was not an entry.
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
  return 0;
}
