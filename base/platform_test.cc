#include "base/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace base::platform {
namespace {

bool aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % kHugePage == 0; }

// Every length a caller asks for, odd ones included, gives an aligned block
// whose every byte (through the rounded length) can be written and read
// back, also after its tail was released.
TEST(PlatformTest, BlocksAreAlignedWholeAndSurviveRelease) {
  const size_t lengths[] = {1, 4096, kHugePage - 1, kHugePage, kHugePage + 1, 16 * kHugePage};
  for (size_t len : lengths) {
    SCOPED_TRACE(len);
    char* p = MapPages(len);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned(p));
    const size_t whole = (len + kHugePage - 1) / kHugePage * kHugePage;
    for (size_t i = 0; i < whole; i += 4096) p[i] = char(i / 4096);
    p[whole - 1] = 'z';
    for (size_t i = 0; i < whole; i += 4096) ASSERT_EQ(p[i], char(i / 4096));
    EXPECT_EQ(p[whole - 1], 'z');
    if (whole > kHugePage) {
      ReleasePages(p + kHugePage, whole - kHugePage);
      std::memset(p + kHugePage, 'r', whole - kHugePage);  // still mapped and writable
      EXPECT_EQ(p[whole - 1], 'r');
      EXPECT_EQ(p[0], char(0));  // the part kept is untouched
    }
    UnmapPages(p, len);
  }
}

TEST(PlatformTest, NothingAskedNothingGiven) {
  EXPECT_EQ(MapPages(0), nullptr);
  EXPECT_EQ(MapPages(SIZE_MAX), nullptr);
  UnmapPages(nullptr, kHugePage);  // no-ops
  ReleasePages(nullptr, 0);
  AdviseHugePages(nullptr, 0);
}

// Advice on memory from elsewhere never disturbs it, whether the range
// holds whole huge pages or none.
TEST(PlatformTest, AdviceLeavesContentsAlone) {
  const size_t sizes[] = {10, kHugePage, 3 * kHugePage + 123};
  for (size_t n : sizes) {
    SCOPED_TRACE(n);
    std::string s(n, 'a');
    s[n - 1] = 'b';
    AdviseHugePages(s.data() + 1, n - 1);
    EXPECT_EQ(s.find_first_not_of('a'), n - 1);
    EXPECT_EQ(s.back(), 'b');
  }
}

TEST(PlatformTest, FallbackFollowsTheBuild) {
#if defined(ZOROR_PLAIN_MEMORY) || !(defined(__unix__) || defined(__APPLE__))
  EXPECT_FALSE(MapsPages());
#else
  EXPECT_TRUE(MapsPages());
#endif
}

TEST(PlatformTest, ProcessIDIsStable) {
  EXPECT_GT(ProcessID(), 0);
  EXPECT_EQ(ProcessID(), ProcessID());
}

}  // namespace
}  // namespace base::platform
