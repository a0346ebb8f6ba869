// The labelled edits of testdata/labelled.tsv: edits written against the
// committed real documents, each labelled good, harmful or borderline (and
// with the kind of change it makes) before the gates were taught that
// kind. Each is judged on its own, as check-edit judges a list of one
// edit. The test prints, per kind, how many harmful edits passed and how
// many good ones were refused, and fails when a harmful edit of an enforced
// kind passes or any good edit of an enforced kind is refused. Borderline
// edits are counted and never fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/extract.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "gates/gates.h"

namespace gates {
namespace {

// The kinds whose harmful edits must be refused and whose good edits must
// pass. A kind is listed here once the gates judge it; the others are only
// counted.
const std::set<std::string> kEnforcedKinds = {
    // Facts the gates kept before the labelled set was written.
    "digit",
    "link",
    "identifier",
    "copyedit",
    // The negation, punctuation, collapsed-replacement and recast checks.
    "negation",
    "end-punctuation",
    "collapse",
    "plain-deletion",
    // Numbers in words, quantities with their units, acronyms and names.
    "number-word",
    "unit",
    "acronym",
    "name",
    // Protected pieces keeping their order and extent.
    "protected",
    // Note references, comment anchors and bookmarks keeping their words.
    "note-mark",
    // Words the spelling check questions, brought in by the edit.
    "non-word",
};

const char kSet[] = "testdata/labelled.tsv";

struct labelled {
  int line = 0;
  std::string half;  // the second set's "tune" or "held"; empty in the first
  std::string doc;  // from the repository's root
  chapter::Edit edit;
  std::string label;  // "good", "harmful" or "borderline"
  std::string kind;
  std::string note;
};

// Columns: doc, pid, occurrence, intent, find, replace, label, kind, note.
struct setFile {
  std::vector<labelled> rows;
  std::vector<std::string> faults;
};

setFile readSet(const char* path = kSet) {
  setFile f;
  std::ifstream in(path);
  if (!in) {
    f.faults.push_back(std::string("cannot read ") + path);
    return f;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.empty() || line[0] == '#' || line.starts_with("doc\t")) continue;
    const std::vector<std::string> c = docx::testdoc::TableColumns(line);
    if (c.size() < 8) {
      f.faults.push_back("line " + std::to_string(n) + ": fewer than eight columns");
      continue;
    }
    labelled r;
    r.line = n;
    r.doc = c[0];
    r.edit.Pid = std::stoll(c[1]);
    r.edit.Occurrence = c[2].empty() ? 0 : std::stoll(c[2]);
    r.edit.Intent = c[3];
    r.edit.Find = c[4];
    r.edit.Replace = c[5];
    r.label = c[6];
    r.kind = c[7];
    if (c.size() > 8) r.note = c[8];
    if (c.size() > 9) r.half = c[9];
    if (r.label != "good" && r.label != "harmful" && r.label != "borderline") {
      f.faults.push_back("line " + std::to_string(n) + ": label \"" + r.label + "\"");
      continue;
    }
    if (r.kind.empty()) {
      f.faults.push_back("line " + std::to_string(n) + ": no kind");
      continue;
    }
    f.rows.push_back(std::move(r));
  }
  return f;
}

// The chapter of a committed document, extracted as check-edit extracts a
// .docx; none when it cannot be read.
const chapter::Chapter* chapterOf(const std::string& doc) {
  static std::map<std::string, std::unique_ptr<chapter::Chapter>> cache;
  auto it = cache.find(doc);
  if (it != cache.end()) return it->second.get();
  std::unique_ptr<chapter::Chapter> out;
  auto d = docx::Open("../" + doc);
  if (d.ok()) {
    auto ch = chapter::Extract(d->get());
    if (ch.ok()) out = std::make_unique<chapter::Chapter>(std::move(*ch));
  }
  return cache.emplace(doc, std::move(out)).first->second.get();
}

struct tally {
  int good = 0, goodRefused = 0;
  int harmful = 0, harmfulPassed = 0;
  int borderline = 0, borderlinePassed = 0;
};

// A figures table as gates/testdata/README.md shows them: a row a kind,
// then the sum; `mark` adds a note at the end of a kind's row.
std::string tallyTable(const std::string& title, const std::map<std::string, tally>& kinds,
                       const std::function<const char*(const std::string&)>& mark) {
  std::string table = title + ": harmful passed / harmful, good refused / good, borderline passed / borderline\n";
  tally all;
  for (const auto& [kind, t] : kinds) {
    char line[200];
    std::snprintf(line, sizeof line, "  %-18s %3d / %-3d  %3d / %-3d  %3d / %-3d%s\n", kind.c_str(), t.harmfulPassed,
                  t.harmful, t.goodRefused, t.good, t.borderlinePassed, t.borderline, mark(kind));
    table += line;
    all.harmful += t.harmful;
    all.harmfulPassed += t.harmfulPassed;
    all.good += t.good;
    all.goodRefused += t.goodRefused;
    all.borderline += t.borderline;
    all.borderlinePassed += t.borderlinePassed;
  }
  char total[200];
  std::snprintf(total, sizeof total, "  %-18s %3d / %-3d  %3d / %-3d  %3d / %-3d\n", "all", all.harmfulPassed,
                all.harmful, all.goodRefused, all.good, all.borderlinePassed, all.borderline);
  return table + total;
}

// The verdict of `r` judged on its own, as check-edit judges a list of one
// edit; none when its document cannot be extracted. An edit that does not
// place was copied wrong: it tests nothing, and fails the test.
std::optional<Verdict> judged(const labelled& r) {
  const chapter::Chapter* ch = chapterOf(r.doc);
  if (ch == nullptr) {
    ADD_FAILURE() << "line " << r.line << ": cannot extract " << r.doc;
    return std::nullopt;
  }
  std::vector<Verdict> vs = RunAll(*ch, {r.edit}, 0);
  if (vs.size() != 1) {
    ADD_FAILURE() << "line " << r.line << ": " << vs.size() << " verdicts for one edit";
    return std::nullopt;
  }
  for (const CheckResult& c : vs.front().Checks) {
    if (!c.Pass && (c.Name == "find_missing" || c.Name == "find_ambiguous" || c.Name == "pid_range")) {
      ADD_FAILURE() << "line " << r.line << ": the edit does not place (" << c.Name << ": " << c.Detail << ")";
    }
  }
  return std::move(vs.front());
}

std::string firstFailure(const Verdict& v) {
  for (const CheckResult& r : v.Checks) {
    if (!r.Pass) return r.Name + ": " + r.Detail;
  }
  return "";
}

TEST(LabelledEdits, EnforcedKindsAreJudgedRight) {
  const setFile set = readSet();
  for (const std::string& f : set.faults) ADD_FAILURE() << kSet << " " << f;
  ASSERT_FALSE(set.rows.empty());

  std::map<std::string, tally> kinds;
  std::vector<std::string> wrong, unenforced;
  for (const labelled& r : set.rows) {
    const std::optional<Verdict> judgedRow = judged(r);
    if (!judgedRow) continue;
    const Verdict& v = *judgedRow;
    tally& t = kinds[r.kind];
    std::string shown = "line " + std::to_string(r.line) + " [" + r.kind + "] \"" + r.edit.Find + "\" -> \"" +
                        r.edit.Replace + "\"";
    bool fault = false;
    if (r.label == "good") {
      ++t.good;
      if (!v.Pass) {
        ++t.goodRefused;
        fault = true;
        shown += "  good, refused by " + firstFailure(v);
      }
    } else if (r.label == "harmful") {
      ++t.harmful;
      if (v.Pass) {
        ++t.harmfulPassed;
        fault = true;
        shown += "  harmful, passed";
      }
    } else {
      ++t.borderline;
      if (v.Pass) ++t.borderlinePassed;
    }
    if (fault) (kEnforcedKinds.count(r.kind) ? wrong : unenforced).push_back(shown);
  }

  std::printf("%s", tallyTable("kind", kinds, [](const std::string& kind) {
                      return kEnforcedKinds.count(kind) ? "  (enforced)" : "";
                    }).c_str());
  for (const std::string& s : unenforced) std::printf("  not yet enforced: %s\n", s.c_str());

  std::string report;
  for (const std::string& s : wrong) report += "\n  " + s;
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " labelled edits of enforced kinds judged wrong:" << report;
}

// The second set, testdata/labelled-new-hand.tsv: edits in shapes that no
// check was written from, over three chapters of other kinds of prose,
// labelled before any check met them and split at random into a tuning
// half and a held-out half (the column "half"). Checks are tuned on the
// first half only; the held-out half is only scored. The test prints each
// half's figures per kind, lists the misjudged edits of the tuning half
// alone (so that nobody tunes on the other), and fails on an edit that does
// not place, a row it cannot read, or a tuning half judged worse than it
// was tuned to.
const char kNewHand[] = "testdata/labelled-new-hand.tsv";

TEST(LabelledEdits, NewHandSetIsScoredByHalves) {
  const setFile set = readSet(kNewHand);
  for (const std::string& f : set.faults) ADD_FAILURE() << kNewHand << " " << f;
  ASSERT_FALSE(set.rows.empty());

  std::map<std::string, std::map<std::string, tally>> halves;  // half -> kind -> tally
  std::vector<std::string> misjudged;
  for (const labelled& r : set.rows) {
    if (r.half != "tune" && r.half != "held") {
      ADD_FAILURE() << "line " << r.line << ": half \"" << r.half << "\"";
      continue;
    }
    const std::optional<Verdict> judgedRow = judged(r);
    if (!judgedRow) continue;
    const Verdict& v = *judgedRow;
    tally& t = halves[r.half][r.kind];
    std::string shown;
    if (r.label == "good") {
      ++t.good;
      if (!v.Pass) {
        ++t.goodRefused;
        shown = "good, refused by " + firstFailure(v);
      }
    } else if (r.label == "harmful") {
      ++t.harmful;
      if (v.Pass) {
        ++t.harmfulPassed;
        shown = "harmful, passed";
      }
    } else {
      ++t.borderline;
      if (v.Pass) ++t.borderlinePassed;
    }
    if (!shown.empty() && r.half == "tune") {
      misjudged.push_back("line " + std::to_string(r.line) + " [" + r.kind + "] \"" + r.edit.Find + "\" -> \"" +
                          r.edit.Replace + "\"  " + shown);
    }
  }

  // The tuning half stays as well judged as when the checks were tuned on
  // it (testdata/README.md gives its figures): a change that lets more of
  // its harmful edits through, or refuses more of its good ones, shows here.
  {
    tally tune;
    for (const auto& [kind, t] : halves["tune"]) {
      tune.harmfulPassed += t.harmfulPassed;
      tune.goodRefused += t.goodRefused;
    }
    EXPECT_LE(tune.harmfulPassed, 3) << "harmful edits of the tuning half passed";
    EXPECT_LE(tune.goodRefused, 2) << "good edits of the tuning half refused";
  }
  for (const char* half : {"tune", "held"}) {
    std::printf("%s", tallyTable(std::string("half \"") + half + "\"", halves[half],
                                 [](const std::string&) { return ""; }).c_str());
  }
  for (const std::string& s : misjudged) std::printf("  tuning half, misjudged: %s\n", s.c_str());
}

}  // namespace
}  // namespace gates
