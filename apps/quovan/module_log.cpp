#include "apps/quovan/module_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "apps/quovan/path_check.h"
#include "client/kv/kv.h"
#include "client/kv/kv_profile.h"
#include "platform/files/native_path.h"

namespace quovan {

namespace fs = std::filesystem;

// The log's size limit as the module reads it, written so that it cannot be
// misread: digits only (or "0x" and hexadecimal digits), above 0, within 32
// bits.
bool IsLogSize(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return false;
  if (digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos) return false;
  const unsigned long long value = std::stoull(digits, nullptr, hex ? 16 : 10);
  return value > 0 && value <= 0x7FFFFFFF;
}

LogConfig ProfileLogConfig(const std::string& profile, int code_page) {
  kst_client::kv::Store store;
  kst_client::kv::LoadProfile(profile, code_page, store);
  LogConfig config;
  if (auto path = store.RecordField(kLogConfig, "LOGPATH"); path && !path->empty())
    config.path = kst::NativePath(kst_client::kv::ExpandMachineFolder(*path));
  config.password = store.RecordField(kLogConfig, "PASSWORD").value_or("");
  return config;
}

// The folder of the log file the host configures for the module.
void CreateLogFolder() {
  auto path = kst_client::kv::Data().RecordField(kLogConfig, "LOGPATH");
  if (!path || path->empty()) return;
  const fs::path file = kst::NativePath(kst_client::kv::ExpandMachineFolder(*path));
  if (file.has_parent_path()) kst::MakeFolders(file.parent_path().string());
}

std::string WhyLogCannotBeWritten() {
  auto path = kst_client::kv::Data().RecordField(kLogConfig, "LOGPATH");
  if (!path || path->empty()) return "";
  const std::string file = kst::NativePath(kst_client::kv::ExpandMachineFolder(*path));
  const std::string folder = fs::path(file).parent_path().string();
  const std::string cannot = "the module's log " + file + " cannot be written (";
  if (std::string why = folder.empty() ? "" : WhyNotFolder(folder); !why.empty())
    return cannot + "its folder " + folder + ": " + why + ")";
  // As the module adds to it: never through a link, which another user
  // of the folder may have put in its place.
  // Nor is a named pipe at its name, which would hold the shell waiting for
  // a reader, opened as the log.
  std::string refused;
  const int fd = kst::OpenPlainFile(file, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0666, &refused);
  if (fd < 0 && !refused.empty()) return cannot + refused + ")";
  if (fd < 0 && errno == ELOOP) {
    std::error_code ec;
    const fs::path to = fs::read_symlink(file, ec);
    return cannot + "it is a symbolic link" + (ec ? "" : " to " + to.string()) +
           ", which the log is never written through: remove the link, and see who put it there)";
  }
  if (fd < 0) return cannot + std::strerror(errno) + ")";
  ::close(fd);
  return "";
}

}  // namespace quovan
