#pragma once

// Settings of the whole test process, and a child process for what cannot
// be undone: POSIX only.
#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace qv::testing {

// Runs body in a child process: for what changes the whole process (its
// user, its signal actions) or ends it. Returns the child's exit status, or
// 128 and the number of the signal that ended it.
inline int inChildProcess(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The user and group that stand for "another, unprivileged user".
inline constexpr uid_t otherUser = 65534;   // nobody
inline constexpr gid_t otherGroup = 65534;  // nogroup

// In a child process run as root: becomes the unprivileged other user for
// good. A process that is not root already is an ordinary user.
inline bool becomeOrdinaryUser() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 &&
         ::setresgid(otherGroup, otherGroup, otherGroup) == 0 &&
         ::setresuid(otherUser, otherUser, otherUser) == 0;
}

// The file mode creation mask for the scope, restored at its end.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t saved_;
};

}  // namespace qv::testing
#endif
