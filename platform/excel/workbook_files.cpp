// Choosing the reader by content, and the .xlsx writer (libxlsxwriter).
#include "platform/excel/workbook_files.h"

#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/excel/workbook_reading.h"
#include "platform/excel/xlsx_escapes.h"
#include "platform/files/native_path.h"
#include "platform/win32/code_pages.h"

namespace kst::excel {
namespace {

bool IsCompoundDocument(std::string_view bytes) { return bytes.substr(0, 4) == "\xD0\xCF\x11\xE0"; }

bool Slurp(const std::string& native, std::string& bytes) {
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A file in memory for libxlsxwriter, which writes by name: the clear
// workbook of an enciphered save never lies on a disk, where a kill between
// its writing and its enciphering would leave it readable.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("kst-workbook", MFD_CLOEXEC)) {
    if (fd_ >= 0) path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  // The name the library opens it by; "" when none could be made.
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  bool Read(std::string& bytes) const {
    bytes.clear();
    char buffer[1 << 16];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
      if (n < 0) return false;
      if (n == 0) return true;
      bytes.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  int fd_;
  std::string path_;
};

// A folder of this user's own on a memory file system, made for one write
// and removed after it: where libxlsxwriter assembles the parts of an
// enciphered workbook (it writes each part to a file of its own, in its
// temporary folder, before it zips them), so that no clear part reaches a
// disk, nor a folder another user may enter.
class MemoryFolder {
 public:
  MemoryFolder() {
    std::vector<std::string> roots;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) roots.emplace_back(runtime);
    roots.emplace_back("/dev/shm");
    for (const std::string& root : roots) {
      std::string made = root + "/kst-workbook-XXXXXX";
      if (!::mkdtemp(made.data())) continue;
      struct statfs fs {};
      struct stat st {};
      if (::statfs(made.c_str(), &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC) &&
          ::lstat(made.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
          (st.st_mode & 077) == 0) {
        path_ = made;
        return;
      }
      ::rmdir(made.c_str());
    }
  }
  ~MemoryFolder() {
    if (path_.empty()) return;
    // The library unlinks each part as it makes it; one left by a failure
    // goes with the folder.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  MemoryFolder(const MemoryFolder&) = delete;
  MemoryFolder& operator=(const MemoryFolder&) = delete;
  // "" when no memory file system of this user's own could be had.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::function<void(const std::string&)>& BeforeLibraryOpens() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

class Formats {
 public:
  explicit Formats(lxw_workbook* book) : book_(book) {}
  lxw_format* For(const Cell& cell) {
    if (!cell.HasFormat()) return nullptr;
    // Cells side by side mostly share their format: the last one is kept at
    // hand, the table looked into only when it changes.
    if (last_ && cell.number_format == std::get<0>(last_key_) && cell.alignment == std::get<1>(last_key_) &&
        cell.bold == std::get<2>(last_key_))
      return last_;
    last_key_ = std::make_tuple(cell.number_format, cell.alignment, cell.bold);
    last_ = Lookup(last_key_, cell);
    return last_;
  }

 private:
  using Key = std::tuple<std::u16string, Alignment, bool>;

  lxw_format* Lookup(const Key& key, const Cell& cell) {
    auto it = formats_.find(key);
    if (it != formats_.end()) return it->second;
    lxw_format* f = workbook_add_format(book_);
    if (cell.number_format != u"General") format_set_num_format(f, ToUtf8(cell.number_format).c_str());
    switch (cell.alignment) {
      case Alignment::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
      case Alignment::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
      case Alignment::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
      case Alignment::General: break;
    }
    if (cell.bold) format_set_bold(f);
    formats_.emplace(key, f);
    return f;
  }

  lxw_workbook* book_;
  std::map<Key, lxw_format*> formats_;
  Key last_key_;
  lxw_format* last_ = nullptr;
};

}  // namespace

bool ReadWorkbookFile(const std::string& path, Workbook& book, std::string& error, std::string_view password,
                      bool packed) {
  const std::string native = NativePath(path);
  std::string bytes;
  if (!std::filesystem::is_regular_file(native) || !Slurp(native, bytes)) {
    error = "'" + path +
            "' could not be found. Check the spelling of the file name, and verify that the file "
            "location is correct.";
    return false;
  }
  if (IsEnciphered(bytes)) {
    if (password.empty()) {
      error = kNeedsPassword;
      return false;
    }
    std::string workbook;
    std::optional<WorkbookKey> key;
    if (!Decipher(bytes, password, workbook, key, error)) return false;
    const bool xls = IsCompoundDocument(workbook);
    if (!(xls ? ReadXlsBytes(workbook, book, error) : ReadXlsx(workbook, book, error, packed))) return false;
    book.key = std::move(key);
    book.format = xls ? FileFormat::Xls : FileFormat::Xlsx;
    return true;
  }
  if (bytes.compare(0, 4, "PK\x03\x04") == 0) {
    if (!ReadXlsx(bytes, book, error, packed)) return false;
    book.format = FileFormat::Xlsx;
    return true;
  }
  if (IsCompoundDocument(bytes)) {
    if (!ReadXls(path, book, error)) return false;
    book.format = FileFormat::Xls;
    return true;
  }
  error = kNotAWorkbook;
  return false;
}

namespace {

// The workbook as an .xlsx file by libxlsxwriter, into `file` (made or
// truncated), its parts assembled in `parts` ("" for the library's
// temporary folder); the library's verdict.
lxw_error WriteXlsx(const std::string& file, const Workbook& book, const std::string& parts = {}) {
  // Row by row into the file, the library holding one row at a time (its
  // texts then go inline, not as shared strings): the cells come in row
  // order, packed or not.
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  if (!parts.empty()) options.tmpdir = const_cast<char*>(parts.c_str());
  lxw_workbook* out = workbook_new_opt(file.c_str(), &options);
  if (!out) return LXW_ERROR_CREATING_XLSX_FILE;
  Formats formats(out);
  std::string utf8;
  lxw_error status = LXW_NO_ERROR;
  for (const Worksheet& sheet : book.sheets) {
    const std::string name = ToUtf8(sheet.name);
    const bool usable = !name.empty() && workbook_validate_sheet_name(out, name.c_str()) == LXW_NO_ERROR;
    lxw_worksheet* ws = workbook_add_worksheet(out, usable ? name.c_str() : nullptr);
    if (!ws) {
      status = LXW_ERROR_MEMORY_MALLOC_FAILED;
      break;
    }
    sheet.ForEachCell([&](int at_row, int at_column, const Cell& cell) {
      const lxw_row_t row = static_cast<lxw_row_t>(at_row - 1);
      const lxw_col_t col = static_cast<lxw_col_t>(at_column - 1);
      lxw_format* f = formats.For(cell);
      lxw_error e = LXW_NO_ERROR;
      switch (cell.kind) {
        case Cell::Kind::Text: {
          // Into one string for every cell; a text without "_" or NUL holds
          // nothing to escape and is converted as it is.
          utf8.clear();
          if (cell.text.find_first_of(std::u16string_view(u"_\0", 2)) == std::u16string::npos)
            win32::AppendFromWide(CP_UTF8, cell.text, utf8);
          else
            win32::AppendFromWide(CP_UTF8, EscapedForWriter(cell.text), utf8);
          e = worksheet_write_string(ws, row, col, utf8.c_str(), f);
          break;
        }
        case Cell::Kind::Number: e = worksheet_write_number(ws, row, col, cell.number, f); break;
        case Cell::Kind::Boolean: e = worksheet_write_boolean(ws, row, col, cell.boolean ? 1 : 0, f); break;
        // The writer has no error values: one goes as its text.
        case Cell::Kind::Error:
          utf8.clear();
          win32::AppendFromWide(CP_UTF8, cell.text, utf8);
          e = worksheet_write_string(ws, row, col, utf8.c_str(), f);
          break;
        case Cell::Kind::Empty: e = worksheet_write_blank(ws, row, col, f); break;
      }
      if (e != LXW_NO_ERROR && status == LXW_NO_ERROR) status = e;
    });
    for (const Picture& picture : sheet.pictures) {
      lxw_image_options place = {};
      place.x_offset = static_cast<int32_t>(picture.left * 96 / 72);
      place.y_offset = static_cast<int32_t>(picture.top * 96 / 72);
      const lxw_error e = worksheet_insert_image_opt(ws, 0, 0, NativePath(picture.file).c_str(), &place);
      if (e != LXW_NO_ERROR && status == LXW_NO_ERROR) status = e;
    }
  }
  const lxw_error closed = workbook_close(out);
  return status == LXW_NO_ERROR ? closed : status;
}

// Why the program's own reader would refuse the workbook for its size
// (its cells, their text), or null: such a workbook is not written.
const char* TooLargeToReadBack(const Workbook& book) {
  std::size_t cells = 0, text = 0;
  for (const Worksheet& sheet : book.sheets)
    sheet.ForEachCell([&](int, int, const Cell& cell) {
      ++cells;
      if (cell.kind == Cell::Kind::Text || cell.kind == Cell::Kind::Error) text += cell.text.size();
    });
  if (cells > kMaxCellsRead) return kTooManyCells;
  if (text > kMaxTextRead) return kTooMuchText;
  return nullptr;
}

// Whether every part of the .xlsx file open as `fd` is within what the
// reader takes (kMaxPartBytes).
bool PartsReadBack(int fd) {
  const int own = ::dup(fd);
  if (own < 0) return false;
  int why = 0;
  zip_t* archive = zip_fdopen(own, ZIP_RDONLY, &why);
  if (!archive) {
    ::close(own);
    return false;
  }
  bool within = true;
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < entries && within; ++i) {
    zip_stat_t st;
    within = zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
             st.size <= kMaxPartBytes;
  }
  zip_discard(archive);
  return within;
}

std::string NotWritten(lxw_error status) {
  return std::string("The workbook could not be written: ") + lxw_strerror(status);
}

// The system's reason a file could not be saved, in its own words ("No
// space left on device", "Read-only file system").
std::string CannotSave(const std::string& path, int why) {
  return "Cannot save '" + path + "': " + std::strerror(why) + ".";
}

// Whether the library's verdict is of its files (making, writing, zipping),
// whose reason the system gave in errno.
bool OfTheFiles(lxw_error status) {
  switch (status) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE: return true;
    default: return false;
  }
}

// A workbook made whole in memory goes to its file in one atomic write,
// enciphered first under its key, if it has one.
bool WriteWhole(const std::string& path, std::string bytes, const std::optional<WorkbookKey>& key,
                std::string& error) {
  if (key) {
    bytes = Encipher(bytes, *key);
    if (bytes.empty()) {
      error = "The workbook could not be enciphered.";
      return false;
    }
  }
  if (!WriteFileAtomic(NativePath(path), bytes)) {
    error = CannotSave(path, errno);
    return false;
  }
  return true;
}

}  // namespace

void SetBeforeLibraryOpensForTests(std::function<void(const std::string& temporary)> hook) {
  BeforeLibraryOpens() = std::move(hook);
}

bool WriteWorkbookFile(const std::string& path, const Workbook& book, std::string& error) {
  // What the program's own reader refuses is refused here, with its words.
  if (const char* why = TooLargeToReadBack(book)) {
    error = why;
    return false;
  }
  if (book.format == FileFormat::Xls) {
    // Made whole in memory first: the clear workbook of an enciphered save
    // never lies on a disk.
    std::string bytes;
    if (!WriteXls(book, bytes, error)) return false;
    return WriteWhole(path, std::move(bytes), book.key, error);
  }
  if (!book.key) {
    // Written in place of the file at once: the library writes the
    // temporary of the atomic save itself, and nothing is read back. It is
    // handed the temporary's descriptor, never its name: in a folder
    // others may write, the name may be swapped for a link meanwhile
    // (the atomic save then refuses to rename it).
    std::optional<lxw_error> status;
    bool too_large = false;
    int library_errno = 0;
    const bool written = WriteFileAtomic(NativePath(path), [&](int fd, const std::string& temporary) {
      if (BeforeLibraryOpens()) BeforeLibraryOpens()(temporary);
      errno = 0;
      status = WriteXlsx("/proc/self/fd/" + std::to_string(fd), book);
      library_errno = errno;
      struct stat made {};
      if (*status == LXW_NO_ERROR && (::fstat(fd, &made) != 0 || made.st_size == 0))
        status = LXW_ERROR_CREATING_XLSX_FILE;
      if (*status == LXW_NO_ERROR && !PartsReadBack(fd)) {
        too_large = true;
        return false;
      }
      return *status == LXW_NO_ERROR;
    });
    if (written) return true;
    if (too_large) {
      error = kPartTooLarge;
      return false;
    }
    if (!status || *status == LXW_NO_ERROR)
      error = CannotSave(path, errno);
    else if (OfTheFiles(*status) && library_errno != 0)
      error = CannotSave(path, library_errno);
    else
      error = NotWritten(*status);
    return false;
  }
  MemoryFile scratch;
  MemoryFolder parts;
  if (scratch.path().empty()) {
    error = "The program could not make a temporary file.";
    return false;
  }
  if (parts.path().empty()) {
    error =
        "The enciphered workbook could not be written: no folder of this user's own on a memory file system "
        "(XDG_RUNTIME_DIR, /dev/shm) was found to assemble it in, and its clear parts are never put on a disk.";
    return false;
  }
  const lxw_error status = WriteXlsx(scratch.path(), book, parts.path());
  if (status == LXW_NO_ERROR && !PartsReadBack(scratch.fd())) {
    error = kPartTooLarge;
    return false;
  }
  std::string bytes;
  if (status != LXW_NO_ERROR || !scratch.Read(bytes) || bytes.empty()) {
    error = NotWritten(status);
    return false;
  }
  return WriteWhole(path, std::move(bytes), book.key, error);
}

}  // namespace kst::excel
