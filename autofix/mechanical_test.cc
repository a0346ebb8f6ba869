// The mechanical pass over the two lists the project keeps in testdata/:
//
//   correct.txt  sentences of correct English that no mechanical fix may
//                change (one a line; "#" starts a comment line);
//   fixes.tsv    per autofix rule, a sentence and the text it must read
//                after the fix: "rule <TAB> sentence <TAB> expected".
//
// Every sentence is a one-paragraph Word document taken through extraction,
// the built-in rule set of the default profile and the planner, exactly as
// the autofix command sees it. A failure names the rule and the sentence,
// so a new rule issue adds its cases to the two files and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "autofix/autofix.h"
#include "autofix/internal/testing.h"
#include "base/utf8.h"
#include "chapter/extract.h"
#include "docx/testing.h"
#include "rules/load.h"
#include "rules/profile.h"

namespace autofix {
namespace {

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    out.push_back(line);
  }
  return out;
}

using testing::builtinSet;

// One body paragraph holding `text`, extracted from a real package.
chapter::Chapter chapterOf(const std::string& text) { return testing::extractedChapter({text}); }

// The paragraph text after `edits`, each placed as the writer places it.
std::string applyEdits(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits) {
  std::u32string text = base::utf8::Decode(ch.Paragraphs[0].Text);
  std::vector<std::pair<chapter::Span, std::string>> at;
  for (const chapter::Edit& e : edits) {
    auto span = ch.Locate(e);
    EXPECT_TRUE(span.ok()) << e.Rule << ": " << e.Find;
    if (span.ok()) at.push_back({*span, e.Replace});
  }
  std::sort(at.begin(), at.end(),
            [](const auto& a, const auto& b) { return a.first.Start > b.first.Start; });
  for (const auto& [s, r] : at) {
    text.replace(size_t(s.Start), size_t(s.Len()), base::utf8::Decode(r));
  }
  return base::utf8::Encode(text);
}

struct pass {
  chapter::Chapter ch;
  std::vector<rules::Diagnostic> findings;
  std::vector<chapter::Edit> plan;
};

pass mechanicalPass(const std::string& sentence) {
  pass p;
  p.ch = chapterOf(sentence);
  if (p.ch.Paragraphs.empty()) return p;
  p.findings = builtinSet().Run(p.ch);
  p.plan = Plan(p.ch, p.findings);
  return p;
}

TEST(Mechanical, CorrectProseIsLeftAlone) {
  const auto lines = readLines("testdata/correct.txt");
  ASSERT_GT(lines.size(), 100u);
  std::map<std::string, int> damagedBy;
  for (const std::string& sentence : lines) {
    pass p = mechanicalPass(sentence);
    ASSERT_EQ(p.ch.Paragraphs.size(), 1u) << sentence;
    // A fix that lint offers is a promise, whether or not the gates let it
    // through: on correct prose there must be none.
    for (const rules::Diagnostic& d : p.findings) {
      if (!d.Fix) continue;
      ++damagedBy[d.RuleID];
      ADD_FAILURE() << d.RuleID << " changes correct prose:\n  " << sentence << "\n  \""
                    << d.Fix->Find << "\" -> \"" << d.Fix->Replace << "\"";
    }
  }
  for (const auto& [rule, n] : damagedBy) ADD_FAILURE() << rule << ": " << n << " sentence(s) damaged";
}

TEST(Mechanical, EachRuleFixesWhatItShould) {
  const auto lines = readLines("testdata/fixes.tsv");
  ASSERT_GT(lines.size(), 20u);
  std::map<std::string, int> cases;
  for (const std::string& line : lines) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    ASSERT_EQ(cols.size(), 3u) << "want rule, sentence and expected text: " << line;
    const std::string& rule = cols[0];
    const std::string& sentence = cols[1];
    const std::string& want = cols[2];
    ++cases[rule];
    pass p = mechanicalPass(sentence);
    ASSERT_EQ(p.ch.Paragraphs.size(), 1u) << sentence;
    std::vector<chapter::Edit> mine;
    for (const chapter::Edit& e : p.plan) {
      if (e.Rule == rule) mine.push_back(e);
    }
    const std::string got = applyEdits(p.ch, mine);
    // Every fix the rule offers must reach the document: lint and review
    // never promise a fix that the gates then drop.
    size_t offered = 0;
    for (const rules::Diagnostic& d : p.findings) {
      if (d.RuleID == rule && d.Fix) ++offered;
    }
    EXPECT_EQ(got, want) << rule << " on:\n  " << sentence;
    EXPECT_EQ(mine.size(), offered) << rule << " offers fixes the planner drops on:\n  " << sentence;
  }
  // Every autofix rule of the set has a case here.
  for (const auto& r : builtinSet().Rules()) {
    if (r->Meta().Autofix) {
      EXPECT_GT(cases[r->ID()], 0) << r->ID() << " has no case in fixes.tsv";
    }
  }
}

// Suggestions are read by a person and must be English too; some findings
// must not be made at all.
TEST(Mechanical, SuggestionsReadAsEnglish) {
  struct Case {
    const char* rule;
    const char* sentence;
    std::vector<std::string> want;  // "find=>suggestion", in order
  };
  const Case cases[] = {
      // "You" only for the tutorial forms; the author's own first person is
      // reported without a rewording.
      {"tovrel.voice.first-person", "Use our best judgment.", {"our=>"}},
      {"tovrel.voice.first-person", "We've provided a script.", {"We've=>"}},
      {"tovrel.voice.first-person", "I'm sure we're done.", {"I'm=>", "we're=>"}},
      {"tovrel.voice.first-person", "I.e., we point it at the server.", {"we=>"}},
      {"tovrel.voice.first-person", "Now we can run it, and we'll see.", {"we can=>you can", "we'll=>you will"}},
      {"tovrel.voice.first-person", "Let's build it.", {"Let's=>You can"}},
      // The suggestion keeps the case it replaces: a sentence that opened
      // on "We" opens on "You", and "let's" inside one takes "you".
      {"tovrel.voice.first-person", "We will now run it. We'll see.", {"We will=>You will", "We'll=>You will"}},
      {"tovrel.voice.first-person", "So let's build it.", {"let's=>you can"}},
      {"tovrel.voice.first-person", "I think that our sample fits. In our setup it runs.", {"I=>", "our=>", "our=>"}},
      {"tovrel.voice.pov-mix", "I.e., we point it at the server.", {}},
      {"tovrel.caps.hyphenated-compound", "Non-English speakers read it.", {}},
      {"tovrel.caps.hyphenated-compound", "We stream Real-Time data.", {"Time=>time"}},
      {"cmos.mech.thousands-comma", "The total came to 12345.", {"12345=>12,345"}},
      {"cmos.mech.sentence-number-start", "3. Building Permit.", {}},
      {"cmos.mech.sentence-number-start", "See vol. 3, no. 12 and pp. 45 for more.", {}},
      {"cmos.mech.sentence-number-start", "It rose. 3 people came.", {"3=>"}},
      // A change of nothing but a quotation mark is refused by the edit
      // checks, so the elided "90s" is a suggestion, not a fix.
      {"cmos.mech.apostrophe-direction", "Music of the ‘90s, rock ‘n’ roll.", {"‘90s=>’90s", "‘n’=>’n’"}},
      {"cmos.mech.apostrophe-direction", "The word ‘90s’ is quoted.", {}},
      // Where nothing proves the defect, the finding stays as a suggestion;
      // syntax is no finding at all.
      {"tovrel.mech.quote-terminal-punct", "The setting is \"full\".", {"\"full\".=>\"full.\""}},
      {"cmos.mech.city-state-comma", "In Paris, OK is a word.", {"Paris, OK is=>Paris, OK, is"}},
      {"cmos.mech.range-preposition", "Upgrade from 2.7-1 to 2.8 first.", {"from 2.7-1=>from 2.7 to 1"}},
      {"cmos.mech.paren-comma", "Write the tuple (x,) here.", {",)=>)"}},
      {"cmos.mech.nested-parens", "Run echo $((n+1)) now.", {}},
      {"cmos.mech.question-period", "Type !. Then go.", {"!. =>! "}},
      // A year in a name keeps its possessive: no decade plural is offered.
      {"cmos.mech.numeral-plural", "The Class of 1985's reunion.", {}},
      {"cmos.mech.numeral-plural", "The Class of 1960's dinner was long.", {}},
      // A doubled article is no choice between "a" and "an": deleting the
      // first is suggested, never "a the".
      {"tovrel.grammar.a-an", "And, just as an the XID case, the warnings matter.", {"an the=>the"}},
      {"tovrel.grammar.a-an", "It is a an apple.", {"a an=>an"}},
      {"tovrel.grammar.a-an", "An the first run fails.", {"An the=>The"}},
      {"tovrel.grammar.a-an", "Wrap it in an fo:inline or an xsl:template element.", {}},
      // After "such as" the "etc." goes; more dots go with it.
      {"tovrel.words.etc", "Tools such as grep, sed, etc. are small.", {", etc. a=> a"}},
      {"tovrel.words.etc", "Use tools such as grep, sed, etc.", {", etc.=>."}},
      {"tovrel.words.etc", "Tools, such as grep, sed, etc., are small.", {", etc.,=>,"}},
      {"tovrel.words.etc", "Search with words including \"site:debian.org\", \"site:lists.debian.org\", etc.", {", etc.=>."}},
      {"tovrel.words.etc", "Mix the colors (red, green, etc...) well.", {", etc...=>, and so on"}},
      // "in order" that keeps a purpose after a verb of having or needing
      // is no finding; in a question the change is only suggested.
      {"tovrel.words.to", "List the tools you should have in order to compile it.", {}},
      {"tovrel.words.to", "Which files does the daemon read in order to start?", {"in order to=>to"}},
      // A dash close between two words may join them.
      {"tovrel.mech.em-dash", "Run a cost—benefit analysis first.", {"t—b=>t – b"}},
      {"tovrel.mech.em-dash", "Restart the name-service—cache daemon.", {"e—c=>e – c"}},
      {"cmos.caps.eponyms", "It returns a boolean.", {"boolean=>Boolean"}},
      // "Like" as a verb gives no examples to introduce.
      {"tovrel.words.such-as", "The dishes the children like best are sweet.", {}},
      {"tovrel.words.such-as", "The books men like are long.", {}},
      {"tovrel.words.such-as", "Tools like grep are small.", {"like=>such as"}},
      // An inversion takes no comma after its adverb.
      {"tovrel.mech.intro-comma", "So ends the tale.", {}},
      {"tovrel.mech.intro-comma", "So the commands look like this.", {}},
      {"tovrel.mech.intro-comma", "Then the commands look like this.", {"Then=>Then,"}},
      // A quoted letter is a quotation, not an elision.
      {"cmos.mech.apostrophe-direction", "Press \u2018y\u2019 or \u2018n\u2019 to answer.", {}},
      {"cmos.mech.apostrophe-direction", "Type \u2018n\u2019 to skip it.", {}},
      {"cmos.mech.apostrophe-direction", "They played rock \u2018n\u2019 roll all night.",
       {"\u2018n\u2019=>\u2019n\u2019"}},
      // A notice's label keeps the capital after it, in any case.
      {"cmos.mech.colon-capital", "WARNING: You must restart the server.", {}},
      {"cmos.mech.colon-capital", "The fix is simple: You restart the server.", {"You=>you"}},
      {"cmos.mech.colon-capital", "Listing 4-1: A variable and the scope in which it is valid", {}},
      {"cmos.mech.colon-capital", "BTS: No release-critical bugs are open.", {}},
      {"cmos.mech.colon-capital", "It has 4 parts: A list of them follows.", {"A=>a"}},      // "that" after a word of saying opens what is said; after a word for
      // people it may be "who".
      {"tovrel.grammar.that-who", "We explain to the author that the work is free.", {}},
      {"tovrel.grammar.that-who", "We mail the users that signed up.", {"that=>who"}},
      // Only a run-in list's last comma becomes a semicolon.
      {"cmos.doc.run-in-semicolons", "Bring a, b; c, d; e, and f.", {", and =>; and "}},
      {"cmos.doc.run-in-semicolons", "He was proud; above his company, and above being pleased; and so he left.", {}},
      // "That is to say" takes its comma after "say".
      {"tovrel.mech.that-is", "He came from the north; that is to say, from Kellynch.", {}},
      {"tovrel.mech.that-is", "Run it first, that is before the install.", {"that is=>"}},
      // A numbered label's title keeps its first capital.
      {"tovrel.caps.feature-nouns", "Listing 4-3: Functions with ownership", {}},
      {"tovrel.caps.feature-nouns", "We run the Functions with ownership.", {"Functions=>functions"}},
  };
  for (const Case& c : cases) {
    pass p = mechanicalPass(c.sentence);
    std::vector<std::string> got;
    for (const rules::Diagnostic& d : p.findings) {
      if (d.RuleID != c.rule) continue;
      const auto& s = d.Suggest ? d.Suggest : d.Fix;
      got.push_back(p.ch.Paragraphs[0].Slice(d.Span) + "=>" + (s ? s->Replace : ""));
    }
    EXPECT_EQ(got, c.want) << c.rule << " on: " << c.sentence;
  }
}

// What the chapter around a paragraph shows: a quotation whose words the
// chapter sets as code elsewhere is a literal, and in a chapter written in
// another language a paragraph without an English word of its own gets no
// English fix.
TEST(Mechanical, TheChapterAroundAParagraphIsEvidence) {
  auto chapterOfBody = [](const std::string& body) {
    auto doc = docx::testdoc::OpenBody(body);
    EXPECT_TRUE(doc);
    auto ch = chapter::ExtractRaw(doc.get());
    EXPECT_TRUE(ch.ok());
    return ch.ok() ? std::move(ch).value() : chapter::Chapter{};
  };
  auto para = [](const std::string& t) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + testing::escapeXML(t) + "</w:t></w:r></w:p>";
  };
  auto code = [](const std::string& t) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">Set </w:t></w:r><w:r><w:rPr><w:rFonts w:ascii=\"Courier New\" "
           "w:hAnsi=\"Courier New\"/></w:rPr><w:t xml:space=\"preserve\">" +
           t + "</w:t></w:r><w:r><w:t xml:space=\"preserve\"> to begin.</w:t></w:r></w:p>";
  };
  struct row {
    std::string name, body;
    std::string rule;
    int64_t pid;
    std::vector<std::string> want;  // "find=>replace" fixes of `rule` on `pid`
  };
  const row rows[] = {
      {"a prose quotation", para("It runs in \"rollback mode\", not otherwise."), "tovrel.mech.quote-terminal-punct",
       0, {"\"rollback mode\",=>\"rollback mode,\""}},
      {"the words of code elsewhere", code("rollback mode") + para("It runs in \"rollback mode\", not otherwise."),
       "tovrel.mech.quote-terminal-punct", 1, {}},
      {"an English chapter", para("Send the abstracts there.") + para("Bitte senden an folgende Adresse:"),
       "tovrel.grammar.a-an", 1, {"an=>a"}},
      {"a German chapter",
       para("Die Tagung findet im Mai statt, und wir freuen uns auf Ihre Beitr\u00e4ge.") +
           para("Die Anmeldung ist ab sofort m\u00f6glich und kostet nichts.") +
           para("Bitte senden an folgende Adresse:"),
       "tovrel.grammar.a-an", 2, {}},
      // A fix that would leave its word mixed in the chapter only
      // suggests; a capital that a sentence start or a name forces does
      // not mix it.
      {"the web beside Web servers", para("We browse the Web daily.") + para("Many Web servers answer fast."),
       "cmos.caps.internet-terms", 0, {}},
      {"the web beside a sentence start", para("We browse the Web daily.") + para("Web servers answer fast."),
       "cmos.caps.internet-terms", 0, {"the Web=>the web"}},
      {"the web beside a name", para("We browse the Web daily.") + para("We use the Web Services API."),
       "cmos.caps.internet-terms", 0, {"the Web=>the web"}},
      {"a spelling beside its prefixed form", para("The labelled boxes sat there.") + para("The unlabelled ones stayed."),
       "tovrel.consist.us-spelling", 0, {}},
      {"a spelling beside a quotation of it",
       para("The labelled boxes sat there.") + para("He wrote \u201Cthe unlabelled ones\u201D and left."),
       "tovrel.consist.us-spelling", 0, {"labelled=>labeled"}},
      {"a spelling whose family is covered", para("The labelled boxes sat there.") + para("The relabelled ones stayed."),
       "tovrel.consist.us-spelling", 0, {"labelled=>labeled"}},
  };
  for (const row& r : rows) {
    const chapter::Chapter ch = chapterOfBody(r.body);
    std::vector<std::string> got;
    for (const rules::Diagnostic& d : builtinSet().Run(ch)) {
      if (d.RuleID == r.rule && d.Pid == r.pid && d.Fix) got.push_back(d.Fix->Find + "=>" + d.Fix->Replace);
    }
    EXPECT_EQ(got, r.want) << r.name;
  }
}

// Code lines set in a paragraph style whose face is a monospace one are
// code, whatever the style is called: no fix is planned on them, while the
// same words in prose are fixed.
TEST(Mechanical, CodeLinesInAMonospacedStyleAreLeftAlone) {
  const std::string sheet = docx::testdoc::StylesPart(
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"c\"><w:name w:val=\"c\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/></w:rPr></w:style>");
  auto styled = [](const std::string& style, const std::string& t) {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" +
           testing::escapeXML(t) + "</w:t></w:r></w:p>";
  };
  const std::string line = "It takes .5 seconds for 12345 readers.";
  auto doc = docx::testdoc::OpenBody(styled("c", line) + styled("Normal", line), {{"word/styles.xml", sheet}});
  ASSERT_TRUE(doc);
  for (auto extract : {chapter::Extract, chapter::ExtractRaw}) {
    auto ch = extract(doc.get());
    ASSERT_TRUE(ch.ok()) << ch.error().message();
    std::vector<int64_t> findingPids, fixedPids;
    for (const rules::Diagnostic& d : builtinSet().Run(*ch)) findingPids.push_back(d.Pid);
    for (const chapter::Edit& e : PlanSet(*ch, builtinSet())) fixedPids.push_back(e.Pid);
    EXPECT_EQ(std::count(findingPids.begin(), findingPids.end(), 0), 0);
    EXPECT_EQ(std::count(fixedPids.begin(), fixedPids.end(), 0), 0);
    EXPECT_GE(std::count(fixedPids.begin(), fixedPids.end(), 1), 2);
  }
}

// Commands plan from the autofix rules alone; the plan must be the one the
// whole set's findings give, over a chapter of every fix case and correct
// sentence, where fixes of different rules meet in one paragraph.
TEST(Mechanical, PlanningFromTheFixingRulesAloneGivesTheWholeRunsPlan) {
  std::vector<std::string> texts = readLines("testdata/correct.txt");
  for (const std::string& line : readLines("testdata/fixes.tsv")) {
    std::stringstream ss(line);
    std::string rule, sentence;
    std::getline(ss, rule, '\t');
    std::getline(ss, sentence, '\t');
    texts.push_back(sentence);
  }
  const chapter::Chapter ch = testing::extractedChapter(texts);
  ASSERT_EQ(ch.Paragraphs.size(), texts.size());
  const std::vector<chapter::Edit> whole = Plan(ch, builtinSet().Run(ch));
  EXPECT_GT(whole.size(), 20u);
  EXPECT_EQ(PlanSet(ch, builtinSet()), whole);
}

}  // namespace
}  // namespace autofix
