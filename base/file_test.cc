#include "base/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/platform.h"

namespace base {
namespace {

namespace fs = std::filesystem;

// A fresh folder of this test's own: CTest runs the tests of one
// executable as parallel processes.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           ("file-" + std::to_string(platform::ProcessID()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that a text-mode stream or a short read would change: NULs, line
// ends of both kinds, the DOS end-of-file mark, and more than one read
// buffer's worth.
TEST_F(FileTest, BytesComeBackExactly) {
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 131 % 256);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"controls", std::string("a\0b\r\nc\nd\x1a" "e\r", 10)},
      {"big", big},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = at(c.name);
    ASSERT_TRUE(WriteFile(path, c.bytes).ok());
    EXPECT_EQ(bytesOf(path), c.bytes);
    auto back = ReadFile(path);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, c.bytes);
  }
}

// Replacing a longer file leaves none of its old tail behind.
TEST_F(FileTest, WriteReplacesTheWholeFile) {
  const std::string path = at("doc");
  ASSERT_TRUE(WriteFile(path, std::string(70000, 'x')).ok());
  ASSERT_TRUE(WriteFile(path, "short").ok());
  EXPECT_EQ(bytesOf(path), "short");
}

// The messages name the operation and the path, with the system's reason
// in lower case, the same in every build.
TEST_F(FileTest, FailuresSayWhatAndWhere) {
  const std::string missing = at("missing.docx");
  const std::string folder = at("folder");
  fs::create_directories(folder);
  const std::string orphan = at("no/such/place.docx");

  auto r = ReadFile(missing);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "open " + missing + ": no such file or directory");
  r = ReadFile(folder);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "read " + folder + ": is a directory");

  Error w = WriteFile(orphan, "x");
  ASSERT_FALSE(w.ok());
  EXPECT_EQ(w.message(), "open " + orphan + ": no such file or directory");
  EXPECT_FALSE(fs::exists(orphan));
  w = WriteFile(folder, "x");
  ASSERT_FALSE(w.ok());
  EXPECT_EQ(w.message(), "open " + folder + ": is a directory");
  EXPECT_TRUE(fs::is_directory(folder));
}

#if defined(__unix__) || defined(__APPLE__)
// A new file gets the mode asked for; a replaced one keeps its own.
TEST_F(FileTest, NewFilesTakeTheModeReplacedOnesKeepTheirs) {
  const fs::perms kOwnerRW = fs::perms::owner_read | fs::perms::owner_write;
  const std::string fresh = at("fresh");
  ASSERT_TRUE(WriteFile(fresh, "a", 0600).ok());
  EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::mask, kOwnerRW);

  const std::string kept = at("kept");
  ASSERT_TRUE(WriteFile(kept, "a", 0600).ok());
  ASSERT_TRUE(WriteFile(kept, "b", 0644).ok());
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::mask, kOwnerRW);
  EXPECT_EQ(bytesOf(kept), "b");
}
#endif

TEST_F(FileTest, SameFileSeesThroughSpellings) {
  const std::string a = at("a.docx");
  const std::string b = at("b.docx");
  ASSERT_TRUE(WriteFile(a, "same bytes").ok());
  ASSERT_TRUE(WriteFile(b, "same bytes").ok());
  const std::string dotted = (dir_ / "." / "a.docx").string();
  const std::string around = (dir_ / ".." / dir_.filename() / "a.docx").string();

  EXPECT_TRUE(SameFile(a, a));
  EXPECT_TRUE(SameFile(a, dotted));
  EXPECT_TRUE(SameFile(around, a));
  EXPECT_FALSE(SameFile(a, b)) << "equal contents are not one file";
  EXPECT_FALSE(SameFile(a, at("missing.docx")));
  EXPECT_FALSE(SameFile(at("missing.docx"), at("missing.docx"))) << "only an existing file is itself";

  std::error_code ec;
  fs::create_symlink(a, at("link.docx"), ec);
  if (!ec) {
    EXPECT_TRUE(SameFile(at("link.docx"), a));
  }
}

}  // namespace
}  // namespace base
