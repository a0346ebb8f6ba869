/*
 * Runs the comments command through the program's entry point and checks its exit code, standard
 * output and standard error together. The documents are either fixture files or small packages
 * built in memory, whose comments are tied to the body text by matching ids. Expected reports are
 * compared in full, so a change to a space, a key or the order of the output fails here. Error
 * messages are compared only by how they begin.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/clitest.h"
#include "docx/testing.h"

namespace cli {
namespace {

using clitest::kPandoc;
using clitest::kRevisions;
using clitest::kSample;

using CommentsCommand = clitest::Captured;

// A document with one anchored and one unanchored comment, the second one
// written over two paragraphs.
std::string twoComments() {
  using docx::testdoc::kDecl;
  const std::string w = std::string(docx::xml::kMainNamespace);
  // Id 3 stands on the range marks in the body and on the first comment, which ties the two
  // together. Id 7 has no range in the body, so that comment must come out as unanchored. The
  // range is in the second paragraph, reported as paragraph 1 because the count starts at 0.
  return docx::testdoc::Package(
      docx::testdoc::MainPart("<w:p><w:r><w:t>Intro.</w:t></w:r></w:p>"
                              "<w:p><w:r><w:t xml:space=\"preserve\">The </w:t></w:r>"
                              "<w:commentRangeStart w:id=\"3\"/><w:r><w:t>key claim</w:t></w:r>"
                              "<w:commentRangeEnd w:id=\"3\"/><w:r><w:t> here.</w:t></w:r></w:p>"),
      {{"word/comments.xml",
        kDecl + "<w:comments xmlns:w=\"" + w + "\">" +
            "<w:comment w:id=\"3\" w:author=\"Ann Editor\" w:initials=\"AE\"><w:p><w:r><w:t>Source?</w:t>"
            "</w:r></w:p></w:comment>"
            "<w:comment w:id=\"7\" w:author=\"Bo\"><w:p><w:r><w:t>Loose note</w:t></w:r></w:p>"
            "<w:p><w:r><w:t>second line</w:t></w:r></w:p></w:comment>"
            "</w:comments>"}});
}

// Comments whose part lists them against the order of their anchors: an
// unanchored one first, then a later paragraph's, then two of one
// paragraph's, the later one first.
std::string commentsOutOfOrder() {
  using docx::testdoc::kDecl;
  const std::string w = std::string(docx::xml::kMainNamespace);
  // Builds one comment of a single paragraph; the author is the same throughout, so only the id
  // and the text tell the comments apart.
  auto comment = [](const char* id, const char* text) {
    return std::string("<w:comment w:id=\"") + id + "\" w:author=\"Ed\"><w:p><w:r><w:t>" + text +
           "</w:t></w:r></w:p></w:comment>";
  };
  // Wraps one run in the start and end marks of `id`. The space attribute keeps the trailing blank
  // of "first " in the document, and the report is still expected to quote the anchor as "first".
  auto marked = [](const char* id, const char* text) {
    return std::string("<w:commentRangeStart w:id=\"") + id + "\"/><w:r><w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r><w:commentRangeEnd w:id=\"" + id + "\"/>";
  };
  // The body meets the ids as 4, 2, 1, while the comments part lists 9, 1, 2, 4. The expected
  // order 4, 2, 1, 9 therefore matches neither the part nor rising ids. Ids 4 and 2 share
  // paragraph 0, so sorting by paragraph number alone would leave them the wrong way round. The
  // plain paragraph between makes the last anchor's number 2.
  return docx::testdoc::Package(
      docx::testdoc::MainPart("<w:p>" + marked("4", "first ") + marked("2", "second") + "</w:p>" +
                              "<w:p><w:r><w:t>Plain.</w:t></w:r></w:p>" + "<w:p>" + marked("1", "third") + "</w:p>"),
      {{"word/comments.xml", kDecl + "<w:comments xmlns:w=\"" + w + "\">" + comment("9", "loose") +
                                 comment("1", "on the third") + comment("2", "on the second") +
                                 comment("4", "on the first") + "</w:comments>"}});
}

// One comment whose anchor runs across a line break.
std::string commentOverABreak() {
  using docx::testdoc::kDecl;
  const std::string w = std::string(docx::xml::kMainNamespace);
  // The break sits inside the commented run, between two text elements, and the report is expected
  // to show it as a single space.
  return docx::testdoc::Package(
      docx::testdoc::MainPart("<w:p><w:r><w:t xml:space=\"preserve\">Run </w:t></w:r>"
                              "<w:commentRangeStart w:id=\"1\"/><w:r><w:t>--verbose</w:t><w:br/>"
                              "<w:t>make all</w:t></w:r><w:commentRangeEnd w:id=\"1\"/></w:p>"),
      {{"word/comments.xml", kDecl + "<w:comments xmlns:w=\"" + w + "\">" +
                                 "<w:comment w:id=\"1\" w:author=\"Ed\"><w:p><w:r><w:t>Two commands?</w:t></w:r>"
                                 "</w:p></w:comment></w:comments>"}});
}

TEST_F(CommentsCommand, TextReports) {
  // The files are made before the table because the expected reports contain their full paths.
  const std::string sample = copy(kSample, "sample.docx");
  const std::string plain = copy(kPandoc, "plain.docx");
  const std::string two = write("two.docx", twoComments());
  const std::string order = write("order.docx", commentsOutOfOrder());
  const std::string broken = write("broken.docx", commentOverABreak());
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {sample, "1 comment in " + sample +
                   ".\n\nparagraph 8, by R. Editor\n  on: \"exactly as they were exported\"\n"
                   "  Is this the raw export or after the first pass?\n\n"},
      {plain, plain + " carries no comments.\n"},
      {two, "2 comments in " + two +
                ".\n\nparagraph 1, by Ann Editor\n  on: \"key claim\"\n  Source?\n\n"
                "not anchored, by Bo\n  Loose note\nsecond line\n\n"
                "1 of them is anchored to nothing, so Word shows it against no text.\n"},
      // In the order a reader meets the anchors, whatever the part's order.
      {order, "4 comments in " + order +
                  ".\n\nparagraph 0, by Ed\n  on: \"first\"\n  on the first\n\n"
                  "paragraph 0, by Ed\n  on: \"second\"\n  on the second\n\n"
                  "paragraph 2, by Ed\n  on: \"third\"\n  on the third\n\n"
                  "not anchored, by Ed\n  loose\n\n"
                  "1 of them is anchored to nothing, so Word shows it against no text.\n"},
      // The two lines of the anchor as the text view reads them.
      {broken, "1 comment in " + broken + ".\n\nparagraph 0, by Ed\n  on: \"--verbose make all\"\n  Two commands?\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // The same fixture object serves all cases; run() clears both captured streams first, so each
    // comparison sees one report only.
    EXPECT_EQ(run({"comments", "-i", c.in}), 0);  // comments never change the code
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), "");
  }
}

TEST_F(CommentsCommand, JSONReports) {
  struct Case {
    std::string in, out;
  };
  // The cases also fix which keys are left out: "orphans" when there are none, "initials" and
  // "date" when the comment has none, and "anchor" when the pid is -1. The source is the path just
  // as it was given, hence the relative one for the fixtures.
  const Case cases[] = {
      {kRevisions,
       "{\n  \"schema\": \"tovrel-zoror/comments@1\",\n  \"source\": \"../docx/testdata/lo-revisions.docx\",\n"
       "  \"count\": 1,\n  \"comments\": [\n    {\n      \"id\": 0,\n      \"author\": \"Editor B\",\n"
       "      \"date\": \"2024-01-03T09:30:00Z\",\n      \"text\": \"Please check this claim.\",\n"
       "      \"pid\": 2,\n      \"anchor\": \"marks this phrase\"\n    }\n  ]\n}\n"},
      {kPandoc,
       "{\n  \"schema\": \"tovrel-zoror/comments@1\",\n  \"source\": \"../docx/testdata/pandoc-chapter.docx\",\n"
       "  \"count\": 0,\n  \"comments\": null\n}\n"},
      {write("two.docx", twoComments()),
       "{\n  \"schema\": \"tovrel-zoror/comments@1\",\n  \"source\": " + clitest::JSONString(path("two.docx")) +
           ",\n  \"count\": 2,\n  \"orphans\": 1,\n  \"comments\": [\n"
           "    {\n      \"id\": 3,\n      \"author\": \"Ann Editor\",\n      \"initials\": \"AE\",\n"
           "      \"text\": \"Source?\",\n      \"pid\": 1,\n      \"anchor\": \"key claim\"\n    },\n"
           "    {\n      \"id\": 7,\n      \"author\": \"Bo\",\n      \"text\": \"Loose note\\nsecond line\",\n"
           "      \"pid\": -1\n    }\n  ]\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(run({"comments", "--json", "-i", c.in}), 0);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), "");
  }

  // With -o the JSON goes to the file, not to standard output.
  const std::string file = path("comments.json");
  // The flags come in another order than above, and the file must hold the very bytes that the
  // first case expects on standard output.
  EXPECT_EQ(run({"comments", "-i", kRevisions, "--json", "-o", file}), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(read(file), cases[0].out);
}

TEST_F(CommentsCommand, UsageErrorsFailuresAndRefusals) {
  // Taken from the fixture and not from the scratch copy, so it stays a sound reference if a run
  // were to alter the copy.
  const std::string original = read(kSample);
  const std::string in = copy(kSample, "sample.docx");
  // Gives the input a second name, for the case where comparing path spellings would not show that
  // input and output are one file.
  link(in, "link.docx");
  const std::string missing = path("missing.docx");
  const std::string unwritable = path("no/dir/c.txt");
  const std::string same =
      "tovrel-prose: the output file must not be the input file; the original is never modified\n";
  struct Case {
    Args args;
    int code;
    std::string errPrefix;
  };
  // Code 2 covers missing input, an undefined flag and an output that is the input, spelled three
  // ways: the same path, one with a "." in it, and the link. Code 3 covers a file that cannot be
  // opened, one that is no zip, and an output folder that does not exist; that last run gets as
  // far as the final write.
  const Case cases[] = {
      {{"comments"}, 2, "tovrel-prose: comments needs an input file: -i chapter_CE.docx\n"},
      {{"comments", "--json"}, 2, "tovrel-prose: comments needs an input file: -i chapter_CE.docx\n"},
      {{"comments", "-i", in, "--format", "text"}, 2, "flag provided but not defined: -format\n"},
      {{"comments", "-i", in, "-o", in}, 2, same},
      {{"comments", "-i", in, "--json", "-o", (dir() / "." / "sample.docx").string()}, 2, same},
      {{"comments", "-i", in, "-o", path("link.docx")}, 2, same},
      {{"comments", "-i", missing}, 3,
       "tovrel-prose: reading " + missing + ": open " + missing + ": no such file or directory\n"},
      {{"comments", "-i", write("x.docx", "PK not really")}, 3,
       "tovrel-prose: " + path("x.docx") + " is not a readable .docx (zip): "},
      {{"comments", "-i", in, "-o", unwritable}, 3,
       "tovrel-prose: writing " + unwritable + ": open " + unwritable + ": no such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args.back() : "(none)");
    EXPECT_EQ(run(c.args), c.code);
    EXPECT_EQ(out.str(), "");
    // Only the beginning is compared, because some messages go on with a library's wording or
    // further text; the whole message is printed on a mismatch.
    EXPECT_EQ(err.str().substr(0, c.errPrefix.size()), c.errPrefix) << err.str();
    // Checked after every case, since the refused runs name this very file as their output.
    EXPECT_EQ(read(in), original);
  }
}

}  // namespace
}  // namespace cli
