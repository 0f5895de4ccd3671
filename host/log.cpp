#include "host/log.h"


#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/base64.h"
#include "core/string_util.h"
#include "core/t_exception.h"
#include "core/utility_illegal_chars.h"
#include "host/sys_command.h"
#include "platform/desktop/clock.h"
#include "platform/files/native_path.h"

namespace Log {
namespace {

constexpr const char* kConfig = "SYS:BASE:LOGCFG";

Log::SymEncryptEntry (*g_locator)() = nullptr;

std::string Field(const char* name) { return SysCommand::GetItemField(kConfig, name); }

// The trimming step; a field the host refuses throws, which ends the write.
void TrimOrThrow() {
  const std::string path = Field("LOGPATH");
  const std::uint32_t max_size = static_cast<std::uint32_t>(StringUtil::StrToInt(Field("MAXSIZE")));
  // A size of 0 (also what "abc" or nothing reads as) is a wrong setting,
  // not a request to cut the log at every line: the log is kept.
  if (max_size == 0) return;
  // The log is never read to be kept short, whatever its size: past its
  // limit it is moved whole to "<log>.old" (the one there before goes),
  // and the line starts a new log. Renamed in its folder, reached as every
  // file of the machine folder is: a link at either name is moved, never
  // followed.
  const std::string native = kst::NativePath(path);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(native, error);
  if (error || size <= max_size) return;
  const std::filesystem::path file(native);
  const int folder = kst::OpenFolder(file.has_parent_path() ? file.parent_path().string() : ".");
  if (folder < 0) return;
  const std::string name = file.filename().string();
  ::renameat(folder, name.c_str(), folder, (name + ".old").c_str());
  ::close(folder);
}

void Line(const std::string& text) noexcept {
  try {
    Write(text);
  } catch (...) {
  }
}

std::string Stamp() {
  std::time_t now = kst::clock::Time();
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[30] = {};
  std::strftime(buffer, sizeof buffer, "%Y:%m:%d: %H:%M:%S", &local);
  return buffer;
}

// The illegal-character check of the request texts logs through here.
void LogIllegal(const std::string& text, const std::string& location) {
  if (location.empty()) {
    Error(text);
  } else {
    Error(text, location);
  }
}
const bool illegal_logger = (Utility::SetIllegalCharLogger(&LogIllegal), true);

}  // namespace

void Info(const std::string& message) { Line("[INFO]" + message); }

void Info(const std::string& message, const std::string& location) { Line("[INFO][" + location + "]" + message); }

void Error(const std::string& message) { Line("[ERROR]" + message); }

void Error(const std::string& message, const std::string& location) { Line("[ERROR][" + location + "]" + message); }

void Write(const std::string& text) {
  try {
    TrimOrThrow();
    const std::string id = Field("ID");
    const std::string path = Field("LOGPATH");
    const std::string stamp = Stamp();
    std::string line;
    line.reserve(stamp.size() + id.size() + text.size() + 4);
    line.append("[").append(stamp).append("][").append(id).append("]").append(text);
    // Enciphered before the file is touched: a line that cannot be
    // enciphered is dropped, never written in the clear.
    const std::string stored = Base64::Encode(Encrypt(line)) + "\r\n";
    // A line left without its end by a writer that was killed is ended
    // first, so this entry stays a line of its own.
    kst::AppendToFile(path, stored, "\r\n");
  } catch (...) {
  }
}

std::string Encrypt(const std::string& text) {
  const std::string password = Field("PASSWORD");
  if (password.empty()) return text;
  SymEncryptEntry encipher = g_locator ? g_locator() : nullptr;
  if (!encipher) throw TException("Log: no cryptography wrapper.");
  std::vector<std::uint8_t> out(text.size() + 1, 0);
  std::uint8_t* p = out.data();
  if (!encipher(password.c_str(), 0x201, reinterpret_cast<const std::uint8_t*>(text.data()), &p,
                static_cast<std::int32_t>(text.size())))
    throw TException("Log: encipherment failed.");
  return std::string(reinterpret_cast<const char*>(out.data()), text.size());
}

void Trim() {
  try {
    TrimOrThrow();
  } catch (...) {
  }
}

void SetCipherLocator(SymEncryptEntry (*locator)()) { g_locator = locator; }

}  // namespace Log
