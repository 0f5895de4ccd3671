// Test support: a piece of a test run as a user who is not root, for the
// failures only the system's permissions give (a folder the user may not
// write, a file the user may not read): root passes every such check.
//
// AsOrdinaryUser forks. The child gives `owned` (a folder the test made)
// to the user "nobody" (65534) when the test runs as root, becomes that
// user, calls `prepare` (which takes rights away as the owner would) and
// `body`, and hands back what `body` answers; a test that runs as another
// user stays that user and only `prepare` is called first. The child
// shares the parent's state as it was at the fork and changes nothing of
// the parent's but the files it writes; it leaves with _exit, so none of
// the parent's tear-down runs twice. "<no answer>" when the child died.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kst_test {

inline constexpr uid_t kNobody = 65534;

inline std::string AsOrdinaryUser(const std::filesystem::path& owned, const std::function<void()>& prepare,
                                  const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    if (::geteuid() == 0) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(owned))
        if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) ::_exit(2);
      if (::chown(owned.c_str(), kNobody, kNobody) != 0 || ::setgroups(0, nullptr) != 0 ||
          ::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0)
        ::_exit(2);
    }
    prepare();
    const std::string answer = body();
    for (size_t sent = 0; sent < answer.size();) {
      const ssize_t n = ::write(pipe_ends[1], answer.data() + sent, answer.size() - sent);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "<no answer>";
}

}  // namespace kst_test
