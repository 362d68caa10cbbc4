// Real processes for the locking tests: a child runs a piece of work and answers through its exit
// code (no test macros in the child; it leaves with _exit), and the two take turns through pipes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "zmutl01/foundation/utl_error.h"

namespace dbftest {

// Runs work in a child process; the child's exit code is work's answer (255 on a raise).
inline pid_t spawn(const std::function<int()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 255;
    if (!utlCatch([&] { code = work(); })) _exit(code);
    _exit(255);
  }
  return pid;
}

inline int waitFor(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void send(char c) const { EXPECT_EQ(write(fd[1], &c, 1), 1); }
  char receive() const {
    char c = 0;
    return read(fd[0], &c, 1) == 1 ? c : '\0';
  }
};

// Everything a command writes on its standard output, bytes as they come (NULs included).
inline std::string commandOutput(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buffer[512];
  for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

// A command's output without its last line end: what a one-line peer script printed.
inline std::string commandLine(const std::string& command) {
  std::string out = commandOutput(command);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace dbftest
