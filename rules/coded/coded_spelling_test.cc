#include "rules/coded/coded_spelling.h"

#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "tovrel.mech.spelling";

const spelling::WordList& smallList() {
  static const spelling::WordList l = spelling::WordList::FromText(
      "the\nword\nwords\nhere\nkubelet\nruns\nmanager\nlifecycle\ndon't\nthat\nwrite\nparagraph\nwith\n"
      "occur\noccurring\nwriting\nbuilds\nfor\nand\nalike\nlibrary\nmoms\nfirst\n");
  return l;
}

std::vector<Diagnostic> check(const std::vector<P>& ps) {
  std::vector<std::unique_ptr<Rule>> rs;
  rs.push_back(newSpellingRule(smallList()));
  return Set(std::move(rs), DefaultProfile()).Run(codedtest::chapterOf(ps));
}

// Each finding as "pid [start,end) [suggest find=>replace] message".
// Findings never carry a fix.
std::vector<std::string> described(const std::vector<P>& ps) {
  std::vector<std::string> out;
  for (const Diagnostic& d : check(ps)) {
    EXPECT_FALSE(d.Fix);
    out.push_back(codedtest::describe(d) + " " + d.Message);
  }
  return out;
}

std::string once(const std::string& word) {
  return "No published Tovrel book has used \"" + word + "\". Check the spelling.";
}

TEST(SpellingRuleTest, Meta) {
  Meta m = codedtest::metaOf(kID);
  EXPECT_EQ(m.Type, "document");
  EXPECT_EQ(m.Severity, "advice");
  EXPECT_EQ(m.Scope, "zoror");
  EXPECT_FALSE(m.Autofix);
  EXPECT_EQ(m.Message, "No published Tovrel book has used this word. Check the spelling.");
  EXPECT_EQ(m.StyleRef, "STYLE_ANALYSIS \u00A79 Consistency");
  EXPECT_TRUE(m.Why.empty());
  EXPECT_TRUE(IsDocumentScoped(*codedtest::coded(kID)));
}

TEST(SpellingRuleTest, WhatIsQuestioned) {
  P prot = tagged("P", "Call frobnicate here.");
  prot.prot = {{5, 15}};
  struct row {
    const char* name;
    std::vector<P> paras;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"an unknown word, with the word a slip away", {tagged("P", "The wrod here.")},
       {"0 [4,8) suggest wrod=>word " + once("wrod")}},
      {"no likely word: nothing offered", {tagged("P", "The qxzvbn here.")}, {"0 [4,10) " + once("qxzvbn")}},
      {"three letters or fewer", {tagged("P", "The wrd here.")}, {}},
      {"capitals and code shapes", {tagged("P", "Wrod myFunc foo.bar a/b x_y WROD.")}, {}},
      {"a curly apostrophe as Word writes it", {tagged("P", "Don\u2019t write that; don\u2019t.")}, {}},
      {"set in code elsewhere", {tagged("P", "The frobnicate runs."), prot}, {}},
      {"in a code paragraph", {tagged("P", "The frobnicate runs."), codedtest::code("frobnicate()")}, {}},
      {"in an expansion", {tagged("P", "The kubelet frobnicator manager (KFM) runs."), tagged("P", "A frobnicator.")},
       {}},
      {"first met in a heading", {tagged("H2", "Frobnicate and wrod"), tagged("P", "The wrod here.")}, {}},
      {"inflections of listed words", {tagged("P", "The kubelets runs; kubelet's words.")}, {}},
      {"an inflection the list spells another way",
       {tagged("P", "The occuring word; writeing here.")},
       {"0 [4,12) suggest occuring=>occurring " + once("occuring"),
        "0 [19,27) suggest writeing=>writing " + once("writeing")}},
      {"a paragraph in German",
       {tagged("P", "Wir haben die Ergebnisse der Untersuchung zusammengefasst und die Grenzen diskutiert.")},
       {}},
      {"words joined to digits",
       {tagged("P", "The library libfoo4j-samples builds for x86-64 and arm64v8-wrod alike.")},
       {}},
      // The chapter's own words carry their regular forms with them: a
      // plural, a possessive, a hyphenated word whose other part is
      // listed; a slip of such a word is still questioned.
      {"forms of a word set in code elsewhere",
       {tagged("P", "The frobnicates runs; frobnicate's words, frobnicate-word here."), prot}, {}},
      {"a slip of a word set in code elsewhere", {tagged("P", "The frobnciate runs."), prot},
       {"0 [4,14) " + once("frobnciate")}},
      // The code's word excuses its forms, not a form the list spells
      // another way ("writeing" beside write(), the list's "writing").
      {"an inflection of a code word the list spells another way",
       {tagged("P", "The writeing runs."), codedtest::code("write()")},
       {"0 [4,12) suggest writeing=>writing " + once("writeing")}},
      {"a form of a code word the list does not hold",
       {tagged("P", "The frobnicating runs."), codedtest::code("frobnicate()")}, {}},
      // A setting joined to "=" is a name the chapter establishes.
      {"a setting's name", {tagged("P", "PRAGMA frobnicity=ON;"), tagged("P", "Setting frobnicity here.")}, {}},
      {"a word beside a setting", {tagged("P", "PRAGMA frobnicity=ON; wrod.")}, {"0 [22,26) suggest wrod=>word " + once("wrod")}},
      // An acronym the chapter writes in capitals is its word in lower
      // case too; without the capitals a word of consonants alone is
      // questioned, offered only the word its vowels put back.
      {"the lower-case plural of an acronym in capitals",
       {tagged("P", "The MPMs here."), tagged("P", "The mpms here; the mpm.")}, {}},
      {"the lower-case form of an acronym's singular", {tagged("P", "The MPM here; the mpms.")}, {}},
      {"a word of consonants alone, no acronym beside it", {tagged("P", "The mpms here.")},
       {"0 [4,8) " + once("mpms")}},
      {"a word with its vowels dropped", {tagged("P", "The frst here.")},
       {"0 [4,8) suggest frst=>first " + once("frst")}},
      {"a capital run too long for an acronym", {tagged("P", "The WRODWORD here; the wrodword.")},
       {"0 [23,31) " + once("wrodword")}},
      {"a misspelling beside an identifier",
       {tagged("P", "The library libfoo4j-samples and wrod.")},
       {"0 [33,37) suggest wrod=>word " + once("wrod")}},
  };
  for (const row& r : rows) EXPECT_EQ(described(r.paras), r.want) << r.name;
}

P cell(std::string text, int64_t row, int64_t col) {
  P p = tagged("P", std::move(text));
  p.cell = chapter::Cell{row, col, row == 0};
  return p;
}

// A lone word in a cell of a table of names or labels (a header row
// "package | popcon | size", a column "https | ssmtp (smtps)") is a name;
// a lone word without such neighbours, and prose in a cell, are checked.
TEST(SpellingRuleTest, TablesOfNames) {
  struct row {
    const char* name;
    std::vector<P> paras;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"a header row of lone words",
       {cell("library", 0, 0), cell("frobcon", 0, 1), cell("word", 0, 2), cell("The wrod here.", 1, 0),
        cell("V:1, I:2", 1, 1), cell("10", 1, 2)},
       {"3 [4,8) suggest wrod=>word " + once("wrod")}},
      {"a column of names, one with a bracketed name",
       {cell("here", 0, 0), cell("80", 0, 1), cell("frobtp (frobtps)", 1, 0), cell("465", 1, 1)},
       {}},
      {"a lone word with no lone word in its row or column",
       {cell("frobcon", 0, 0), cell("V:1, I:2", 0, 1), cell("12", 1, 0), cell("The library runs.", 1, 1)},
       {"0 [0,7) " + once("frobcon")}},
      {"tables apart: a lone word in each is alone in its own",
       {cell("frobcon", 0, 0), cell("12", 0, 1), tagged("P", "Between."), cell("word", 0, 0), cell("13", 0, 1)},
       {"0 [0,7) " + once("frobcon")}},
      {"two words are no lone word", {cell("frobcon here", 0, 0), cell("word", 0, 1)},
       {"0 [0,7) " + once("frobcon")}},
  };
  for (const row& r : rows) EXPECT_EQ(described(r.paras), r.want) << r.name;
}

TEST(SpellingRuleTest, OneFindingPerWord) {
  std::vector<P> ps = {tagged("P", "x"), tagged("P", "x"), tagged("P", "x"), tagged("P", "x"),
                       tagged("P", "The wrod and Wrod here."), tagged("P", "x"), tagged("P", "x"),
                       tagged("P", "x"), tagged("P", "x"), tagged("P", "A wrod.")};
  // "Wrod" is capitalized and never questioned; the other two are one key.
  EXPECT_EQ(described(ps), (std::vector<std::string>{
                               "4 [4,8) suggest wrod=>word No published Tovrel book has used \"wrod\". Check the spelling. It appears 2 "
                               "times in this chapter, in paragraphs 4, 9; this finding covers all of them."}));
  std::vector<P> three = ps;
  three[4] = tagged("P", "The wrod and wrod here.");
  EXPECT_EQ(check(three)[0].Message,
            "No published Tovrel book has used \"wrod\". Check the spelling. It appears 3 times in this chapter, "
            "in paragraphs 4, 9; this finding covers all of them.");
  std::vector<P> eleven(11, tagged("P", "A wrod."));
  EXPECT_EQ(check(eleven)[0].Message,
            "No published Tovrel book has used \"wrod\". Check the spelling. It appears 11 times in this chapter, "
            "in paragraphs 0, 1, 2, 3, 4, 5, 6, 7 and 3 more; this finding covers all of them.");
}

// The same chapter through the built-in list: ordinary prose passes.
TEST(SpellingRuleTest, BuiltinListReadsOrdinaryProse) {
  std::vector<Diagnostic> ds = codedtest::run(
      kID, codedtest::chapterOf({tagged("P", "The copyeditor doesn\u2019t question ordinary, well-known words; "
                                             "it questions a recieved mispelling.")}));
  std::vector<std::string> got;
  for (const Diagnostic& d : ds) got.push_back(codedtest::describe(d));
  // A typist's slip away from a listed word: that word is offered.
  EXPECT_EQ(got, (std::vector<std::string>{"0 [75,83) suggest recieved=>received",
                                           "0 [84,94) suggest mispelling=>misspelling"}));
}

}  // namespace
}  // namespace rules
