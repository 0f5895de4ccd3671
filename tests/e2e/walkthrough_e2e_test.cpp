// The README's walk-through, run as a reader follows it: its command blocks
// taken from the README itself and run by the shell one after the other, in
// a folder of their own, with the shell built here in place of scripts/demo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

constexpr char kHeading[] = "### A transfer sent, approved and found\n";

// The indented blocks of the walk-through's section, their indentation
// taken off.
std::vector<std::string> WalkThroughBlocks() {
  const std::string readme = ReadAll(fs::path(KST_SOURCE_DIR) / "README.md");
  const size_t start = readme.find(kHeading);
  if (start == std::string::npos) return {};
  const size_t end = readme.find("\n#", start + 1);
  std::istringstream lines(readme.substr(start, end == std::string::npos ? std::string::npos : end - start));
  std::vector<std::string> blocks;
  bool in_block = false;
  for (std::string line; std::getline(lines, line);) {
    const bool code = line.compare(0, 4, "    ") == 0;
    if (code && !in_block) blocks.emplace_back();
    if (code) blocks.back() += line.substr(4) + "\n";
    in_block = code;
  }
  return blocks;
}

class WalkThrough : public QuovanRun {
 protected:
  // Runs one block with bash in this test's folder, `scripts/demo` being the
  // shell (with `extra` options) on the block's machine folder, or else on
  // this test's.
  ShellRun RunBlock(std::string block, const std::string& extra, int n) {
    const std::string machine = Has(block, "--machine") ? "" : "--machine '" + machine_.string() + "' ";
    const std::string shell = "'" + std::string(QUOVAN_PATH) + "' " + machine + extra;
    const std::string demo = "scripts/demo ";
    for (size_t at = block.find(demo); at != std::string::npos; at = block.find(demo, at + shell.size()))
      block.replace(at, demo.size(), shell);
    const fs::path file = root_ / ("block" + std::to_string(n) + ".sh");
    const fs::path output = root_ / ("block" + std::to_string(n) + ".txt");
    WriteAll(file, block);
    return RunCommand(
        "cd '" + root_.string() + "' && bash -e '" + file.string() + "' </dev/null >'" + output.string() + "' 2>&1",
        output);
  }
};

// As written, by the machine's clock whatever its hour; and with the
// server's clock (the module's and the bank's) at hours of this day outside
// the bank's, early and late.
TEST_F(WalkThrough, TheTransferIsSentApprovedAndFoundDecidedAtAnyHour) {
  const std::vector<std::string> blocks = WalkThroughBlocks();
  ASSERT_EQ(blocks.size(), 3u) << "the README's walk-through: send, approve, query";
  // A reader's own machine folder is left alone.
  for (const std::string& block : blocks) EXPECT_TRUE(Has(block, "scripts/demo --machine walk-machine ")) << block;
  const struct {
    const char* name;
    std::optional<int> hour;
  } rows[] = {{"as written", std::nullopt}, {"server at 02:00", 2}, {"server at 21:00", 21}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot(row.hour ? "h" + std::to_string(*row.hour) : "plain");
    const std::string extra = row.hour ? "--profile '" + ProfileAt(*row.hour, 0).string() + "' " + ClockOption() : "";
    std::vector<ShellRun> runs;
    for (size_t i = 0; i < blocks.size(); ++i) {
      runs.push_back(RunBlock(blocks[i], extra, static_cast<int>(i)));
      EXPECT_EQ(runs.back().status, 0) << runs.back().output;
      EXPECT_FALSE(Has(runs.back().output, "window script:")) << runs.back().output;
      EXPECT_FALSE(Has(runs.back().output, "not used")) << runs.back().output;
      EXPECT_EQ(Count(runs.back().output, "[error box]"), 0u) << runs.back().output;
    }
    EXPECT_TRUE(ShowsLine(runs[0].output, Utf8(GBK("交易提交成功:等待审批(演示经办)")))) << runs[0].output;
    EXPECT_TRUE(ShowsLine(runs[1].output, Utf8(GBK("请求编号 0000100005")))) << runs[1].output;
    EXPECT_TRUE(ShowsLine(runs[1].output, Utf8(GBK("操作成功，请求状态：完成(成功)")))) << runs[1].output;
    const std::string row_read = ReadOf(runs[2].output, "lvList");
    EXPECT_EQ(row_read.rfind("0000100005|", 0), 0u) << row_read;
    EXPECT_TRUE(Has(row_read, Utf8(GBK("|行内转账|完成(成功)|812345678901|")))) << row_read;
    // In one currency the payee receives what the account pays, shown as
    // the demo's own requests show it.
    EXPECT_TRUE(Has(row_read, "|2,345.60|2,345.60|60012345|CHAN TAI MAN|")) << row_read;
    const std::string flow = ReadOf(runs[2].output, "cwbStep");
    for (const std::string& line : {Utf8(GBK("操作：提交")), Utf8(GBK("登录名：OPR002")), Utf8(GBK("操作：批准")),
                                    Utf8(GBK("意见：invoice checked"))})
      EXPECT_TRUE(ShowsLine(flow, line)) << line << "\n" << flow;
  }
}

}  // namespace
