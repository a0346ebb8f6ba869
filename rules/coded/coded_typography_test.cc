#include <gtest/gtest.h>

#include "chapter/testing.h"
#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using chapter::testchapter::Tagged;
using codedtest::registered;
using codedtest::found;
using codedtest::run;
using codedtest::shown;

TEST(NoteLabelTest, Table) {
  struct row {
    std::string tag, text, style;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"INFOBOX", "Note: Back up the file first.", "", {"Note: =>"}},
      {"INFOBOX", "TIP \u2013 Use the cache.", "", {"TIP \u2013 =>"}},
      {"INFOBOX", "Notes: x.", "", {}},
      {"INFOBOX", "Note:", "", {}},
      {"P", "Note: Back up the file first.", "", {}},
      // A box's heading line is where the label belongs.
      {"INFOBOX", "Tip: Faster builds", "", {}},
      {"INFOBOX", "Tip: Use the cache.", "TipHeading", {}},
  };
  for (const row& r : rows) {
    chapter::Chapter ch = Tagged({{r.tag, r.text}});
    ch.Paragraphs[0].Style = r.style;
    EXPECT_EQ(found(ch, run("tovrel.mech.note-label", ch)), r.want) << r.text;
  }
}

TEST(ListNumberingTest, Table) {
  struct row {
    std::string text;
    bool ordered;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"1. Install the package.", true, {"1. =>"}},
      {"Step 2: Run it.", true, {"Step 2: =>"}},
      {"3) Check it.", true, {"3) =>"}},
      {"1.Install", true, {}},
      {"1. Install the package.", false, {}},
      // The dash forms, a range among them: for a person to judge.
      {"2 - Run it.", true, {"2 - =>"}},
      {"Step 2 - Run it.", true, {"Step 2 - =>"}},
      {"3 \u2013 Configure it.", true, {"3 \u2013 =>"}},
      {"2 \u2013 3 hours are enough.", true, {"2 \u2013 =>"}},
      {"2-3 hours are enough.", true, {}},
  };
  for (const row& r : rows) {
    chapter::Chapter ch = Tagged({{"P", r.text}});
    ch.Paragraphs[0].List = chapter::ListInfo{0, r.ordered};
    std::vector<Diagnostic> got = run("tovrel.mech.redundant-list-numbering", ch);
    EXPECT_EQ(found(ch, got), r.want) << r.text;
    // Whether Word numbers the item is not known here, so the deletion is
    // offered to a person.
    for (const Diagnostic& d : got) {
      EXPECT_FALSE(d.Fix) << r.text;
      EXPECT_TRUE(d.Suggest) << r.text;
    }
  }
}

TEST(TypeNounTest, Table) {
  struct row {
    std::string text;
    std::vector<std::string> want;  // "find=>replace"
  };
  const row rows[] = {
      {"Call the function np.repeat() function to copy it.", {" function=>"}},
      {"Use the method getName method, then stop.", {" method=>"}},
      {"Edit the file config.yaml file.", {" file=>"}},
      {"Call the function repeat function today.", {}},
      // A series, a bare number and a sentence end are no double label.
      {"Choose option 1, option 2, or option 3.", {}},
      {"Choose option 1 option 2 now.", {}},
      {"Open the file main.py. File names matter.", {}},
      {"Open the file. main.py file opens.", {}},
      // Labels compare case-folded, marks around them trimmed, letters
      // beyond ASCII folded as well (the Kelvin sign is a "k").
      {"Call the FUNCTION np.repeat() Function: done.", {" Function=>"}},
      {"Set the \u212Aeyword max_len keyword here.", {" keyword=>"}},
      {"Set the caf\u00e9 max_len caf\u00e9 here.", {}},
      // A command's synopsis is code on a line of its own.
      {"command [-v] command [arg \u2026]", {}},
      {"tool [options] tool --help", {}},
      {"Run the command <name> command again.", {}},
  };
  for (const row& r : rows) {
    chapter::Chapter ch = Tagged({{"P", r.text}});
    std::vector<std::string> got;
    for (const Diagnostic& d : run("tovrel.consist.type-noun", ch)) {
      ASSERT_TRUE(d.Fix) << r.text;
      EXPECT_EQ(d.Fix->Find, ch.Paragraphs[0].Slice(d.Span));
      got.push_back(d.Fix->Find + "=>" + d.Fix->Replace);
    }
    EXPECT_EQ(got, r.want) << r.text;
  }
}

// A long chapter is screened for the type nouns by the run's shared pass
// of hints; each paragraph must be found as it is when it stands alone,
// letters that lower-case into ASCII included.
TEST(TypeNounTest, ALongChapterFindsWhatEachParagraphFindsAlone) {
  const std::vector<std::string> samples = {
      "Call the function np.repeat() function to copy it.",
      "Call the funct\u0130on np.repeat() funct\u0130on to copy it.",
      "Call the FUNCT\u0130ON np.repeat() funct\u0130on: done.",
      "Set the \u212Aeyword max_len keyword here.",
      "Set the \u212AEYWORD max_len \u212Aeyword here.",
      "Use the method getName method, then stop.",
      "Choose option 1, option 2, or option 3.",
      "A paragraph that names no label at all, twice over.",
      "Set the caf\u00e9 max_len caf\u00e9 here.",
  };
  std::vector<std::string> texts;
  size_t total = 0;
  for (size_t i = 0; total < (64 << 10); ++i) {
    texts.push_back(samples[i % samples.size()]);
    total += texts.back().size();
  }
  const chapter::Chapter ch = chapter::testchapter::Prose(texts);
  const std::vector<Diagnostic> all = run("tovrel.consist.type-noun", ch);
  std::vector<std::string> want;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    const chapter::Chapter one = Tagged({{"P", p.Text}});
    for (const Diagnostic& d : run("tovrel.consist.type-noun", one)) {
      want.push_back(std::to_string(p.Pid) + ": " + d.Fix->Find + "=>" + d.Fix->Replace);
    }
  }
  std::vector<std::string> got;
  for (const Diagnostic& d : all) got.push_back(std::to_string(d.Pid) + ": " + d.Fix->Find + "=>" + d.Fix->Replace);
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(got, want);
}

TEST(HyphenatedCompoundTest, Table) {
  struct row {
    std::string tag, text;
    std::vector<std::string> want;  // shown: "=>" a fix, "?>" a suggestion
  };
  const row rows[] = {
      // The fix needs the chapter to write the second part in lower case.
      {"P", "Real-Time data flows in at the right time.", {"Time=>time"}},
      {"P", "Real-Time data flows in.", {"Time?>time"}},
      {"P", "We use Multi-Factor sign-in, a second factor.", {"Factor=>factor"}},
      {"P", "We use Multi-Factor sign-in.", {"Factor?>factor"}},
      {"P", "Non-Blocking calls are not blocking.", {"Blocking=>blocking"}},
      {"P", "Use Cloud-NAT and AI-Powered tools in US-East.", {}},
      // A chain of parts is a name as a whole.
      {"P", "The In-Reply-To header names the reply.", {}},
      {"P", "Git writes a Multi-Pack-Index file for each pack and index.", {}},
      {"P", "Set X-Forwarded-For on the proxy.", {}},
      // A name prefix before a capital is the prefix form of a name.
      {"P", "Non-English speakers read it.", {}},
      {"P", "Sub-Saharan trade grew.", {}},
      // Names and titles keep their capitals.
      {"P", "Read the Well-Architected Framework today.", {}},
      {"P", "I read Hands-On Machine Learning twice.", {}},
      {"P", "Sales in non-English markets grew.", {}},
      {"P", "It runs on non-Windows hosts.", {}},
      {"P", "They wrote \u201CReal-Time data\u201D on it.", {}},
      {"P", "See the chapter titled Real-Time.", {}},
      {"H2", "Using Real-Time Data", {}},
      // A heading, or a line set in headline style, capitalizes each part.
      {"H3", "Two-Way binding in forms", {}},
      {"P", "Configuring Two-Way Binding for Forms", {}},
      {"CAPTION", "Figure 2 \u2013 The Real-Time Data Flow", {}},
      {"P", "We use Two-Way binding, one way or another.", {"Way=>way"}},
  };
  for (const row& r : rows) {
    chapter::Chapter ch = Tagged({{r.tag, r.text}});
    EXPECT_EQ(shown(ch, run("tovrel.caps.hyphenated-compound", ch)), r.want) << r.text;
  }
  // After a prefix that cannot stand alone a headline lowers the second
  // part too, when the chapter's prose writes it in lower case; after a
  // word it keeps its capital.
  chapter::Chapter heads = Tagged({{"H3", "Teams, Blends, and Sub-Projects"},
                                   {"H3", "Configuring Two-Way Binding"},
                                   {"P", "The projects bind one way."}});
  EXPECT_EQ(shown(heads, run("tovrel.caps.hyphenated-compound", heads)),
            (std::vector<std::string>{"Projects=>projects"}));
  // The lower-case use may stand anywhere in the chapter's prose.
  chapter::Chapter far = Tagged({{"P", "Real-Time data flows in."}, {"P", "It takes time."}});
  EXPECT_EQ(shown(far, run("tovrel.caps.hyphenated-compound", far)), (std::vector<std::string>{"Time=>time"}));
  // A word the chapter capitalizes on its own keeps its capital.
  chapter::Chapter proper = Tagged({{"P", "Pick a Region first, then another Region later, or one region."},
                                    {"P", "It is Multi-Region by design."}});
  EXPECT_TRUE(run("tovrel.caps.hyphenated-compound", proper).empty());
}

// A compound the chapter sets as a literal anywhere (quoted or as code)
// is a name everywhere, a heading-like line included; without that
// evidence the same line still gets its fix.
TEST(HyphenatedCompoundTest, ALiteralElsewhereIsAName) {
  struct row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> paras;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"quoted in the next paragraph",
       {{"P", "The Content-Length header"}, {"P", "The \"Content-Length\" field gives the length in bytes."}},
       {}},
      {"in curly quotation marks",
       {{"P", "The Content-Length header"}, {"P", "The \u201CContent-Length\u201D field gives the length."}},
       {}},
      {"in single quotation marks",
       {{"P", "The Content-Length header"}, {"P", "The 'Content-Length' field gives the length."}},
       {}},
      {"another compound quoted",
       {{"P", "The Content-Length header"}, {"P", "The \"Content-Type\" field gives the length in bytes."}},
       {"Length=>length"}},
      {"nothing quoted", {{"P", "The Content-Length header"}, {"P", "It gives the length in bytes."}},
       {"Length=>length"}},
  };
  for (const row& r : rows) {
    chapter::Chapter ch = Tagged(r.paras);
    EXPECT_EQ(shown(ch, run("tovrel.caps.hyphenated-compound", ch)), r.want) << r.name;
  }
  chapter::Chapter code = Tagged({{"P", "The Content-Length header"}, {"P", "Set Content-Length to the length."}});
  code.Paragraphs[1].Protected = {{4, 18}};
  EXPECT_TRUE(run("tovrel.caps.hyphenated-compound", code).empty());
}

TEST(LeadInColonTest, Table) {
  struct row {
    std::vector<std::pair<std::string, std::string>> paras;
    std::vector<chapter::ListInfo> lists;  // per paragraph, Level -1 for none
    std::vector<std::string> want;
  };
  const chapter::ListInfo none{-1, false}, l0{0, false}, l1{1, false};
  const row rows[] = {
      {{{"P", "Run the following commands."}, {"P", "npm install"}}, {none, l0}, {"commands.=>commands:"}},
      {{{"P", "Run the following commands."}, {"P", ""}, {"CODE", "npm install"}},
       {none, none, none},
       {"commands.=>commands:"}},
      {{{"P", "Run the following commands."}, {"P", "Next."}}, {none, none}, {}},
      {{{"P", "Proceed as follows..."}, {"P", "Step"}}, {none, l0}, {}},
      {{{"P", "Is it the following?"}, {"P", "Step"}}, {none, l0}, {}},
      {{{"P", "Use these tools, etc."}, {"P", "grep"}}, {none, l0}, {}},
      {{{"P", "Install the following."}, {"P", "a"}}, {l0, l1}, {"following.=>following:"}},
      {{{"P", "Install the following."}, {"P", "a"}}, {l0, l0}, {}},
      // The sentence ends on the words that hand over to the block.
      {{{"P", "It works. Do it as follows."}, {"CODE", "x"}}, {none, none}, {"follows.=>follows:"}},
      {{{"P", "Write it like so."}, {"CODE", "x"}}, {none, none}, {"so.=>so:"}},
      {{{"P", "Consider the following example."}, {"CODE", "x"}}, {none, none}, {"example.=>example:"}},
      // An announcement or an instruction elsewhere may end a sentence
      // that does not introduce the block: a suggestion.
      {{{"P", "For details, see the reset command below."}, {"CODE", "x"}}, {none, none}, {"below.?>below:"}},
      {{{"P", "We define a handler."}, {"CODE", "def h(): pass"}}, {none, none}, {"handler.?>handler:"}},
      {{{"P", "It rained. Then install it."}, {"CODE", "x"}}, {none, none}, {"it.?>it:"}},
      {{{"P", "Run the following commands to set it up."}, {"CODE", "x"}}, {none, none}, {"up.=>up:"}},
      {{{"P", "Pick one of the following two sets according to passwd(1)."}, {"P", "a"}}, {none, l0},
       {"passwd(1).=>passwd(1):"}},
      {{{"P", "The following changes the owner of the file."}, {"CODE", "x"}}, {none, none}, {"file.?>file:"}},
      {{{"P", "Read the following section first."}, {"P", "a"}}, {none, l0}, {"first.?>first:"}},
      {{{"P", "Read the following chapter."}, {"P", "a"}}, {none, l0}, {"chapter.?>chapter:"}},
      {{{"P", "The weather was fine."}, {"CODE", "x"}}, {none, none}, {}},
  };
  for (const row& r : rows) {
    chapter::Chapter ch = Tagged(r.paras);
    for (size_t i = 0; i < r.lists.size(); ++i) {
      if (r.lists[i].Level >= 0) ch.Paragraphs[i].List = r.lists[i];
    }
    EXPECT_EQ(shown(ch, run("tovrel.doc.lead-in-colon", ch)), r.want) << r.paras[0].second;
  }
  chapter::Chapter prot = Tagged({{"P", "Run the following ./run.sh."}, {"CODE", "x"}});
  prot.Paragraphs[0].Protected = {{18, 27}};
  EXPECT_TRUE(run("tovrel.doc.lead-in-colon", prot).empty());
}

TEST(TypographyRulesTest, Metadata) {
  struct row {
    std::string id, type, severity, scope;
    bool document;
  };
  const row rows[] = {
      {"tovrel.mech.note-label", "paragraph", "warning", "zoror", false},
      {"tovrel.mech.redundant-list-numbering", "paragraph", "warning", "all", false},
      {"tovrel.consist.type-noun", "paragraph", "warning", "zoror", false},
      {"tovrel.caps.hyphenated-compound", "paragraph", "advice", "all", false},
      {"tovrel.doc.lead-in-colon", "document", "warning", "all", true},
  };
  for (const row& r : rows) {
    std::unique_ptr<Rule> rule = registered(r.id);
    Meta m = rule->Meta();
    EXPECT_EQ(m.ID, r.id);
    EXPECT_EQ(m.Type, r.type) << r.id;
    EXPECT_EQ(m.Severity, r.severity) << r.id;
    EXPECT_EQ(m.Scope, r.scope) << r.id;
    EXPECT_TRUE(m.Autofix) << r.id;
    EXPECT_EQ(IsDocumentScoped(*rule), r.document) << r.id;
    EXPECT_FALSE(IsProtectedAware(*rule)) << r.id;
  }
  std::vector<Diagnostic> d = run("tovrel.caps.hyphenated-compound", Tagged({{"P", "It is Real-Time now."}}));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].Why, "A hyphenated compound is capitalized as a single word, so \"Multi-Factor\" becomes \"Multi-factor\".");
}

}  // namespace
}  // namespace rules
