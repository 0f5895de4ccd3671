// The .xls reader, on freexl. freexl reads from a path; the file's values
// come back in UTF-8, dates and times as ISO texts, which become the
// program's numbers of them in a date or time format. A date whose text
// names no day of the calendar (freexl gives the program's serial 60 as
// "1900-02-29", a serial past 9999-12-31 as a year of five digits) has no
// number to give: its cell is the error value #VALUE!, which a reader
// takes as no text it can keep, as it does a date. freexl tells no other
// number format: the rest of a file's numbers read in the general one.
//
// freexl is not safe against damaged files (a crafted file makes it read
// outside its buffers), so it runs in a process of its own, as the
// spreadsheet program does: the child reads the file and sends the cells
// back through a pipe; the parent takes nothing from it but what its own
// checks accept, and a child that fails in any way refuses the file.
#include <fcntl.h>
#include <freexl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/excel/cell_values.h"
#include "platform/excel/workbook_files.h"
#include "platform/files/native_path.h"

namespace kst::excel {
namespace {

constexpr char kCorrupt[] = "The file is not a workbook the program can read, or it is damaged.";

// The BIFF format's own limits.
constexpr unsigned kXlsRows = 65536;
constexpr unsigned kXlsColumns = 256;
// What the parent takes from the child at the most.
constexpr std::size_t kMaxAnswer = 256u << 20;
// A cell's kind in the answer.
constexpr std::uint32_t kText = 0, kNumber = 1, kError = 2;

class Handle {
 public:
  explicit Handle(const std::string& path) { status_ = freexl_open(path.c_str(), &handle_); }
  ~Handle() {
    if (handle_) freexl_close(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return status_ == FREEXL_OK && handle_; }
  const void* get() const { return handle_; }

 private:
  const void* handle_ = nullptr;
  int status_ = FREEXL_OK;
};

// In the child.
bool ReadHere(const std::string& path, Workbook& book, std::string& error) {
  Handle xls(path);
  unsigned int sheets = 0;
  if (!xls.ok() || freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
      sheets > 1024) {
    error = kCorrupt;
    return false;
  }
  std::size_t cells = 0;
  for (unsigned short s = 0; s < sheets; ++s) {
    Worksheet sheet;
    const char* name = nullptr;
    if (freexl_get_worksheet_name(xls.get(), s, &name) != FREEXL_OK) {
      error = kCorrupt;
      return false;
    }
    sheet.name = FromUtf8(name ? name : "");
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(xls.get(), s) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.get(), &rows, &columns) != FREEXL_OK || rows > kXlsRows ||
        columns > kXlsColumns) {
      error = kCorrupt;
      return false;
    }
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(xls.get(), r, c, &value) != FREEXL_OK) continue;
        Cell cell;
        switch (value.type) {
          case FREEXL_CELL_INT:
            cell.kind = Cell::Kind::Number;
            cell.number = value.value.int_value;
            break;
          case FREEXL_CELL_DOUBLE:
            cell.kind = Cell::Kind::Number;
            cell.number = value.value.double_value;
            break;
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            if (!value.value.text_value || !DateSerial(value.value.text_value, cell.number)) {
              cell.kind = Cell::Kind::Error;
              cell.text = u"#VALUE!";
              break;
            }
            cell.kind = Cell::Kind::Number;
            cell.number_format = value.type == FREEXL_CELL_DATE       ? u"yyyy-mm-dd"
                                 : value.type == FREEXL_CELL_DATETIME ? u"yyyy-mm-dd hh:mm:ss"
                                                                      : u"hh:mm:ss";
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            cell.kind = Cell::Kind::Text;
            cell.text = FromUtf8(value.value.text_value ? value.value.text_value : "");
            if (cell.text.size() > kMaxCellText) {
              error = "A cell of the file holds more text than the program allows.";
              return false;
            }
            break;
          default:
            continue;
        }
        if (++cells > kMaxCellsRead) {
          error = "The file holds more cells than the program reads.";
          return false;
        }
        sheet.cells[{static_cast<int>(r) + 1, c + 1}] = std::move(cell);
      }
    }
    book.sheets.push_back(std::move(sheet));
  }
  return true;
}

// --- the child's answer: ok, error text, then sheets of cells ----------------

void Put(std::string& out, const void* bytes, std::size_t n) { out.append(static_cast<const char*>(bytes), n); }
void PutSize(std::string& out, std::uint32_t n) { Put(out, &n, sizeof n); }
void PutText(std::string& out, const std::u16string& text) {
  PutSize(out, static_cast<std::uint32_t>(text.size()));
  Put(out, text.data(), text.size() * sizeof(char16_t));
}

}  // namespace

std::string EncodeXlsAnswer(bool ok, const std::string& error, const Workbook& book) {
  std::string out;
  PutSize(out, ok ? 1 : 0);
  PutText(out, FromUtf8(error));
  PutSize(out, static_cast<std::uint32_t>(book.sheets.size()));
  for (const Worksheet& sheet : book.sheets) {
    PutText(out, sheet.name);
    PutSize(out, static_cast<std::uint32_t>(sheet.cells.size()));
    for (const auto& [at, cell] : sheet.cells) {
      PutSize(out, static_cast<std::uint32_t>(at.first));
      PutSize(out, static_cast<std::uint32_t>(at.second));
      PutSize(out, cell.kind == Cell::Kind::Number ? kNumber : cell.kind == Cell::Kind::Error ? kError : kText);
      Put(out, &cell.number, sizeof cell.number);
      PutText(out, cell.text);
      PutText(out, cell.number_format);
    }
  }
  return out;
}

namespace {

class AnswerReader {
 public:
  explicit AnswerReader(std::string_view bytes) : rest_(bytes) {}
  bool Size(std::uint32_t& n) { return Take(&n, sizeof n); }
  bool Number(double& d) { return Take(&d, sizeof d); }
  bool Text(std::u16string& text, std::size_t limit) {
    std::uint32_t n = 0;
    if (!Size(n) || n > limit || rest_.size() < n * sizeof(char16_t)) return false;
    text.resize(n);
    return Take(text.data(), n * sizeof(char16_t));
  }
  bool Done() const { return rest_.empty(); }

 private:
  bool Take(void* out, std::size_t n) {
    if (rest_.size() < n) return false;
    std::memcpy(out, rest_.data(), n);
    rest_.remove_prefix(n);
    return true;
  }
  std::string_view rest_;
};

}  // namespace

bool DecodeXlsAnswer(std::string_view bytes, Workbook& book, std::string& refusal) {
  AnswerReader in(bytes);
  std::uint32_t ok = 0, sheets = 0;
  std::u16string reason;
  if (!in.Size(ok) || !in.Text(reason, 1024) || !in.Size(sheets) || sheets > 1024) return false;
  if (ok != 1) {
    refusal = reason.empty() ? kCorrupt : ToUtf8(reason);
    return true;
  }
  std::size_t total = 0;
  Workbook read;
  for (std::uint32_t s = 0; s < sheets; ++s) {
    Worksheet sheet;
    std::uint32_t cells = 0;
    if (!in.Text(sheet.name, 1024) || !in.Size(cells) || (total += cells) > kMaxCellsRead) return false;
    for (std::uint32_t i = 0; i < cells; ++i) {
      std::uint32_t row = 0, column = 0, kind = 0;
      Cell cell;
      if (!in.Size(row) || !in.Size(column) || !in.Size(kind) || kind > kError || !in.Number(cell.number) ||
          !in.Text(cell.text, kMaxCellText) || !in.Text(cell.number_format, 1024) || cell.number_format.empty() ||
          row < 1 || row > kXlsRows || column < 1 || column > kXlsColumns)
        return false;
      cell.kind = kind == kNumber ? Cell::Kind::Number : kind == kError ? Cell::Kind::Error : Cell::Kind::Text;
      if (cell.kind == Cell::Kind::Number) cell.text.clear();
      // An error value is one the program knows.
      if (cell.kind == Cell::Kind::Error) cell.text = ErrorText(ErrorCode(cell.text));
      sheet.cells[{static_cast<int>(row), static_cast<int>(column)}] = std::move(cell);
    }
    read.sheets.push_back(std::move(sheet));
  }
  if (!in.Done() || read.sheets.empty()) return false;
  book.sheets = std::move(read.sheets);
  return true;
}

namespace {

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool ReadXls(const std::string& path, Workbook& book, std::string& error) {
  const std::string native = NativePath(path);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    error = "The program could not start its reader.";
    return false;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    error = "The program could not start its reader.";
    return false;
  }
  if (child == 0) {
    // The reader's own process writes nothing but its answer.
    ::close(pipe_fds[0]);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
    Workbook read;
    std::string reason;
    const bool ok = ReadHere(native, read, reason);
    WriteAll(pipe_fds[1], EncodeXlsAnswer(ok, reason, read));
    ::close(pipe_fds[1]);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  char buffer[65536];
  bool too_long = false;
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (answer.size() + static_cast<std::size_t>(n) > kMaxAnswer) {
      too_long = true;
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (too_long) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool child_ok = !too_long && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::string reason;
  if (!child_ok || !DecodeXlsAnswer(answer, book, reason)) {
    error = kCorrupt;
    return false;
  }
  if (!reason.empty()) {
    error = reason;
    return false;
  }
  return true;
}

}  // namespace kst::excel
