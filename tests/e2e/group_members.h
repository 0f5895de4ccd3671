// Test support of the end-to-end runs on a machine folder the users of a
// group share: the shell as two real members of the group run it (setpriv,
// as root; elsewhere the tests are skipped, saying so). The group's folder
// is made with the mode a test's fixture gives: 02775 as a group's folder
// usually is (its members write, everyone reads), 02770 for one the group
// alone may enter.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/e2e/quovan_run.h"

namespace kst_e2e {

inline constexpr gid_t kGroup = 65530;
inline constexpr uid_t kFirst = 65531, kSecond = 65532;

inline constexpr char kSaveTheBook[] = "window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n";

class GroupMembers : public QuovanRun {
 protected:
  explicit GroupMembers(mode_t folder_mode) : folder_mode_(folder_mode) {}

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "two real users of one group need root to act as (setpriv)";
    QuovanRun::SetUp();
    // The members reach the test's folder, and the group's as its mode says.
    ASSERT_EQ(::chmod(top_.c_str(), 0755), 0);
    group_ = top_ / "group";
    fs::create_directories(group_);
    ASSERT_EQ(::chown(group_.c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(group_.c_str(), folder_mode_), 0);
    machine_ = group_ / "machine";
  }

  // `command` for sh, run in `folder` as `user` (a member of `groups`)
  // under `mask`; its output in `name`.txt (one per command running at
  // once).
  ShellRun AsMember(uid_t user, mode_t mask, const std::string& command, const fs::path& folder = "/",
                    gid_t groups = kGroup, const std::string& name = "output") {
    char umask_word[8];
    std::snprintf(umask_word, sizeof umask_word, "%03o", mask);
    const fs::path output = top_ / (name + ".txt");
    return RunCommand("cd '" + folder.string() + "' && umask " + umask_word + " && setpriv --reuid=" +
                          std::to_string(user) + " --regid=" + std::to_string(user) +
                          " --groups=" + std::to_string(groups) + " " + command + " </dev/null >'" +
                          output.string() + "' 2>&1",
                      output);
  }

  // The shell as `user`, a member of the group, under `mask`, on the
  // group's machine folder, answering from `script` when there is one.
  ShellRun As(uid_t user, mode_t mask, const std::string& args, const std::string& script = "",
              const std::string& name = "output") {
    return AsIn(machine_, user, mask, args, script, kGroup, name);
  }
  // The same on another machine folder (a member's own), `user` a member of
  // `groups`.
  ShellRun AsIn(const fs::path& machine, uid_t user, mode_t mask, const std::string& args,
                const std::string& script = "", gid_t groups = kGroup, const std::string& name = "output") {
    std::string options = "--machine '" + machine.string() + "' --clock 20261215100000 " + args;
    if (!script.empty()) {
      const fs::path file = top_ / (name + "-script.txt");
      WriteAll(file, script);
      ::chmod(file.c_str(), 0644);
      options = "--script '" + file.string() + "' " + options;
    }
    return AsMember(user, mask, "'" + std::string(QUOVAN_PATH) + "' " + options, "/", groups, name);
  }

  fs::path group_;

 private:
  mode_t folder_mode_;
};

}  // namespace kst_e2e
