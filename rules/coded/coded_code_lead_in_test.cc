/*
 * Feeds small made-up chapters to the code lead-in rule and checks which paragraph it reports and
 * how much of that paragraph the finding covers. Most tests are tables: each row builds a list of
 * paragraphs, findings() runs the rule named by kID on them, and the result is compared with
 * strings such as "0 [0,10)", a paragraph number followed by a half-open range of characters. An
 * empty expected list means that the prose counts as a lead-in or that the listing is exempt. The
 * last two tests call codedtest::run directly, because they also check message text, and one of
 * them the severity.
 */
#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::code;
using codedtest::findings;
using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.doc.code-lead-in";

// The prose in the reported rows has to miss every test in introduces() and instructs(), or the
// finding disappears for a reason the row is not about. "Add the following entries. It is done."
// is reported because only its last sentence is searched for "the following", and "entries" is not
// one of the nouns codeIntroPattern() looks for.
TEST(CodeLeadInTest, WhatIntroducesAListing) {
  P codeInLead = tagged("P", "It calls run() here");
  // Marks "run()" as inline code, characters 9 to 14. The listing "make" does not hold "run", so
  // the paragraph is still reported, and the expected range [0,9) stops where the code begins.
  codeInLead.prot = {{9, 14}};
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  const std::vector<row> rows = {
      {"after a colon", {tagged("P", "Run this:"), code("make")}, {}},
      {"after an announcement", {tagged("P", "The following script builds it."), code("make")}, {}},
      {"as follows", {tagged("P", "The build goes as follows, with one command."), code("make")}, {}},
      {"after plain prose", {tagged("P", "It builds."), code("make")}, {"0 [0,10)"}},
      {"anchored up to code", {codeInLead, code("make")}, {"0 [0,9)"}},
      {"second listing", {tagged("P", "Run this:"), code("make"), code("make test")}, {}},
      {"after a numbered step", {codedtest::item("Build it", 0, true), code("make")}, {}},
      {"after a note box", {tagged("INFOBOX", "Tip."), code("make")}, {}},
      {"opening the chapter", {code("make")}, {}},
      {"empty listing", {tagged("P", "It builds."), code("")}, {}},
      // A lead-in that ends on what it announces, or names the example.
      {"contains the following", {tagged("P", "The file contains the following."), code("a:b")}, {}},
      {"names the example", {tagged("P", "It builds. The next example shows two ways."), code("make")}, {}},
      {"names the listing", {tagged("P", "Look at an integer in Listing 4-2."), code("let x = 5;")}, {}},
      // Any sentence that names the listing by its caption's label.
      {"names the caption's label",
       {tagged("P", "Listing 4-2 shows a move. It fails."), code("let x = 5;"), tagged("P", "Listing 4-2: A move")},
       {}},
      {"names the label of no caption",
       {tagged("P", "Listing 4-2 shows a move. It fails."), code("let x = 5;"), tagged("P", "It fails.")},
       {"0 [0,35)"}},
      // The sentence runs on through the listing into the next paragraph.
      {"runs on", {tagged("P", "A call of the form"), code("f(x)"), tagged("P", "returns the square.")}, {}},
      {"no run-on after a full stop",
       {tagged("P", "It builds."), code("make"), tagged("P", "then it stops.")}, {"0 [0,10)"}},
      {"a fragment before a new sentence",
       {tagged("P", "A call of the form"), code("f(x)"), tagged("P", "Returns the square.")}, {"0 [0,18)"}},
      // "The following" anywhere in the last sentence announces it.
      {"the following mid-sentence", {tagged("P", "Add the following entries to the file."), code("deb x")}, {}},
      {"a later sentence", {tagged("P", "Add the following entries. It is done."), code("deb x")}, {"0 [0,38)"}},
  };
  // The row name is printed on failure, since every row shares this one assertion.
  for (const row& r : rows) EXPECT_EQ(findings(kID, r.ps), r.want) << r.name;
}

// An instruction to do what the listing does leads into it; a statement of
// the same length does not.
TEST(CodeLeadInTest, AnInstructionLeadsIn) {
  struct row {
    std::string lead;
    bool reported;
  };
  // "First, retrieve" passes on a sequence word and a verb. "First, the" fails although a
  // lower-case word follows the comma, because "the" is in the list of words that cannot be verbs.
  // "Then it" fails as well: without a comma, the second word has to be a listed verb.
  const row rows[] = {
      {"First, retrieve the list of packages installed on the model computer.", false},
      {"Then mount the old system at its path.", false},
      {"Reinstall a minimal system.", false},
      {"First, the list of packages is retrieved.", true},
      {"Then it mounts the old system.", true},
      {"Packages are retrieved from the model computer.", true},
  };
  for (const row& r : rows) {
    EXPECT_EQ(findings(kID, {tagged("P", r.lead), code("dpkg --get-selections")}).size(), r.reported ? 1u : 0u)
        << r.lead;
  }
}

// Prose that names in inline code what the listing holds is about the
// listing; inline code the listing lacks is not.
TEST(CodeLeadInTest, ProseNamingTheListingsCode) {
  // The last sentence opens on "Calls", which is not the listed verb "call", so instructs() stays
  // out of the way and inline code alone decides.
  P names = tagged("P", "Enforce it by adding the OVERRIDE keyword to Declare(). Calls are redirected.");
  // The spans cover "OVERRIDE" and "Declare()". They are offsets into the text above, so rewording
  // the sentence means recounting them.
  names.prot = {{25, 33}, {45, 54}};
  P other = tagged("P", "Enforce it by adding the REDIRECT keyword. Calls are redirected.");
  other.prot = {{25, 33}};
  EXPECT_EQ(findings(kID, {names, code("Declare(Catch2 OVERRIDE)")}), (std::vector<std::string>{}));
  // "REDIRECT" does not occur in the listing, so the finding stands, and it ends at 25, where the
  // inline code starts.
  EXPECT_EQ(findings(kID, {other, code("Declare(Catch2 OVERRIDE)")}), (std::vector<std::string>{"0 [0,25)"}));
}

// A title line above the listing leaves the leading in to the prose before
// it: a lead-in there counts, and without one the title is reported.
TEST(CodeLeadInTest, ATitleLineAboveTheListing) {
  // Each marked span below does a separate job. The file label and the permalinked title are title
  // lines whose own inline code must not excuse them, while the last two paragraphs are prose
  // placed before a title, and their code is looked up in the title's text.
  P file = tagged("P", "Filename: src/main.rs");
  file.prot = {{10, 21}};
  // "Examples" is deliberate input: the pattern for "example" needs a word boundary after it, so
  // the plural is no lead-in. The closing permalink mark makes this a title, and a title is not
  // excused by naming find_package, which the listing does hold.
  P titled = tagged("P", "Examples of find_package() basic signature\u00B6");
  titled.prot = {{12, 26}};
  P conf = tagged("P", "The main configuration is in the /etc/d/m.conf file.");
  conf.prot = {{33, 46}};
  // Differs from the paragraph above in one letter of the path, so the title "Example 9.3. The
  // /etc/d/m.conf file" no longer contains the marked code and is reported.
  P other = tagged("P", "The main configuration is in the /etc/d/x.conf file.");
  other.prot = {{33, 46}};
  struct row {
    std::string name;
    std::vector<P> ps;
    std::vector<std::string> want;
  };
  // Paragraph 1 is the title line, so a finding that starts with "1" sits on the title and not on
  // the prose before it. In "Example 6.4. Installation ..." the period after the number ends a
  // sentence for lastSentence(), which keeps the word "Example" from counting as a lead-in.
  // "Listing 16-30" must not match the caption label "Listing 16-3", because a digit follows the
  // match. "Figure 6.4 shows the install." ends a sentence, so it is no title and the colon before
  // it is not consulted.
  const std::vector<row> rows = {
      {"a file label after a lead-in",
       {tagged("P", "Listing 4-3 has an example with annotations."), file, code("fn main() {}")}, {}},
      {"a file label after prose", {tagged("P", "Ownership moves."), file, code("fn main() {}")}, {"1 [0,10)"}},
      {"a numbered title after a colon",
       {tagged("P", "Name the distribution:"), tagged("P", "Example 6.4. Installation of the Unstable version"),
        code("apt install x/unstable")},
       {}},
      {"a numbered title alone",
       {tagged("P", "A version can be requested."), tagged("P", "Example 6.4. Installation of the Unstable version"),
        code("apt install x/unstable")},
       {"1 [0,49)"}},
      {"a permalinked title after a colon",
       {tagged("P", "Other names go with the NAMES option:"),
        tagged("P", "Providing alternative names when finding a package\u00B6"), code("find_package(X NAMES Y)")},
       {}},
      {"a title naming the listing's call after prose",
       {tagged("P", "Most projects use the basic signature."), titled, code("find_package(Catch2)")},
       {"1 [0,12)"}},
      {"a file label after prose naming the listing's caption",
       {tagged("P", "Listing 16-3 shows an attempt. It fails, as you will see."), file, code("fn main() {}"),
        tagged("P", "Listing 16-3: Attempting to use a vector")},
       {}},
      {"a file label after prose naming another listing",
       {tagged("P", "Listing 16-30 shows an attempt. It fails, as you will see."), file, code("fn main() {}"),
        tagged("P", "Listing 16-3: Attempting to use a vector")},
       {"1 [0,10)"}},
      {"a numbered title after prose naming in code the file it names",
       {conf, tagged("P", "Example 9.3. The /etc/d/m.conf file"), code("bank: /backup")},
       {}},
      {"a numbered title after prose naming another file",
       {other, tagged("P", "Example 9.3. The /etc/d/m.conf file"), code("bank: /backup")},
       {"1 [0,35)"}},
      {"a title that is a sentence",
       {tagged("P", "Name the distribution:"), tagged("P", "Figure 6.4 shows the install."),
        code("apt install x/unstable")},
       {"1 [0,29)"}},
  };
  for (const row& r : rows) EXPECT_EQ(findings(kID, r.ps), r.want) << r.name;
}

TEST(CodeLeadInTest, AHeadingGetsItsOwnMessage) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({tagged("H2", "Build"), code("make")}));
  // Stops the test here when the count is wrong, because the lines below index got[0].
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Pid, 0);
  // A heading is reported over its whole text, the five characters of "Build".
  EXPECT_EQ(got[0].Span, (chapter::Span{0, 5}));
  EXPECT_EQ(got[0].Message,
            "This section opens on a code listing with no prose at all. Give the reader a sentence saying what the "
            "listing is and why it is here.");
  EXPECT_EQ(got[0].Severity, "advice");
}

// A whole chapter in one run. The heading is followed by prose, so it is not reported; "make"
// follows a colon; "ls bin" follows plain prose and is reported on paragraph 3; "ls lib" follows
// another listing and is skipped.
TEST(CodeLeadInTest, Chapter) {
  std::vector<Diagnostic> got = codedtest::run(kID, codedtest::chapterOf({
      tagged("H1", "Build"),
      tagged("P", "Build with this command:"),
      code("make"),
      tagged("P", "It writes the binary."),
      code("ls bin"),
      code("ls lib"),
  }));
  EXPECT_EQ(codedtest::describeAll(got), (std::vector<std::string>{"3 [0,21)"}));
  EXPECT_EQ(got[0].Message,
            "This code listing has no lead-in. Say what it does in the sentence before it, ending with a colon.");
}

}  // namespace
}  // namespace rules
