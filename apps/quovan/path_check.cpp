#include "apps/quovan/path_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "client/support/profile_pairs.h"
#include "platform/files/native_path.h"

namespace quovan {
namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// The descriptor of a readable regular file, or -1 with *why set; a file
// of another kind (a named pipe, a device) is refused before it is opened.
int OpenForReading(const std::string& path, std::string* why, bool follow_links = true) {
  return kst_client::support::OpenPlainFile(path, why, follow_links);
}

}  // namespace

std::string WhyNotReadableFile(const std::string& path) {
  std::string why;
  const int fd = OpenForReading(path, &why);
  if (fd >= 0) ::close(fd);
  return why;
}

std::string WhyNotFolder(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return SystemReason(errno);
  return S_ISDIR(info.st_mode) ? "" : "it is not a folder";
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error, bool follow_links) {
  const int fd = OpenForReading(path, error, follow_links);
  if (fd < 0) return false;
  const bool read = kst::ReadToEnd(fd, text);
  if (!read) *error = SystemReason(errno);
  ::close(fd);
  return read;
}

}  // namespace quovan
