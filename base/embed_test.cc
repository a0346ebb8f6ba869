/*
 * Checks EmbeddedFS over two tables, one generated from a folder and one written by hand out of
 * order. Listings are compared as a single string built by Names, where a slash marks a folder and
 * a refused listing reads differently from an empty one.
 */
#include "base/embed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Generated from base/testdata/embed by zoror_embed (see CMakeLists.txt).
namespace base_testdata {
const base::EmbeddedFS& Files();
}

namespace base {
namespace {

std::string Names(const std::optional<std::vector<EmbeddedEntry>>& entries) {
  if (!entries) return "(not a folder)";
  std::string out;
  for (const EmbeddedEntry& e : *entries) {
    if (!out.empty()) out += ' ';
    out += std::string(e.path) + (e.is_dir ? "/" : "");
  }
  return out;
}

TEST(EmbedTest, GeneratedTable) {
  const EmbeddedFS& fs = base_testdata::Files();
  std::vector<std::string> paths;
  for (const EmbeddedFile& f : fs.Files()) paths.emplace_back(f.path);
  // Sorted; the dot-files (".hidden", "sub/empty/.gitkeep") are left out.
  EXPECT_EQ(paths, (std::vector<std::string>{"a.txt", "blank.txt", "sub/deeper/d.txt", "sub/inner.yml",
                                      "z.txt"}));
  EXPECT_EQ(std::vector<std::string_view>(fs.Dirs().begin(), fs.Dirs().end()),
            (std::vector<std::string_view>{"sub", "sub/deeper", "sub/empty"}));

  EXPECT_EQ(fs.Read("a.txt"), "alpha\n");
  EXPECT_EQ(fs.Read("sub/inner.yml"), "inner: true\n");
  EXPECT_EQ(fs.Read("sub/deeper/d.txt"), "deep");
  // An empty file still yields a value, an empty view, unlike the missing one below.
  EXPECT_EQ(fs.Read("blank.txt"), "");
  EXPECT_FALSE(fs.Read("missing.txt").has_value());
  EXPECT_FALSE(fs.Read(".hidden").has_value());
  EXPECT_FALSE(fs.Read("sub").has_value());
  // Paths are compared as given, so a leading slash is not stripped.
  EXPECT_FALSE(fs.Read("/a.txt").has_value());

  EXPECT_EQ(Names(fs.List("")), "a.txt blank.txt sub/ z.txt");
  EXPECT_EQ(Names(fs.List("sub")), "sub/deeper/ sub/empty/ sub/inner.yml");
  EXPECT_EQ(Names(fs.List("sub/empty")), "");
  EXPECT_EQ(Names(fs.List("a.txt")), "(not a folder)");
  EXPECT_EQ(Names(fs.List("nowhere")), "(not a folder)");
  auto root = fs.List("");
  // Stops the test here rather than dereference an empty optional below.
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ((*root)[2].name, "sub");

  EXPECT_TRUE(fs.IsDir(""));
  EXPECT_TRUE(fs.IsDir("sub/empty"));
  EXPECT_FALSE(fs.IsDir("a.txt"));
  EXPECT_TRUE(fs.Exists("a.txt"));
  EXPECT_TRUE(fs.Exists("sub/empty"));
  EXPECT_FALSE(fs.Exists("sub/empty/.gitkeep"));
  // The start of a folder's name is not a match for "sub".
  EXPECT_FALSE(fs.Exists("su"));
}

TEST(EmbedTest, TableOutOfOrder) {
  // A hand-written table need not be sorted, and the folders holding its
  // files need not be listed.
  static const EmbeddedFile files[] = {
      {"b/x", "2"}, {"a", "1"}, {"b/c/y", std::string_view("\0\1", 2)}, {"b-z", "3"}};
  // No file lies in "e", so it can only come from this list.
  static const std::string_view dirs[] = {"e"};
  EmbeddedFS fs(files, dirs);
  // Entries sort by bare name: "b" precedes "b-z", though the printed "b/" would follow it.
  EXPECT_EQ(Names(fs.List("")), "a b/ b-z e/");
  EXPECT_EQ(Names(fs.List("b")), "b/c/ b/x");
  // The explicit length keeps the zero byte; a view made from the literal alone would end before
  // it.
  EXPECT_EQ(fs.Read("b/c/y"), std::string_view("\0\1", 2));
  EXPECT_EQ(fs.Files().front().path, "a");

  // Without any entries the root is still a folder, so List gives an empty list and not nullopt.
  EmbeddedFS none;
  EXPECT_EQ(Names(none.List("")), "");
  EXPECT_FALSE(none.Exists("a"));
}

}  // namespace
}  // namespace base
