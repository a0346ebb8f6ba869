/*
 * Runs the extract command through the clitest::Captured fixture and compares exit codes, standard
 * output and standard error with exact text or prefixes. The first test takes its expected output
 * from the chapter library itself, so it checks that the command passes that output through
 * unchanged; the later ones build small documents or bad command lines and compare with literal
 * strings. The assertions read out and err right after a run and count on them holding that run's
 * output alone. The import test also feeds lint and review, because the three commands must word
 * the note alike.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "chapter/extract.h"
#include "cli/clitest.h"
#include "docx/document.h"

namespace cli {
namespace {

using clitest::kPandoc;
using clitest::kSample;

// Follows the input path in the note, so this text must stay equal to the message in runExtract.
// Nothing stands between "changes" and the full stop, which also pins pendingWhere to an empty
// result for the sample document.
const char kNoteTail[] =
    " already contains tracked changes. Lint and reporting work; `apply` refuses it unless you run "
    "`tovrel-prose accept` first, pass `apply --accept` to do the same in that pass, pass `apply --layer` "
    "to write on top of the existing changes (not when they insert or delete paragraph marks, table rows or "
    "cells), or resolve them selectively in Word.\n";

// What extraction itself gives for `path`, in both renderings.
struct Expected {
  // json and text come from one Extract result, rawJSON from ExtractRaw on the same document.
  std::string json, text, rawJSON;
};
// A failure is recorded with EXPECT, since gtest's ASSERT macros cannot be used in a function that
// returns a value. The strings then come back empty, and for the sample the caller's check on
// want.text stops the test.
Expected expected(const std::string& path) {
  auto doc = docx::Open(path);
  EXPECT_TRUE(doc.ok());
  if (!doc.ok()) return {};
  auto ch = chapter::Extract(doc->get());
  auto raw = chapter::ExtractRaw(doc->get());
  EXPECT_TRUE(ch.ok() && raw.ok());
  if (!ch.ok() || !raw.ok()) return {};
  return {ch->Save().value(), ch->TextView(), raw->Save().value()};
}

using ExtractCommand = clitest::Captured;

TEST_F(ExtractCommand, OutputsToStandardOutputAndFiles) {
  const std::string in = copy(kSample, "sample.docx");
  const std::string plain = copy(kPandoc, "plain.docx");
  const Expected want = expected(in), wantPlain = expected(plain);
  ASSERT_NE(want.text, "");
  // rfind with position 0 is a "starts with" test. It pins the schema as the first key and the
  // two-space indentation.
  ASSERT_EQ(want.json.rfind("{\n  \"schema\": \"tovrel-zoror/chapter@1\",\n", 0), 0u);
  // The note belongs on standard error, so that standard output holds nothing but the chapter,
  // with "-o -" as well.
  const std::string note = "tovrel-prose: note: " + in + kNoteTail;

  struct Case {
    Args args;
    std::string out, err;
  };
  const Case cases[] = {
      {{"extract", "-i", in}, want.json, note},
      {{"extract", "-i", in, "--json"}, want.json, note},
      {{"extract", "-i", in, "--format", "json", "-o", "-"}, want.json, note},
      {{"extract", "-i", in, "--format=text"}, want.text, note},
      {{"extract", "-i", in, "--raw"}, want.rawJSON, note},
      {{"extract", "-i", plain, "--format", "text"}, wantPlain.text, ""},  // no tracked changes, no note
  };
  for (const auto& c : cases) {
    // Index 3 is the first argument after the input path, such as "--json". The row with no
    // further options has three arguments and is labelled by its path.
    SCOPED_TRACE(c.args.size() > 3 ? c.args[3] : c.args[2]);
    EXPECT_EQ(run(c.args), 0);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
  }

  // Text view: no line for an empty paragraph.
  for (size_t at = 0; (at = want.text.find('\n', at)) != std::string::npos; ++at) {
    // For the final newline at + 1 equals the length, which substr accepts and answers with an
    // empty string, so the end of the text passes.
    EXPECT_NE(want.text.substr(at + 1, 1), "\n");
  }

  // Both runs below write to this one path: the first creates it with JSON, the second must leave
  // the text view alone in it, with no JSON remaining.
  const std::string file = path("out.json");
  EXPECT_EQ(run({"extract", "-i", in, "-o", file}), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(read(file), want.json);
  // An existing file is replaced.
  EXPECT_EQ(run({"extract", "-i", in, "-format", "text", "-o", file}), 0);
  EXPECT_EQ(read(file), want.text);
}

// The text view as the README tells it: a paragraph of pictures alone
// reads as empty and has no line, though it keeps its pid; a picture
// beside text, inline or floating, is one U+FFFC where it is anchored.
TEST_F(ExtractCommand, PicturesInTheTextView) {
  // The prefix is declared on the drawing elements themselves, so it resolves whatever the
  // surrounding part declares.
  const std::string wp = "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";
  const std::string inlinePic = "<w:r><w:drawing><wp:inline " + wp + "/></w:drawing></w:r>";
  const std::string floating = "<w:r><w:drawing><wp:anchor " + wp + "/></w:drawing></w:r>";
  // xml:space="preserve" marks the blanks in "See " and " and " as significant; the expected line
  // has them on both sides of the pictures.
  auto text = [](const std::string& t) { return "<w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r>"; };
  // Four paragraphs, with pids 0 to 3: text, one inline picture, a floating and an inline picture,
  // and text with both kinds between the words.
  const std::string in = write(
      "pictures.docx",
      docx::testdoc::Package(docx::testdoc::MainPart(
          "<w:p>" + text("Before.") + "</w:p><w:p>" + inlinePic + "</w:p><w:p>" + floating + inlinePic + "</w:p>" +
          "<w:p>" + text("See ") + floating + text(" and ") + inlinePic + text(" here.") + "</w:p>")));
  EXPECT_EQ(run({"extract", "-i", in, "--format", "text"}), 0) << err.str();
  // The bytes EF BF BC are U+FFFC in UTF-8. The jump from pid 0 to pid 3 shows that the two
  // picture paragraphs were counted though they have no line.
  EXPECT_EQ(out.str(), "[0|P] Before.\n[3|P] See \xEF\xBF\xBC and \xEF\xBF\xBC here.\n");
}

// Imported content (an alternative-format chunk) cannot be read: extract
// and lint say so in a note that names where it stands, review lists the
// same note, and a chapter JSON input (no document) says nothing of it.
TEST_F(ExtractCommand, ImportedContentIsNamedNotDropped) {
  auto text = [](const std::string& t) { return "<w:p><w:r><w:t>" + t + "</w:t></w:r></w:p>"; };
  // The chunk stands beside the paragraphs, not inside one, so the note gives its place by the pid
  // of a neighbouring paragraph.
  const std::string chunk = "<w:altChunk r:id=\"rId9\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/"
                            "2006/relationships\"/>";
  // The rows cover the singular wording, the plural wording and silence. In the second row four
  // chunks make three places: one before paragraph 0, two together before paragraph 1, and one
  // after paragraph 1, which is worded differently because no paragraph follows it.
  const struct {
    const char* name;
    std::string body;
    std::string note;  // after the document's path; empty: none
  } cases[] = {
      {"one chunk", text("First paragraph here.") + chunk + text("Second paragraph here."),
       " holds 1 piece of imported content (an HTML, RTF or Word file that Word shows as body text), which "
       "this program does not read: it is not in the chapter, so no rule, count or edit covers it. It stands "
       "before paragraph 1; copyedit it in Word, or paste it in as ordinary text and extract again."},
      {"four chunks, two together, one at the end",
       chunk + text("First paragraph here.") + chunk + chunk + text("Second paragraph here.") + chunk,
       " holds 4 pieces of imported content (an HTML, RTF or Word file that Word shows as body text), "
       "which this program does not read: they are not in the chapter, so no rule, count or edit covers them. They "
       "stand before paragraph 0, before paragraph 1, and after paragraph 1, the last; copyedit them in Word, or "
       "paste them in as ordinary text and extract again."},
      {"none", text("First paragraph here."), ""},
  };
  // One file name per row, taken in order by n, so the rows do not share a document.
  const std::string names[] = {"one.docx", "three.docx", "none.docx"};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = write(names[n++], docx::testdoc::Package(docx::testdoc::MainPart(c.body)));
    // The complete line, prefix and newline included. extract must print exactly this; lint and
    // review may print more, so there it is searched for.
    const std::string said = c.note.empty() ? "" : "tovrel-prose: note: " + in + c.note + "\n";
    ASSERT_EQ(run({"extract", "-i", in, "-o", path("ch.json")}), 0) << err.str();
    EXPECT_EQ(err.str(), said);
    ASSERT_EQ(run({"lint", "-i", in, "--profile", "default"}), 0) << err.str();
    // An empty string is found in any text, so a row without a note needs its own check for the
    // absence of the phrase.
    if (c.note.empty()) {
      EXPECT_EQ(err.str().find("imported content"), std::string::npos) << err.str();
    } else {
      EXPECT_NE(err.str().find(said), std::string::npos) << err.str();
    }
    // The exit code of review is left unchecked here; what counts is its standard error.
    run({"review", "-i", in, "--profile", "default", "--json"});
    EXPECT_EQ(err.str().find("imported content") != std::string::npos, !c.note.empty()) << err.str();
    if (!c.note.empty()) {
      EXPECT_NE(err.str().find(said), std::string::npos) << err.str();
    }
    // ch.json was written by the extract run of this same round. The chapter carries no trace of
    // the chunks, so even the rows with a note must be silent here.
    ASSERT_EQ(run({"lint", "-i", path("ch.json"), "--profile", "default"}), 0) << err.str();
    EXPECT_EQ(err.str().find("imported content"), std::string::npos) << err.str();
  }
}

// Pins the two failure codes: 2 for a command line that is refused, 3 for a file that cannot be
// read or written. Prefixes are compared because some messages go on, for instance with the flag
// listing after "--bogus".
TEST_F(ExtractCommand, UsageErrorsAndFailures) {
  const std::string in = copy(kSample, "sample.docx");
  // Well-formed chapter JSON, so the refusal comes from the kind of file and not from broken
  // content.
  const std::string json = write("chapter.json", R"({"schema": "tovrel-zoror/chapter@1", "paragraphs": []})");
  const std::string missing = path("missing.docx");
  // The parent directories do not exist, so the run fails at the last step, after extraction. Its
  // row uses the document without tracked changes, because the note for the sample would come
  // first on standard error and break the prefix.
  const std::string unwritable = path("no/such/dir/out.json");
  struct Case {
    Args args;
    int code;
    std::string errPrefix;
  };
  const Case cases[] = {
      {{"extract"}, 2, "tovrel-prose: extract needs an input file: -i chapter.docx\n"},
      {{"extract", "-o", path("x.json")}, 2, "tovrel-prose: extract needs an input file: -i chapter.docx\n"},
      {{"extract", "-i", in, "--json", "--format", "text"}, 2,
       "tovrel-prose: --json and --format text ask for different outputs; pick one\n"},
      {{"extract", "-i", in, "--format", "JSON"}, 2, "tovrel-prose: --format must be json or text (got \"JSON\")\n"},
      {{"extract", "-i", in, "--format", "md"}, 2, "tovrel-prose: --format must be json or text (got \"md\")\n"},
      {{"extract", "-i", in, "--bogus"}, 2, "flag provided but not defined: -bogus\n"},
      {{"extract", "-h"}, 2, "Usage of tovrel-prose extract:\n"},
      {{"extract", "-i", missing}, 3,
       "tovrel-prose: reading " + missing + ": open " + missing + ": no such file or directory\n"},
      // extract never reads chapter JSON: it is no Word document.
      {{"extract", "-i", json}, 3, "tovrel-prose: " + json + " is not a readable .docx (zip): "},
      {{"extract", "-i", copy(kPandoc, "plain.docx"), "-o", unwritable}, 3,
       "tovrel-prose: writing " + unwritable + ": open " + unwritable + ": no such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args.back() : "(none)");
    EXPECT_EQ(run(c.args), c.code);
    EXPECT_EQ(out.str(), "");
    // substr stops at the end of a shorter message, so too little output fails the comparison
    // instead of throwing.
    EXPECT_EQ(err.str().substr(0, c.errPrefix.size()), c.errPrefix) << err.str();
  }
}

// Different spellings of one file must be recognised as the input: the same text, a "." component,
// a detour through "..", and a link. Comparing the path strings would catch just the first.
TEST_F(ExtractCommand, RefusesToWriteOverItsInput) {
  const std::string original = read(kSample);
  const std::string in = copy(kSample, "sample.docx");
  // The directory has to exist for "sub/.." to lead anywhere on a POSIX file system.
  std::filesystem::create_directories(dir() / "sub");
  link(in, "link.docx");
  const std::string spellings[] = {
      in,
      (dir() / "." / "sample.docx").string(),
      (dir() / "sub" / ".." / "sample.docx").string(),
      path("link.docx"),
  };
  for (const auto& o : spellings) {
    SCOPED_TRACE(o);
    for (const char* format : {"json", "text"}) {
      EXPECT_EQ(run({"extract", "-i", in, "--format", format, "-o", o}), 2);
      EXPECT_EQ(err.str(),
                "tovrel-prose: the output file must not be the input file; the original is never modified\n");
      EXPECT_EQ(out.str(), "");
      // Compared after each attempt, so a write that happened despite the error code would show.
      EXPECT_EQ(read(in), original);
    }
  }
  // The same text refuses even when no such file exists: nothing is opened.
  EXPECT_EQ(run({"extract", "-i", path("gone.docx"), "-o", path("gone.docx")}), 2);
  EXPECT_FALSE(std::filesystem::exists(path("gone.docx")));
}

}  // namespace
}  // namespace cli
