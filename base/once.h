// A flag for work done once, on first use, even from several threads:
// std::call_once's contract without its cost. glibc's std::call_once ends
// every first run with a system call that wakes possible waiters, whether
// or not any thread waits; a short run passes hundreds of such flags (a
// pattern's programs, a rule built on demand), and those calls were a
// measurable part of its time. Here a first run costs two atomic
// operations, and a wake only when another thread really waits.
//
//   mutable base::Once once_;
//   ...
//   once_.Call([&] { table_ = build(); });   // table_ is ready after this
//
// As with std::call_once: the callers that come while the work runs wait
// for it, every later caller sees what it wrote, and work that ends with
// an exception counts as not done, so the next caller runs it again.
#pragma once

#include <atomic>
#include <utility>

namespace base {

class Once {
 public:
  Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  template <class F>
  void Call(F&& f) {
    int s = state_.load(std::memory_order_acquire);
    while (s != kDone) {
      if (s == kIdle) {
        if (!state_.compare_exchange_strong(s, kRunning, std::memory_order_acquire)) continue;
        try {
          std::forward<F>(f)();
        } catch (...) {
          state_.store(kIdle, std::memory_order_release);
          state_.notify_all();
          throw;
        }
        state_.store(kDone, std::memory_order_release);
        state_.notify_all();
        return;
      }
      state_.wait(kRunning, std::memory_order_acquire);
      s = state_.load(std::memory_order_acquire);
    }
  }

 private:
  static constexpr int kIdle = 0, kRunning = 1, kDone = 2;
  std::atomic<int> state_{kIdle};
};

}  // namespace base
