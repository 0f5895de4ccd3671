// A figure taken in a process of its own: this benchmark program started
// again with a filter that runs one benchmark, which writes one number to
// the file an environment variable names. A peak of the resident memory is
// only this process's own when nothing before it in the run touched memory.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kst_bench {

// The folder the started process shares with the run that started it.
inline constexpr char kOwnProcessFolder[] = "KST_BENCH_OWN_FOLDER";

inline bool RunningInOwnProcess(const char* outVariable) { return std::getenv(outVariable) != nullptr; }

inline void WriteOwnProcessFigure(const char* outVariable, double figure) {
  std::ofstream(std::getenv(outVariable)) << figure << "\n";
}

// Runs the benchmarks `filter` names (a --benchmark_filter pattern) in a
// new process of this program, quiet, with the environment given more
// `variables` ("NAME=value"); true when it ran and ended well.
inline bool RunOwnProcess(const std::string& filter, const std::vector<std::string>& variables) {
  const std::string filterArg = "--benchmark_filter=" + filter;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  for (const std::string& variable : variables) env.push_back(const_cast<char*>(variable.c_str()));
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, const_cast<char*>(filterArg.c_str()), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  int status = 0;
  const bool ran = posix_spawn(&child, self, &quiet, nullptr, argv, env.data()) == 0 &&
                   ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  return ran;
}

// Runs the benchmarks the filter names in a new process of this program,
// with `outVariable` naming a file of `folder`; the figure written there,
// or 0 when none was.
inline double InOwnProcess(const std::string& filter, const char* outVariable, const std::filesystem::path& folder) {
  const std::string out = (folder / (std::string(outVariable) + ".figure")).string();
  std::filesystem::remove(out);
  const bool ran = RunOwnProcess(filter, {std::string(kOwnProcessFolder) + "=" + folder.string(),
                                          std::string(outVariable) + "=" + out});
  double figure = 0;
  if (!ran || !(std::ifstream(out) >> figure)) return 0;
  return figure;
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM": the peak of
// this program's own memory, which getrusage would not give: a program
// started by another counts the other's peak until it started).
inline long ProcStatus(const std::string& figure) {
  std::ifstream status("/proc/self/status");
  std::string name;
  long kilobytes = 0;
  while (status >> name) {
    if (name == figure + ":" && status >> kilobytes) return kilobytes * 1024;
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

}  // namespace kst_bench
