// The host shell's answer script (--script). A script either reads whole or
// is refused by the number of its first bad line, with nothing queued; one
// that reads is UTF-8 throughout and no line of it holds a control
// character but a tab.
// Input: first byte (bit 0: code page 950 instead of 936), then the script.
#include <string>

#include "apps/quovan/answer_script.h"
#include "client/support/code_page_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/process_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst::ResetProcessState();
  kst_fuzz::Input in(data, size);
  const int code_page = (in.Byte() & 1) ? 950 : 936;
  const std::string text = in.Rest();
  const quovan::ParsedScript parsed = quovan::ParseAnswerScript(text);
  if (parsed.error.empty()) {
    FUZZ_CHECK(!kst_client::support::FirstByteThatIsNoUtf8(text));
    for (const auto& line : parsed.answer_lines) FUZZ_CHECK(kst::desktop::ControlCharacterIn(line.text).empty());
    for (const auto& window : parsed.windows)
      for (const auto& line : window.lines) FUZZ_CHECK(kst::desktop::ControlCharacterIn(line.text).empty());
  }
  if (!parsed.error.empty()) {
    FUZZ_CHECK(parsed.answers.empty() && parsed.windows.empty());
    FUZZ_CHECK(parsed.error.rfind("line ", 0) == 0);
  }
  // Each answer is named by its line, each window block by its "window" line.
  FUZZ_CHECK(parsed.answer_lines.size() == parsed.answers.size());
  for (const auto& window : parsed.windows) FUZZ_CHECK(window.line > 0 && window.lines.size() == window.steps.size());
  quovan::QueueScript(parsed, code_page, nullptr);
  return 0;
}
