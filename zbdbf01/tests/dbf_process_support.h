// Real processes for the locking tests: a child runs a piece of work and answers through its exit
// code (no test macros in the child; it leaves with _exit), and the two take turns through pipes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/dos/file.h"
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

// Starts work in a child as runWithFault does (below), without waiting for it: answers its id.
inline pid_t startWithFault(const std::filesystem::path& tmpFolder, dos::Fault fault, long atCall,
                            const std::function<bool()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::filesystem::create_directories(tmpFolder);
    setenv("TMPDIR", tmpFolder.c_str(), 1);
    dos::ResetChangingCallsForTesting();
    dos::SetFaultForTesting(fault, atCall);
    const bool ok = work();
    _exit(ok ? 0 : 1);
  }
  return pid;
}

// Runs work in a child whose file layer's seam is armed with fault at its atCall-th changing call
// (kNone: not armed), counted from the child's start; answers the child's wait status. The child
// exits 0 when work answers true, 1 when it answers false. A killed child leaves its temporary
// files behind: they go into tmpFolder (made when missing), inside the test's folder.
inline int runWithFault(const std::filesystem::path& tmpFolder, dos::Fault fault, long atCall,
                        const std::function<bool()>& work) {
  int status = 0;
  waitpid(startWithFault(tmpFolder, fault, atCall, work), &status, 0);
  return status;
}

// The changing calls work makes in a child from a clean start (its seam not armed); -1 when work
// answers false or the child fails.
inline long changingCallsOf(const std::filesystem::path& tmpFolder, const std::function<bool()>& work) {
  Pipe answer;
  const int status = runWithFault(tmpFolder, dos::Fault::kNone, 0, [&] {
    const bool ok = work();
    const long calls = dos::ChangingCallsForTesting();
    return ok && write(answer.fd[1], &calls, sizeof calls) == sizeof calls;
  });
  long calls = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || read(answer.fd[0], &calls, sizeof calls) != sizeof calls) {
    return -1;
  }
  return calls;
}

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
