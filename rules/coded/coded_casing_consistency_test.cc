/*
 * Exercises a rule that compares how a term is cased across a whole chapter and reports the
 * spelling in the minority. Small builders assemble lists of tagged paragraphs,
 * codedtest::findings runs the rule on them, and the result is compared with expected strings. The
 * majority paragraphs usually come first and the odd one last, so the expected paragraph number
 * tends to equal the number of repeats. Further tests read the raw diagnostics for their wording,
 * check the metadata, and cover protected ranges and letters of more than one byte.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.caps.consistency";

// Makes n identical body paragraphs with one use of the term apiece, so in the tables n is the
// number of votes a spelling gets, provided its context counts as evidence. A negative n would
// turn into a huge size in the cast.
std::vector<P> repeat(int n, const std::string& text) { return std::vector<P>(size_t(n), tagged("P", text)); }

// Taking a by value means the append works on a copy, so shared lists such as lowerTime can serve
// many rows unchanged. The order matters: b follows a, and positions decide the paragraph numbers
// in the expected findings.
std::vector<P> join(std::vector<P> a, const std::vector<P>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(CasingConsistencyTest, Meta) {
  Meta m = codedtest::metaOf(kID);
  EXPECT_EQ(m.Type, "document");
  EXPECT_EQ(m.Severity, "warning");
  EXPECT_EQ(m.Scope, "all");
  // Findings do carry a suggested replacement, as the tables below show, yet the rule must not be
  // marked as one whose changes are applied automatically.
  EXPECT_FALSE(m.Autofix);
  EXPECT_EQ(m.Message, "This term is cased differently here than in the rest of the document.");
  EXPECT_EQ(m.StyleRef, "STYLE_ANALYSIS \u00A79 Consistency");
  // Votes are gathered from many paragraphs, so the rule has to receive the chapter as a whole; a
  // single paragraph could not reveal a majority.
  EXPECT_TRUE(IsDocumentScoped(*codedtest::coded(kID)));
}

// The dominant form needs at least four fifths of the votes. Four against one is 4/5 and is
// reported, three against one is 3/4 and stays quiet, and two against two has no dominant form.
// Which casing wins depends on the count alone, so a lower-case majority flags the capitalized
// word.
TEST(CasingConsistencyTest, MinorityAgainstAFourFifthsMajority) {
  const std::string big = "We run Kubernetes here.", small = "We run kubernetes here.";
  struct row {
    const char* name;
    std::vector<P> paras;
    // The form is paragraph number, half-open span, then old=>new. In "5 [7,17)" the number counts
    // from zero, so it is the sixth paragraph, and the ten letters of the term start after the
    // seven characters of "We run ".
    std::vector<std::string> want;
  };
  // Many rows put the capitalized form in a special context five times and expect silence: had
  // those uses voted, five to one would have produced a finding. The headings row is built to the
  // same end, since two body votes plus the H2 and the CAPTION would make four to one, just enough
  // to report. Rows that expect a finding mark where an exemption stops, such as "book," with no
  // blank before the term, or "titled" standing too far ahead of it. U+017F is the long s, which
  // folds to s, so that word still reads as "section".
  const row rows[] = {
      {"five to one", join(repeat(5, big), {tagged("P", small)}), {"5 [7,17) suggest kubernetes=>Kubernetes"}},
      {"four to one is exactly four fifths", join(repeat(4, big), {tagged("P", small)}),
       {"4 [7,17) suggest kubernetes=>Kubernetes"}},
      {"three to one is too few votes", join(repeat(3, big), {tagged("P", small)}), {}},
      {"a tie never decides", join(repeat(2, big), repeat(2, small)), {}},
      {"the majority may be lower case", join(repeat(4, small), {tagged("P", big)}),
       {"4 [7,17) suggest Kubernetes=>kubernetes"}},
      {"sentence starts are no evidence", join(repeat(5, "Kubernetes runs here."), {tagged("P", small)}), {}},
      {"after a colon", join(repeat(5, "One tool: Kubernetes runs."), {tagged("P", small)}), {}},
      {"inside quotation marks", join(repeat(5, "We run \u201CKubernetes\u201D here."), {tagged("P", small)}), {}},
      {"headings and captions", join(join(repeat(3, "x"), {tagged("H2", big), tagged("CAPTION", big)}),
                                     join(repeat(2, big), {tagged("P", small)})),
       {}},
      {"beside another capital", join(repeat(5, "We run Google Kubernetes here."), {tagged("P", small)}), {}},
      {"beside an ampersand", join(repeat(5, "We run Tom & Kubernetes here."), {tagged("P", small)}), {}},
      {"hyphened to a capital", join(repeat(5, "We run Cloud-Kubernetes here."), {tagged("P", small)}), {}},
      {"cross-reference titles", join(repeat(5, "See chapter 3, Kubernetes today."), {tagged("P", small)}), {}},
      {"after titled", join(repeat(5, "The chapter titled Kubernetes helps."), {tagged("P", small)}), {}},
      {"after Part 2, and a quote", join(repeat(5, "See Part 2, \u201CKubernetes here."), {tagged("P", small)}), {}},
      {"after a lead and blanks", join(repeat(5, "A paper called  Kubernetes here."), {tagged("P", small)}), {}},
      {"a lead word needs a blank", join(repeat(5, "A book,Kubernetes here."), {tagged("P", small)}),
       {"5 [7,17) suggest kubernetes=>Kubernetes"}},
      {"a lead in wide letters", join(repeat(5, "A \u017Fection Kubernetes here."), {tagged("P", small)}), {}},
      {"a lead far before is no lead",
       join(repeat(5, "The chapter titled Notes was long, and we run Kubernetes here."), {tagged("P", small)}),
       {"5 [7,17) suggest kubernetes=>Kubernetes"}},
      {"after Journal of", join(repeat(5, "In the Journal of Kubernetes work."), {tagged("P", small)}), {}},
      {"after two authors", join(repeat(5, "Per Smith & Jones, we run Kubernetes here."), {tagged("P", small)}), {}},
      {"after et al", join(repeat(5, "Per Lee et al, we run Kubernetes here."), {tagged("P", small)}), {}},
      {"after an opening single quote", join(repeat(5, "We run \u2018Kubernetes here."), {tagged("P", small)}), {}},
      {"before a closing quote", join(repeat(5, "We run Kubernetes\u201D here."), {tagged("P", small)}), {}},
      {"in a paragraph with a link", join(repeat(5, "See https://x.io and Kubernetes here."), {tagged("P", small)}),
       {}},
      {"a label before a number", join(repeat(5, "See figure 3 now."), {tagged("P", "See Figure 3 now.")}), {}},
      {"all capitals never vote", join(repeat(5, "We call API here."), {tagged("P", "We call Api here.")}), {}},
      // A role or a project named after a sentence's first word, and a
      // package, command or address, keep their casing.
      {"a name opening the sentence", join(repeat(5, "We ask the manager."), {tagged("P", "Release Manager signs.")}),
       {}},
      {"a lower-case word after a sentence start still counts",
       join(repeat(5, "We run Kubernetes here."), {tagged("P", "Then kubernetes runs.")}),
       {"5 [5,15) suggest kubernetes=>Kubernetes"}},
      {"a package, a command, a menu path",
       join(repeat(5, "We ask the Installer."),
            {tagged("P", "Boot the installer-cd, run installer(8) or File/installer now.")}),
       {}},
      {"function words are skipped", join(repeat(5, "We run Through here."), {tagged("P", "We run through here.")}),
       {}},
  };
  for (const row& r : rows) {
    // Whole lists are compared, so an empty want demands silence and an extra finding fails the
    // row. EXPECT_EQ lets the remaining rows run, and the name tells which one broke.
    EXPECT_EQ(codedtest::findings(kID, r.paras), r.want) << r.name;
  }
}

// A word that spells out an acronym, labels an interface element or
// stands in a name keeps its capitals; the same word capitalized in
// running prose is still a slip.
TEST(CasingConsistencyTest, NamesKeepTheirCapitals) {
  // Five lower-case votes apiece. One capitalized use then stands at five to one, enough for a
  // finding unless an exemption applies, so silence in a row below points to the exemption and not
  // to a weak majority.
  const std::vector<P> lowerTime = repeat(5, "We lost time there.");
  const std::vector<P> lowerEdit = repeat(5, "We edit the file.");
  const std::vector<P> lowerMake = repeat(5, "We make the file.");
  struct row {
    const char* name;
    std::vector<P> paras;
    std::vector<std::string> want;
  };
  // Marks the full text as bold, from zero to its length in code points, so "Table of Contents"
  // gets {0, 17}. A shorter range would make the paragraph only partly bold and no longer test a
  // bold line.
  auto bold = [](const std::string& text) {
    P p = tagged("P", text);
    p.bold = {{0, int64_t(base::utf8::Count(text))}};
    return p;
  };
  // Several exemptions are paired with a near miss that must still be reported. "Time to Live
  // (TTL)" is spared because the initials match, while "Time to go (TTL)" yields a finding at
  // [6,10). Likewise "a policy" passes but "the policy" does not, and a bold "Table of Contents"
  // is a title where a bold full sentence is judged as prose.
  const row rows[] = {
      {"an acronym spelled out", join(lowerTime, {tagged("P", "Set a Time to Live (TTL) for it.")}), {}},
      {"the spelled-out term used again", join(lowerTime, {tagged("P", "Set a Time to Live (TTL) for it."),
                                                           tagged("P", "The Time to Live ends it.")}),
       {}},
      {"initials that do not spell it", join(lowerTime, {tagged("P", "Set a Time to go (TTL) for it.")}),
       {"5 [6,10) suggest Time=>time"}},
      {"a capital in running prose", join(lowerTime, {tagged("P", "We lost Time there.")}),
       {"5 [8,12) suggest Time=>time"}},
      {"a menu label", join(lowerEdit, {tagged("P", "Open the Edit menu now.")}), {}},
      {"a button after click", join(lowerEdit, {tagged("P", "Then click Edit to start.")}), {}},
      {"a menu path", join(lowerEdit, {tagged("P", "Use File \u2192 Edit here.")}), {}},
      {"a verb capitalized", join(lowerEdit, {tagged("P", "So we Edit the file.")}), {"5 [6,10) suggest Edit=>edit"}},
      {"a name paired with another", join(lowerMake, {tagged("P", "It ships with GCC and Make.")}), {}},
      {"a product by its number", join(repeat(5, "We run python here."), {tagged("P", "We run Python 3 here.")}),
       {}},
      {"a package named as such", join(repeat(5, "We like Perl here."), {tagged("P", "We ship the package perl.")}),
       {}},
      {"a work's title", join(repeat(5, "We ask the user."), {tagged("P", "Read the User's Manual first.")}), {}},
      {"a release name", join(repeat(5, "It may buster it."), {tagged("P", "Upgrade the Buster release.")}), {}},
      {"a word the chapter quotes as a literal",
       join(repeat(5, "We release it."), {tagged("P", "The \u201CRelease\u201D file is signed."),
                                          tagged("P", "Check the Release file.")}),
       {}},
      {"a common noun after an article",
       join(repeat(5, "We read the Policy here."), {tagged("P", "There is a policy for that.")}), {}},
      {"the same noun with the definite article",
       join(repeat(5, "We read the Policy here."), {tagged("P", "We read the policy here.")}),
       {"5 [12,18) suggest policy=>Policy"}},
      {"a bold title line", join(repeat(5, "We read the contents."), {bold("Table of Contents")}), {}},
      {"a bold sentence is prose", join(repeat(5, "We read the contents."), {bold("We read the Contents.")}),
       {"5 [12,20) suggest Contents=>contents"}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(codedtest::findings(kID, r.paras), r.want) << r.name;
  }
}

TEST(CasingConsistencyTest, MessageNamesTheDominantForm) {
  std::vector<P> ps = join(repeat(5, "We run Kubernetes here."), {tagged("P", "We run kubernetes here.")});
  // Uses run instead of findings because the compact strings leave out Message and Why.
  std::vector<Diagnostic> ds = codedtest::run(kID, codedtest::chapterOf(ps));
  // Must be an ASSERT: it ends the test before ds[0] could index an empty vector.
  ASSERT_EQ(ds.size(), 1u);
  // The count covers the dominant form alone: five uses, not the six occurrences in the chapter.
  EXPECT_EQ(ds[0].Message, "This document writes \"Kubernetes\" 5 times and \"kubernetes\" here. Use one casing.");
  EXPECT_EQ(ds[0].Why, "A term has one casing within a book.");
}

// A protected word is neither a vote nor a finding; spans count code
// points after letters of two bytes.
TEST(CasingConsistencyTest, ProtectedAndWideText) {
  P prot = tagged("P", "We run Kubernetes here.");
  // Covers exactly the term, which sits at [7,17) in this sentence.
  prot.prot = {{7, 17}};
  const P small = tagged("P", "\u00C9t\u00E9 runs kubernetes here.");
  std::vector<P> four = repeat(4, "Caf\u00E9 runs Kubernetes here.");
  four.push_back(small);
  // Each accented letter takes two bytes in UTF-8, so the term begins at byte 11 but at code point
  // 9. The expected span shows which unit is used.
  EXPECT_EQ(codedtest::findings(kID, four), (std::vector<std::string>{"4 [9,19) suggest kubernetes=>Kubernetes"}));
  // Three votes and a protected fourth: three to one, too few.
  std::vector<P> three = repeat(3, "Caf\u00E9 runs Kubernetes here.");
  three.push_back(prot);
  three.push_back(small);
  // If the protected use did vote, the tally would be four to one and the last paragraph would be
  // reported.
  EXPECT_TRUE(codedtest::findings(kID, three).empty());
}

}  // namespace
}  // namespace rules
