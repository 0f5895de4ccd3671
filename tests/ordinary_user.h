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
// The paths `left_to_root` (inside `owned`) stay as they are when the test
// runs as root: another owner's, for the ordinary user. AsUser does the same
// as another user than "nobody" (a second user, kOtherUser, whose files
// "nobody" may not write); an empty `owned` gives nothing away.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kst_test {

inline constexpr uid_t kNobody = 65534;
inline constexpr uid_t kOtherUser = 65533;

inline std::string AsUser(uid_t user, const std::filesystem::path& owned, const std::function<void()>& prepare,
                          const std::function<std::string()>& body,
                          const std::vector<std::filesystem::path>& left_to_root = {}) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    if (::geteuid() == 0) {
      if (!owned.empty()) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(owned))
          if (std::find(left_to_root.begin(), left_to_root.end(), entry.path()) == left_to_root.end() &&
              ::lchown(entry.path().c_str(), user, user) != 0)
            ::_exit(2);
        if (::chown(owned.c_str(), user, user) != 0) ::_exit(2);
      }
      if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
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

inline std::string AsOrdinaryUser(const std::filesystem::path& owned, const std::function<void()>& prepare,
                                  const std::function<std::string()>& body,
                                  const std::vector<std::filesystem::path>& left_to_root = {}) {
  return AsUser(kNobody, owned, prepare, body, left_to_root);
}

}  // namespace kst_test
