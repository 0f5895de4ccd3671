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

// Runs the benchmarks the filter names in a new process of this program,
// quiet, with `outVariable` naming a file of `folder`; the figure written
// there, or 0 when none was.
inline double InOwnProcess(const std::string& filter, const char* outVariable, const std::filesystem::path& folder) {
  const std::string out = (folder / (std::string(outVariable) + ".figure")).string();
  std::filesystem::remove(out);
  const std::string filterArg = "--benchmark_filter=" + filter;
  const std::string folderVar = std::string(kOwnProcessFolder) + "=" + folder.string();
  const std::string outVar = std::string(outVariable) + "=" + out;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(folderVar.c_str()));
  env.push_back(const_cast<char*>(outVar.c_str()));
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
  double figure = 0;
  if (!ran || !(std::ifstream(out) >> figure)) return 0;
  return figure;
}

}  // namespace kst_bench
