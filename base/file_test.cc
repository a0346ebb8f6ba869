#include "base/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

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
  // A name in the folder, given and returned in UTF-8 as the program's
  // paths are.
  std::string at(const std::string& name) const { return platform::PathText(dir_ / platform::FsPath(name)); }

  fs::path dir_;
};

std::string bytesOf(const std::string& path) {
  std::ifstream in(platform::FsPath(path), std::ios::binary);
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
// A user's text file reads as UTF-8 whichever way an editor saved it;
// UTF-16 that does not decode is refused, never guessed at.
TEST(UserText, UTF16IsReadAsUTF8) {
  auto le = [](std::u16string_view s) {
    std::string out = "\xFF\xFE";
    for (char16_t u : s) out += {char(u & 0xFF), char(u >> 8)};
    return out;
  };
  auto be = [](std::u16string_view s) {
    std::string out = "\xFE\xFF";
    for (char16_t u : s) out += {char(u >> 8), char(u & 0xFF)};
    return out;
  };
  struct {
    std::string bytes, want;
  } cases[] = {
      {"{\"edits\": []}", "{\"edits\": []}"},
      {"\xEF\xBB\xBF{}", "\xEF\xBB\xBF{}"},  // UTF-8 with its mark: the readers take it
      {le(u"caf\u00e9 \U0001F600"), "caf\u00e9 \U0001F600"},
      {be(u"caf\u00e9 \U0001F600"), "caf\u00e9 \U0001F600"},
      {le(u""), ""},
  };
  for (const auto& c : cases) {
    auto got = DecodeUserText(c.bytes, "edits.json");
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
  for (const std::string& bad : {std::string("\xFF\xFE{\0", 4) + "x", le(u"a") + std::string("\x00\xD8", 2)}) {
    auto got = DecodeUserText(bad, "edits.json");
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().message().find("reading edits.json: the file is UTF-16 text with"), std::string::npos);
    EXPECT_NE(got.error().message().find("save it as UTF-8"), std::string::npos);
  }
}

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

// Names in other scripts and beyond the Basic Multilingual Plane reach the
// file system as themselves: the folder lists them under the same name, and
// reading, writing and comparing find them by it.
TEST_F(FileTest, NamesInAnyScriptAreThemselves) {
  const std::string names[] = {"caf\u00e9.docx", "\u0401\u043b\u043a\u0430.docx", "notes \U0001F600.docx"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = at(name);
    ASSERT_FALSE(WriteFile(path, name)) << path;
    auto back = ReadFile(path);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, name);
    EXPECT_TRUE(SameFile(path, at("./" + name)));
    EXPECT_FALSE(SameFile(path, at("b.docx")));
  }
  std::vector<std::string> listed;
  for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
    listed.push_back(platform::PathText(e.path().filename()));
  }
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> want(std::begin(names), std::end(names));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(listed, want);
}

#ifdef _WIN32
std::string upper(const std::string& utf8) {
  std::wstring w = platform::FsPath(utf8).native();
  CharUpperBuffW(w.data(), DWORD(w.size()));
  return platform::PathText(fs::path(w));
}

std::string shortName(const std::string& utf8) {
  const std::wstring w = platform::FsPath(utf8).native();
  std::wstring out(MAX_PATH, L'\0');
  const DWORD n = GetShortPathNameW(w.c_str(), out.data(), DWORD(out.size()));
  out.resize(n < out.size() ? n : 0);
  return platform::PathText(fs::path(out));
}

// Every way Windows lets one spell a file names that file: what the guard
// against writing over an input relies on. A file that exists is known by
// its identity, one that does not yet by its resolved path.
TEST_F(FileTest, EveryWindowsSpellingNamesTheOneFile) {
  fs::create_directories(dir_ / "sub");
  const std::string name = "Caf\u00e9 \u0401\u043b\u043a\u0430 \U0001F600 long chapter name.docx";
  const std::string file = at(name);
  ASSERT_FALSE(WriteFile(file, "x"));
  const std::string other = at("other.docx");
  ASSERT_FALSE(WriteFile(other, "x"));
  const std::string dir = platform::PathText(dir_);
  std::string slashed = file;
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  std::string lowDrive = file;
  lowDrive[0] = char(std::tolower(static_cast<unsigned char>(lowDrive[0])));
  const std::string shortened = shortName(file);
  ASSERT_FALSE(shortened.empty());
  ASSERT_NE(shortened, file) << "a long name has a short one";
  const struct {
    const char* how;
    std::string path;
  } spellings[] = {
      {"letter case", upper(file)},
      {"forward slashes", slashed},
      {"a dot folder", dir + "\\.\\" + name},
      {"into a folder and back", dir + "\\sub\\..\\" + name},
      {"a lower-case drive letter", lowDrive},
      {"the short name", shortened},
      {"the long-path prefix", "\\\\?\\" + file},
  };
  for (const auto& s : spellings) {
    SCOPED_TRACE(std::string(s.how) + ": " + s.path);
    EXPECT_TRUE(SameFile(s.path, file));
    EXPECT_TRUE(SameLocation(s.path, file));
    EXPECT_FALSE(SameFile(s.path, other));
    EXPECT_FALSE(SameLocation(s.path, other));
  }
  // Not yet written: the same place however spelled.
  const std::string fresh = at("New \u00e9.docx");
  EXPECT_FALSE(SameFile(fresh, fresh));
  EXPECT_TRUE(SameLocation(upper(fresh), fresh));
  EXPECT_TRUE(SameLocation(dir + "/sub/../New \u00e9.docx", fresh));
  EXPECT_TRUE(SameLocation(shortName(dir) + "\\New \u00e9.docx", fresh));
  EXPECT_FALSE(SameLocation(at("New e.docx"), fresh));
}
#endif

}  // namespace
}  // namespace base
