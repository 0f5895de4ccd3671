/*
 * Takes print jobs through a Preview export registered in the platform's library table, reads each
 * job's row and header texts back into key/value pairs, and keeps every job in process-wide state
 * for tests to inspect. Preview appends the job before any check, so refused calls are recorded
 * too, with ok false and their message. FailPreview scripts a failure for every later call, and
 * the registered reset replaces the whole state.
 */
#include "client/outform/outform.h"

#include <optional>
#include <string_view>

#include "client/support/bookkeeping.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace kst_client::outform {
namespace {

constexpr size_t kErrorSize = 256;

struct State {
  std::vector<PrintJob> jobs;
  // Even an empty message fails later jobs, since only whether the optional is set is tested.
  std::optional<std::string> failure;
  int setup_calls = 0;
};

State& S() {
  static State state;
  return state;
}

const bool registered = kst::RegisterReset("client outform", [] { S() = State{}; });

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement is never scanned again.
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

std::string Unescape(std::string value) {
  ReplaceAll(value, "<+Rx7Ytsc/>", "\r\n");
  ReplaceAll(value, "<+Nx7Ytsc/>", "\n");
  return value;
}

// One record "k=v ;k=v"; false when a pair has no "=".
bool ParseRecord(std::string_view line, Pairs* pairs) {
  // An empty record has no pairs. Pairs split at the first "=", so a value may hold "="; only
  // values are unescaped. A trailing " ;" leaves an empty pair without "=" and so fails.
  if (line.empty()) return true;
  for (size_t start = 0;;) {
    size_t end = line.find(" ;", start);
    std::string_view pair = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return false;
    pairs->emplace_back(std::string(pair.substr(0, eq)), Unescape(std::string(pair.substr(eq + 1))));
    if (end == std::string_view::npos) return true;
    start = end + 2;
  }
}

bool ParseRows(std::string_view text, std::vector<Pairs>* rows) {
  while (!text.empty()) {
    size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return false;
    std::string_view line = text.substr(0, end);
    // A lone CR or LF inside a row makes the rows unreadable.
    if (line.find_first_of("\r\n") != std::string_view::npos) return false;
    // The row is added before it is read, so a row that fails stays in the job's rows.
    if (!ParseRecord(line, &rows->emplace_back())) return false;
    text.remove_prefix(end + 2);
  }
  return true;
}

void SetError(char* error, std::string_view message) { support::WriteErrorText(error, kErrorSize, message); }

bool Fail(PrintJob& job, char* error, std::string message) {
  SetError(error, message);
  job.ok = false;
  job.error = std::move(message);
  return false;
}

bool Preview(const char* rows, const char* header, const char* template_name, char* error) {
  try {
    PrintJob& job = S().jobs.emplace_back();
    if (!rows || !header || !template_name) return Fail(job, error, "invalid argument");
    job.rows_text = rows;
    job.header_text = header;
    job.template_name = template_name;
    if (!ParseRows(job.rows_text, &job.rows)) return Fail(job, error, "cannot read the rows");
    if (job.header_text.find_first_of("\r\n") != std::string::npos || !ParseRecord(job.header_text, &job.header))
      return Fail(job, error, "cannot read the header");
    // Checked after reading, so an unreadable text reports its own message even when a failure is
    // scripted.
    if (S().failure) return Fail(job, error, *S().failure);
    job.ok = true;
    return true;
  } catch (...) {
    SetError(error, "internal error");
    return false;
  }
}

bool Setup() {
  ++S().setup_calls;
  return true;
}

}  // namespace

void Register() {
  using kst::libraries::Entry;
  kst::libraries::Register(kFileName, {Entry("Preview", 1, &Preview), Entry("Setup", 2, &Setup)});
}

const std::vector<PrintJob>& Jobs() { return S().jobs; }

void FailPreview(std::string message) { S().failure = std::move(message); }

int SetupCalls() { return S().setup_calls; }

}  // namespace kst_client::outform
