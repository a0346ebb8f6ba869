/*
 * Feeds small hand-built chapters to the caption parser and to six caption, column-head and cell
 * rules, and checks what comes back. The rule tests share one path: a rule is made from the
 * registry by its id, put alone into a set, run over a chapter of tag and text pairs, and its
 * findings are reduced to strings, spans or paragraph ids. Since a rule is made afresh on each
 * run, no state passes from one row to the next. Cells, styles and list marks are set on the
 * paragraphs after the chapter is built and before the run. Expected offsets count code points,
 * not bytes.
 */
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "chapter/testing.h"
#include "rules/internal/captions.h"
#include "rules/internal/codedtest.h"
#include "rules/internal/registry.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace rules {
namespace {

using chapter::testchapter::Tagged;

// Scans the registered rows for the id and hands the caller a new rule built with the options of
// `p`. An unknown id records a non-fatal failure and returns null, so the calling test goes on
// running.
std::unique_ptr<Rule> coded(std::string_view id, const Profile* p = nullptr) {
  for (const codedRow& row : codedRows()) {
    if (row.id == id) return row.make(optionsView(p));
  }
  ADD_FAILURE() << id << " is not registered";
  return nullptr;
}

// The profile `p` reaches the rule only through its construction in coded(); the set itself is
// given the default profile. With one rule in the set, a test that expects an empty result speaks
// of that rule alone.
std::vector<Diagnostic> run(std::string_view id, const chapter::Chapter& ch, const Profile* p = nullptr) {
  std::vector<std::unique_ptr<Rule>> rs;
  rs.push_back(coded(id, p));
  return Set(std::move(rs), DefaultProfile()).Run(ch);
}

// "find=>replace" of each finding's fix (or suggestion), in order.
std::vector<std::string> fixes(const std::vector<Diagnostic>& ds) {
  std::vector<std::string> out;
  for (const Diagnostic& d : ds) {
    // A fix wins over a suggestion, and the resulting string looks the same for both. Tests that
    // must tell them apart go through codedtest::shown instead.
    const auto& f = d.Fix ? d.Fix : d.Suggest;
    // A finding with neither repair adds an empty string, so the list keeps one entry per finding
    // and a bare report cannot pass for no finding.
    out.push_back(f ? f->Find + "=>" + f->Replace : "");
  }
  return out;
}

TEST(ParseCaptionTest, Table) {
  struct row {
    std::string text;
    bool caption;
    std::string label;
    // Zero when the body follows the number with no separator, which still parses as a caption.
    char32_t sep;
    int64_t labelStart, bodyStart;
  };
  const row rows[] = {
      {"Figure 7.5 \u2013 Data flow", true, "Figure 7.5", U'\u2013', 0, 13},
      {"Figure 7.5. Data flow", true, "Figure 7.5", U'.', 0, 12},
      {"TABLE 2: Costs", true, "TABLE 2", U':', 0, 9},
      {"Figure 7.5 Data flow", true, "Figure 7.5", 0, 0, 11},
      {"\uFFFC\tFigure 1.1 \u2013 A", true, "Figure 1.1", U'\u2013', 2, 15},
      // A hyphen or en dash between digits is the number's.
      {"Table 3-2 lists the options.", true, "Table 3-2", 0, 0, 10},
      {"Table 3\u20132 \u2013 Options", true, "Table 3\u20132", U'\u2013', 0, 12},
      {"Figure 4 -2 ways", true, "Figure 4", 0, 0, 9},
      {"Figure 7.5", false, "", 0, 0, 0},
      {"Figure 7.5 \u2013 ", false, "", 0, 0, 0},
      {"Figures 7.5 \u2013 Data", false, "", 0, 0, 0},
      {"See Figure 7.5 \u2013 Data", false, "", 0, 0, 0},
      // The label word in any case, after blanks and object marks.
      {"tAbLe 1: x", true, "tAbLe 1", U':', 0, 9},
      {" \uFFFC fIGURE 2. y", true, "fIGURE 2", U'.', 3, 13},
      {"Tab 1: x", false, "", 0, 0, 0},
      {"\uFFFC", false, "", 0, 0, 0},
  };
  for (const row& r : rows) {
    std::optional<captions::captionParts> c = captions::parseCaption(r.text);
    // Must be an ASSERT: when a caption is expected and none is parsed, the test stops here rather
    // than read an empty optional below.
    ASSERT_EQ(c.has_value(), r.caption) << r.text;
    if (!c) continue;
    EXPECT_EQ(c->label, r.label) << r.text;
    EXPECT_EQ(c->sep, r.sep) << r.text;
    EXPECT_EQ(c->labelStart, r.labelStart) << r.text;
    EXPECT_EQ(c->bodyStart, r.bodyStart) << r.text;
  }
}

TEST(ParseCaptionTest, CaptionParagraphs) {
  chapter::Chapter ch = Tagged({{"P", "Table 3-2 lists the options."},
                                {"P", "Figure 7.5 \u2013 Data flow"},
                                {"CAPTION", "Figure 3 shows the flow"},
                                {"P", "Figure 3 shows the flow"}});
  // The text has the same shape as the second paragraph, which is accepted, so the cell set on the
  // next line is what turns the answer to false.
  ch.Paragraphs.push_back(chapter::testchapter::Para(4, "Figure 2 \u2013 In a cell"));
  ch.Paragraphs.back().Cell = chapter::Cell{1, 1, false};
  std::vector<bool> got;
  for (const auto& p : ch.Paragraphs) got.push_back(captions::isCaptionPara(p));
  EXPECT_EQ(got, (std::vector<bool>{false, true, true, false, false}));
}

// Each fix runs from the label through the first word of the body, so the blanks around the
// separator are replaced with it: "Figure 7.5  :  Data" becomes "Figure 7.5: Data", with the colon
// joined to the number, while an en dash keeps a blank on both sides.
TEST(CaptionSeparatorTest, RepairsToTheChapterStyle) {
  struct row {
    std::vector<std::pair<std::string, std::string>> paras;
    std::string book;
    std::vector<std::string> want;
  };
  // A period, a hyphen or no separator is repaired to the en dash even when it is the chapter's
  // sole usage, so these do not set a style; a lone em dash draws no finding. One colon against
  // one en dash is a tie, and the en dash wins it.
  const row rows[] = {
      {{{"P", "Figure 7.5. Data flow"}}, "", {"Figure 7.5. Data=>Figure 7.5 \u2013 Data"}},
      {{{"P", "Figure 7.5 - Data flow"}}, "", {"Figure 7.5 - Data=>Figure 7.5 \u2013 Data"}},
      {{{"CAPTION", "Figure 7.5 Data flow"}}, "", {"Figure 7.5 Data=>Figure 7.5 \u2013 Data"}},
      {{{"P", "Figure 7.5 \u2013 Data flow"}}, "", {}},
      {{{"P", "Figure 7.5 \u2014 Data flow"}}, "", {}},
      {{{"CAPTION", "Figure 3 shows the flow"}}, "", {}},
      {{{"P", "Figure 7.5  :  Data"}}, "colon", {"Figure 7.5  :  Data=>Figure 7.5: Data"}},
      // Two colons outvote one en dash; the book decision outranks the vote.
      {{{"P", "Figure 1: A"}, {"P", "Figure 2: B"}, {"P", "Figure 3 \u2013 C"}},
       "",
       {"Figure 3 \u2013 C=>Figure 3: C"}},
      {{{"P", "Figure 1: A"}, {"P", "Figure 2: B"}, {"P", "Figure 3 \u2013 C"}},
       "endash",
       {"Figure 1: A=>Figure 1 \u2013 A", "Figure 2: B=>Figure 2 \u2013 B"}},
      {{{"P", "Figure 1: A"}, {"P", "Figure 2 \u2013 B"}}, "", {"Figure 1: A=>Figure 1 \u2013 A"}},
      // A body sentence citing a hyphenated table number is no caption.
      {{{"P", "Table 3-2 lists the options."}}, "", {}},
      {{{"CAPTION", "Table 3-2 \u2013 Options"}}, "", {}},
  };
  for (const row& r : rows) {
    Profile p;
    // An empty `book` leaves the option unset, which lets the chapter's own vote decide. The
    // profile is built per row so that one row's decision does not reach the next.
    if (!r.book.empty()) p.Options["book-caption-separator"] = r.book;
    EXPECT_EQ(fixes(run("tovrel.mech.caption-separator", Tagged(r.paras), &p)), r.want) << r.paras[0].second;
  }
}

TEST(CaptionStopTest, DropsTheFinalPeriodOnly) {
  struct row {
    std::string tag, text;
    std::vector<std::string> want;
  };
  // The first two rows lose their period. The others keep their ending because the period belongs
  // to an abbreviation, an initial or an ellipsis, follows a closing parenthesis, sits inside the
  // quotation, is a question mark instead, or ends a text that is no caption.
  const row rows[] = {
      {"P", "Figure 1 \u2013 The data flow.", {"flow.=>flow"}},
      {"CAPTION", "Figure 1 The data flow.", {"flow.=>flow"}},
      {"P", "Figure 1 \u2013 Tools, paper, etc.", {}},
      {"P", "Figure 1 \u2013 Sizes, e.g.", {}},
      {"P", "Figure 1 \u2013 Smith et al.", {}},
      {"P", "Figure 1 \u2013 Revenue of Acme Inc.", {}},
      {"P", "Figure 1 \u2013 Sales in the U.S.", {}},
      {"P", "Figure 1 \u2013 Portrait of John J.", {}},
      {"P", "Figure 1 \u2013 And then...", {}},
      {"P", "Figure 1 \u2013 The flow (simplified).", {}},
      {"P", "Figure 1 \u2013 The \u201Cflow.\u201D", {}},
      {"P", "Figure 1 \u2013 Why?", {}},
      {"P", "The data flow.", {}},
      {"P", "Table 3-2 lists the options.", {}},
  };
  for (const row& r : rows) {
    std::vector<Diagnostic> got = run("tovrel.mech.caption-stop", Tagged({{r.tag, r.text}}));
    EXPECT_EQ(fixes(got), r.want) << r.text;
    // The span covers the last word with its period. Both reported rows end in "flow.", five code
    // points, hence n - 5: the first text has 25 code points, giving 20 to 25, though it is 27
    // bytes long. A new reported row ending in a word of another length needs another start.
    const int64_t n = int64_t(base::utf8::Count(r.text));
    for (const Diagnostic& d : got) EXPECT_EQ(d.Span, (chapter::Span{n - 5, n})) << r.text;
  }
}

// A caption fix needs a proven caption: the paragraph's own caption style,
// or a separator and a body that does not read as a sentence. The tag that
// extraction gives a body paragraph of a caption's shape proves nothing. A
// body that opens on a digit or a dash may continue the number, and the
// separator gets no repair; a caption of two sentences keeps its stops.
TEST(CaptionRulesTest, FixesOnlyAProvenCaption) {
  // Tag and style vary independently, since the rule weighs them differently: the CAPTION tag with
  // style "Normal" earns a suggestion where style "Caption" earns a fix for the same kind of text.
  struct row {
    std::string id, tag, style, text;
    std::vector<std::string> want;  // shown: "=>" a fix, "?>" a suggestion
  };
  const std::string sep = "tovrel.mech.caption-separator", stop = "tovrel.mech.caption-stop";
  // A separator can prove a caption in spite of a body style, as in the "BodyText" row, but not
  // when a sentence follows it, as in "Figure 2: It shows the flow." A want with no arrow, such as
  // "Table 4 - 1", is a finding that offers no repair, because the hyphen may belong to the
  // number. After a period, a body opening on a digit is still repaired: "Table 4.1. 3 important
  // files".
  const row rows[] = {
      {stop, "P", "", "Figure 7.5 \u2013 The data flow.", {"flow.=>flow"}},
      {stop, "P", "", "Figure 2: Results by region.", {"region.=>region"}},
      {stop, "CAPTION", "Caption", "Figure 2 shows the flow.", {"flow.=>flow"}},
      {stop, "CAPTION", "ImageCaption", "Figure 2 shows the flow.", {"flow.=>flow"}},
      // Tagged a caption by its shape alone, in a body style or none.
      {stop, "CAPTION", "Normal", "Figure 5-2 shows the flow.", {"flow.?>flow"}},
      {stop, "CAPTION", "", "Figure 2 shows the flow.", {"flow.?>flow"}},
      {stop, "CAPTION", "BodyText", "Figure 7.5 \u2013 The data flow.", {"flow.=>flow"}},
      {stop, "CAPTION", "Caption", "Figure 3 \u2013 The data flow. Arrows show calls.", {"calls.?>calls"}},
      {stop, "P", "", "Figure 3 \u2013 The data flow. Arrows show calls.", {"calls.?>calls"}},
      {stop, "P", "", "Table 4-1 lists the options.", {}},
      {stop, "P", "", "Figure 2-3 shows the flow.", {}},
      {stop, "P", "", "Table 4 - 1 lists the options.", {"options.?>options"}},
      {stop, "P", "", "Table 4. Lists of options are shown.", {"shown.?>shown"}},
      {stop, "P", "", "Figure 2: It shows the flow.", {"flow.?>flow"}},
      {stop, "CAPTION", "Caption", "Figure 3 -2 Results.", {"Results.=>Results"}},
      {sep, "P", "", "Figure 7.5. Data flow", {"Figure 7.5. Data=>Figure 7.5 \u2013 Data"}},
      {sep, "CAPTION", "Caption", "Figure 7.5 Data flow", {"Figure 7.5 Data=>Figure 7.5 \u2013 Data"}},
      {sep, "CAPTION", "Normal", "Figure 7.5 Data flow", {"Figure 7.5 Data?>Figure 7.5 \u2013 Data"}},
      {sep, "P", "", "Table 4. Lists of options are shown.", {"Table 4. Lists?>Table 4 \u2013 Lists"}},
      {sep, "P", "", "Table 4 - 1 lists the options.", {"Table 4 - 1"}},
      {sep, "CAPTION", "Caption", "Figure 3 -2 Results", {"Figure 3 -2"}},
      {sep, "CAPTION", "Caption", "Figure 3 - 2 Results", {"Figure 3 - 2"}},
      {sep, "P", "", "Table 4.1. 3 important files", {"Table 4.1. 3=>Table 4.1 \u2013 3"}},
      {sep, "P", "", "Table 4.8. List of tools to provide security", {"Table 4.8. List=>Table 4.8 \u2013 List"}},
  };
  for (const row& r : rows) {
    chapter::Chapter ch = Tagged({{r.tag, r.text}});
    ch.Paragraphs[0].Style = r.style;
    EXPECT_EQ(codedtest::shown(ch, run(r.id, ch)), r.want) << r.id << ": " << r.style << ": " << r.text;
  }
}

TEST(TableTitleShapeTest, ReportsClaims) {
  struct row {
    std::string text;
    bool want;
    int64_t body = 12;
  };
  const row rows[] = {
      {"Table 2.1 \u2013 Latency grows with load", true},
      {"Table 2.1 \u2013 Latency by load level", false},
      {"Figure 2.1 \u2013 Latency grows with load", false},
      {"table 2.1: The cache stores tokens.", true, 11},
  };
  for (const row& r : rows) {
    std::vector<Diagnostic> got = run("cmos.doc.table-title-shape", Tagged({{"CAPTION", r.text}}));
    // Stops the test on a wrong count, so got[0] below exists whenever it is read.
    ASSERT_EQ(got.size(), r.want ? 1u : 0u) << r.text;
    if (r.want) {
      EXPECT_EQ(got[0].Span.Start, r.body) << r.text;
      EXPECT_FALSE(got[0].Fix);
      EXPECT_EQ(got[0].Why, "The claim belongs in prose; the title names what the table holds.");
    }
  }
}

TEST(CaptionCaseTest, ReportsTheMinority) {
  // Supplies the lower-case evidence. "data", "flow", "cache", "layer", "request" and "path" all
  // occur here in lower case, which is what lets their capitals in a caption count as title case.
  const std::string prose = "The data flow and the cache layer and the request path are shown.";
  auto chapterOf = [&](std::vector<std::string> caps) {
    // The prose comes first and takes paragraph id 0, so the captions are numbered from 1 in the
    // order given.
    std::vector<std::pair<std::string, std::string>> ps = {{"P", prose}};
    for (std::string& c : caps) ps.push_back({"CAPTION", c});
    return Tagged(ps);
  };
  const std::string s1 = "Figure 1 \u2013 The data flow here", s2 = "Figure 2 \u2013 The cache layer here",
                    s3 = "Figure 3 \u2013 The request path here", h1 = "Figure 4 \u2013 The Data Flow Here",
                    h2 = "Figure 5 \u2013 The Cache Layer Here";
  // Three captions in sentence case outvote one in title case, and the odd one is the fourth
  // caption, id 4. The two-against-two chapter below has no minority, so it yields nothing.
  std::vector<Diagnostic> got = run("cmos.doc.caption-case", chapterOf({s1, s2, s3, h1}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Pid, 4);
  EXPECT_TRUE(run("cmos.doc.caption-case", chapterOf({s1, s2, h1, h2})).empty());
  // Capitals on words the chapter never writes in lower case prove nothing.
  EXPECT_TRUE(run("cmos.doc.caption-case",
                  chapterOf({s1, s2, s3, "Figure 4 \u2013 The Kubernetes Istio Envoy"}))
                  .empty());
}

TEST(ColumnHeadCapsTest, ReportsCapitalsTheProseLowers) {
  // The first paragraph writes "time" in lower case, which condemns "Time" in the first header
  // cell. The capital that opens a cell is not held against it, and "Kubernetes" has no lower-case
  // use in the prose to contradict it.
  chapter::Chapter ch = Tagged({{"P", "The response time matters."},
                                {"P", "Response Time (ms)"},
                                {"P", "Response time (ms)"},
                                {"P", "Latency"},
                                {"P", "Response Kubernetes"}});
  // Starts at 1 to leave the prose outside the table. The cells share row 1 in separate columns,
  // as a header row of several heads does.
  for (size_t i = 1; i < ch.Paragraphs.size(); ++i) ch.Paragraphs[i].Cell = chapter::Cell{1, int64_t(i), true};
  std::vector<Diagnostic> got = run("cmos.doc.column-head-caps", ch);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Pid, 1);
  // The span is the whole cell, all 18 code points of "Response Time (ms)", not just the
  // capitalized word.
  EXPECT_EQ(got[0].Span, (chapter::Span{0, 18}));
}

// A header cell alone in its row above a row of several cells spans the
// table as its title (a page's navigation bar); a one-column table's head
// is still a column head.
TEST(ColumnHeadCapsTest, ATitleRowIsNoColumnHead) {
  // Puts a prose line in front that writes "partitioning" and "table" in lower case, then runs the
  // rule and returns the texts of the reported cells. Without that line the capitals in the heads
  // would have nothing to contradict them, and the empty first result would prove nothing.
  auto table = [](std::vector<std::pair<std::string, chapter::Cell>> cells) {
    std::vector<std::pair<std::string, std::string>> rows = {{"P", "Table partitioning splits the table."}};
    for (const auto& c : cells) rows.push_back({"P", c.first});
    chapter::Chapter ch = Tagged(rows);
    // Cell i belongs to paragraph i + 1, because the prose line holds index 0. The lookup by Pid
    // below relies on ids being equal to positions.
    for (size_t i = 0; i < cells.size(); ++i) ch.Paragraphs[i + 1].Cell = cells[i].second;
    std::vector<std::string> got;
    for (const Diagnostic& d : run("cmos.doc.column-head-caps", ch)) got.push_back(ch.Paragraphs[size_t(d.Pid)].Text);
    return got;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(table({{"5.11. Table Partitioning", {1, 1, true}},
                   {"Prev", {2, 1, false}},
                   {"Up", {2, 2, false}},
                   {"Next", {2, 3, false}}}),
            V{});
  EXPECT_EQ(table({{"Chapter Partitioning", {1, 1, true}}, {"Range", {2, 1, false}}, {"List", {3, 1, false}}}),
            V{"Chapter Partitioning"});
  EXPECT_EQ(table({{"Method", {1, 1, true}},
                   {"Table Partitioning", {1, 2, true}},
                   {"Range", {2, 1, false}},
                   {"Yes", {2, 2, false}}}),
            V{"Table Partitioning"});
}

TEST(CellPunctuationTest, Table) {
  struct row {
    std::string text;
    std::optional<chapter::Cell> cell;
    std::string style;
    std::string tag;
    std::string want;  // message, empty for none
  };
  // Row, column and header flag: the same text is judged as a fragment or sentence in a body cell
  // and as a label in a header cell.
  const std::optional<chapter::Cell> body = chapter::Cell{2, 1, false}, head = chapter::Cell{1, 1, true};
  // A header cell is reported for a period on a short label, not for lacking one, and the
  // seven-word head keeps its period. In a body cell a full sentence needs the period and a
  // fragment must not have it; a question or two sentences are left alone. The styles "TableText"
  // and "ts-body" stand in for cell data when the paragraph has none.
  const row rows[] = {
      {"Total cost.", head, "", "P", "A column label is a display line and takes no terminal period."},
      {"One two three four five six seven.", head, "", "P", ""},
      {"...", head, "", "P", ""},
      {"Stores the access token", head, "", "P", ""},
      {"Stores the access token", body, "", "P", "This cell is a full sentence, so it takes a period."},
      {"Access token.", body, "", "P", "This cell is a fragment, so it takes no period."},
      {"Stores the access token.", body, "", "P", ""},
      {"Access token", body, "", "P", ""},
      {"Is it stored?", body, "", "P", ""},
      {"It is stored. It is read.", body, "", "P", ""},
      {"Cache hit ratio.", body, "", "P", "This cell is a fragment, so it takes no period."},
      {"Latency grows quickly", body, "", "P", "This cell is a full sentence, so it takes a period."},
      {"Access token.", std::nullopt, "TableText", "P", "This cell is a fragment, so it takes no period."},
      {"Access token.", std::nullopt, "ts-body", "P", "This cell is a fragment, so it takes no period."},
      // A caption is no cell, whatever its style is called.
      {"Table 2 \u2013 Access tokens", std::nullopt, "TableCaption", "P", ""},
      {"Table 2 Access tokens", std::nullopt, "TableCaption", "CAPTION", ""},
      {"Table 2 Access tokens", std::nullopt, "TableCaption", "P", ""},
  };
  for (const row& r : rows) {
    chapter::Chapter ch = Tagged({{r.tag, r.text}});
    ch.Paragraphs[0].Cell = r.cell;
    ch.Paragraphs[0].Style = r.style;
    std::vector<Diagnostic> got = run("tovrel.doc.cell-punctuation", ch);
    std::string msg = got.empty() ? "" : got[0].Message;
    EXPECT_EQ(msg, r.want) << r.text << " / " << r.style;
  }
  // The caption stop and the cell rule agree on a caption styled for tables.
  chapter::Chapter cap = Tagged({{"CAPTION", "Table 2 \u2013 Access tokens."}});
  cap.Paragraphs[0].Style = "TableCaption";
  EXPECT_TRUE(run("tovrel.doc.cell-punctuation", cap).empty());
  EXPECT_EQ(run("tovrel.mech.caption-stop", cap).size(), 1u);
}

TEST(CellPunctuationTest, ListItemsAndLongCellsAreNotJudged) {
  // Both texts end in a period and sit in body cells. "Access token." is reported in the table
  // test above, so here the list mark is what exempts it; the second text, 221 letters and a
  // period, is exempt by its length.
  chapter::Chapter ch = Tagged({{"P", "Access token."}, {"P", std::string(221, 'a') + "."}});
  ch.Paragraphs[0].Cell = chapter::Cell{2, 1, false};
  ch.Paragraphs[0].List = chapter::ListInfo{0, false};
  ch.Paragraphs[1].Cell = chapter::Cell{2, 2, false};
  EXPECT_TRUE(run("tovrel.doc.cell-punctuation", ch).empty());
}

// A chapter with every kind of caption paragraph: each rule reports its
// own and nothing else.
TEST(CaptionRulesTest, OneChapter) {
  // Paragraph ids run from 0 at the heading to 4 at the table caption. The body sentence about
  // Table 3-2 ends in a period and opens like a caption, so it would surface in the first two
  // results if it were taken for one.
  chapter::Chapter ch = Tagged({{"H1", "Figures and tables"},
                                {"P", "Table 3-2 lists the options."},
                                {"CAPTION", "Figure 3.1. Data flow."},
                                {"CAPTION", "Figure 3.2 \u2013 Cache layout"},
                                {"CAPTION", "Table 3.1 \u2013 The cache stores tokens"}});
  // The same caption, "Figure 3.1. Data flow.", is repaired by two rules. This fix ends at "Data"
  // and the stop's fix covers "flow.", so the two do not overlap.
  EXPECT_EQ(fixes(run("tovrel.mech.caption-separator", ch)),
            (std::vector<std::string>{"Figure 3.1. Data=>Figure 3.1 \u2013 Data"}));
  EXPECT_EQ(fixes(run("tovrel.mech.caption-stop", ch)), (std::vector<std::string>{"flow.=>flow"}));
  std::vector<Diagnostic> title = run("cmos.doc.table-title-shape", ch);
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].Pid, 4);
}

TEST(CaptionRulesTest, Metadata) {
  // `type` is the name the metadata reports, while `document` is what the rule's scoping interface
  // says. They are checked separately and must agree: each "document" row is true and each
  // "paragraph" row false.
  struct row {
    std::string id, type, severity;
    bool autofix, document;
  };
  const row rows[] = {
      {"tovrel.mech.caption-separator", "document", "warning", true, true},
      {"tovrel.mech.caption-stop", "paragraph", "warning", true, false},
      {"cmos.doc.table-title-shape", "paragraph", "advice", false, false},
      {"cmos.doc.caption-case", "document", "advice", false, true},
      {"cmos.doc.column-head-caps", "document", "advice", false, true},
      {"tovrel.doc.cell-punctuation", "document", "advice", false, true},
  };
  for (const row& r : rows) {
    std::unique_ptr<Rule> rule = coded(r.id);
    Meta m = rule->Meta();
    EXPECT_EQ(m.ID, r.id);
    EXPECT_EQ(m.Type, r.type) << r.id;
    EXPECT_EQ(m.Severity, r.severity) << r.id;
    EXPECT_EQ(m.Scope, "all") << r.id;
    // True means the rule can offer fixes, not that each finding has one: both rules marked true
    // also give plain suggestions for doubtful captions.
    EXPECT_EQ(m.Autofix, r.autofix) << r.id;
    EXPECT_EQ(IsDocumentScoped(*rule), r.document) << r.id;
    EXPECT_FALSE(IsProtectedAware(*rule)) << r.id;
  }
  std::vector<Diagnostic> stop = run("tovrel.mech.caption-stop", Tagged({{"CAPTION", "Figure 1 \u2013 A flow."}}));
  ASSERT_EQ(stop.size(), 1u);
  // The texts shown to the user are pinned word for word, so a change of wording in the rule has
  // to be made here as well.
  EXPECT_EQ(stop[0].Why,
            "A figure or table caption carries no terminal punctuation: the caption is a label, not a "
            "sentence, and the full stop comes off even when the caption reads as one.");
  EXPECT_EQ(stop[0].Message, "A caption does not end with a full stop. Drop the terminal period.");
  EXPECT_EQ(stop[0].StyleRef, "House ruling 2026-08-25 (editorial team)");
}

}  // namespace
}  // namespace rules
