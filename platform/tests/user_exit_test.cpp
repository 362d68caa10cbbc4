// A program that exits with windows open: the platform's state goes at exit without a bad access.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace user_exit_test {

TEST(UserExit, ProgramLeavingWithWindowsOpenExitsClean) {
  const std::string program = std::string(ZB_TESTLIB_DIR) + "/exit_with_window";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace user_exit_test
