// The metadata of the figure, list, emphasis, furniture, structure and
// sentence-guide rules, and their places in the registry, in one table.
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"
#include "rules/internal/run.h"

namespace rules {
namespace {

// Walks the expected table, finds each rule in codedRows() by id, builds it through its registered
// factory and compares what the built rule reports. The lookup runs from the table to the
// registry, so a registered rule with no row here goes unnoticed, while a row whose rule is gone
// stops the test.
TEST(StructureRulesMeta, AsRegistered) {
  struct row {
    int order;
    std::string id, severity, scope;
    bool autofix;
    std::string styleRef, reason;  // reason: the Why every finding gets
  };
  // The order numbers are the ones passed to codedRegistry::add, so the subhead rule's 18 here
  // must equal the 18 in its register function. The gaps are real: 25 and 28 to 31, for instance,
  // are taken by the typography rules, which have no row here.
  const row rows[] = {
      {0, "tovrel.doc.figure-announced", "warning", "all", false, "STYLE_ANALYSIS \u00A76 Paragraph construction",
       "Every figure and table is introduced by the sentence before it."},
      {1, "tovrel.doc.bullet-punctuation", "warning", "all", true, "STYLE_ANALYSIS \u00A79 Consistency",
       "Within one list, either every item ends with a period or none does."},
      {2, "tovrel.doc.bold-emphasis", "error", "zoror", false, "STYLE_ANALYSIS \u00A74 Formatting",
       "Bold survives only as a bullet lead-in: \"**Denormalization:** Denormalizing data does not always mean\u2026\"."},
      {3, "tovrel.doc.chapter-furniture", "advice", "all", false, "STYLE_ANALYSIS \u00A76 Paragraph construction",
       "A chapter opens with \"In this chapter, you'll learn\u2026\" and the topic list, and ends with a Summary that "
       "restates principles rather than events."},
      {5, "tovrel.doc.figure-captioned", "warning", "all", false, "COMMENT_ANALYSIS taxonomy: structure",
       "Caption asks are 3.0% of all mined editor comments."},
      {8, "tovrel.doc.adjacent-blocks", "warning", "all", false, "House ruling 2026-08-25 (editorial team)",
       "No two non-prose elements sit back to back: a sentence of prose introduces each one, and the bridging line "
       "is the author's to write, so this is a comment ask rather than an insertion."},
      {18, "cmos.advice.subhead-referent", "advice", "zoror", false, "CMOS 17 \u00A71.55",
       "Readers scan subheads and re-enter the prose out of context, so the first sentence of a section repeats "
       "its subject rather than referring to the heading with a pronoun."},
      {19, "cmos.doc.list-capitalization", "warning", "all", false, "CMOS 17 \u00A76.130",
       "Within one list, either every item opens with a capital or none does."},
      {23, "tovrel.doc.list-lead-in", "advice", "all", false, "COMMENT_ANALYSIS taxonomy: structure",
       "Lead-in asks are 5.5% of all mined editor comments."},
      {24, "tovrel.doc.code-lead-in", "advice", "all", false, "STYLE_ANALYSIS \u00A76 Paragraph construction",
       "A code listing is introduced by the prose above it, in the same way a figure or a list is: the sentence "
       "before says what the code does, and usually ends with a colon."},
      {26, "tovrel.mech.colon-lead", "warning", "all", false, "Writers' Guide \u00A72.7.2",
       "House style allows a colon to introduce a list only where what precedes it is a complete sentence."},
      {27, "tovrel.mech.semicolon-density", "advice", "all", false, "Writers' Guide \u00A72.7.4",
       "House style allows one semicolon per paragraph outside a complex series; past that the mark stops meaning "
       "anything."},
      {39, "tovrel.doc.section-close", "advice", "all", false, "COMMENT_ANALYSIS taxonomy: structure",
       "Transition and signpost asks are 5.1% of all mined editor comments."},
      {40, "tovrel.doc.section-intro", "advice", "heading", false, "COMMENT_ANALYSIS taxonomy: structure",
       "Signpost asks are part of the 5.1% transition share of the mined editor comments."},
      {41, "tovrel.doc.heading-ladder", "warning", "heading", false, "COMMENT_ANALYSIS taxonomy: structure",
       "Heading-level corrections are 0.5% of all mined editor comments (\"h2\", \"h3\" pinned on the offending "
       "heading)."},
      {42, "tovrel.doc.acronym-expansion", "advice", "zoror", false, "COMMENT_ANALYSIS taxonomy: content-ask",
       "Full-form asks are 1.1% of all mined editor comments."},
      {45, "tovrel.words.conjunction-opener", "advice", "zoror", false, "Copyedited corpus, small deletions",
       "Editors open the sentence at its own subject: a leading \"And\" goes, a leading \"But\" becomes "
       "\"However,\"."},
  };
  for (const row& r : rows) {
    const codedRow* found = nullptr;
    // The scan does not stop at a match, so with two entries of one id the later would be the one
    // compared.
    for (const codedRow& c : codedRows()) {
      if (c.id == r.id) found = &c;
    }
    // An assertion rather than an expectation, because the next lines dereference the pointer; a
    // missing rule ends the whole test, and later rows go unchecked.
    ASSERT_NE(found, nullptr) << r.id;
    EXPECT_EQ(found->order, r.order) << r.id;
    std::unique_ptr<Rule> rule = found->make(optionsView(nullptr));
    const Meta m = rule->Meta();
    // ID() and the metadata's ID are read separately, and both must equal the registered id.
    EXPECT_EQ(rule->ID(), r.id);
    EXPECT_EQ(m.ID, r.id);
    EXPECT_EQ(m.Type, "document") << r.id;
    EXPECT_EQ(m.Severity, r.severity) << r.id;
    EXPECT_EQ(m.Scope, r.scope) << r.id;
    EXPECT_EQ(m.Autofix, r.autofix) << r.id;
    EXPECT_EQ(m.StyleRef, r.styleRef) << r.id;
    // Only presence is checked, so a message can be reworded without touching the table.
    EXPECT_FALSE(m.Message.empty()) << r.id;
    EXPECT_TRUE(m.ExemptTags.empty()) << r.id;
    EXPECT_FALSE(m.ExemptCells) << r.id;
    // A rule that sets no Why is judged by the first sentence of its Docs. The subhead rule does
    // so: its Docs open with "Readers scan subheads" and run to "with a pronoun.", which is the
    // text in row 18, while the sentence on exempt openers after it is left out. Rewording that
    // first sentence therefore breaks this test.
    EXPECT_EQ(m.Why.empty() ? firstSentence(m.Docs) : m.Why, r.reason) << r.id;
    EXPECT_TRUE(IsDocumentScoped(*rule)) << r.id;
    EXPECT_FALSE(IsProtectedAware(*rule)) << r.id;
  }
}

// Document-scoped: a single-paragraph lint never calls them.
TEST(StructureRulesMeta, SkippedWhenOneParagraphIsLinted) {
  // The step from H1 straight to H3 gives the heading rule something to report; the H3 is
  // paragraph 1, counting from 0.
  chapter::Chapter ch = codedtest::chapterOf({codedtest::tagged("H1", "Caching"), codedtest::tagged("H3", "Deep")});
  std::vector<std::unique_ptr<Rule>> rs;
  rs.push_back(codedtest::coded("tovrel.doc.heading-ladder"));
  Set set(std::move(rs), DefaultProfile());
  // The full run has to report the heading first, or the empty result for paragraph 1 would prove
  // nothing.
  EXPECT_EQ(set.Run(ch).size(), 1u);
  EXPECT_TRUE(set.RunPid(ch, 1).empty());
}

}  // namespace
}  // namespace rules
