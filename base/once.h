// A flag for work done once, on first use, even from several threads:
// std::call_once's contract without its cost. glibc's std::call_once ends
// every first run with a system call that wakes possible waiters, whether
// or not any thread waits; a short run passes hundreds of such flags (a
// pattern's programs, a rule built on demand), and those calls were a
// measurable part of its time. Here a done flag is one atomic load, and a
// first run takes a mutex that no one else holds, which costs no system
// call either; a caller that meets the work running waits on that mutex.
// (A wait on the atomic itself hung under the Windows runtime's fallback.)
//
//   mutable base::Once once_;
//   ...
//   once_.Call([&] { table_ = build(); });   // table_ is ready after this
//
// As with std::call_once: the callers that come while the work runs wait
// for it, every later caller sees what it wrote, and work that ends with
// an exception counts as not done, so the next caller runs it again. Work
// may call another flag, never its own.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>

namespace base {

class Once {
 public:
  Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  template <class F>
  void Call(F&& f) {
    if (done_.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(mu_);
    if (done_.load(std::memory_order_relaxed)) return;
    std::forward<F>(f)();  // an exception leaves the flag not done
    done_.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> done_{false};
  std::mutex mu_;
};

}  // namespace base
