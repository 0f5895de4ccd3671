#include "apps/quovan/path_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/native_path.h"

namespace quovan {
namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// The descriptor of a readable regular file, or -1 with *why set.
int OpenForReading(const std::string& path, std::string* why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = SystemReason(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *why = S_ISDIR(info.st_mode) ? "it is a folder, not a file" : "it is not a plain file";
    ::close(fd);
    return -1;
  }
  return fd;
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

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
  const int fd = OpenForReading(path, error);
  if (fd < 0) return false;
  const bool read = kst::ReadToEnd(fd, text);
  if (!read) *error = SystemReason(errno);
  ::close(fd);
  return read;
}

}  // namespace quovan
