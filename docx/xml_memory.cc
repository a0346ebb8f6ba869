#include "docx/internal/xml_memory.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "base/platform.h"

namespace docx::xml {
namespace {

using base::platform::kHugePage;

// pugixml takes these functions process-wide. They are installed before
// the first Tree is made and never replaced; a block that pugixml took
// from malloc before then still goes back to free.
class TreeMemory {
 public:
  static void* Allocate(size_t n) {
    if (n > kSlot / 2 && n <= kSlot) return get().slot();
    if (n >= kBig) {
      if (void* p = get().big(n)) return p;
    }
    return std::malloc(n);
  }

  static void Deallocate(void* p) {
    if (p && !get().release(p)) std::free(p);
  }

 private:
  static constexpr size_t kSlot = 32768;              // pugixml's page, its header included
  static constexpr size_t kChunk = size_t(32) << 20;  // one block of slots
  static constexpr size_t kBig = size_t(4) << 20;     // requests this large get a block

  struct Chunk {
    char* base;
    size_t used;  // slots are carved in order; freed ones go to free_
  };

  // Never destroyed: a tree with static storage may be freed after
  // everything else at exit.
  static TreeMemory& get() {
    static TreeMemory* m = new TreeMemory;
    return *m;
  }

  void* slot() {
    std::lock_guard<std::mutex> lock(mu_);
    if (free_) {
      void* p = free_;
      free_ = *static_cast<void**>(p);
      ++live_;
      return p;
    }
    if (chunks_.empty() || chunks_.back().used == kChunk) {
      if (chunks_.size() == chunks_.capacity()) {
        try {
          chunks_.reserve(chunks_.size() + 4);
        } catch (...) {
          return std::malloc(kSlot);
        }
      }
      char* base = base::platform::MapPages(kChunk);
      if (!base) return std::malloc(kSlot);
      chunks_.push_back({base, 0});
    }
    Chunk& c = chunks_.back();
    void* p = c.base + c.used;
    c.used += kSlot;
    ++live_;
    return p;
  }

  void* big(size_t n) {
    const size_t len = (n + kHugePage - 1) & ~(kHugePage - 1);
    std::lock_guard<std::mutex> lock(mu_);
    try {
      big_.reserve(big_.size() + 1);
    } catch (...) {
      return nullptr;
    }
    char* p = base::platform::MapPages(len);
    if (p) big_.emplace_back(p, len);
    return p;
  }

  // Takes back `p` when it came from here; false when it came from malloc.
  bool release(void* p) {
    std::lock_guard<std::mutex> lock(mu_);
    const char* c = static_cast<const char*>(p);
    for (const Chunk& k : chunks_) {
      if (c >= k.base && c < k.base + kChunk) {
        *static_cast<void**>(p) = free_;
        free_ = p;
        if (--live_ == 0) recycle();
        return true;
      }
    }
    for (size_t i = 0; i < big_.size(); ++i) {
      if (big_[i].first == c) {
        base::platform::UnmapPages(big_[i].first, big_[i].second);
        big_[i] = big_.back();
        big_.pop_back();
        return true;
      }
    }
    return false;
  }

  // Every slot is free: the blocks go back to the system but for the
  // first, which starts over, keeping its first huge page resident so that
  // a run of small trees, made and dropped in turn, costs no system calls.
  void recycle() {
    for (size_t i = 1; i < chunks_.size(); ++i) base::platform::UnmapPages(chunks_[i].base, kChunk);
    chunks_.resize(1);
    Chunk& first = chunks_[0];
    if (first.used > kHugePage) base::platform::ReleasePages(first.base + kHugePage, kChunk - kHugePage);
    first.used = 0;
    free_ = nullptr;
  }

  std::mutex mu_;
  std::vector<Chunk> chunks_;
  void* free_ = nullptr;  // freed slots, linked through their first word
  size_t live_ = 0;       // slots handed out and not yet freed
  std::vector<std::pair<char*, size_t>> big_;
};

}  // namespace

void UseTreeMemory() {
  static const bool installed = [] {
    pugi::set_memory_management_functions(TreeMemory::Allocate, TreeMemory::Deallocate);
    return true;
  }();
  (void)installed;
}

}  // namespace docx::xml
