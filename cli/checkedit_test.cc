#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/jsonparse.h"
#include "chapter/chapter.h"
#include "chapter/extract.h"
#include "cli/clitest.h"
#include "docx/document.h"
#include "docx/testing.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using base::json::Json;
using clitest::kSameFile;

std::string para(const std::string& runs, const std::string& style = "") {
  return "<w:p>" + (style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>") + runs + "</w:p>";
}
std::string run(const std::string& text, const std::string& rpr = "") {
  return "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r>";
}

// 0 to 2 plain prose (1 holds three spellings the mechanical plan fixes),
// 3 a list to split, 4 a heading bold by its style, 5 an italic phrase, 6
// code, 7 a second list.
std::string batchDoc() {
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:rPr><w:b/></w:rPr>"
      "</w:style><w:style w:type=\"paragraph\" w:styleId=\"SourceCode\"><w:name w:val=\"Source Code\"/></w:style>";
  return docx::testdoc::Package(
      docx::testdoc::MainPart(para(run("Every chapter begins with a question.")) +
                              para(run("The colour of the centre is grey, we think.")) +
                              para(run("Nothing else here needs a change.")) +
                              para(run("You need: eggs, milk, and flour.")) +
                              para(run("A Heading Worth Keeping Whole"), "Heading1") +
                              para(run("An ") + run("already slanted", "<w:i/>") + run(" phrase.")) +
                              para(run("make test"), "SourceCode") + para(run("Pets: cats, dogs.")) +
                              // A content control holds the whole series: a split would
                              // have to cut it.
                              para("<w:sdt><w:sdtContent>" + run("Birds: owls, hens.") + "</w:sdtContent></w:sdt>")),
      {{"word/styles.xml", docx::testdoc::StylesPart(styles)}});
}

std::string anEdit(int pid, const std::string& find, const std::string& replace) {
  return base::Sprintf("{\"pid\": %d, \"find\": %q, \"replace\": %q}", pid, find, replace);
}

std::string editList(const std::string& edits, const std::string& rest = "") {
  return "{\"edits\": [" + edits + "]" + (rest.empty() ? "" : ", " + rest) + "}";
}

// The refusal records of a report, each as its JSON text: every item with
// its reason and detail.
std::vector<std::string> records(const Json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const Json& r : list) out.push_back(r.dump());
  return out;
}

// Apply's refusals of edits, comments, formats and splits.
struct Refusals {
  std::vector<std::string> edits, comments, formats, splits;
  bool operator==(const Refusals&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Refusals& r) {
  for (const auto* list : {&r.edits, &r.comments, &r.formats, &r.splits}) {
    os << "[";
    for (const std::string& s : *list) os << "\n  " << s;
    os << "]\n";
  }
  return os;
}

Refusals fromApply(const Json& rep) {
  Refusals r;
  r.edits = records(rep.value("rejected", Json::array()));
  r.comments = records(rep.value("commentsRejected", Json::array()));
  r.formats = records(rep.value("formatsRejected", Json::array()));
  r.splits = records(rep.value("splitsRejected", Json::array()));
  return r;
}

// check-edit's forecast in apply's terms: each failed verdict by its first
// failed check, as apply lists it.
Refusals fromCheck(const Json& rep) {
  Refusals r;
  for (const Json& v : rep["verdicts"]) {
    if (v["pass"].get<bool>()) continue;
    for (const Json& c : v["checks"]) {
      if (c["pass"].get<bool>()) continue;
      Json x = Json::object();
      x["edit"] = v["edit"];
      x["reason"] = c["name"];
      if (c.contains("detail")) x["detail"] = c["detail"];
      r.edits.push_back(x.dump());
      break;
    }
  }
  for (const std::string& x : records(rep.value("mechanicalRejected", Json::array()))) r.edits.push_back(x);
  r.comments = records(rep["commentsRejected"]);
  r.formats = records(rep["formatsRejected"]);
  r.splits = records(rep.value("splitsRejected", Json::array()));
  return r;
}

using CheckEditCommand = clitest::Captured;

// Whether every record of `sub` stands in `all`, as often as in `sub`.
bool within(const std::vector<std::string>& sub, std::vector<std::string> all) {
  for (const std::string& s : sub) {
    auto it = std::find(all.begin(), all.end(), s);
    if (it == all.end()) return false;
    all.erase(it);
  }
  return true;
}

// The distinct comments among comment refusal records.
size_t distinctComments(const std::vector<std::string>& records) {
  std::set<std::string> seen;
  for (const std::string& r : records) seen.insert(Json::parse(r)["comment"].dump());
  return seen.size();
}

// The point of the command: on the same inputs, check-edit forecasts what
// apply then does, refusal for refusal (item, reason and detail). It fails
// the batch (exit 1) when anything at all would be refused, formats and
// splits included, which apply writes around with exit 0.
TEST_F(CheckEditCommand, ForecastsWhatApplyDoes) {
  const std::string in = write("in.docx", batchDoc());
  struct Case {
    std::string name, edits;
    bool mechanical = false;
    int budget = 0;
    int applyCode = 0;  // 2 and 3: apply stops before writing
    std::string applyErr;  // what apply's message holds when it stops
    int checkCode = 0;
  };
  const std::string echo = "This sentence should be checked against the source before printing.";
  const Case cases[] = {
      {"passing edits", editList(anEdit(0, "begins with", "opens with") + ", " + anEdit(2, "Nothing else", "Nothing more"))},
      {"each gate family refuses",
       editList(anEdit(42, "x", "y") + ", " + anEdit(0, "absent", "present") + ", " + anEdit(6, "make", "run") + ", " +
                anEdit(2, "Nothing", "Nothing") + ", " + anEdit(0, "begins with", "opens with") + ", " +
                anEdit(0, "with a", "with one") + ", " + anEdit(4, "A Heading Worth Keeping Whole", "") + ", " +
                anEdit(1, "grey", "gray and 2026")),
       false, 0, 1, "", 1},
      {"comments on missing text, echoed and under an edit",
       editList(anEdit(0, "begins with", "opens with"),
                "\"comments\": [{\"pid\": 2, \"find\": \"absent\", \"text\": \"Where?\"}, "
                "{\"pid\": 2, \"find\": \"needs a change\", \"text\": \"" + echo + "\"}, "
                "{\"pid\": 1, \"find\": \"we think\", \"text\": \"" + echo + "\"}, "
                "{\"pid\": 0, \"find\": \"begins\", \"text\": \"Tense?\"}, "
                "{\"pid\": 3, \"find\": \"eggs\", \"text\": \"Fresh?\"}]"),
       false, 0, 1, "", 1},
      {"formats refused and written",
       editList(anEdit(2, "else here", "more here"),
                "\"formats\": [{\"pid\": 0, \"find\": \"question\", \"add\": \"italic\"}, "
                "{\"pid\": 4, \"find\": \"Heading\", \"remove\": \"bold\"}, "
                "{\"pid\": 5, \"find\": \"already slanted\", \"add\": \"italic\"}, "
                "{\"pid\": 5, \"find\": \"phrase\", \"add\": \"sparkle\"}, "
                "{\"pid\": 2, \"find\": \"else\", \"add\": \"italic\"}, "
                "{\"pid\": 7, \"find\": \"cats\", \"add\": \"code\"}]"),
       false, 0, 0, "", 1},
      {"splits colliding and locating",
       editList(anEdit(0, "begins", "opens"),
                "\"splits\": [{\"pid\": 0, \"items\": [\"Every chapter\", \"a question.\"]}, "
                "{\"pid\": 3, \"items\": [\"eggs\", \"milk\", \"flour\"]}, "
                "{\"pid\": 7, \"items\": [\"cats\", \"birds\"]}, "
                "{\"pid\": 6, \"items\": [\"make\", \"test\"]}, "
                "{\"pid\": 3, \"items\": [\"nothing\"]}, "
                "{\"pid\": 3, \"items\": [\"eggs\", \"bread\"]}, "
                "{\"pid\": 3, \"items\": [\"eggs\", \"milk\", \"flour\"], \"note\": \"again\"}]"),
       false, 0, 0, "", 1},
      // The planned fixes past the budget are refused by apply, so the
      // forecast lists them and fails the batch.
      {"mechanical fixes over budget", editList(anEdit(0, "begins", "opens")), true, 1, 1, "", 1},
      {"a refused edit covers no fix", editList(anEdit(1, "colour of the centre", "colour of the centre")), true, 0, 1,
       "", 1},
      {"owed fixes", editList(anEdit(1, "colour of the centre", "colour of the middle")), true, 0, 3,
       "  pid 1 tovrel.consist.us-spelling: \"colour\" -> \"color\"", 1},
      {"a style override with a bad pid and a bad style",
       editList("", "\"styles\": [{\"pid\": 99, \"style\": \"No Such Style\"}]"), false, 0, 2,
       "styles[99] names \"No Such Style\", which is not a house style", 1},
      {"a style override with a bad pid", editList("", "\"styles\": [{\"pid\": 99, \"style\": \"P - Regular\"}]"),
       false, 0, 2, "styles[] names paragraph 99, which this chapter does not have", 1},
      {"a split the markup cannot take is refused alone",
       editList(anEdit(0, "begins", "opens"),
                "\"splits\": [{\"pid\": 8, \"items\": [\"owls\", \"hens\"]}, "
                "{\"pid\": 3, \"items\": [\"eggs\", \"milk\", \"flour\"]}]"),
       false, 0, 0, "", 1},
      // Set aside while reading, in list order among the judged ones.
      {"records without a required key",
       editList("{\"pid\": 0, \"find\": \"begins with\", \"replcae\": \"opens with\"}, " +
                    anEdit(2, "Nothing else", "Nothing more") + ", {\"pid\": 0, \"find\": \"a question\", \"replace\": null}",
                "\"comments\": [{\"pid\": 1, \"find\": \"grey\"}], \"formats\": [{\"find\": \"question\", "
                "\"add\": \"italic\"}], \"splits\": [{\"pid\": 3}]"),
       false, 0, 1, "", 1},
      {"a restyled paragraph meets the batch as restyled",
       editList(anEdit(2, "Nothing else here needs a change.", ""),
                "\"styles\": [{\"pid\": 2, \"style\": \"H2 - Heading\"}, {\"pid\": 3, \"style\": \"L - Bullets\"}], "
                "\"splits\": [{\"pid\": 3, \"items\": [\"eggs\", \"milk\"]}]"),
       false, 0, 1, "", 1},
  };
  std::vector<std::string> waiting;
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string edits = write("e" + std::to_string(i) + ".json", c.edits);
    const std::string o = path("out" + std::to_string(i++) + ".docx");
    Args check = {"check-edit", "--chapter", in, "--edits", edits, "--json",
                  c.mechanical ? "--mechanical" : "--mechanical=false"};
    Args apply = {"apply", "-i", in, "-o", o, "--edits", edits, "--json"};
    if (c.mechanical) apply.push_back("--mechanical");
    if (c.budget > 0) {
      for (Args* a : {&check, &apply}) a->insert(a->end(), {"--budget", std::to_string(c.budget)});
    }
    const int checkCode = run(check);
    EXPECT_EQ(checkCode, c.checkCode) << err.str() << out.str();
    auto forecast = base::json::Parse(out.str());
    ASSERT_TRUE(forecast.ok()) << out.str();
    EXPECT_EQ((*forecast)["pass"].get<bool>(), checkCode == 0);

    const int applyCode = run(apply);
    if (applyCode == 3 && err.str().find("the house-style pass is not available") != std::string::npos) {
      waiting.push_back(c.name);
      continue;
    }
    EXPECT_EQ(applyCode, c.applyCode) << err.str();
    if (applyCode <= 1) {
      auto written = base::json::Parse(out.str());
      ASSERT_TRUE(written.ok()) << out.str() << err.str();
      Refusals want = fromApply(*written), got = fromCheck(*forecast);
      // Apply refuses a comment once; the forecast lists it under each check
      // it fails.
      EXPECT_TRUE(within(want.comments, got.comments)) << got << want;
      EXPECT_EQ(distinctComments(got.comments), want.comments.size()) << got << want;
      got.comments.clear();
      want.comments.clear();
      EXPECT_EQ(got, want);
      continue;
    }
    // Apply stopped: the forecast names the reason it stopped for.
    EXPECT_NE(err.str().find(c.applyErr), std::string::npos) << err.str();
    if (applyCode == 3) {
      ASSERT_EQ((*forecast)["mechanicalOwed"].size(), 1u);
      EXPECT_EQ((*forecast)["mechanicalOwed"][0]["rule"], "tovrel.consist.us-spelling");
    } else {
      ASSERT_FALSE((*forecast)["stylesRejected"].empty());
      EXPECT_EQ((*forecast)["stylesRejected"][0]["reason"],
                c.applyErr.starts_with("styles[]") ? "pid_range" : "unknown_style");
    }
    EXPECT_FALSE(fs::exists(o));
  }
  if (!waiting.empty()) {
    std::string names;
    for (const std::string& n : waiting) names += " [" + n + "]";
    GTEST_SKIP() << "apply exits 3 on style overrides in this build (its house-style pass has not landed), so these "
                    "rows are not compared yet:" << names;
  }
}

// The same on real documents: the labelled edits of the gates (written
// against the committed documents, good and harmful, overlapping one
// another) as one edit list per document, judged alike by both commands.
TEST_F(CheckEditCommand, ForecastsWhatApplyDoesOnTheLabelledEdits) {
  std::ifstream file("../gates/testdata/labelled.tsv");
  ASSERT_TRUE(file) << "cannot read the labelled edits";
  std::map<std::string, std::vector<std::string>> byDoc;  // document -> edits as JSON
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#' || line.starts_with("doc\t")) continue;
    std::vector<std::string> c;
    for (size_t at = 0;;) {
      const size_t tab = line.find('\t', at);
      c.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    ASSERT_GE(c.size(), 8u) << line;
    // Only the documents whose edits need no unescaping are taken.
    if (line.find('\\') != std::string::npos) continue;
    Json e = Json::object();
    e["pid"] = std::stoll(c[1]);
    e["find"] = c[4];
    e["replace"] = c[5];
    if (!c[2].empty()) e["occurrence"] = std::stoll(c[2]);
    if (!c[3].empty()) e["intent"] = c[3];
    byDoc[c[0]].push_back(e.dump());
  }
  ASSERT_FALSE(byDoc.empty());
  int n = 0;
  size_t refused = 0, judged = 0;
  for (const auto& [doc, edits] : byDoc) {
    SCOPED_TRACE(doc);
    const std::string tag = std::to_string(n++);
    const std::string in = copy("../" + doc, "labelled" + tag + ".docx");
    std::string list;
    for (const std::string& e : edits) list += (list.empty() ? "" : ", ") + e;
    const std::string editsPath = write("labelled" + tag + ".json", editList(list));
    run({"check-edit", "--chapter", in, "--edits", editsPath, "--json", "--mechanical=false"});
    auto forecast = base::json::Parse(out.str());
    ASSERT_TRUE(forecast.ok()) << out.str() << err.str();
    // One of them holds tracked changes already: apply writes over them,
    // as check-edit reads it with them made.
    const int applyCode = run({"apply", "-i", in, "-o", path("labelled" + tag + "-out.docx"), "--edits", editsPath,
                               "--json", "--layer"});
    ASSERT_LE(applyCode, 1) << err.str();
    auto written = base::json::Parse(out.str());
    ASSERT_TRUE(written.ok()) << out.str() << err.str();
    const Refusals want = fromApply(*written), got = fromCheck(*forecast);
    EXPECT_EQ(got.edits, want.edits);
    refused += want.edits.size();
    judged += edits.size();
  }
  // Both sides of the set took part: some edits refused, others written.
  EXPECT_GT(refused, 100u);
  EXPECT_LT(refused, judged);
}

// A quotation nearly right (straight quote marks where the paragraph has
// curly ones; the paragraph after the one named) gets the same detail from
// check-edit as from apply, edits and comments alike, and the detail says
// what the paragraph has.
TEST_F(CheckEditCommand, ANearlyRightQuotationGetsApplysDetail) {
  const std::string in = write("in.docx", docx::testdoc::Package(docx::testdoc::MainPart(
                                              "<w:p><w:r><w:t>Setup comes first.</w:t></w:r></w:p>"
                                              "<w:p><w:r><w:t>You won\u2019t need the network.</w:t></w:r></w:p>")));
  const std::string edits =
      write("e.json", editList(anEdit(1, "won't need", "will not need") + ", " + anEdit(0, "the network", "a network"),
                               "\"comments\": [{\"pid\": 0, \"find\": \"won\u2019t\", \"text\": \"Why not?\"}]"));
  const std::vector<std::string> want = {
      "\"won't need\" does not appear in paragraph 1; it has \"won\u2019t need\", with curly quote marks where the "
      "quotation has straight ones: quote the paragraph exactly",
      "\"the network\" does not appear in paragraph 0; paragraph 1 holds it: set \"pid\" to 1",
      "\"won\u2019t\" does not appear in paragraph 0; paragraph 1 holds it: set \"pid\" to 1",
  };
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false", "--json"}), 1) << err.str();
  auto forecast = base::json::Parse(out.str());
  ASSERT_TRUE(forecast.ok()) << out.str();
  std::vector<std::string> forecastDetails;
  for (const Json& v : (*forecast)["verdicts"]) {
    for (const Json& c : v["checks"]) {
      if (c["name"] == "find_missing" && c["pass"] == false) forecastDetails.push_back(c["detail"].get<std::string>());
    }
  }
  for (const Json& c : (*forecast)["commentsRejected"]) forecastDetails.push_back(c["detail"].get<std::string>());
  EXPECT_EQ(forecastDetails, want);

  EXPECT_EQ(run({"apply", "-i", in, "-o", path("o.docx"), "--edits", edits, "--json"}), 1) << err.str();
  auto applied = base::json::Parse(out.str());
  ASSERT_TRUE(applied.ok()) << out.str();
  std::vector<std::string> applyDetails;
  for (const Json& r : (*applied)["rejected"]) applyDetails.push_back(r["detail"].get<std::string>());
  for (const Json& r : (*applied)["commentsRejected"]) applyDetails.push_back(r["detail"].get<std::string>());
  EXPECT_EQ(applyDetails, want);
}

TEST_F(CheckEditCommand, TextReport) {
  const std::string in = write("in.docx", batchDoc());
  const std::string edits = write(
      "e.json",
      editList(anEdit(0, "begins with", "opens with") + ", " + anEdit(42, "x", "y"),
               "\"comments\": [{\"pid\": 2, \"find\": \"absent\", \"text\": \"Where?\"}, "
               "{\"pid\": 2, \"find\": \"Nothing\", \"text\": \"Fine.\"}], "
               "\"formats\": [{\"pid\": 4, \"find\": \"Heading\", \"remove\": \"bold\"}], "
               "\"styles\": [{\"pid\": 5, \"style\": \"Heading 2\"}, {\"pid\": 1, \"style\": \"Nope\"}], "
               "\"splits\": [{\"pid\": 7, \"items\": [\"cats\", \"dogs\"]}]"));
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false"}), 1) << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str(),
            "edit 2 (paragraph 42) rejected:\n"
            "  quoted:      \"x\"\n"
            "  replacement: \"y\"\n"
            "  \u2717 pid_range: this chapter has no paragraph 42\n"
            "  \u2717 degenerate_find: the quotation is a single character (\"x\"), which identifies nothing\n"
            "\n"
            "1 of 2 edits passed the gates.\n"
            "comment (paragraph 2) rejected:\n"
            "  quoted: \"absent\"\n"
            "  \u2717 find_missing: \"absent\" does not appear in paragraph 2; quote the paragraph exactly\n"
            "\n"
            "1 of 2 comments can be anchored.\n"
            "format (paragraph 4) rejected:\n"
            "  quoted: \"Heading\"\n"
            "  \u2717 not_run_formatting: this text is formatted by its paragraph style, not by the run, so there "
            "is nothing here to remove. A heading is bold because it is a heading; change the paragraph's style "
            "instead\n"
            "\n"
            "0 of 1 formatting request can be anchored.\n"
            "style override (paragraph 1) rejected:\n"
            "  requested: \"Nope\"\n"
            "  \u2717 unknown_style: not a house style, its display name, or an alias the catalog knows; "
            "`tovrel-prose styles catalog` lists the catalog\n"
            "\n"
            "note: styles[5] \"Heading 2\" resolves to H2-Heading \u2014 the write will use that id.\n"
            "1 of 2 style overrides resolves.\n"
            "1 of 1 split passes.\n"
            "voice: the batch stays inside the copyedit bands\n");

  // With the mechanical plan (the default): an owed fix and a fix refused
  // for the budget, each under its own heading.
  const std::string owing =
      write("owe.json", editList(anEdit(1, "colour of the centre", "colour of the middle") + ", " +
                                 anEdit(0, "Every chapter", "Each chapter")));
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", owing, "--budget", "2"}), 1) << err.str();
  EXPECT_EQ(out.str(),
            "2 of 2 edits passed the gates.\n"
            "1 planned mechanical fix would be refused after the list's edits:\n"
            "  paragraph 1 (tovrel.consist.us-spelling) \u2014 budget_exceeded: this is applicable edit 3 of a "
            "2-edit budget\n"
            "    quoted: \"grey\"\n"
            "1 superseded mechanical fix is still needed after the batch's own edits \u2014 fold each into the "
            "edit that covers it:\n"
            "  pid 1 tovrel.consist.us-spelling: \"colour\" -> \"color\"\n"
            "voice: the batch stays inside the copyedit bands\n");

  // Comments alone: no edits, and the count line opens the report.
  const std::string comments =
      write("c.json", "{\"comments\": [{\"pid\": 2, \"find\": \"Nothing\", \"text\": \"Fine.\"}]}");
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", comments, "--mechanical=false"}), 0) << err.str();
  EXPECT_EQ(out.str(),
            "0 of 0 edits passed the gates.\n1 of 1 comment can be anchored.\n");

  // Two comments that fail to locate, the second echoing the first: three
  // refusals, the locate ones first, and each comment counted once.
  const std::string echo = "This sentence should be checked against the source before printing.";
  const std::string twice = write(
      "t.json", "{\"comments\": [{\"pid\": 2, \"find\": \"absent\", \"text\": \"" + echo +
                    "\"}, {\"pid\": 2, \"find\": \"missing\", \"text\": \"" + echo + "\"}]}");
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", twice, "--mechanical=false"}), 1) << err.str();
  EXPECT_EQ(out.str(),
            "0 of 0 edits passed the gates.\n"
            "comment (paragraph 2) rejected:\n"
            "  quoted: \"absent\"\n"
            "  \u2717 find_missing: \"absent\" does not appear in paragraph 2; quote the paragraph exactly\n"
            "\n"
            "comment (paragraph 2) rejected:\n"
            "  quoted: \"missing\"\n"
            "  \u2717 find_missing: \"missing\" does not appear in paragraph 2; quote the paragraph exactly\n"
            "\n"
            "comment (paragraph 2) rejected:\n"
            "  quoted: \"missing\"\n"
            "  \u2717 comment_echo: this comment repeats the one on paragraph 2 almost word for word; a reader "
            "hears a template. Say it once, or say something specific to this passage\n"
            "\n"
            "0 of 2 comments can be anchored.\n");
}

TEST_F(CheckEditCommand, JSONReport) {
  const std::string in = write("in.docx", batchDoc());
  // Every edit refused: no voice; the lists that are always written are
  // [], the counts of what the list does not hold are left out, and the
  // document's tracked changes are reported, none here.
  const std::string edits = write("e.json", editList(anEdit(42, "x", "y")));
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--json", "--mechanical=false"}), 1);
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  std::vector<std::string> keys;
  for (const auto& [k, v] : rep->items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"schema", "pass", "verdicts", "commentsRejected", "formatsRejected",
                                            "stylesRejected", "splitsRejected", "mechanicalOwed",
                                            "mechanicalRejected", "trackedChanges"}));
  EXPECT_EQ((*rep)["mechanicalRejected"], Json::array());
  EXPECT_EQ((*rep)["trackedChanges"]["applyStops"], false);
  EXPECT_EQ((*rep)["trackedChanges"]["detail"], in + " carries no tracked changes.");
  EXPECT_EQ((*rep)["schema"], "tovrel-zoror/verdicts@1");
  EXPECT_EQ((*rep)["pass"], false);

  // A full list: the counts count requests, not refusals; a resolved
  // alias is listed; the planned fixes past the budget are refused.
  const std::string full = write(
      "f.json", editList(anEdit(0, "begins with", "opens with"),
                         "\"comments\": [{\"pid\": 2, \"find\": \"Nothing\", \"text\": \"Fine.\"}], "
                         "\"formats\": [{\"pid\": 0, \"find\": \"question\", \"add\": \"italic\"}], "
                         "\"styles\": [{\"pid\": 5, \"style\": \"Heading 2\"}], "
                         "\"splits\": [{\"pid\": 7, \"items\": [\"cats\", \"dogs\"]}]"));
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", full, "--json", "--budget", "1"}), 1) << err.str();
  rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  keys.clear();
  for (const auto& [k, v] : rep->items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"schema", "pass", "verdicts", "commentsChecked", "commentsRejected",
                                            "formatsChecked", "formatsRejected", "stylesChecked", "stylesRejected",
                                            "stylesResolved", "splitsChecked", "splitsRejected", "mechanicalOwed",
                                            "mechanicalRejected", "voice", "trackedChanges"}));
  EXPECT_EQ((*rep)["verdicts"].size(), 1u);
  EXPECT_EQ((*rep)["verdicts"][0]["pass"], true);
  EXPECT_EQ((*rep)["mechanicalRejected"].size(), 3u);
  EXPECT_EQ((*rep)["mechanicalRejected"][0]["reason"], "budget_exceeded");
  EXPECT_EQ((*rep)["stylesResolved"][0], Json::parse(R"({"pid": 5, "style": "Heading 2", "resolvesTo": "H2-Heading"})"));

  // The verdicts are written one at a time into the report: laid out as
  // the whole tree would be, two levels in, passing and refused alike.
  const std::string several = write(
      "s.json", editList(anEdit(0, "begins with", "opens with") + ", " + anEdit(42, "x", "y") + ", " +
                         anEdit(2, "Nothing else", "\"Nothing\" else")));
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", several, "--json", "--mechanical=false"}), 1);
  rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  ASSERT_EQ((*rep)["verdicts"].size(), 3u);
  std::string want;
  for (char c : (*rep)["verdicts"].dump(2)) {
    want += c;
    if (c == '\n') want += "  ";
  }
  const std::string text = out.str();
  const size_t at = text.find("\n  \"verdicts\": ");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.substr(at + 15, want.size()), want);
  EXPECT_EQ(text.substr(at + 15 + want.size(), 3), ",\n ");
  EXPECT_EQ(text.back(), '\n');
}

// "pass" and the exit code: a batch whose edits all pass fails on any other
// refusal, whatever its kind.
TEST_F(CheckEditCommand, AnyRefusalFailsTheBatch) {
  const std::string in = write("in.docx", batchDoc());
  const std::string edit = anEdit(0, "begins with", "opens with");
  struct Case {
    std::string name, rest, key, reason;
  };
  const Case cases[] = {
      {"nothing refused", "", "", ""},
      {"a format names no valid change", "\"formats\": [{\"pid\": 2, \"find\": \"else\", \"add\": \"sparkle\"}]",
       "formatsRejected", "unknown_format"},
      {"a format over style formatting", "\"formats\": [{\"pid\": 4, \"find\": \"Heading\", \"remove\": \"bold\"}]",
       "formatsRejected", "not_run_formatting"},
      {"a split of one item", "\"splits\": [{\"pid\": 7, \"items\": [\"cats\"]}]", "splitsRejected", "split_scope"},
      {"a comment on missing text", "\"comments\": [{\"pid\": 2, \"find\": \"absent\", \"text\": \"Where?\"}]",
       "commentsRejected", "find_missing"},
      {"a style that does not resolve", "\"styles\": [{\"pid\": 2, \"style\": \"Nope\"}]", "stylesRejected",
       "unknown_style"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string edits = write("e.json", editList(edit, c.rest));
    const int want = c.key.empty() ? 0 : 1;
    EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false"}), want) << out.str();
    EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false", "--json"}), want);
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str();
    EXPECT_EQ((*rep)["pass"], c.key.empty());
    EXPECT_EQ((*rep)["verdicts"][0]["pass"], true);
    if (!c.key.empty()) {
      ASSERT_EQ((*rep)[c.key].size(), 1u);
      EXPECT_EQ((*rep)[c.key][0]["reason"], c.reason);
    }
  }
}

// An edit whose "replace" is misspelt, missing or null is refused by its
// place and key, never written as a deletion of its quotation; an explicit
// "" still deletes.
TEST_F(CheckEditCommand, AnEditWithoutReplaceIsRefusedNotADeletion) {
  const std::string in = write("in.docx", batchDoc());
  const std::string detail =
      "edit 1 of the edit list has no \"replace\"; a deletion is written \"replace\": \"\"";
  for (const std::string& edit : {std::string(R"({"pid": 0, "find": "begins with", "replcae": "opens with"})"),
                                  std::string(R"({"pid": 0, "find": "begins with"})"),
                                  std::string(R"({"pid": 0, "find": "begins with", "replace": null})")}) {
    SCOPED_TRACE(edit);
    const std::string edits = write("e.json", editList(edit));
    EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false"}), 1);
    EXPECT_NE(out.str().find("edit 1 (paragraph 0) rejected:\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  \u2717 missing_key: " + detail + "\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("0 of 1 edit passed the gates.\n"), std::string::npos) << out.str();

    const std::string o = path("out.docx");
    EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits}), 1);
    EXPECT_NE(out.str().find("paragraph 0 \u2014 missing_key: " + detail), std::string::npos) << out.str();
    // Nothing was written over the quotation, in either reading.
    for (const char* mode : {"accept", "reject"}) {
      if (!docx::testdoc::HaveTool("pandoc")) break;
      EXPECT_NE(clitest::PandocRead(o, mode).find("Every chapter begins with a question."), std::string::npos);
    }
  }
  // A record without "pid" names no paragraph, not paragraph 0: it is
  // named by its place in the list, and its JSON echo leaves the key out.
  {
    const std::string edits = write("e.json", editList(R"({"find": "begins with", "replace": "opens with"})"));
    EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false"}), 1);
    EXPECT_NE(out.str().find("edit 1 rejected:\n"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("paragraph 0"), std::string::npos) << out.str();
    EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false", "--json"}), 1);
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str();
    EXPECT_FALSE((*rep)["verdicts"][0]["edit"].contains("pid")) << out.str();
    EXPECT_EQ(run({"apply", "-i", in, "-o", path("p.docx"), "--edits", edits}), 1);
    EXPECT_NE(out.str().find("  missing_key: edit 1 of the edit list has no \"pid\"\n"), std::string::npos)
        << out.str();
  }
  // The one way to delete.
  const std::string edits = write("e.json", editList(anEdit(2, " else", "")));
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false"}), 0) << out.str();

  // apply stops on a style override it cannot read, as on one that names
  // no style; check-edit refuses it with the same words.
  const std::string style = write("s.json", editList("", R"("styles": [{"pid": 2, "Style ": "H2 - Heading"}])"));
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", style, "--mechanical=false", "--json"}), 1);
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  ASSERT_EQ((*rep)["stylesRejected"].size(), 1u);
  EXPECT_EQ((*rep)["stylesRejected"][0]["reason"], "missing_key");
  EXPECT_EQ((*rep)["stylesChecked"], 1);
  EXPECT_EQ(run({"apply", "-i", in, "-o", path("s.docx"), "--edits", style}), 2);
  EXPECT_EQ(err.str(), "tovrel-prose: note: " + style +
                           ": style override 1 has the key \"Style \", which names nothing the program reads, so it "
                           "was read past\ntovrel-prose: " +
                           style + ": style override 1 of the edit list has no \"style\"\n");
  EXPECT_FALSE(fs::exists(path("s.docx")));
}

// Bold with a formatting change of the default author's still pending.
std::string pendingBoldDoc() {
  return docx::testdoc::Package(docx::testdoc::MainPart(
      para(run("Bold words", "<w:b/><w:rPrChange w:id=\"5\" w:author=\"Tovrel CE\" w:date=\"2024-01-02T00:00:00Z\">"
                             "<w:rPr/></w:rPrChange>") +
           run(" stand in plain text."))));
}

// A first round's formatting change still pending: apply takes over its
// own author's and refuses another author's, and check-edit, given the
// same --author, forecasts the same.
TEST_F(CheckEditCommand, ForecastsTheAuthorApplyWillBeGiven) {
  const std::string in = write("in.docx", pendingBoldDoc());
  const std::string edits =
      write("e.json", editList("", R"("formats": [{"pid": 0, "find": "Bold words", "remove": "bold"}])"));
  struct {
    std::vector<std::string> author;
    int code;
  } cases[] = {{{}, 0}, {{"--author", "Tovrel CE"}, 0}, {{"--author", "Second Editor"}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.author.empty() ? "default" : c.author[1]);
    Args check = {"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false", "--json"};
    check.insert(check.end(), c.author.begin(), c.author.end());
    EXPECT_EQ(run(check), c.code) << out.str();
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str();
    const bool refused = !(*rep)["formatsRejected"].empty();
    EXPECT_EQ(refused, c.code == 1);
    if (refused) EXPECT_EQ((*rep)["formatsRejected"][0]["reason"], "pending_format_change");

    Args apply = {"apply", "-i", in, "-o", path("out.docx"), "--edits", edits, "--json"};
    apply.insert(apply.end(), c.author.begin(), c.author.end());
    run(apply);
    auto applied = base::json::Parse(out.str());
    ASSERT_TRUE(applied.ok()) << out.str() << err.str();
    EXPECT_EQ(!(*applied)["formatsRejected"].empty(), refused) << out.str();
  }
}

// Keys that name nothing are read past but named, with their place, on
// standard error and in both JSON reports.
TEST_F(CheckEditCommand, UnknownKeysAreNamed) {
  const std::string in = write("in.docx", batchDoc());
  const std::string edits =
      write("e.json", R"({"edits": [{"pid": 0, "find": "begins", "replace": "opens", "occurence": 1}],
                          "coments": [{"pid": 0, "find": "question", "text": "Why?"}]})");
  const std::string notes =
      "tovrel-prose: note: " + edits +
      ": the top level has the key \"coments\", which names nothing the program reads, so it was read past\n"
      "tovrel-prose: note: " + edits +
      ": edit 1 has the key \"occurence\", which names nothing the program reads, so it was read past\n";
  const std::string keys = R"([{"key":"coments"},{"list":"edits","number":1,"key":"occurence"}])";
  for (Args args : {Args{"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false", "--json"},
                    Args{"apply", "-i", in, "-o", path("out.docx"), "--edits", edits, "--json"}}) {
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(run(args), 0) << err.str();
    // apply assembles the rule set, and says which decisions it read.
    EXPECT_EQ(err.str(), args[0] == "apply" ? notes + noDecisions() : notes);
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str();
    EXPECT_EQ((*rep)["unknownKeys"].dump(), keys);
  }
  // A list with every key known carries no such key.
  const std::string clean = write("c.json", editList(anEdit(0, "begins", "opens")));
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", clean, "--mechanical=false", "--json"}), 0);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str().find("unknownKeys"), std::string::npos);
}

// Comment refusals by check, each group in comment order: those that do not
// locate, those under an edit, then the echoes.
TEST_F(CheckEditCommand, CommentRefusalsByCheck) {
  const std::string in = write("in.docx", batchDoc());
  const std::string echo = "This sentence should be checked against the source before printing.";
  const std::string edits = write(
      "e.json", editList(anEdit(0, "begins with", "opens with"),
                         "\"comments\": [{\"pid\": 2, \"find\": \"absent\", \"text\": \"" + echo + "\"}, "
                         "{\"pid\": 0, \"find\": \"begins\", \"text\": \"Tense?\"}, "
                         "{\"pid\": 2, \"find\": \"missing\", \"text\": \"" + echo + "\"}, "
                         "{\"pid\": 1, \"find\": \"we think\", \"text\": \"" + echo + "\"}, "
                         "{\"pid\": 2, \"find\": \"Nothing\", \"text\": \"Fine.\"}]"));
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false", "--json"}), 1) << err.str();
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  std::vector<std::string> got;
  for (const Json& r : (*rep)["commentsRejected"]) {
    got.push_back(r["comment"]["find"].get<std::string>() + " " + r["reason"].get<std::string>());
  }
  EXPECT_EQ(got, (std::vector<std::string>{"absent find_missing", "missing find_missing",
                                           "begins comment_under_edit", "missing comment_echo",
                                           "we think comment_echo"}));
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false"}), 1);
  EXPECT_NE(out.str().find("\n1 of 5 comments can be anchored.\n"), std::string::npos) << out.str();
}

// The voice advisory measures the list's edits that pass, never the planned
// fixes: with no edit passing there is none, in either form.
TEST_F(CheckEditCommand, VoiceOfTheListsPassingEdits) {
  const std::string ch = write(
      "ch.json",
      R"({"schema":"tovrel-zoror/chapter@1","paragraphs":[)"
      R"({"pid":0,"tag":"P","text":"He jumped off of the wall and we cheered each time.","editable":true},)"
      R"({"pid":1,"tag":"P","text":"Nothing else here needs a change.","editable":true}]})");
  // The plan fixes "off of"; the list edits paragraph 1 word for word.
  const std::string passing = write("p.json", editList(anEdit(1, "Nothing else", "Nothing more")));
  for (const char* mech : {"--mechanical=true", "--mechanical=false"}) {
    SCOPED_TRACE(mech);
    EXPECT_EQ(run({"check-edit", "--chapter", ch, "--edits", passing, "--json", mech}), 0) << err.str();
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str();
    ASSERT_TRUE(rep->contains("voice"));
    EXPECT_EQ((*rep)["voice"]["before"]["words"], 17);
    EXPECT_EQ((*rep)["voice"]["after"]["words"], 17);
  }
  const std::string refused = write("r.json", editList(anEdit(42, "x", "y")));
  EXPECT_EQ(run({"check-edit", "--chapter", ch, "--edits", refused, "--json"}), 1) << err.str();
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_FALSE(rep->contains("voice"));
  EXPECT_EQ(run({"check-edit", "--chapter", ch, "--edits", refused}), 1);
  EXPECT_EQ(out.str().find("voice"), std::string::npos) << out.str();
}

TEST_F(CheckEditCommand, FailuresAndTheReportFile) {
  const std::string in = write("in.docx", batchDoc());
  const std::string edits = write("e.json", editList(anEdit(42, "x", "y")));
  // The profile matters only to the mechanical plan.
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false", "--profile", "nope"}), 1);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--profile", "nope"}), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str().rfind("tovrel-prose: ", 0), 0u);
  EXPECT_EQ(run({"check-edit", "--chapter", in}), 2);
  EXPECT_EQ(err.str(), "tovrel-prose: check-edit needs both --chapter and --edits\n");
  EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--fail-on", "never"}), 2);
  // Standard input read to its end for the chapter leaves the edit list
  // nothing.
  setStdin("{\"schema\": \"tovrel-zoror/chapter@1\", \"paragraphs\": []}");
  EXPECT_EQ(run({"check-edit", "--chapter", "-", "--edits", "-"}), 3);
  EXPECT_EQ(out.str(), "");

  // "-o" fills the file with the whole report, also on exit 1.
  const std::string rep = path("report.txt");
  for (const Args& o : {Args{"-o", rep}, Args{"-o=" + rep}}) {
    Args args = {"check-edit", "--chapter", in, "--edits", edits, "--mechanical=false"};
    args.insert(args.end(), o.begin(), o.end());
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(read(rep).rfind("edit 1 (paragraph 42) rejected:\n", 0), 0u) << read(rep);
    fs::remove(rep);
  }
}

// No report replaces an input, however spelled: the chapter, the edit
// list, the profile and decisions file the mechanical plan reads, and the
// document a chapter JSON was extracted from.
TEST_F(CheckEditCommand, NoReportReplacesAnInput) {
  fs::create_directories(dir() / "book");
  fs::create_directories(dir() / "sub");
  const std::string doc = write("book/in.docx", batchDoc());
  auto d = docx::Open(doc);
  ASSERT_TRUE(d.ok());
  auto ch = chapter::Extract(d->get());
  ASSERT_TRUE(ch.ok());
  const std::string chJSON = write("ch.json", *ch->Save());
  const std::string edits = write("e.json", editList(anEdit(0, "begins", "opens")));
  const std::string profile = write("house.yml", "name: house\nrules: {}\n");
  auto spell = [&](const std::string& p) { return (dir() / "sub" / ".." / fs::relative(p, dir())).string(); };
  struct Case {
    std::string name, chapter, o;
    Args more;
  };
  const Case cases[] = {
      {"over the chapter", doc, spell(doc), {}},
      {"over the chapter JSON", chJSON, spell(chJSON), {}},
      {"over the edit list", doc, spell(edits), {}},
      {"over the profile", doc, spell(profile), {"--profile", profile}},
      {"over the decisions file", doc, path("book/tovrel-book.yml"), {}},
      {"over the document a chapter JSON names", chJSON, spell(doc), {}},
      {"over that document's decisions file", chJSON, path("book/tovrel-book.yml"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = read(c.o);
    Args args = {"check-edit", "--chapter", c.chapter, "--edits", edits, "-o", c.o};
    args.insert(args.end(), c.more.begin(), c.more.end());
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(err.str(), kSameFile);
    EXPECT_EQ(read(c.o), before);
  }
}

// Apply reads the decisions file beside the document, not beside the
// chapter JSON; so does the forecast. And from chapter JSON the refusals
// only the document's runs and revisions can give are not forecast.
TEST_F(CheckEditCommand, ChapterJSONNamesTheDocument) {
  fs::create_directories(dir() / "book");
  const std::string doc = write("book/in.docx", batchDoc());
  auto d = docx::Open(doc);
  ASSERT_TRUE(d.ok());
  auto ch = chapter::Extract(d->get());
  ASSERT_TRUE(ch.ok());
  const std::string chJSON = write("ch.json", *ch->Save());
  const std::string edits =
      write("e.json", editList(anEdit(0, "begins", "opens"),
                               "\"formats\": [{\"pid\": 4, \"find\": \"Heading\", \"remove\": \"bold\"}]"));
  write("book/tovrel-book.yml", "schema: not-a-book\n");
  EXPECT_EQ(run({"check-edit", "--chapter", chJSON, "--edits", edits}), 3);
  EXPECT_NE(err.str().find("tovrel-book.yml"), std::string::npos) << err.str();
  EXPECT_EQ(run({"apply", "-i", doc, "-o", path("o.docx"), "--edits", edits, "--mechanical"}), 3);
  fs::remove(dir() / "book" / "tovrel-book.yml");

  EXPECT_EQ(run({"check-edit", "--chapter", chJSON, "--edits", edits, "--json"}), 0) << err.str();
  auto fromJSON = base::json::Parse(out.str());
  ASSERT_TRUE(fromJSON.ok());
  EXPECT_TRUE((*fromJSON)["formatsRejected"].empty());
  EXPECT_EQ(run({"check-edit", "--chapter", doc, "--edits", edits, "--json"}), 1) << err.str();
  auto fromDoc = base::json::Parse(out.str());
  ASSERT_TRUE(fromDoc.ok());
  ASSERT_EQ((*fromDoc)["formatsRejected"].size(), 1u);
  EXPECT_EQ((*fromDoc)["formatsRejected"][0]["reason"], "not_run_formatting");
}

// From chapter JSON the document's runs and tracked changes cannot be
// read: each format request and split that gets as far as those checks is
// said to be unchecked, in both reports, with the codes apply may still
// give it, and is not counted as refused. From the .docx the same requests
// are judged in full.
TEST_F(CheckEditCommand, WhatChapterJSONCannotCheckIsSaid) {
  const std::string doc = write("in.docx", batchDoc());
  auto d = docx::Open(doc);
  ASSERT_TRUE(d.ok());
  auto ch = chapter::Extract(d->get());
  ASSERT_TRUE(ch.ok());
  const std::string chJSON = write("ch.json", *ch->Save());
  const std::string edits = write(
      "e.json", editList("",
                         "\"formats\": [{\"pid\": 5, \"find\": \"already slanted\", \"add\": \"italic\"}, "
                         "{\"pid\": 4, \"find\": \"Heading\", \"remove\": \"bold\"}, "
                         "{\"pid\": 2, \"find\": \"else\", \"add\": \"sparkle\"}, "
                         "{\"pid\": 7, \"find\": \"cats\", \"add\": \"code\"}], "
                         "\"splits\": [{\"pid\": 3, \"items\": [\"eggs\", \"milk\", \"flour\"]}]"));
  const std::string tail =
      " can only be read from the document; --chapter names chapter JSON, so give it the .docx for the full forecast";
  struct Unchecked {
    std::string find;
    std::vector<std::string> codes;
    std::string detail;
  };
  const std::vector<Unchecked> want = {
      {"already slanted", {"already_formatted"}, "whether any quoted run is not italic yet" + tail},
      {"Heading", {"not_run_formatting"},
       "whether the quoted text is bold in its own runs, not only through its paragraph style," + tail},
      {"cats", {"already_formatted", "no_styles_part"},
       "whether any quoted run still lacks the code character style, and whether the document can hold that style," +
           tail},
  };
  const std::string splitDetail =
      "whether the paragraph carries tracked changes, and whether its markup (a link, field, content control or "
      "equation) can be cut where the items start and the separators go," + tail;

  EXPECT_EQ(run({"check-edit", "--chapter", chJSON, "--edits", edits, "--json", "--mechanical=false"}), 1)
      << err.str();
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  ASSERT_EQ((*rep)["formatsRejected"].size(), 1u);  // only what the chapter shows
  EXPECT_EQ((*rep)["formatsRejected"][0]["reason"], "unknown_format");
  ASSERT_EQ((*rep)["formatsUnchecked"].size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Json& u = (*rep)["formatsUnchecked"][i];
    EXPECT_EQ(u["format"]["find"], want[i].find);
    EXPECT_EQ(u["unchecked"], Json(want[i].codes));
    EXPECT_EQ(u["detail"], want[i].detail);
  }
  ASSERT_EQ((*rep)["splitsUnchecked"].size(), 1u);
  EXPECT_EQ((*rep)["splitsUnchecked"][0]["split"]["pid"], 3);
  EXPECT_EQ((*rep)["splitsUnchecked"][0]["unchecked"],
            Json(std::vector<std::string>{"split_on_revised_paragraph", "protected_span"}));
  EXPECT_EQ((*rep)["splitsUnchecked"][0]["detail"], splitDetail);
  EXPECT_EQ((*rep)["splitsRejected"], Json::array());
  // Nor does it say whether the document carries tracked changes, on which
  // apply stops; the forecast says it could not check, and passes over it.
  const Json tracked = (*rep)["trackedChanges"];
  EXPECT_EQ(tracked["checked"], false);
  EXPECT_FALSE(tracked.contains("structural"));
  EXPECT_EQ(tracked["applyStops"], false);
  EXPECT_EQ(tracked["detail"],
            "not checked: chapter JSON does not record whether " + doc +
                " carries tracked changes. On a document that does, apply stops (exit 3) unless given --accept, or "
                "--layer where they do not change its structure; give check-edit the .docx to know.");

  EXPECT_EQ(run({"check-edit", "--chapter", chJSON, "--edits", edits, "--mechanical=false"}), 1);
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("tracked changes: " + tracked["detail"].get<std::string>() + "\n\n", 0), 0u) << text;
  EXPECT_NE(text.find("format (paragraph 5) not checked against the document:\n  quoted: \"already slanted\"\n"
                      "  ? already_formatted: " + want[0].detail + "\n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n3 of 4 formatting requests can be anchored; 3 not checked against the document's runs.\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("split on paragraph 3 not checked against the document \u2014 split_on_revised_paragraph, "
                      "protected_span: " + splitDetail + "\n1 of 1 split passes the chapter's checks; 1 not checked "
                      "against the document.\n"),
            std::string::npos)
      << text;

  // The document shows the runs: two of the three are refused, nothing is
  // left unchecked, and the split passes outright.
  EXPECT_EQ(run({"check-edit", "--chapter", doc, "--edits", edits, "--json", "--mechanical=false"}), 1);
  rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  std::vector<std::string> got;
  for (const Json& r : (*rep)["formatsRejected"]) got.push_back(r["reason"]);
  EXPECT_EQ(got, (std::vector<std::string>{"unknown_format", "already_formatted", "not_run_formatting"}));
  EXPECT_FALSE(rep->contains("formatsUnchecked"));
  EXPECT_FALSE(rep->contains("splitsUnchecked"));
  EXPECT_EQ((*rep)["trackedChanges"]["detail"], doc + " carries no tracked changes.");
  EXPECT_EQ(run({"check-edit", "--chapter", doc, "--edits", edits, "--mechanical=false"}), 1);
  EXPECT_EQ(out.str().find("not checked"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\n1 of 1 split passes.\n"), std::string::npos) << out.str();
}

// A series whose second item is a tracked insertion, then a plain
// paragraph: tracked changes that leave the structure alone.
std::string insertionDoc() {
  return docx::testdoc::Package(docx::testdoc::MainPart(
      "<w:p>" + run("You need: eggs, ") + "<w:ins w:id=\"7\" w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\">" +
      run("milk, ") + "</w:ins>" + run("and flour.") + "</w:p>" + para(run("Another paragraph to edit."))));
}

// A deleted paragraph mark joining paragraphs 0 and 1, then a plain one: a
// change to the structure, which accepting renumbers.
std::string mergingDoc() {
  return docx::testdoc::Package(docx::testdoc::MainPart(
      "<w:p><w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"A\"/></w:rPr></w:pPr>" + run("First half ") + "</w:p>" +
      para(run("and the rest.")) + para(run("A second paragraph stays."))));
}

// A deleted mark joining two paragraphs that say nearly the same, then a
// plain one: a quotation of either occurs twice once they are one.
std::string twinDoc() {
  return docx::testdoc::Package(docx::testdoc::MainPart(
      "<w:p><w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"A\"/></w:rPr></w:pPr>" + run("Use the tool here. ") +
      "</w:p>" + para(run("Use the tool there.")) + para(run("Nothing else."))));
}

// Apply stops on a document that already carries tracked changes unless
// given --accept, or --layer where they leave the structure alone; and
// --accept renumbers the paragraphs it merges, carrying the list's pids,
// which name the document as it is, to the accepted one. check-edit given the same
// flag forecasts the same run: the batch does not pass where apply stops,
// and where apply goes on it refuses what apply refuses, on the document
// as it is (--layer) or as accepted (--accept). Both reports say which.
TEST_F(CheckEditCommand, TrackedChangesForecastWhatApplyDoes) {
  const std::string ins = write("ins.docx", insertionDoc());
  const std::string merge = write("merge.docx", mergingDoc());
  const std::string plain = write("plain.docx", batchDoc());
  const std::string series = write(
      "series.json", editList(anEdit(1, "Another", "One more"),
                              "\"splits\": [{\"pid\": 0, \"items\": [\"eggs\", \"milk\", \"flour\"]}]"));
  // Written against the merging document as it is: "A second" is pid 2.
  const std::string asIs = write("asis.json", editList(anEdit(2, "stays", "remains")));
  const std::string split = write(
      "split.json", editList("", "\"splits\": [{\"pid\": 2, \"items\": [\"A second\", \"paragraph stays.\"]}]"));
  // Every kind of record on the joined paragraphs of the twin document:
  // the edit and the comment of pid 1 land on the second sentence, a
  // quotation pid 0 never held is refused, so is a split of a joined
  // paragraph and a style of one joined away.
  const std::string twin = write("twin.docx", twinDoc());
  const std::string twinEdits = write(
      "twin.json",
      editList(anEdit(1, "Use the tool", "Use the device") + ", " + anEdit(0, "there", "over there") + ", " +
                   anEdit(2, "else", "more"),
               "\"comments\": [{\"pid\": 1, \"find\": \"there\", \"text\": \"Where?\"}], "
               "\"formats\": [{\"pid\": 0, \"find\": \"here\", \"add\": \"italic\"}], "
               "\"splits\": [{\"pid\": 1, \"items\": [\"Use\", \"the tool\"]}]"));
  const std::string twinStyle =
      write("twinstyle.json", editList("", "\"styles\": [{\"pid\": 0, \"style\": \"P - Regular\"}]"));
  const std::string plainEdits = write("plain.json", editList(anEdit(0, "begins", "opens")));
  struct Case {
    std::string name, doc, edits, flag;
    int applyCode;            // 2 and 3: apply stops before writing
    bool reported = true;     // the report carries "trackedChanges"
    bool structural = false;
    bool renumbered = false;
  };
  const Case cases[] = {
      {"an insertion, neither flag", ins, series, "", 3},
      {"an insertion, accepted", ins, series, "--accept", 0},
      // The split meets the insertion, pending, and is refused.
      {"an insertion, layered", ins, series, "--layer", 0},
      {"a merge, neither flag", merge, asIs, "", 3, true, true},
      {"a merge, layered", merge, asIs, "--layer", 3, true, true},
      // Paragraph 2 is paragraph 1 once the merge is accepted.
      {"a merge, accepted", merge, asIs, "--accept", 0, true, true, true},
      {"a merge accepted under a split by number", merge, split, "--accept", 0, true, true, true},
      {"joined twins, accepted", twin, twinEdits, "--accept", 1, true, true, true},
      // The house-style pass stops on a style it cannot place.
      {"a style of a paragraph joined away", twin, twinStyle, "--accept", 2, true, true, true},
      {"no tracked changes", plain, plainEdits, "--layer", 0, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string o = path("out" + std::to_string(i++) + ".docx");
    Args check = {"check-edit", "--chapter", c.doc, "--edits", c.edits, "--mechanical=false", "--json"};
    Args apply = {"apply", "-i", c.doc, "-o", o, "--edits", c.edits, "--json"};
    if (!c.flag.empty()) {
      check.push_back(c.flag);
      apply.push_back(c.flag);
    }
    const int checkCode = run(check);
    auto forecast = base::json::Parse(out.str());
    ASSERT_TRUE(forecast.ok()) << out.str() << err.str();
    EXPECT_EQ((*forecast)["pass"].get<bool>(), checkCode == 0);
    ASSERT_TRUE(forecast->contains("trackedChanges")) << out.str();
    const Json tc = forecast->value("trackedChanges", Json::object());
    if (c.reported) {
      EXPECT_EQ(tc["checked"], true);
      EXPECT_EQ(tc["structural"], c.structural);
      EXPECT_EQ(tc["accepted"], c.flag == "--accept");
      EXPECT_EQ(tc.value("renumbered", false), c.renumbered);
      // The tracked changes stop apply; the style is a refusal of its own.
      EXPECT_EQ(tc["applyStops"], c.applyCode >= 2 && c.edits != twinStyle);
      const std::string detail = tc["detail"];
      EXPECT_NE(detail.find(c.flag == "--accept" ? "made on the document as accepted" : "made on the document as it is"),
                std::string::npos)
          << detail;
      // The text report opens with the same sentence.
      Args text(check.begin(), check.end());
      text.erase(std::find(text.begin(), text.end(), "--json"));
      EXPECT_EQ(run(text), checkCode);
      EXPECT_EQ(out.str().rfind("tracked changes: " + detail + "\n\n", 0), 0u) << out.str();
    }

    const int applyCode = run(apply);
    EXPECT_EQ(applyCode, c.applyCode) << err.str();
    if (applyCode >= 2) {
      EXPECT_EQ(checkCode, 1);
      EXPECT_FALSE(fs::exists(o));
      if (c.edits == twinStyle) {
        // Forecast as a refusal of the style, which apply stops on.
        ASSERT_EQ((*forecast)["stylesRejected"].size(), 1u) << forecast->dump();
        EXPECT_EQ((*forecast)["stylesRejected"][0]["reason"], "paragraph_merged");
        EXPECT_EQ((*forecast)["stylesRejected"][0]["style"]["pid"], 0);
        EXPECT_NE(err.str().find("styles[] names paragraph 0"), std::string::npos) << err.str();
        continue;
      }
      EXPECT_NE(tc.value("detail", "").find("(exit " + std::to_string(applyCode) + ")"), std::string::npos)
          << tc.dump();
      continue;
    }
    auto written = base::json::Parse(out.str());
    ASSERT_TRUE(written.ok()) << out.str() << err.str();
    const Refusals want = fromApply(*written), got = fromCheck(*forecast);
    EXPECT_EQ(got, want);
    EXPECT_EQ(checkCode, want == Refusals{} ? 0 : 1);
    if (c.edits == twinEdits) {
      // Each refusal names its record as written, for the reason it has.
      std::vector<std::pair<int64_t, std::string>> reasons;
      for (const char* key : {"rejected", "commentsRejected", "formatsRejected", "splitsRejected"}) {
        for (const Json& r : (*written).value(key, Json::array())) {
          Json rec;
          for (const char* kind : {"edit", "comment", "format", "split"}) {
            if (r.contains(kind)) rec = r[kind];
          }
          reasons.emplace_back(rec["pid"].get<int64_t>(), r["reason"].get<std::string>());
        }
      }
      EXPECT_EQ(reasons, (std::vector<std::pair<int64_t, std::string>>{
                             {0, "find_missing"}, {1, "paragraph_merged"}}))
          << written->dump();
      EXPECT_EQ((*written)["applied"], 2);
      EXPECT_EQ((*written)["formatsApplied"], 1);
      EXPECT_EQ((*written)["commentsApplied"], 1);
    }
  }

  // The two flags contradict each other, as in apply.
  EXPECT_EQ(run({"check-edit", "--chapter", ins, "--edits", series, "--accept", "--layer"}), 2);
  EXPECT_EQ(err.str(),
            "tovrel-prose: --layer and --accept contradict each other: one keeps the existing revisions pending, the "
            "other resolves them\n");
}

// Two paragraphs that run a series inline, the second closing on ", etc.",
// which the mechanical plan fixes.
std::string seriesDoc() {
  return docx::testdoc::Package(
      docx::testdoc::MainPart(para(run("You need: eggs, milk, and flour.")) +
                              para(run("A cache can hold: session data, rendered pages, query results, etc."))));
}

// A split refused for a collision names the change it collides with. A
// mechanical fix the plan adds, which the user never wrote, is named by
// its rule and quotation with the two ways on, alike in check-edit and in
// apply --mechanical; switching its rule off lets the split through.
TEST_F(CheckEditCommand, SplitCollisionNamesTheChange) {
  const std::string in = write("in.docx", seriesDoc());
  // The fix the plan makes in paragraph 1, as review lists it.
  const std::string mech = path("mech.json");
  ASSERT_LE(run({"review", "-i", in, "--mech", mech}), 1) << err.str();
  auto plan = base::json::Parse(read(mech));
  ASSERT_TRUE(plan.ok());
  Json fix;
  for (const Json& e : (*plan)["edits"]) {
    if (e["pid"] == 1 && !fix.is_object()) fix = e;  // the first one touches first
  }
  ASSERT_TRUE(fix.is_object()) << read(mech);
  const std::string rule = fix["rule"];

  const std::string why = "a split reshapes the paragraph, so it must have it to itself";
  const std::string split0 = "{\"pid\": 0, \"items\": [\"eggs\", \"milk\", \"flour\"]}";
  struct Case {
    std::string name, rest, detail;
  };
  const Case cases[] = {
      {"an edit", "\"edits\": [" + anEdit(0, "milk", "cream") + "], \"splits\": [" + split0 + "]",
       "the edit of \"milk\" in this batch touches the same paragraph; " + why +
           ". Make one of the two in a later run, on the output once its tracked changes are accepted"},
      {"a comment", "\"edits\": [], \"comments\": [{\"pid\": 0, \"find\": \"flour\", \"text\": \"Which?\"}], "
                    "\"splits\": [" + split0 + "]",
       "the comment anchored on \"flour\" in this batch touches the same paragraph; " + why +
           ". Anchor the comment elsewhere, or make one of the two in a later run"},
      {"a format", "\"edits\": [], \"formats\": [{\"pid\": 0, \"find\": \"eggs\", \"add\": \"italic\"}], "
                   "\"splits\": [" + split0 + "]",
       "the format request on \"eggs\" in this batch touches the same paragraph; " + why +
           ". Make one of the two in a later run"},
      {"an earlier split", "\"edits\": [], \"splits\": [" + split0 + ", " + split0 + "]",
       "an earlier split in this batch already reshapes this paragraph; a paragraph is split once per batch, so put "
       "all of its items in one split"},
      {"a planned fix",
       "\"edits\": [], \"splits\": [{\"pid\": 1, \"items\": [\"session data\", \"rendered pages\", "
       "\"query results, etc.\"]}]",
       base::Sprintf("the mechanical fix %s planned for this paragraph (%q \u2192 %q) touches it too; %s. Leave the "
                     "fix out of this run with --off %s, or split the paragraph in a later run, on the output once "
                     "its tracked changes are accepted",
                     rule, fix["find"].get<std::string>(), fix["replace"].get<std::string>(), why, rule)},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string edits = write("e" + std::to_string(i++) + ".json", "{" + c.rest + "}");
    EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--json"}), 1) << err.str();
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str();
    ASSERT_EQ((*rep)["splitsRejected"].size(), 1u) << out.str();
    EXPECT_EQ((*rep)["splitsRejected"][0]["reason"], "split_collision");
    EXPECT_EQ((*rep)["splitsRejected"][0]["detail"], c.detail);
    // Apply, with the plan as check-edit forecast it, refuses it alike.
    EXPECT_LE(run({"apply", "-i", in, "-o", path("o.docx"), "--edits", edits, "--mechanical", "--json"}), 1)
        << err.str();
    auto applied = base::json::Parse(out.str());
    ASSERT_TRUE(applied.ok()) << out.str() << err.str();
    ASSERT_EQ((*applied)["splitsRejected"].size(), 1u) << out.str();
    EXPECT_EQ((*applied)["splitsRejected"][0]["detail"], c.detail);
    fs::remove(path("o.docx"));
    if (c.name == "a planned fix") {
      EXPECT_EQ(run({"check-edit", "--chapter", in, "--edits", edits, "--off", rule}), 0) << out.str();
      EXPECT_EQ(run({"apply", "-i", in, "-o", path("o.docx"), "--edits", edits, "--mechanical", "--off", rule,
                     "--json"}),
                0)
          << err.str();
      applied = base::json::Parse(out.str());
      ASSERT_TRUE(applied.ok());
      EXPECT_EQ((*applied)["splitsApplied"], 1);
    }
  }
}

}  // namespace
}  // namespace cli
