// The writer's drive of the gates: edits judged on their own before (a
// plan's survivors) are only placed and put through the batch checks, and
// every edit must come out as RunEach has it: passed or refused, by the
// same first failed check with the same detail, at the same place.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/testing.h"
#include "gates/gates.h"

namespace gates {
namespace {

chapter::Edit edit(int64_t pid, std::string find, std::string replace) {
  chapter::Edit e;
  e.Pid = pid;
  e.Find = std::move(find);
  e.Replace = std::move(replace);
  return e;
}

// What the writer reads of one verdict.
struct outcome {
  bool pass = false;
  std::string reason, detail;  // the first failed check
  bool placed = false;
  chapter::Span span;
};

outcome outcomeOf(const Verdict& v) {
  outcome o;
  o.pass = v.Pass;
  for (const CheckResult& r : v.Checks) {
    if (!r.Pass) {
      o.reason = r.Name;
      o.detail = r.Detail;
      break;
    }
  }
  return o;
}

std::vector<outcome> viaRunEach(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits,
                                int64_t budget) {
  std::vector<outcome> out;
  RunEach(ch, edits, budget, [&](Verdict& v) {
    outcome o = outcomeOf(v);
    if (v.Pass) {
      auto at = ch.Locate(v.Edit);
      o.placed = at.ok();
      if (at.ok()) o.span = *at;
    }
    out.push_back(o);
  });
  return out;
}

std::vector<outcome> viaPlaced(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits, int64_t budget,
                               size_t judgedFrom, std::vector<Verdict>* kept = nullptr) {
  std::vector<outcome> out;
  RunEachPlaced(ch, edits, budget, judgedFrom, [&](Verdict& v, const chapter::Span* at) {
    outcome o = outcomeOf(v);
    o.placed = at != nullptr;
    if (at) o.span = *at;
    out.push_back(o);
    if (kept) kept->push_back(v);
  });
  return out;
}

void expectSame(const std::vector<outcome>& want, const std::vector<outcome>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("edit " + std::to_string(i));
    EXPECT_EQ(want[i].pass, got[i].pass);
    EXPECT_EQ(want[i].reason, got[i].reason);
    EXPECT_EQ(want[i].detail, got[i].detail);
    EXPECT_EQ(want[i].placed, got[i].placed);
    if (want[i].placed && got[i].placed) {
      EXPECT_EQ(want[i].span, got[i].span);
    }
  }
}

const chapter::Chapter& chapterOf() {
  static const chapter::Chapter ch = chapter::testchapter::Prose({
      "The copyeditor reads with care .  Then another follows.",
      "A second paragraph , with a comma fault and teh typo.",
      "Third one: the the doubled word stays here.",
  });
  return ch;
}

// User edits first, then fixes that pass on their own: one overlaps a
// passing user edit, one overlaps a refused user edit (which records
// nothing), two overlap each other, and the budget cuts the tail.
std::vector<chapter::Edit> batch() {
  return {
      edit(0, "copyeditor", "copy editor"),         // passes
      edit(1, "teh typo", "teh typo"),               // refused: changes nothing
      edit(2, "missing words", "gone"),              // refused: not in the paragraph
      edit(0, "care .", "care."),                    // fix: passes
      edit(0, "The copyeditor", "The copy-editor"),  // fix: overlaps the first user edit
      edit(1, "teh", "the"),                         // fix: the refused edit covers nothing
      edit(1, "paragraph ,", "paragraph,"),          // fix: passes
      edit(1, "paragraph , with", "paragraph, with"),  // fix: overlaps the one before
      edit(2, "the the", "the"),                     // fix: passes, or over the budget
  };
}

TEST(RunEachPlaced, JudgedEditsComeOutAsRunEachHasThem) {
  const chapter::Chapter& ch = chapterOf();
  const std::vector<chapter::Edit> edits = batch();
  // Every fix passes on its own, as the plan's survivors do.
  for (size_t i = 3; i < edits.size(); ++i) {
    SCOPED_TRACE("fix " + std::to_string(i));
    ASSERT_TRUE(gates::Run(ch, edits[i]).Pass);
  }
  struct row {
    const char* name;
    int64_t budget;
    size_t judgedFrom;
  };
  const row rows[] = {
      {"everything judged in full", 0, edits.size()},
      {"past the end", 0, edits.size() + 5},
      {"the fixes judged before", 0, 3},
      {"the fixes judged before, with a budget", 3, 3},
      {"a budget the user edits use up", 1, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<outcome> want = viaRunEach(ch, edits, r.budget);
    expectSame(want, viaPlaced(ch, edits, r.budget, r.judgedFrom));
  }
  // The table holds every batch outcome the shortcut must keep.
  const std::vector<outcome> want = viaRunEach(ch, edits, 3);
  EXPECT_TRUE(want[3].pass);
  EXPECT_EQ(want[4].reason, "overlap");
  EXPECT_TRUE(want[5].pass);
  EXPECT_EQ(want[7].reason, "overlap");
  EXPECT_EQ(want[8].reason, "budget_exceeded");
}

TEST(RunEachPlaced, AJudgedEditThatNoLongerPlacesIsJudgedInFull) {
  const chapter::Chapter& ch = chapterOf();
  const std::vector<chapter::Edit> edits = {
      edit(0, "Then", "Then,"),
      edit(0, "not there", "here"),  // claimed judged, but quotes nothing of the paragraph
      edit(9, "Then", "Now"),        // claimed judged, on a paragraph the chapter lacks
  };
  std::vector<Verdict> kept;
  const std::vector<outcome> got = viaPlaced(ch, edits, 0, 0, &kept);
  expectSame(viaRunEach(ch, edits, 0), got);
  EXPECT_EQ(got[1].reason, "find_missing");
  EXPECT_EQ(got[2].reason, "pid_range");
  // A full judgement lists every check; a placed one the batch checks alone.
  EXPECT_EQ(kept[0].Checks.size(), 1u);
  EXPECT_EQ(kept[0].Checks[0].Name, "overlap");
  EXPECT_EQ(kept[1].Checks, gates::Run(ch, edits[1]).Checks);
  EXPECT_EQ(kept[0].Edit, edits[0]);
}

}  // namespace
}  // namespace gates
