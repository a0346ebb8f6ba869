/*
 * Runs the `review` command in process on a sample document, hand-built Word packages and chapter
 * JSON, and checks its exit code, text report, JSON bundle and side files. A test writes its input
 * with the fixture's helpers, calls run(), then compares the returned code with the text in `out`
 * and `err`; these hold the latest run alone, so a result needed later is copied out before the
 * next run. Across the tests 0 means nothing blocks, 1 means findings or notes block, 2 means a
 * refused command line and 3 means a failed read or write. Since the text report is long, helpers
 * match selected whole lines in order, or the order of the bundle's top-level keys.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/jsonparse.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "cli/clitest.h"
#include "docx/testing.h"

namespace cli {
namespace {

using clitest::kSample;

using ReviewCommand = clitest::Captured;

// The lines of `text`, without their line feeds.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  // Steps from one line feed to the next, so blank lines come out as empty strings: "a\n\nb" gives
  // "a", "" and "b".
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    out.push_back(text.substr(at, nl - at));
  }
  // Text after the last feed counts as a line only when there is some, so "a\nb\n" gives two lines
  // and not a third, empty one.
  if (at < text.size()) out.push_back(text.substr(at));
  return out;
}

// Expects every line of `want` among the lines of `text`, in that order.
void expectLinesInOrder(const std::string& text, const std::vector<std::string>& want) {
  const std::vector<std::string> got = lines(text);
  // One index runs forward through the report for the whole list. Lines that `want` leaves out may
  // stand between the matches, but a line already passed cannot match again.
  size_t i = 0;
  for (const std::string& w : want) {
    while (i < got.size() && got[i] != w) ++i;
    EXPECT_LT(i, got.size()) << "missing or out of order: " << w << "\nin:\n" << text;
    // Once a line is missing the index is at the end and all later ones would fail too, so one
    // failure is reported.
    if (i == got.size()) return;
    // Steps past the match, so a line listed twice in `want` must also appear twice in the text.
    ++i;
  }
}

// The top-level keys of a JSON object written with two-space indentation.
std::vector<std::string> topKeys(const std::string& json) {
  std::vector<std::string> keys;
  for (const std::string& l : lines(json)) {
    // A top-level key sits behind exactly two spaces and a quote; deeper lines have a space in the
    // third column and are skipped. For `  "input": "x"` the key starts at 3, the next quote is at
    // 8, and the five characters between them are taken. The order of the text is kept, so callers
    // check key order as well.
    if (l.size() > 3 && l.rfind("  \"", 0) == 0) keys.push_back(l.substr(3, l.find('"', 3) - 3));
  }
  return keys;
}

// The rest of the note after the count and the optional author, which is why it opens with a full
// stop. The %s takes the input path. This wording speaks of one comment; the next constant is its
// plural.
const char kOneCommentTail[] =
    ". Read it before you write anything — `tovrel-prose comments -i %s`. It is a review already in "
    "progress, and a copyedit that has not read it will repeat its asks or contradict it.";

const char kCommentTail[] =
    ". Read them before you write anything — `tovrel-prose comments -i %s`. They are a review already in "
    "progress, and a copyedit that has not read them will repeat their asks or contradict them.";

// A styled two-paragraph document with two comments; `author` names both
// (empty: no author attribute).
std::string commented(const std::string& author) {
  using docx::testdoc::kDecl;
  const std::string w = std::string(docx::xml::kMainNamespace);
  // Carries its own leading space, so an empty author leaves the attribute out altogether instead
  // of writing one with an empty value.
  const std::string by = author.empty() ? "" : " w:author=\"" + author + "\"";
  // The ids 1 and 2 tie the ranges in the body to the entries in word/comments.xml, so they have
  // to agree in both parts. The two paragraphs hold 3 and 2 words, the 5 prose words that the
  // report is expected to count.
  return docx::testdoc::Package(
      docx::testdoc::MainPart("<w:p><w:pPr><w:pStyle w:val=\"BodyText\"/></w:pPr>"
                              "<w:commentRangeStart w:id=\"1\"/><w:r><w:t>Plain words here.</w:t></w:r>"
                              "<w:commentRangeEnd w:id=\"1\"/></w:p>"
                              "<w:p><w:pPr><w:pStyle w:val=\"BodyText\"/></w:pPr>"
                              "<w:commentRangeStart w:id=\"2\"/><w:r><w:t>More words.</w:t></w:r>"
                              "<w:commentRangeEnd w:id=\"2\"/></w:p>"),
      {{"word/styles.xml",
        docx::testdoc::StylesPart("<w:style w:type=\"paragraph\" w:styleId=\"BodyText\"><w:name w:val=\"Body "
                                  "Text\"/></w:style>")},
       {"word/comments.xml", kDecl + "<w:comments xmlns:w=\"" + w + "\">" + "<w:comment w:id=\"1\"" + by +
                                 "><w:p><w:r><w:t>One?</w:t></w:r></w:p></w:comment>" + "<w:comment w:id=\"2\"" +
                                 by + "><w:p><w:r><w:t>Two?</w:t></w:r></w:p></w:comment></w:comments>"}});
}

// Chapter JSON of plain prose paragraphs.
std::string chapterJSON(const std::vector<std::string>& texts) {
  std::string j = R"({"schema": "tovrel-zoror/chapter@1", "paragraphs": [)";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) j += ",";
    // Pids follow the list from 0, so a paragraph's pid is also its index. An empty list skips the
    // loop and gives a valid chapter with `"paragraphs": []`.
    j += base::Sprintf(R"({"pid": %d, "tag": "P", "text": %q, "editable": true})", static_cast<int64_t>(i),
                       texts[i]);
  }
  return j + "]}";
}

TEST_F(ReviewCommand, SampleChapterTextReport) {
  const std::string in = copy(kSample, "sample.docx");
  EXPECT_EQ(run({"review", "-i", in}), 1);  // comments and tracked changes block
  // Whole lines are compared, column spacing included, so a change of layout fails here as surely
  // as a change of wording. The figures belong to the sample: 6 edits in 257 words is about 23 per
  // 1,000, inside the quoted range. Lines not listed, such as the other rows of the rule table,
  // are left unchecked.
  expectLinesInOrder(
      out.str(),
      {
          in,
          "  reads as       chapter, so the default profile is in use",
          "  prose words    257",
          "  suggested      6 edits — professionals land 20-35 per 1,000 words; far below this usually means "
          "findings went unfixed",
          "  findings       1 error, 7 warnings, 6 advice",
          "  mechanical     1 fix needing no judgement",
          "  comments       1 already in the document, from an earlier reviewer",
          "  styles         0 unstyled, 29 to re-style, 3 need a person:",
          "    paragraphs 20-22 (3 of them) — \"List Number\" is not a house style and not a name the corpus maps",
          "      \"Load the file and count the rows.\"",
          "  ! this document already carries 1 comment, by R. Editor" + base::Sprintf(kOneCommentTail, in),
          "  ! this document already carries tracked changes, which apply will not write over unless told how. "
          "Resolve them in Word; or pass `--accept` to `apply`, which accepts them in the same pass — every "
          "revision, and with them any style pass you meant to keep; or pass `--layer` to `apply`, which writes "
          "on top of them and leaves them pending under their own authors.",
          "rule                                       severity     n   fix  first example",
          "tovrel.mech.intro-comma                     warning     1     1  \"In this chapter\" (p1)",
          "",
          "next:",
          "  re-run with --chapter chapter.json --mech mech.json to get",
          "  the artefacts the rest of the workflow needs.",
      });
  // Looked for as a substring because the line runs on past the quoted part, which a whole-line
  // match would refuse. The leading line feed still pins it to the start of a line.
  EXPECT_NE(out.str().find("\n  ! 29 paragraphs are not in a house style. The findings below"), std::string::npos);
  EXPECT_EQ(err.str(), noDecisions());

  // A named profile is reported as asked for; --chapter alone still gives
  // the re-run advice.
  const std::string ch = path("ch.json");
  EXPECT_EQ(run({"review", "-i", in, "--profile", "default", "--chapter", ch}), 1);
  expectLinesInOrder(out.str(), {in, "  profile        default, as asked for", "next:",
                                 "  re-run with --chapter chapter.json --mech mech.json to get"});
}

TEST_F(ReviewCommand, SideFilesAndBundleFile) {
  const std::string in = copy(kSample, "sample.docx");
  const std::string ch = path("ch.json"), mech = path("mech.json"), bundle = path("bundle.json");
  EXPECT_EQ(run({"review", "-i", in, "--chapter", ch, "--mech", mech}), 1);
  // With both side files named, the closing advice changes from running again to using the two
  // paths just written.
  expectLinesInOrder(out.str(), {"next:", "  the chapter is at " + ch + " and the mechanical fixes at " + mech + ";",
                                 "  add your judged edits to that list and apply it once."});

  auto loaded = chapter::Load(read(ch));
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->SourcePath, in);
  // A SHA-256 digest is 32 bytes, written here as 64 hexadecimal characters.
  EXPECT_EQ(loaded->SourceSHA256.size(), 64u);
  EXPECT_GT(loaded->Paragraphs.size(), 10u);

  auto list = chapter::LoadEditList(read(mech));
  ASSERT_TRUE(list.ok()) << list.error().message();
  // Stops the test on any other count, since the lines below index the first edit.
  ASSERT_EQ(list->Edits.size(), 1u);
  EXPECT_EQ(list->Edits[0].Rule, "tovrel.mech.intro-comma");
  EXPECT_EQ(list->Edits[0].Category, "mechanics");
  // With a start position of 0 and a result of 0 this is a prefix test: the file must open with
  // exactly this layout, schema first and two-space indentation.
  EXPECT_EQ(read(mech).rfind("{\n  \"schema\": \"tovrel-zoror/edits@1\",\n  \"edits\": [", 0), 0u);

  // "-o" without "--json": the bundle is JSON in the file, stdout gets one line.
  EXPECT_EQ(run({"review", "-i", in, "-o", bundle}), 1);
  EXPECT_EQ(out.str(), "Review of " + in + " written to " + bundle + ".\n");
  const std::string json = read(bundle);
  // The comparison covers order as well as presence. `existingComments`, `blocking` and `styles`
  // are here because the sample has comments, blocking notes and Word styles; the plain chapter in
  // the next test has none of them.
  EXPECT_EQ(topKeys(json),
            (std::vector<std::string>{"schema", "input", "sourceSha256", "docType", "detected", "profile",
                                      "zororWords", "suggestedBudget", "existingComments", "blocking", "findings",
                                      "byRule", "styles", "mechanical"}));
  // The chapter file and the bundle must carry the same hash of the input.
  EXPECT_NE(json.find("\"sourceSha256\": \"" + loaded->SourceSHA256 + "\""), std::string::npos);
  // Pid 20 is the first of paragraphs 20-22 in the text report, so both forms list the same
  // leftovers.
  EXPECT_NE(json.find("\"styles\": {\n    \"unstyled\": 0,\n    \"toRestyle\": 29,\n    \"needsAPerson\": 3,\n"
                      "    \"left\": [\n      {\n        \"pid\": 20,"),
            std::string::npos)
      << json;
  EXPECT_TRUE(base::json::Parse(json).ok());

  // The same bundle on standard output with --json.
  EXPECT_EQ(run({"review", "-i", in, "--json"}), 1);
  // Byte for byte what `-o` wrote, so the file and standard output may not drift apart.
  EXPECT_EQ(out.str(), json);
}

TEST_F(ReviewCommand, EscapesHTMLCharactersInBundleAndFixes) {
  const std::string in =
      write("amp.json", chapterJSON({"Fill in <a & b> or <x> where the R & D team said."}));
  const std::string ch = path("ch.json"), mech = path("mech.json");
  // The fixes and findings in this text leave the code at 0, as none of them is an error and no
  // note blocks.
  EXPECT_EQ(run({"review", "-i", in, "--json", "--chapter", ch, "--mech", mech}), 0);
  const std::string json = out.str();
  EXPECT_EQ(topKeys(json), (std::vector<std::string>{"schema", "input", "sourceSha256", "docType", "detected",
                                                     "profile", "zororWords", "suggestedBudget", "findings",
                                                     "byRule", "mechanical"}));  // no comments, styles, notes
  EXPECT_NE(json.find("\"sourceSha256\": \"\","), std::string::npos);
  EXPECT_NE(json.find("\"example\": \"\\u003cx\\u003e\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"find\": \"R \\u0026 D\",\n      \"replace\": \"R\\u0026D\""), std::string::npos) << json;
  // None of the three characters may appear raw anywhere in the bundle, not just in the fields
  // checked above.
  EXPECT_EQ(json.find_first_of("<>&"), std::string::npos) << json;

  const std::string fixes = read(mech);
  EXPECT_NE(fixes.find("\"find\": \"R \\u0026 D\""), std::string::npos) << fixes;
  EXPECT_EQ(fixes.find_first_of("<>&"), std::string::npos) << fixes;
  // Loading the list has to undo the escapes, so that an edit quotes the text as the chapter has
  // it: "R & D" and not its escaped form.
  auto list = chapter::LoadEditList(fixes);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->Edits.size(), 1u);
  EXPECT_EQ(list->Edits[0].Find, "R & D");
  EXPECT_EQ(list->Edits[0].Replace, "R&D");

  // The chapter file is plain chapter JSON: nothing escaped.
  EXPECT_NE(read(ch).find("\"text\": \"Fill in <a & b> or <x>"), std::string::npos);
  auto back = chapter::Load(read(ch));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->Paragraphs[0].Text, "Fill in <a & b> or <x> where the R & D team said.");
}

TEST_F(ReviewCommand, CommentNotesOfABuiltDocument) {
  struct Case {
    std::string author, by;
  };
  // The second case has comments without an author attribute, and the note must then drop the ",
  // by" phrase entirely.
  const Case cases[] = {{"Ann", ", by Ann"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.author);
    const std::string in = write("c.docx", commented(c.author));
    // Blocking notes give 1 whatever --fail-on says.
    EXPECT_EQ(run({"review", "-i", in, "--fail-on", "never"}), 1);
    expectLinesInOrder(out.str(), {"  prose words    5", "  comments       2 already in the document, from an earlier reviewer",
                                   "  ! this document already carries 2 comments" + c.by + base::Sprintf(kCommentTail, in)});
    // Comments on their own must not bring in the note about tracked changes.
    EXPECT_EQ(out.str().find("tracked changes"), std::string::npos);
    EXPECT_EQ(run({"review", "-i", in, "--json"}), 1);
    EXPECT_NE(out.str().find("\"existingComments\": 2,"), std::string::npos);
  }
}

// The note on a document with tracked changes offers only what apply
// does with them: --accept always, --layer only where the changes leave
// the structure alone; each offer is then taken, and does what it says.
TEST_F(ReviewCommand, TrackedChangesNoteOffersWhatApplyDoes) {
  // The part of the note that both cases share. Each case's `tail` holds what is said about
  // `--layer`, and `layerCode` is the exit code `apply` gives when that flag is then used.
  const std::string lead =
      "this document already carries tracked changes, which apply will not write over unless told how. Resolve "
      "them in Word; or pass `--accept` to `apply`, which accepts them in the same pass — every revision, and "
      "with them any style pass you meant to keep";
  auto para = [](const std::string& t) { return "<w:p><w:r><w:t>" + t + "</w:t></w:r></w:p>"; };
  struct Case {
    const char* name;
    std::string body, tail;
    int layerCode;
  };
  // The first document inserts a run of text inside a paragraph, which leaves the paragraphs as
  // they are. The second puts w:del in the properties of a paragraph mark, so accepting it joins
  // that paragraph to the next, and layering over it is refused with 3.
  const Case cases[] = {
      {"an inserted word",
       "<w:p><w:r><w:t xml:space=\"preserve\">Some </w:t></w:r><w:ins w:id=\"7\" w:author=\"Ann\" "
       "w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t xml:space=\"preserve\">new </w:t></w:r></w:ins>"
       "<w:r><w:t>words here.</w:t></w:r></w:p>" + para("Another paragraph to edit."),
       "; or pass `--layer` to `apply`, which writes on top of them and leaves them pending under their own "
       "authors.",
       0},
      {"a deleted paragraph mark",
       "<w:p><w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"A\"/></w:rPr></w:pPr>"
       "<w:r><w:t xml:space=\"preserve\">First half </w:t></w:r></w:p>" + para("and the rest.") +
           para("A second paragraph stays."),
       ". `--layer`, which writes on top of pending changes, is refused here: these change the document's "
       "structure (an inserted or deleted paragraph mark, or a table row or cell in flux).",
       3},
  };
  // An empty edit list gives `apply` nothing of its own to write, so its exit code depends on how
  // it treats the pending changes.
  const std::string edits = write("edits.json", R"({"edits": []})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = write("tracked.docx", docx::testdoc::Package(docx::testdoc::MainPart(c.body)));
    EXPECT_EQ(run({"review", "-i", in}), 1);
    // The line feeds at both ends make this a match on the complete note, so extra words after the
    // tail would fail.
    EXPECT_NE(out.str().find("\n  ! " + lead + c.tail + "\n"), std::string::npos) << out.str();
    EXPECT_EQ(run({"apply", "-i", in, "-o", path("accepted.docx"), "--edits", edits, "--accept"}), 0) << err.str();
    EXPECT_EQ(run({"apply", "-i", in, "-o", path("layered.docx"), "--edits", edits, "--layer"}), c.layerCode)
        << err.str();
  }
}

TEST_F(ReviewCommand, EmptyAndProselessChapters) {
  const std::string empty = write("empty.json", chapterJSON({}));
  // There are no findings here; the blocking note about the empty body is what gives 1.
  EXPECT_EQ(run({"review", "-i", empty, "--json"}), 1);
  const std::string json = out.str();
  EXPECT_NE(json.find("\"zororWords\": 0,\n  \"suggestedBudget\": 0,"), std::string::npos);
  EXPECT_NE(json.find("\"blocking\": [\n    \"this document has no paragraphs at all — its body is empty"),
            std::string::npos);
  EXPECT_NE(json.find("\"byRule\": [],"), std::string::npos);
  // With no paragraphs `byRule` is an empty array but `mechanical` is null, so a reader of the
  // bundle has to accept both forms.
  EXPECT_NE(json.find("\"mechanical\": null\n}"), std::string::npos);

  // Neither paragraph is editable, one being code and the other a plain P marked as not editable.
  // Both are counted in the note, yet neither counts as prose.
  const std::string code = write(
      "code.json", R"({"schema": "tovrel-zoror/chapter@1", "paragraphs": [
        {"pid": 0, "tag": "CODE", "text": "x = 1", "editable": false},
        {"pid": 1, "tag": "P", "text": "in a table", "editable": false}]})");
  EXPECT_EQ(run({"review", "-i", code}), 1);
  EXPECT_NE(out.str().find("\n  ! this document has 2 paragraphs but no prose in them: it is all code, tables or "
                           "figures. There is nothing here for a copyedit to change.\n"),
            std::string::npos);
}

TEST_F(ReviewCommand, FailOnSetsTheCode) {
  // "R & D" is a warning; "The table below" is an error.
  const std::string warn = write("warn.json", chapterJSON({"The R & D team met."}));
  const std::string error = write("error.json", chapterJSON({"The table below shows it."}));
  const std::string clean = write("clean.json", chapterJSON({"The team met."}));
  struct Case {
    std::string in, failOn;
    int code;
  };
  // An empty `failOn` leaves the flag out. The default then acts like "error": the warning gives 0
  // and the error gives 1. "warning" lowers the bar so that the same warning gives 1, and "never"
  // gives 0 even for an error.
  const Case cases[] = {
      {warn, "", 0},      {warn, "warning", 1}, {warn, "never", 0},  {error, "", 1},
      {error, "error", 1}, {error, "never", 0}, {clean, "warning", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + " " + c.failOn);
    Args args = {"review", "-i", c.in, "--json"};
    if (!c.failOn.empty()) args.insert(args.end(), {"--fail-on", c.failOn});
    EXPECT_EQ(run(args), c.code);
  }
  // The value is matched with its case, so a capital letter makes it a usage error (2) and not a
  // review result.
  EXPECT_EQ(run({"review", "-i", warn, "--fail-on", "Warning"}), 2);
  EXPECT_EQ(err.str(), "tovrel-prose: --fail-on must be error, warning, or never (got \"Warning\")\n");
}

TEST_F(ReviewCommand, UsageAndInputFailures) {
  EXPECT_EQ(run({"review"}), 2);
  EXPECT_EQ(err.str(), "tovrel-prose: review needs an input file: -i chapter.docx\n");
  EXPECT_EQ(run({"review", "-i", path("missing.docx")}), 3);
  EXPECT_NE(err.str().find("missing.docx"), std::string::npos);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(run({"review", "-i", path("missing.json")}), 3);
  // Just the start is compared, because the reason that follows the path comes from the failed
  // read.
  EXPECT_EQ(err.str().rfind("tovrel-prose: reading " + path("missing.json") + ": ", 0), 0u);
  EXPECT_EQ(run({"review", "-i", write("bad.json", "{"), "--json"}), 3);
  EXPECT_EQ(run({"review", "--bogus"}), 2);
  EXPECT_EQ(run({"review", "-i", path("missing.docx"), "--profile", "nonesuch"}), 3);  // input first
}

TEST_F(ReviewCommand, SideFileNamingTheInputIsRefused) {
  const std::string docx = copy(kSample, "sample.docx");
  const std::string json = write("chapter.json", chapterJSON({"The R & D team met."}));
  // The bytes are taken before any run and compared after all the cases, so a write to either
  // input by any case would show.
  const std::string docxBytes = read(docx), jsonBytes = read(json);
  const std::string other = path("other.json");
  const std::string sub = path("sub");
  // The folder has to exist for the path that goes through "sub" and back up to lead to the
  // document.
  std::filesystem::create_directories(sub);
  struct Case {
    std::string in, flag, side;
  };
  // Three rows spell the input's path another way, so comparing the strings would miss them. In
  // the `--mech` row the flag is given twice, and the refusal shows that the later value is the
  // one used.
  const Case cases[] = {
      {docx, "-o", (dir() / "." / "sample.docx").string()},
      {docx, "--chapter", (dir() / "sub" / ".." / "sample.docx").string()},
      {json, "--mech", (dir() / "." / "chapter.json").string()},
      {json, "--chapter", json},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag + " " + c.side);
    // The other side file would be written first if the check came late.
    EXPECT_EQ(run({"review", "-i", c.in, "--mech", other, c.flag, c.side}), 2);
    EXPECT_EQ(err.str(),
              "tovrel-prose: the output file must not be the input file; the original is never modified\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(other));
  }
  EXPECT_EQ(read(docx), docxBytes);
  EXPECT_EQ(read(json), jsonBytes);
}

TEST_F(ReviewCommand, DashNamesAFile) {
  const std::string in = write("chapter.json", chapterJSON({"The R & D team met."}));
  const auto cwd = std::filesystem::current_path();
  // A relative "-" lands in the working directory, so the run is moved into the test's own folder.
  // The directory is process-wide, which is why the exit code is kept and the old directory
  // restored before any check can end the test early.
  std::filesystem::current_path(dir());
  const int code = run({"review", "-i", in, "--mech", "-"});
  std::filesystem::current_path(cwd);
  EXPECT_EQ(code, 0);
  auto list = chapter::LoadEditList(read((dir() / "-").string()));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->Edits.size(), 1u);
  EXPECT_EQ(out.str().find("\"schema\""), std::string::npos);  // the text report, not the list
}

}  // namespace
}  // namespace cli

namespace cli {
namespace {

TEST_F(ReviewCommand, OutputsMayNotShareAFileNorReplaceTheRuleInputs) {
  const std::string json = write("chapter.json", chapterJSON({"The R & D team met."}));
  const std::string profile = write("mine.yml", "name: mine\nrules: {}\n");
  // Nothing creates this file: its name must be refused as an output even while no decisions file
  // exists.
  const std::string book = path("tovrel-book.yml");
  // The message goes on to name the two flags and the shared path. A case's text may stop before
  // the path, which is why prefixes are compared below.
  const std::string shared = "tovrel-prose: the output files must not be the same file ";
  const std::string over = "tovrel-prose: the output file must not be the input file; the original is never modified\n";
  const std::string x = path("x.json");
  struct Case {
    std::string name;
    Args extra;
    std::string err;  // a prefix
  } cases[] = {
      {"-o and --chapter", {"-o", x, "--chapter", x}, shared + "(-o and --chapter both name"},
      {"--chapter and --mech spelled apart", {"--chapter", x, "--mech", (dir() / "." / "x.json").string()},
       shared + "(--chapter and --mech both name"},
      {"-o and --mech as dashes", {"-o", "-", "--mech", "-"}, shared + "(-o and --mech both name \"./-\")\n"},
      {"-o over the profile file", {"--profile", profile, "-o", profile}, over},
      {"--mech over the decisions file", {"--mech", book}, over},
  };
  // All the cases run on one chapter and must leave nothing behind: no shared output, no decisions
  // file and an unchanged profile. That is also what keeps a case from affecting the next. In the
  // dash case "-" is again a file in the working directory, not standard output.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Args args = {"review", "-i", json};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(err.str().substr(0, c.err.size()), c.err);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(x));
    EXPECT_FALSE(std::filesystem::exists(book));
    EXPECT_EQ(read(profile), "name: mine\nrules: {}\n");
  }
}

TEST_F(ReviewCommand, JSONThatCannotBeWrittenIsAFailure) {
  const std::string json = write("chapter.json", chapterJSON({"The table below shows it."}));
  // On Linux, writes to /dev/full fail with "no space left", which stands in for a full disk; the
  // test is skipped where the device cannot be opened.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  FileWriter disk(full);
  // Calling Main directly goes round run(), so `err` is emptied by hand before the exact
  // comparison below.
  err.clear();
  // The text holds an error finding, which would give 1 by itself. The failed write has to win
  // with 3, or a caller would take a truncated bundle for a finished review.
  EXPECT_EQ(Main(io().withOut(disk), {"review", "-i", json, "--json"}), 3);
  std::fclose(full);
  EXPECT_EQ(err.str(), noDecisions() + "tovrel-prose: writing JSON: write: No space left on device\n");
}

TEST_F(ReviewCommand, AWordDocumentUnderAnotherNameIsReviewedAsOne) {
  // The code is kept to compare with the second run and not fixed here; what matters is that the
  // two agree. The output is parsed at once, since the next run replaces it.
  const int want = run({"review", "-i", copy(kSample, "chapter.docx"), "--json"});
  auto named = base::json::Parse(out.str());
  ASSERT_TRUE(named.ok()) << out.str();
  EXPECT_EQ(run({"review", "-i", copy(kSample, "Chapter.Docx"), "--json"}), want) << err.str();
  auto renamed = base::json::Parse(out.str());
  ASSERT_TRUE(renamed.ok()) << out.str();
  // The document's own checks ran too; only the name differs.
  EXPECT_EQ((*renamed)["blocking"].size(), (*named)["blocking"].size());
  // These two entries carry the file's path, `blocking` through the command quoted in its note
  // about comments. They are removed so that the rest can be compared whole.
  for (const char* key : {"input", "blocking"}) {
    (*named).erase(key);
    (*renamed).erase(key);
  }
  EXPECT_EQ(*renamed, *named);
  // A bundle made from chapter JSON has no `styles`, so its presence shows that the renamed file
  // was read as a Word document.
  EXPECT_TRUE(renamed->contains("styles"));
}

}  // namespace
}  // namespace cli
