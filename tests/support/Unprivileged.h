#pragma once
// Permission tests mean nothing as root, which may write and delete anywhere. When
// the tests run as root, RunUnprivileged hands the fixture directory to the user
// "nobody" and runs the body in a forked child that has dropped to that user; the
// child's GoogleTest failures make it exit non-zero, which fails the test here.
// As any other user the body simply runs.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

inline void RunUnprivileged(const std::string& fixtureDir, const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  constexpr uid_t kNobody = 65534;
  std::error_code ec;
  ASSERT_EQ(::lchown(fixtureDir.c_str(), kNobody, kNobody), 0);
  for (auto it = std::filesystem::recursive_directory_iterator(fixtureDir, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    ASSERT_EQ(::lchown(it->path().c_str(), kNobody, kNobody), 0) << it->path();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0) << "fork failed";
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
      ::_exit(3);
    body();
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged run did not end normally";
  ASSERT_NE(WEXITSTATUS(status), 3) << "could not become the user nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged run failed (its output is above)";
}
