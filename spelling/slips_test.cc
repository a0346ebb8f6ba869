// How well the check catches a typist's slips and offers the word meant,
// over testdata/slips.tsv (made by testdata/make-slips.py): misspellings of
// eight kinds injected into words of the real documents' prose. The test
// prints, per kind and in all, how many slips are questioned and how many
// get the word meant as the first suggestion, and fails when either falls
// below the floor the check has reached.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "spelling/spelling.h"

namespace spelling {
namespace {

struct slip {
  std::string doc, kind, word, meant;
};

std::vector<slip> slips() {
  std::vector<slip> out;
  std::ifstream in("testdata/slips.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.starts_with("doc\t")) continue;
    std::stringstream cols(line);
    slip s;
    std::getline(cols, s.doc, '\t');
    std::getline(cols, s.kind, '\t');
    std::getline(cols, s.word, '\t');
    std::getline(cols, s.meant, '\t');
    out.push_back(std::move(s));
  }
  return out;
}

TEST(Slips, AreQuestionedAndGetTheWordMeant) {
  const std::vector<slip> all = slips();
  ASSERT_GE(all.size(), 300u) << "testdata/slips.tsv is missing or short";
  struct tally {
    int slips = 0, questioned = 0, right = 0, wrong = 0;
  };
  std::map<std::string, tally> byKind;
  tally total;
  std::string missed, wrongly;
  for (const slip& s : all) {
    tally& t = byKind[s.kind];
    ++t.slips;
    ++total.slips;
    // The word meant must pass, or the slip measures nothing.
    EXPECT_FALSE(Suspect(s.meant)) << s.meant;
    if (!Suspect(s.word)) {
      missed += " " + s.word;
      continue;
    }
    ++t.questioned;
    ++total.questioned;
    const std::vector<std::string> offered = WordList::Builtin().Suggestions(s.word);
    if (offered.empty()) continue;
    if (offered.front() == s.meant) {
      ++t.right;
      ++total.right;
    } else {
      ++t.wrong;
      ++total.wrong;
      wrongly += " " + s.word + "→" + offered.front() + " (" + s.meant + ")";
    }
  }
  for (const auto& [kind, t] : byKind) {
    std::printf("%-14s %3d slips, %3d questioned, %3d right first suggestions, %3d wrong\n", kind.c_str(), t.slips,
                t.questioned, t.right, t.wrong);
  }
  std::printf("%-14s %3d slips, %3d questioned, %3d right first suggestions, %3d wrong\n", "all", total.slips,
              total.questioned, total.right, total.wrong);
  std::printf("not questioned:%s\n", missed.c_str());
  std::printf("wrong first suggestions:%s\n", wrongly.c_str());
  // Floors the check has reached; raise them as it improves.
  // (Before edit-distance suggestions: 382 questioned, 91 right.)
  EXPECT_GE(total.questioned * 1000, total.slips * 982);
  EXPECT_GE(total.right * 1000, total.slips * 905);
  // A wrong first suggestion misleads more than none.
  EXPECT_LE(total.wrong * 100, total.slips * 4);
}

}  // namespace
}  // namespace spelling
