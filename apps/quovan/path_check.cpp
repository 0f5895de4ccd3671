/*
 * Each check turns a path into an empty text when it is usable, else into the system's reason
 * alone, so the caller can put the path and its purpose in front.
 */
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


}  // namespace

std::string WhyNotReadableFile(const std::string& path) {
  std::string why;
  const int fd = kst_client::support::OpenPlainFile(path, &why);
  if (fd >= 0) ::close(fd);
  return why;
}

std::string WhyNotFolder(const std::string& path) {
  struct stat info {};
  // When stat cannot reach the path, strerror's text is the reason; an existing path that is no
  // directory gets a fixed reason instead.
  if (::stat(path.c_str(), &info) != 0) return SystemReason(errno);
  return S_ISDIR(info.st_mode) ? "" : "it is not a folder";
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error, bool follow_links,
                   std::size_t bound) {
  return kst_client::support::ReadPlainFile(path, text, error, follow_links, bound);
}

}  // namespace quovan
