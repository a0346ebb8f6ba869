/*
 * Builds small chapters with Tagged, hands suggestWhereFamiliesStayMixed pointers to findings, and
 * checks which findings still carry a Fix afterwards. The call changes the findings in place, so
 * the results are read from the same Diagnostic objects that went in. The table covers a single
 * fix against differing later text; the second test passes two fixes together, where the outcome
 * depends on both being in one call.
 */
#include "rules/internal/family.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chapter/testing.h"

namespace rules {
namespace {

using chapter::testchapter::Tagged;

// One fix on the first paragraph, the chapter's other paragraphs after
// it: whether the fix stays a fix.
TEST(FamilyTest, AFixThatLeavesItsWordMixedOnlySuggests) {
  struct row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> paras;
    // Half-open offsets into the first paragraph: in "We browse the Web daily." {10, 17} covers
    // "the Web", and in "The labelled box." {4, 12} covers "labelled".
    chapter::Span span;
    Fix fix;
    bool staysFix;
  };
  // The rows come in contrasts. "Many Web servers" keeps a free capital that the fix would leave
  // behind, while "Web servers" opening a sentence has a forced one and does not count. Likewise
  // "unlabelled" counts against a spelling change, but "reWeb" does not count against a change of
  // case.
  const row rows[] = {
      {"alone", {{"P", "We browse the Web daily."}}, {10, 17}, {"the Web", "the web"}, true},
      {"the word unfixed elsewhere", {{"P", "We browse the Web daily."}, {"P", "Many Web servers answer."}},
       {10, 17}, {"the Web", "the web"}, false},
      {"a part of a compound", {{"P", "We browse the Web daily."}, {"P", "Run the Web-based tool."}}, {10, 17},
       {"the Web", "the web"}, false},
      {"a capital a sentence start forces", {{"P", "We browse the Web daily."}, {"P", "Web servers answer."}},
       {10, 17}, {"the Web", "the web"}, true},
      {"a capital a heading forces", {{"P", "We browse the Web daily."}, {"H2", "The Web"}}, {10, 17},
       {"the Web", "the web"}, true},
      {"a name's capital", {{"P", "We browse the Web daily."}, {"P", "We call the Web Services API."}}, {10, 17},
       {"the Web", "the web"}, true},
      {"a quotation", {{"P", "We browse the Web daily."}, {"P", "He said \"the Web rules\" once."}}, {10, 17},
       {"the Web", "the web"}, true},
      {"a longer word is another word", {{"P", "We browse the Web daily."}, {"P", "Use WebKit here."}}, {10, 17},
       {"the Web", "the web"}, true},
      {"a prefixed form", {{"P", "The labelled box."}, {"P", "The unlabelled one."}}, {4, 12},
       {"labelled", "labeled"}, false},
      {"a prefix does not make a case family", {{"P", "We browse the Web daily."}, {"P", "See the reWeb tool."}},
       {10, 17}, {"the Web", "the web"}, true},
      {"a change beyond one word", {{"P", "Open a command line tool."}, {"P", "The command line is long."}},
       {7, 24}, {"command line tool", "command-line tool"}, true},
      {"a word under three letters", {{"P", "It is a easy fix."}, {"P", "It is a fix."}}, {6, 7}, {"a", "an"}, true},
  };
  for (const row& r : rows) {
    const chapter::Chapter ch = Tagged(r.paras);
    Diagnostic d;
    d.Pid = ch.Paragraphs[0].Pid;
    d.Span = r.span;
    d.Fix = r.fix;
    std::vector<Diagnostic*> findings = {&d};
    suggestWhereFamiliesStayMixed(ch, findings);
    // Exactly one of the two may be set afterwards: a demoted fix has to reappear as a suggestion,
    // not vanish.
    EXPECT_EQ(bool(d.Fix), r.staysFix) << r.name;
    EXPECT_EQ(bool(d.Suggest), !r.staysFix) << r.name;
  }
}

// Two fixes of one word each cover their own place: the chapter ends
// consistent, so both stay fixes.
TEST(FamilyTest, FixesOfEveryUseKeepEachOther) {
  const chapter::Chapter ch = Tagged({{"P", "We browse the Web daily."}, {"P", "It is on the Web now."}});
  Diagnostic a, b;
  a.Pid = ch.Paragraphs[0].Pid;
  a.Span = {10, 17};
  a.Fix = Fix{"the Web", "the web"};
  b.Pid = ch.Paragraphs[1].Pid;
  b.Span = {9, 16};
  b.Fix = Fix{"the Web", "the web"};
  // Both findings must go in the same call. With only the first, the "Web" of the second paragraph
  // would stay capitalized and the fix would become a suggestion.
  suggestWhereFamiliesStayMixed(ch, {&a, &b});
  EXPECT_TRUE(a.Fix);
  EXPECT_TRUE(b.Fix);
}

}  // namespace
}  // namespace rules
