// Stand-in for Outform.Dll, the client's print library.
//
// Register() puts its two exports into the platform's library table under
// "Outform.Dll", by name:
//
//   bool Preview(const char* rows, const char* header, const char* template_name,
//                char error[256])
//       lays out and previews one print job. `rows` is record text: one line
//       per row, pairs "key=value" joined by " ;", CR LF after every row (no
//       rows: the empty text); `header` is one such record without a line
//       end. In both, "<+Rx7Ytsc/>" stands for CR LF and "<+Nx7Ytsc/>" for
//       LF inside a value. Answers true, or false with a NUL-terminated
//       message of at most 255 bytes in `error` (left untouched on success).
//   bool Setup()
//       the printer set-up; the module binds it and never calls it. Counted.
//
// The stand-in shows nothing: it records each job (the texts as received and
// as read back into rows and header pairs). It refuses texts it cannot read
// (a pair without "=", a header with a line break, rows not ending in CR LF),
// and fails every job with a scripted message when told to.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kst_client::outform {

inline constexpr char kFileName[] = "Outform.Dll";

void Register();

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct PrintJob {
  std::string rows_text;
  std::string header_text;
  std::string template_name;
  std::vector<Pairs> rows;  // values with their line breaks restored
  Pairs header;
  bool ok = false;
  std::string error;
};
const std::vector<PrintJob>& Jobs();

// Makes every later Preview fail with the message (which may be empty).
void FailPreview(std::string message);

int SetupCalls();

}  // namespace kst_client::outform
