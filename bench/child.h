// A command run as its own process, for the benchmarks that measure the
// program as a user starts it: its peak memory and processor time.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct childUsage {
  long peakKiB = -1;  // -1: the process could not start or failed
  double cpuMs = 0;   // user and system time
};

// Runs argv with standard output and error sent to /dev/null; the child's
// peak resident memory and processor time. An exit above 1 (findings are
// 1) counts as a failure.
inline childUsage runProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return {};
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) < 0) return {};
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return {};
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return {ru.ru_maxrss, ms(ru.ru_utime) + ms(ru.ru_stime)};
}

// Runs `make` in a child process. A process started from this one counts
// this one's peak memory as its own until it runs the program, so the
// inputs a benchmark makes are made where their memory stays out of the
// figures.
inline void inChild(const std::function<void()>& make) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    make();
    ::_exit(0);
  }
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
}

}  // namespace bench
