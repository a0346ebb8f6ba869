// The built-in rule image holds what loading the built-in files works out
// afresh, and a set loaded from it finds what a set loaded from the files
// finds.
#include "rules/internal/image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bookdoc.h"
#include "chapter/testing.h"
#include "rules/internal/kinds.h"
#include "rules/internal/rule_shapes.h"
#include "rules/load.h"
#include "styles/styles.h"

namespace rules {
namespace {

// A null image is recorded as a failure, and an empty one is returned so that callers still have a
// valid reference.
const ruleImage& image() {
  const ruleImage* img = builtinRuleImage();
  EXPECT_NE(img, nullptr);
  static const ruleImage none;
  return img ? *img : none;
}

// Rebuilds the generator's order, tovrel before cmos and names sorted within each, so that entry i
// of the image can be held against paths[i].
TEST(RuleImage, HoldsEveryBuiltInFileAsParsed) {
  const ruleImage& img = image();
  std::vector<std::string> paths;
  for (std::string_view folder : {"tovrel", "cmos"}) {
    std::vector<std::string> names;
    const std::optional<std::vector<base::EmbeddedEntry>> entries = styles::FS().List(folder);
    ASSERT_TRUE(entries);
    for (const base::EmbeddedEntry& e : *entries) {
      if (!e.is_dir && e.name.ends_with(".yml")) names.emplace_back(e.name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) paths.push_back(std::string(folder) + "/" + n);
  }
  // Checked before the loop, which indexes img.files by the position in paths.
  ASSERT_EQ(img.files.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    const imageFile& file = img.files[i];
    ASSERT_EQ(std::string(file.folder) + "/" + std::string(file.name), paths[i]);
    base::Result<ruleFile> parsed = parseRuleFile(*styles::FS().Read(paths[i]));
    base::Result<ruleFile> decoded = decodeImageRuleFile(file.encoded);
    ASSERT_TRUE(parsed.ok() && decoded.ok()) << paths[i];
    EXPECT_TRUE(*decoded == *parsed) << paths[i] << ": a field of the rule file is missing from the image";
    // The head decoder gets the full record, and its result must give the same metadata as the
    // parsed file. This fails if meta() comes to depend on a field that readHead does not read.
    base::Result<ruleFile> head = decodeImageRuleHead(file.encoded);
    ASSERT_TRUE(head.ok()) << paths[i];
    EXPECT_TRUE(meta(*head) == meta(*parsed)) << paths[i];
  }
  // A cut record is refused, not half read.
  ASSERT_FALSE(img.files.empty());
  // The lost byte belongs to Mode, the last field: to its text, or to its length when the text is
  // empty. Either way the final read falls short.
  EXPECT_FALSE(decodeImageRuleFile(img.files[0].encoded.substr(0, img.files[0].encoded.size() - 1)).ok());
}

// Takes each pattern's hint twice, once before a bypass and once under it, and compares the two.
TEST(RuleImage, ReadingsAreThePatternsOwn) {
  const ruleImage& img = image();
  // Without a floor, an empty image would pass, since the loop would never run.
  ASSERT_GT(img.patternCase.size(), 100u);
  size_t hinted = 0;
  for (size_t i = 0; i < img.patternCase.size(); ++i) {
    const std::string pattern(img.patterns.substr(img.patternBegin[i], img.patternBegin[i + 1] - img.patternBegin[i]));
    const bool ignoreCase = img.patternCase[i] != 0;
    // The lookup must return this very index, so a second entry with the same pattern and case
    // would fail here.
    ASSERT_EQ(img.findReading(pattern, ignoreCase), i) << pattern;
    const literalHint stored = literalHint::ofPattern(pattern, ignoreCase);
    // Must stay between the two readings. It ends with the iteration, so the next pattern's stored
    // hint is again taken with the bypass off.
    imageBypass live;
    const literalHint read = literalHint::ofPattern(pattern, ignoreCase);
    EXPECT_EQ(std::vector<uint32_t>(stored.ids().begin(), stored.ids().end()),
              std::vector<uint32_t>(read.ids().begin(), read.ids().end()))
        << pattern;
    EXPECT_EQ(stored.folds(), read.folds()) << pattern;
    EXPECT_EQ(stored.foldHazard(), read.foldHazard()) << pattern;
    hinted += read.any();
  }
  // Two empty hints also compare equal, so more than half of the patterns must have a real one for
  // the comparisons to mean something.
  EXPECT_GT(hinted, img.patternCase.size() / 2);
  // A key the table lacks must end in nullopt, not in the index of a neighbour met while probing.
  EXPECT_EQ(img.findReading("no built-in file holds this pattern", false), std::nullopt);
  // Each literal must lead back to its own id; a repeated pair of text and fold would return the
  // earlier id.
  for (uint32_t id = 0; id < img.literalCount(); ++id) ASSERT_EQ(img.findLiteral(img.text(id), img.folds[id] != 0), id);
}

// Feeds the image's literals, in id order, to hintTablesOf() and expects the same tables element
// by element. A different order could number things differently.
TEST(RuleImage, AutomatonIsTheOneItsLiteralsMake) {
  const ruleImage& img = image();
  std::vector<std::pair<std::string, bool>> literals;
  for (uint32_t id = 0; id < img.literalCount(); ++id) literals.emplace_back(std::string(img.text(id)), img.folds[id] != 0);
  const hintTables t = hintTablesOf(literals);
  // Rules out a match between two automata that are both empty.
  ASSERT_GT(t.classes, 0u);
  EXPECT_EQ(img.classes, t.classes);
  // With both ends given for both ranges, std::equal also compares lengths, so a table cut short
  // fails here and below.
  EXPECT_TRUE(std::equal(img.cls.begin(), img.cls.end(), t.cls.begin(), t.cls.end()));
  EXPECT_TRUE(std::equal(img.next16.begin(), img.next16.end(), t.next16.begin(), t.next16.end()));
  EXPECT_TRUE(std::equal(img.next.begin(), img.next.end(), t.next.begin(), t.next.end()));
  EXPECT_TRUE(std::equal(img.outBegin.begin(), img.outBegin.end(), t.outBegin.begin(), t.outBegin.end()));
  EXPECT_TRUE(std::equal(img.outs.begin(), img.outs.end(), t.outs.begin(), t.outs.end()));
  EXPECT_TRUE(std::equal(img.dict.begin(), img.dict.end(), t.dict.begin(), t.dict.end()));
  EXPECT_TRUE(std::equal(img.firstOut.begin(), img.firstOut.end(), t.firstOut.begin(), t.firstOut.end()));
}

// A gated file is one whose rule finds something only where one of its
// literals occurs; the image's literals are the ones the rule has.
TEST(RuleImage, GatesAreTheRulesOwn) {
  const ruleImage& img = image();
  size_t gated = 0;
  for (const imageFile& file : img.files) {
    base::Result<ruleFile> f = decodeImageRuleFile(file.encoded);
    ASSERT_TRUE(f.ok());
    // Active while the rule is compiled, so that its gate is worked out afresh and not taken from
    // the image it is checked against.
    imageBypass live;
    base::Result<std::unique_ptr<Rule>> rule = compileRule(*f);
    ASSERT_TRUE(rule.ok()) << rule.error().message();
    const auto* p = dynamic_cast<const paragraphRule*>(rule->get());
    // A negative gateFirst marks a file without a gate. The skip comes after the compile check, so
    // such files must still compile.
    if (file.gateFirst < 0) continue;
    ++gated;
    ASSERT_TRUE(p && p->gate()) << file.name;
    // The generator gates a file only under these conditions, so a gated entry that breaks one
    // means the image and the code disagree.
    EXPECT_FALSE(IsDocumentScoped(**rule) || IsProtectedAware(**rule)) << file.name;
    EXPECT_TRUE((*rule)->Meta() == meta(*f)) << file.name;
    // All gates share one array: a gateFirst of 5 with a gateCount of 3 covers entries 5, 6 and 7.
    std::span<const uint32_t> ids = img.gateIds.subspan(size_t(file.gateFirst), file.gateCount);
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()), p->gate()->ids) << file.name;
    EXPECT_EQ(file.gateFoldHazard, p->gate()->foldHazard) << file.name;
  }
  // Keeps the test from passing on an image with few gates or none.
  EXPECT_GT(gated, img.files.size() / 2);
}

// Neutral prose, with `odd` alone in paragraph `at`.
chapter::Chapter withOne(size_t paragraphs, size_t at, const std::string& odd) {
  std::vector<std::string> texts;
  // Positions count from 0, so an `at` of `paragraphs` or more would leave `odd` out altogether.
  for (size_t i = 0; i < paragraphs; ++i) {
    texts.push_back(i == at ? odd : "The editor reads paragraph " + std::to_string(i) + " closely before lunch.");
  }
  return chapter::testchapter::Prose(texts);
}

// The rules built on demand find, in a chapter that holds their literal in
// one paragraph only, in any case, what the rules the files make find.
TEST(RuleImage, ASetFromTheImageFindsWhatTheFilesFind) {
  Profile all;
  base::Result<Set> fromImage = Load(all);
  // The lambda confines the bypass to this one load; the Run calls below happen with it off for
  // both sets.
  base::Result<Set> fromFiles = [&] {
    imageBypass live;
    return LoadFS(styles::FS(), &all);
  }();
  ASSERT_TRUE(fromImage.ok()) << fromImage.error().message();
  ASSERT_TRUE(fromFiles.ok()) << fromFiles.error().message();
  // Compared first because the loop uses one index for both sets, which must hold the same rules
  // in the same order.
  ASSERT_EQ(fromImage->Rules().size(), fromFiles->Rules().size());
  for (size_t i = 0; i < fromImage->Rules().size(); ++i) {
    ASSERT_EQ(fromImage->Rules()[i]->ID(), fromFiles->Rules()[i]->ID());
    EXPECT_TRUE(fromImage->Rules()[i]->Meta() == fromFiles->Rules()[i]->Meta()) << fromImage->Rules()[i]->ID();
  }
  struct row {
    std::string odd;
    std::string rule;  // a rule that must report it
  };
  const std::vector<row> rows = {
      {"We utilize the cache on every request.", "cmos.words.utilize"},
      {"This is, at the end of the day, a deep dive.", "tovrel.words.cliches"},
      // Case folded: the literal stands only in capitals.
      {"WE WENT UNDER THE HOOD OF THE CACHE TODAY.", "tovrel.words.cliches"},
      // The long s folds to "s": the pattern matches it, so the hint must
      // let it through.
      {"It was a clean \u017Flate for the cache.", "tovrel.words.cliches"},
  };
  for (const row& r : rows) {
    // From a lone paragraph to a long chapter, with the odd sentence always last, so a search that
    // stops early would miss it.
    for (size_t paragraphs : {size_t(1), size_t(40), size_t(900)}) {
      const chapter::Chapter ch = withOne(paragraphs, paragraphs - 1, r.odd);
      const std::vector<Diagnostic> got = fromImage->Run(ch);
      EXPECT_EQ(got, fromFiles->Run(ch)) << r.odd << " in " << paragraphs;
      // Equal results could mean that both sets missed the sentence, so the named rule must also
      // report it in the right paragraph: with 40 paragraphs, the Pid is 39.
      bool found = false;
      for (const Diagnostic& d : got) found = found || (d.RuleID == r.rule && d.Pid == int64_t(paragraphs - 1));
      EXPECT_TRUE(found) << r.rule << " on " << r.odd << " in " << paragraphs;
    }
  }
  // Larger chapters with no planted sentence: the two lists of diagnostics must agree in full,
  // order included.
  for (const chapter::Chapter& ch : {bench::proseChapter(400), bench::analysisChapter(900), bench::proseChapter(7000)}) {
    EXPECT_EQ(fromImage->Run(ch), fromFiles->Run(ch));
  }
}

}  // namespace
}  // namespace rules
