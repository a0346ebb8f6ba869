#include "base/once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Callers that meet the work running wait for it and see what it wrote;
// the work runs once however many come.
TEST(Once, RunsOnceAndEveryCallerSeesTheWork) {
  for (int round = 0; round < 20; ++round) {
    base::Once once;
    std::atomic<int> runs{0};
    int value = 0;  // written by the work alone, read by every caller after Call
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        once.Call([&] {
          runs.fetch_add(1);
          std::this_thread::yield();
          value = 42;
        });
        if (value != 42) wrong.fetch_add(1);
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(wrong.load(), 0);
  }
}

// Work that throws is not done: the exception reaches its caller and the
// next caller runs the work again; once done, it is never run again. Work
// may take another flag on its way, as a pattern's group facts take its
// programs.
TEST(Once, ThrowingWorkIsRunAgainAndFlagsNest) {
  base::Once once, inner;
  int runs = 0;
  EXPECT_THROW(once.Call([&] {
                 ++runs;
                 throw std::runtime_error("no");
               }),
               std::runtime_error);
  int innerRuns = 0;
  once.Call([&] {
    ++runs;
    inner.Call([&] { ++innerRuns; });
  });
  once.Call([&] { ++runs; });
  inner.Call([&] { ++innerRuns; });
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(innerRuns, 1);
}

}  // namespace
