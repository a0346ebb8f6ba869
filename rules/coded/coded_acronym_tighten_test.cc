/*
 * Checks the rule that suggests a defined acronym for later uses of its spelled-out term. Most
 * cases give a few paragraphs to the shared helpers and compare strings such as "1 [5,21) suggest
 * machine learning=>ML", which hold the paragraph, the half-open code point range and the
 * replacement. Others look at the diagnostics themselves, where wording, original spelling or the
 * order in which Check emits them matters.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.acro.tighten";

TEST(AcronymTightenTest, Meta) {
  Meta m = codedtest::metaOf(kID);
  EXPECT_EQ(m.Type, "document");
  EXPECT_EQ(m.Severity, "advice");
  EXPECT_EQ(m.Scope, "zoror");
  // Each finding carries a replacement, yet the rule is not marked for automatic fixing, since a
  // term may be spelled out on purpose.
  EXPECT_FALSE(m.Autofix);
  EXPECT_EQ(m.Message, "This term has an acronym defined earlier. Use the acronym.");
  EXPECT_EQ(m.StyleRef, "STYLE_ANALYSIS \u00A74 Formatting");
}

TEST(AcronymTightenTest, LaterUsesOfADefinedTerm) {
  struct row {
    const char* name;
    std::vector<P> paras;
    std::vector<std::string> want;
  };
  // In the DNS row the last three words alone are matched to the initials, so "Ask the" stays out
  // of the phrase. "Distributed Denial of Service (DDoS)" is already skipped for the parenthesis
  // right after the term, while "attacks (DDoS)" needs the look ahead in insideLongerTerm. That
  // look gives up at a fourth word, as at "Domain" after "attack on the", or at a comma, as after
  // "is bad". For EC2, "cloud" would have to start with "2".
  const row rows[] = {
      {"a later use", {tagged("P", "We use machine learning (ML) daily."), tagged("P", "Then machine learning helps.")},
       {"1 [5,21) suggest machine learning=>ML"}},
      {"later in the same paragraph", {tagged("P", "Use machine learning (ML); machine learning wins.")},
       {"0 [27,43) suggest machine learning=>ML"}},
      {"an earlier use", {tagged("P", "Then machine learning helps."), tagged("P", "We use machine learning (ML) daily.")},
       {}},
      {"the definition repeated", {tagged("P", "Use machine learning (ML)."), tagged("P", "Again machine learning (ML).")},
       {}},
      {"found in any case", {tagged("P", "Use machine learning (ML)."), tagged("P", "Machine Learning wins.")},
       {"1 [0,16) suggest Machine Learning=>ML"}},
      {"the window may start before the term",
       {tagged("P", "Ask the Domain Name System (DNS) first."), tagged("P", "A domain name system answers.")},
       {"1 [2,20) suggest domain name system=>DNS"}},
      {"initials that do not spell it", {tagged("P", "Use machine learning (MX)."), tagged("P", "machine learning.")},
       {}},
      {"part of a longer word", {tagged("P", "Use machine learning (ML)."), tagged("P", "Amachine learnings.")}, {}},
      {"a heading use is out of scope", {tagged("P", "Use machine learning (ML)."), tagged("H2", "Machine learning")},
       {}},
      // Inside a longer term whose own acronym follows, the short form
      // would leave "Distributed DoS attacks (DDoS)"; an acronym of
      // another term after it, or one past the clause, leaves it a use.
      {"part of a longer term glossed a few words on",
       {tagged("P", "A Denial of Service (DoS) stalls it."),
        tagged("P", "No help against Distributed Denial of Service attacks (DDoS).")},
       {}},
      {"the longer term's acronym right after it",
       {tagged("P", "A Denial of Service (DoS) stalls it."),
        tagged("P", "No help against Distributed Denial of Service (DDoS) attacks.")},
       {}},
      {"an unrelated acronym a few words on",
       {tagged("P", "A Denial of Service (DoS) stalls it."),
        tagged("P", "A Denial of Service attack on the Domain Name System (DNS) is worse.")},
       {"1 [2,19) suggest Denial of Service=>DoS"}},
      {"the longer acronym past the clause",
       {tagged("P", "A Denial of Service (DoS) stalls it."),
        tagged("P", "A Denial of Service is bad, and a distributed one (DDoS) is worse.")},
       {"1 [2,19) suggest Denial of Service=>DoS"}},
      {"a digit in the acronym needs a word for it",
       {tagged("P", "Use Elastic Compute Cloud (EC2)."), tagged("P", "The elastic compute cloud runs.")},
       {}},
  };
  for (const row& r : rows) EXPECT_EQ(codedtest::findings(kID, r.paras), r.want) << r.name;
}

// "İ" lower-cases to one byte fewer; the span must still be the
// paragraph's own code points.
TEST(AcronymTightenTest, LowerCasingKeepsPositions) {
  // Three "İ" and a blank put the term at code point 4; counted in UTF-8 bytes it would start at
  // 7.
  std::vector<P> ps = {tagged("P", "Use machine learning (ML)."), tagged("P", "\u0130\u0130\u0130 machine learning works.")};
  EXPECT_EQ(codedtest::findings(kID, ps), (std::vector<std::string>{"1 [4,20) suggest machine learning=>ML"}));
  // The capitals "İNNER LOOP" match because text and phrase are lower-cased in the same way, one
  // code point to one, so both uses are ten code points long.
  std::vector<Diagnostic> ds = codedtest::run(kID, codedtest::chapterOf(
      {tagged("P", "Use \u0130nner loop (IL)."), tagged("P", "An \u0130NNER LOOP and an inner loop.")}));
  ASSERT_EQ(ds.size(), 2u);
  EXPECT_EQ(ds[0].Span, (chapter::Span{3, 13}));
  // Check fills Fix, while diagnostics that come through run are read from Suggest. This must hold
  // before the next line dereferences it.
  ASSERT_TRUE(ds[0].Suggest);
  // The text to find is cut from the paragraph as written, not from its lower-cased copy, so it
  // can be located again.
  EXPECT_EQ(ds[0].Suggest->Find, "\u0130NNER LOOP");
  EXPECT_EQ(ds[1].Span, (chapter::Span{21, 31}));
  EXPECT_EQ(ds[0].Message, "\"IL\" was defined for this term earlier. House style uses the acronym after the definition.");
}

// The longer definition claims its text first; definitions of equal length
// come in the order they were made.
TEST(AcronymTightenTest, DefinitionOrder) {
  // "name system" also occurs inside the longer term, at 11. Check compares starts only, so 4 does
  // not block 11 there; the expected list has just the outer term and the separate use at 31.
  std::vector<P> ps = {tagged("P", "Ask the domain name system (DNS) and the name system (NS)."),
                       tagged("P", "The domain name system and the name system.")};
  EXPECT_EQ(codedtest::findings(kID, ps), (std::vector<std::string>{"1 [4,22) suggest domain name system=>DNS",
                                                                    "1 [31,42) suggest name system=>NS"}));
  // Both phrases are ten bytes long, so length cannot order them and the paragraph of the
  // definition does. The last paragraph uses them in reverse, which tells definition order from
  // text order.
  chapter::Chapter ch = codedtest::chapterOf({tagged("P", "Use alpha beta (AB) now."),
                                              tagged("P", "Use gamma zeta (GZ) now."),
                                              tagged("P", "Then gamma zeta and alpha beta.")});
  // Check is called directly to see its own order of output: hits are sorted by definition, so AB
  // comes first although "gamma zeta" stands earlier in the text.
  std::vector<Diagnostic> raw = codedtest::coded(kID)->Check(ch);
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0].Fix->Replace, "AB");
  EXPECT_EQ(raw[1].Fix->Replace, "GZ");
}

// A protected use, and a use followed by a parenthesis, stay.
TEST(AcronymTightenTest, ProtectedAndGlossedUses) {
  P prot = tagged("P", "Then machine learning helps.");
  // The range [6,9) covers only three letters inside "machine", so a partial overlap with the use
  // at [5,21) must be enough to keep it.
  prot.prot = {{6, 9}};
  std::vector<P> ps = {tagged("P", "Use machine learning (ML)."), prot,
                       tagged("P", "Then machine learning (the field) helps.")};
  EXPECT_TRUE(codedtest::findings(kID, ps).empty());
}

}  // namespace
}  // namespace rules
