// Counts agree with their nouns: every message of the commands that prints
// a count before its noun builds the pair with base::Counted, which gets
// "1 warning" and "7 warnings" right. A count written straight into a
// format ("%d warnings") is wrong at 1 or at 0, so the command sources are
// held to it here; the words that may follow a bare count are the ones
// that are no noun of it ("3 of 4 edits", "2 not checked").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "base/file.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

TEST(CountedNouns, NoCountIsWrittenBeforeItsNounByHand) {
  // Words after a "%d " that are no noun of the number: "3 of 4 edits",
  // "2 not checked", "paragraph 4 is", "edit 3 rejected", "past 400 a
  // rewrite", "... against 12 quoted", "paragraph 4 with its neighbour",
  // "paragraph 4 holds it", "paragraph 4 has", "set pid to 4 and".
  const std::set<std::string> notNouns = {"of", "not", "already", "unstyled", "to", "more", "fired", "rule-backed",
                                          "rejected", "is", "a", "it", "quoted", "with", "holds", "has", "and"};
  const std::regex countThenWord(R"(%d ([A-Za-z][A-Za-z-]*))");
  std::string offenders;
  size_t scanned = 0;
  for (const std::string dir : {".", "internal", "../gates"}) {
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() != ".cc" || name.ends_with("_test.cc")) continue;
      ++scanned;
      std::ifstream in(e.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        for (std::sregex_iterator m(line.begin(), line.end(), countThenWord), end; m != end; ++m) {
          if (notNouns.count((*m)[1].str())) continue;
          offenders += e.path().string() + ":" + std::to_string(n) + ": " + line + "\n";
        }
      }
    }
  }
  EXPECT_GT(scanned, 20u);
  EXPECT_EQ(offenders, "") << "format the count and its noun with base::Counted";
}

}  // namespace
}  // namespace cli
