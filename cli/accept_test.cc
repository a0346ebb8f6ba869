/*
 * Runs the accept command end to end on small documents and checks its exit code, both output
 * streams, the JSON report and the .docx it writes. The inputs are copied fixtures or packages
 * built here from WordprocessingML, chosen so that the counts are known in advance. Text and JSON
 * are mostly compared byte for byte with strings built by the helpers below, so a change of
 * wording, key order or indentation in the command has to be made here too. What was accepted is
 * then checked by reopening the written document, and in places by reading it with outside
 * programs. Each run's captured output has to be checked before the next run replaces it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "base/jsonparse.h"
#include "cli/clitest.h"
#include "docx/document.h"
#include "docx/testing.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using clitest::kPandoc;
using clitest::kRevisions;
using clitest::kSameFile;
using clitest::kSample;

// Ends the text report whenever something was accepted. The JSON report never carries it, nor does
// the text for a document without changes.
const char kHistory[] =
    "The author's revision history is resolved, not preserved: keep the input file if it matters.\n";

// Builds the whole JSON report, final newline included. It has no "parts" list, so it fits only
// documents whose changes all lie in the main part; a change elsewhere makes the command add that
// list, and such reports are parsed instead.
std::string report(const std::string& output, int ins, int del, int merged, int formats) {
  return base::Sprintf(
      "{\n  \"schema\": \"tovrel-zoror/accept-report@1\",\n  \"output\": %q,\n  \"insertions\": %d,\n"
      "  \"deletions\": %d,\n  \"paragraphsMerged\": %d,\n  \"formatChanges\": %d\n}\n",
      output, ins, del, merged, formats);
}

// A document whose only tracked change is a formatting change.
std::string formatOnly() {
  // The bold is the current state and rPrChange records the earlier one, here empty. Accepting
  // therefore drops the record and keeps the bold, which counts as 1 format change and no
  // insertion or deletion.
  return docx::testdoc::Package(docx::testdoc::MainPart(
      "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"1\" w:author=\"A\"><w:rPr/></w:rPrChange></w:rPr>"
      "<w:t>Bold now.</w:t></w:r></w:p>"));
}

// A deleted paragraph mark (joining two paragraphs) and a tracked insertion.
std::string merging() {
  // The w:del sits in the first paragraph's mark properties, so it removes the paragraph break and
  // no words. Accepting gives "First half " + "and" + " more" + "." in one paragraph, counted as 1
  // insertion and 1 merge with 0 deletions. The two xml:space attributes keep the blanks at the
  // edges of their runs.
  return docx::testdoc::Package(docx::testdoc::MainPart(
      "<w:p><w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"A\"/></w:rPr></w:pPr>"
      "<w:r><w:t xml:space=\"preserve\">First half </w:t></w:r></w:p>"
      "<w:p><w:r><w:t>and</w:t></w:r><w:ins w:id=\"2\" w:author=\"A\"><w:r><w:t xml:space=\"preserve\"> "
      "more</w:t></w:r></w:ins><w:r><w:t>.</w:t></w:r></w:p>"));
}

// The body text of the .docx at `path`, one paragraph a line, or "<...>".
std::string bodyText(const std::string& path, bool* revisions = nullptr) {
  auto d = docx::Open(path);
  // An open failure comes back as text, so the caller's comparison fails with the reason in its
  // message. `revisions` is then left as the caller set it.
  if (!d.ok()) return "<" + d.error().message() + ">";
  if (revisions) *revisions = (*d)->HasRevisions();
  std::string s;
  for (const auto& p : (*d)->BodyParagraphs()) s += p.Text() + "\n";
  return s;
}

using AcceptCommand = clitest::Captured;

TEST_F(AcceptCommand, WritesANewDocumentAndItsReport) {
  // Read before the run, so that the comparison below shows the command left its input's bytes
  // alone.
  const std::string original = read(kRevisions);
  const std::string in = copy(kRevisions, "in.docx");
  const std::string o = path("accepted.docx");
  const std::string rep = path("report.json");

  EXPECT_EQ(run({"accept", "-i", in, "-o", o, "--report", rep}), 0);
  EXPECT_EQ(out.str(), "Accepted every tracked change into " + o +
                           ": 1 insertion kept, 1 deletion removed.\n" + kHistory);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(read(rep), report(o, 1, 1, 0, 0));
  EXPECT_EQ(read(in), original);

  // Starts true because bodyText leaves it untouched when the document does not open; starting at
  // false would let an unreadable output pass as one without revisions.
  bool revisions = true;
  const std::string text = bodyText(o, &revisions);
  EXPECT_FALSE(revisions);
  EXPECT_NE(text.find("This sentence has newly inserted words and deleted ones.\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("needless"), std::string::npos);

  // --report and --json write the same report twice; an existing output is
  // replaced.
  EXPECT_EQ(run({"accept", "--json", "-i", in, "-o", o, "--report", rep, "--fail-on", "bogus",
                 "--profile", "nope"}),
            0);
  // The unknown --fail-on and --profile values do not stop the run, because accept registers these
  // shared flags but reads only --json.
  EXPECT_EQ(out.str(), report(o, 1, 1, 0, 0));
  EXPECT_EQ(read(rep), out.str());
  // "--report -" is standard output.
  EXPECT_EQ(run({"accept", "-i", in, "-o", o, "--report", "-"}), 0);
  // The JSON comes first because the command writes the report file before it prints its text, and
  // here both go to the same stream.
  EXPECT_EQ(out.str(), report(o, 1, 1, 0, 0) + "Accepted every tracked change into " + o +
                           ": 1 insertion kept, 1 deletion removed.\n" + kHistory);
}

TEST_F(AcceptCommand, CountsInTheTextReport) {
  struct Case {
    std::string name, bytes, line, json;
  };
  // Both cases and both of their runs write to this one path, each replacing the last output.
  const std::string o = path("out.docx");
  const Case cases[] = {
      {"format only", formatOnly(),
       "Accepted every tracked change into " + o + ": 0 insertions kept, 0 deletions removed, 1 format change settled.\n",
       report(o, 0, 0, 0, 1)},
      {"merge", merging(),
       "Accepted every tracked change into " + o + ": 1 insertion kept, 0 deletions removed, 1 paragraph merged.\n",
       report(o, 1, 0, 1, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = write(c.name + ".docx", c.bytes);
    EXPECT_EQ(run({"accept", "-i", in, "-o", o}), 0);
    EXPECT_EQ(out.str(), c.line + kHistory);
    // The single dash is deliberate: -json has to work as --json does.
    EXPECT_EQ(run({"accept", "-i", in, "-o", o, "-json"}), 0);
    EXPECT_EQ(out.str(), c.json);
  }
  // Reads what the last case left at `o`, so the merge case has to stay last in the table.
  EXPECT_EQ(bodyText(o), "First half and more.\n");
}

// The tracked changes of a footer and of the notes are accepted with the
// body's and counted, the report saying which part held what; the written
// document holds none, and real readers still read it.
TEST_F(AcceptCommand, EveryPartIsAcceptedAndCounted) {
  // The footer is an XML document of its own, so its root element has to bind the w prefix itself.
  const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  std::vector<docx::testdoc::Part> parts = docx::testdoc::RelatedParts(
      "footer", "<w:ftr " + w +
                    "><w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r><w:ins w:id=\"3\" w:author=\"A\"><w:r>"
                    "<w:t>one</w:t></w:r></w:ins><w:del w:id=\"4\" w:author=\"A\"><w:r><w:delText>two</w:delText>"
                    "</w:r></w:del></w:p></w:ftr>");
  // One insertion in the body and one insertion and one deletion in the footer, so the totals
  // differ from either part's own counts. The footerReference ties the footer to the section, and
  // its r:id has to name the relationship the footer is packaged under.
  const std::string in = write("footer.docx", docx::testdoc::Package(docx::testdoc::MainPart(
      "<w:p><w:r><w:t>Body</w:t></w:r><w:ins w:id=\"2\" w:author=\"A\"><w:r><w:t xml:space=\"preserve\"> text"
      "</w:t></w:r></w:ins></w:p><w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId1\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/></w:sectPr>"),
      parts));
  const std::string o = path("out.docx");
  EXPECT_EQ(run({"accept", "-i", in, "-o", o}), 0) << err.str();
  // The totals are sums over the parts: 1 + 1 insertions and 0 + 1 deletions. The lines by part
  // appear because the footer is not the main part, and the main part is then listed as well.
  EXPECT_EQ(out.str(), "Accepted every tracked change into " + o +
                           ": 2 insertions kept, 1 deletion removed.\n"
                           "  in word/document.xml: 1 insertion kept, 0 deletions removed.\n"
                           "  in word/footer.xml: 1 insertion kept, 1 deletion removed.\n" +
                           kHistory);
  EXPECT_EQ(run({"accept", "-i", in, "-o", o, "--json"}), 0);
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_EQ((*rep)["insertions"], 2);
  // Asserted, not just expected, because the lines below index the list. The main document is
  // entry 0 and the footer entry 1.
  ASSERT_EQ((*rep)["parts"].size(), 2u) << out.str();
  EXPECT_EQ((*rep)["parts"][1]["part"], "word/footer.xml");
  EXPECT_EQ((*rep)["parts"][1]["deletions"], 1);

  auto d = docx::Open(o);
  ASSERT_TRUE(d.ok());
  // A missing part becomes an empty string, which would satisfy the checks for absent text; the
  // search for "one" is what catches it.
  const std::string footer = docx::testdoc::PartXML(**d, "word/footer.xml").value_or("");
  EXPECT_NE(footer.find("one"), std::string::npos) << footer;
  // "w:del" also matches w:delText, so neither the deletion's wrapper nor its text element may
  // remain.
  for (const char* gone : {"w:ins", "w:del", "two"}) EXPECT_EQ(footer.find(gone), std::string::npos) << footer;
  EXPECT_EQ(bodyText(o), "Body text\n");
  // Each reader's text is optional, and a reader that returned none is passed over without failing
  // the test.
  const docx::testdoc::ClientTexts read = docx::testdoc::ReadWithClients(o, dir().string());
  if (read.pandoc) EXPECT_NE(read.pandoc->find("Body text"), std::string::npos) << *read.pandoc;
  if (read.office) EXPECT_NE(read.office->find("Body text"), std::string::npos) << *read.office;
}

// A formatting change pending in a list level of the numbering or in a
// style of the style sheet is a tracked change as much as one in the text:
// extract names its part, apply stops on it, and accept settles it.
TEST_F(AcceptCommand, ChangesPendingInNumberingAndStylesAreFound) {
  const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  // The paragraph uses both the list and the style but holds no tracked change itself, so whatever
  // the commands report comes from the part each case adds.
  const std::string body = docx::testdoc::MainPart(
      "<w:p><w:pPr><w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"
      "</w:pPr><w:r><w:t>An item of a list.</w:t></w:r></w:p>");
  const std::string numbering =
      "<w:numbering " + w + "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
      "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"-\"/><w:rPr><w:b/><w:rPrChange w:id=\"5\" w:author=\"Ann\" "
      "w:date=\"2024-01-01T00:00:00Z\"><w:rPr/></w:rPrChange></w:rPr></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
  // The recorded earlier properties are empty, so accepting has to keep the 720 indent and drop
  // only the pPrChange.
  const std::string styles = docx::testdoc::StylesPart(
      "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/><w:pPr>"
      "<w:ind w:left=\"720\"/><w:pPrChange w:id=\"6\" w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\"><w:pPr/>"
      "</w:pPrChange></w:pPr></w:style>");
  const struct {
    std::string name;
    std::vector<docx::testdoc::Part> parts;
    std::string where;
  } cases[] = {
      {"numbering", docx::testdoc::RelatedParts("numbering", numbering), "word/numbering.xml"},
      {"styles", {{"word/styles.xml", styles}}, "word/styles.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = write(c.name + ".docx", docx::testdoc::Package(body, c.parts));
    // Extract only reads the document, so a pending change is a warning on stderr and the exit
    // code stays 0.
    EXPECT_EQ(run({"extract", "-i", in, "-o", path("chapter.json")}), 0) << err.str();
    EXPECT_NE(err.str().find("already contains tracked changes (in " + c.where + ")"), std::string::npos)
        << err.str();
    // An empty list gives apply no edit to refuse, so its exit code 3 below comes from the pending
    // change alone.
    const std::string edits = write("edits.json", "{\"edits\": []}");
    EXPECT_EQ(run({"apply", "-i", in, "-o", path("applied.docx"), "--edits", edits}), 3) << err.str();
    EXPECT_NE(err.str().find("already contains tracked changes (in " + c.where + ")"), std::string::npos)
        << err.str();
    EXPECT_FALSE(fs::exists(path("applied.docx")));

    const std::string o = path(c.name + " accepted.docx");
    EXPECT_EQ(run({"accept", "-i", in, "-o", o}), 0) << err.str();
    EXPECT_EQ(out.str(), "Accepted every tracked change into " + o +
                             ": 0 insertions kept, 0 deletions removed, 1 format change settled.\n"
                             "  in " + c.where + ": 0 insertions kept, 0 deletions removed, 1 format change settled.\n" +
                             kHistory);
    auto d = docx::Open(o);
    ASSERT_TRUE(d.ok());
    const std::string part = docx::testdoc::PartXML(**d, c.where).value_or("");
    // "PrChange" matches both rPrChange and pPrChange, so one search serves both cases.
    EXPECT_EQ(part.find("PrChange"), std::string::npos) << part;
    // The formatting itself has to survive: the bold in the numbering case, the indent in the
    // styles case. Dropping it with its record would reject the change, not accept it.
    EXPECT_TRUE(part.find("<w:b/>") != std::string::npos || part.find("<w:ind w:left=\"720\"/>") != std::string::npos)
        << part;
    // Nothing is pending afterwards: apply writes.
    EXPECT_EQ(run({"apply", "-i", o, "-o", path("applied.docx"), "--edits", edits}), 0) << err.str();
    // Removed so that the next case can check again that the refused apply leaves no file at this
    // path.
    fs::remove(path("applied.docx"));
  }
}

TEST_F(AcceptCommand, NoTrackedChangesStillWritesTheOutput) {
  const std::string in = copy(kPandoc, "plain.docx");
  const std::string o = path("copy.docx");
  EXPECT_EQ(run({"accept", "-i", in, "-o", o}), 0);
  // The line about revision history is absent here, since nothing was resolved.
  EXPECT_EQ(out.str(), in + " carries no tracked changes; wrote " + o + " unchanged.\n");
  EXPECT_EQ(bodyText(o), bodyText(in));
  EXPECT_EQ(run({"accept", "-i", in, "-o", o, "--json"}), 0);
  // The four counts are written even when they are zero, so a reader of the JSON can rely on the
  // keys.
  EXPECT_EQ(out.str(), report(o, 0, 0, 0, 0));
}

TEST_F(AcceptCommand, UsageErrorsAndFailures) {
  const std::string in = copy(kRevisions, "in.docx");
  const std::string missing = path("missing.docx");
  // A directory that does not exist makes the write fail for any user, which a permission bit
  // would not do for root.
  const std::string unwritable = path("no/dir/out.docx");
  struct Case {
    Args args;
    int code;
    std::string errPrefix;
  };
  const Case cases[] = {
      {{"accept"}, 2, "tovrel-prose: accept needs an input file: -i chapter.docx\n"},
      {{"accept", "-o", path("o.docx")}, 2, "tovrel-prose: accept needs an input file: -i chapter.docx\n"},
      {{"accept", "-i", in}, 2, "tovrel-prose: accept needs an output file: -o chapter_accepted.docx\n"},
      {{"accept", "-i", in, "-o", ""}, 2, "tovrel-prose: accept needs an output file: -o chapter_accepted.docx\n"},
      {{"accept", "-i", in, "-o", path("a.docx"), "-o", path("b.docx")}, 2,
       "invalid value " + clitest::Quoted(path("b.docx")) + " for flag -o: -o given twice (" +
           clitest::Quoted(path("a.docx")) + " and " + clitest::Quoted(path("b.docx")) +
           "): -o names the output document; use --report <file> for the report\n"},
      {{"accept", "-i", missing, "-o", path("o.docx")}, 3,
       "tovrel-prose: reading " + missing + ": open " + missing + ": no such file or directory\n"},
      {{"accept", "-i", in, "-o", unwritable}, 3, "tovrel-prose: writing " + unwritable + ": "},
      {{"accept", "-i", in, "-o", path("o.docx"), "--report", unwritable}, 3,
       "tovrel-prose: writing " + unwritable + ": open " + unwritable + ": no such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args.back() : "(none)");
    // Code 2 is for a command line the program refuses, 3 for a file it could not read or write.
    EXPECT_EQ(run(c.args), c.code);
    // This holds for the unwritable report too: the report is written before the text is printed,
    // so its failure leaves stdout empty although the new document has been saved by then.
    EXPECT_EQ(out.str(), "");
    // Compared as a prefix because an entry may give only the start of the message, as the
    // unwritable output does, which stops before the cause.
    EXPECT_EQ(err.str().substr(0, c.errPrefix.size()), c.errPrefix) << err.str();
  }
}

TEST_F(AcceptCommand, RefusesToWriteOverItsInput) {
  const std::string original = read(kRevisions);
  const std::string in = copy(kRevisions, "in.docx");
  // "sub" has to exist for the path through "sub/.." to resolve on disk.
  fs::create_directories(dir() / "sub");
  link(in, "link.docx");
  // A hard link has a path of its own and nothing to resolve, so only the identity of the file
  // shows that it is the input.
  fs::create_hard_link(in, path("hard.docx"));
  const std::string spellings[] = {
      in,
      (dir() / "." / "in.docx").string(),
      (dir() / "sub" / ".." / "in.docx").string(),
      path("link.docx"),
      path("hard.docx"),
  };
  for (const auto& o : spellings) {
    SCOPED_TRACE(o);
    EXPECT_EQ(run({"accept", "-i", in, "-o", o}), 2);
    EXPECT_EQ(err.str(), kSameFile);
    // The link spelled as the input, the real file as the output.
    EXPECT_EQ(run({"accept", "-i", o, "-o", in}), 2);
    EXPECT_EQ(err.str(), kSameFile);
    // A report over the input would replace the manuscript as surely.
    EXPECT_EQ(run({"accept", "-i", in, "-o", path("fresh.docx"), "--report", o}), 2);
    EXPECT_EQ(err.str(), kSameFile);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(read(in), original);
    EXPECT_FALSE(fs::exists(path("fresh.docx")));  // refused before anything is written
  }
  // A report over the new document would lose it: refused however the two
  // are spelled, before anything is written.
  for (const std::string& r : {path("new.docx"), (dir() / "." / "new.docx").string(),
                               (dir() / "sub" / ".." / "new.docx").string()}) {
    SCOPED_TRACE(r);
    // new.docx does not exist yet, so there is no file identity to compare and the paths
    // themselves have to be recognised as the same.
    EXPECT_EQ(run({"accept", "-i", in, "-o", path("new.docx"), "--report", r}), 2);
    EXPECT_EQ(err.str(),
              "tovrel-prose: the report file must not be the output file; the report would replace the new "
              "document\n");
    EXPECT_FALSE(fs::exists(path("new.docx")));
  }
  // Equal texts refuse before the input is even opened.
  EXPECT_EQ(run({"accept", "-i", path("gone.docx"), "-o", path("gone.docx")}), 2);
  EXPECT_EQ(err.str(), kSameFile);
}

// What pandoc reads from a document as plain text, tracked changes shown.
// The paths are the test's own, so the command is fixed text.
std::string pandocText(const std::string& path) {
  // Error output is merged into the result, so a failed check prints pandoc's own message. The
  // quotes keep a path with blanks in one piece.
  std::string cmd = "pandoc --track-changes=all -t plain '" + path + "' 2>&1";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "<popen failed>";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose gives a wait status and not the plain exit code: on Linux an exit with 1 shows as 256.
  // The marker is added for any status but 0, and the test searches for it.
  int rc = pclose(p);
  if (rc != 0) out += "<pandoc exit " + std::to_string(rc) + ">";
  return out;
}

TEST_F(AcceptCommand, AcceptedDocumentsReadInPandoc) {
  // Hiding the outside readers skips the test, while a pandoc that is simply not installed fails
  // it on the next line, so the gap is noticed.
  if (docx::testdoc::ClientsHidden()) GTEST_SKIP() << "pandoc is hidden: accepted documents not read by pandoc";
  ASSERT_EQ(std::system("pandoc --version >/dev/null 2>&1"), 0) << "pandoc is needed: run scripts/install-deps";
  struct Case {
    std::string fixture, accepted, gone;
  };
  // The second row has no deleted word to look for and names the failure marker instead, which
  // repeats the last check of the loop.
  const Case cases[] = {
      {kRevisions, "This sentence has newly inserted words and deleted ones.", "needless"},
      {kSample, "Chapter 3: Cleaning Messy Data", "<pandoc exit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string in = copy(c.fixture, "in.docx");
    const std::string o = path("accepted.docx");
    // Asserted because both cases share accepted.docx: after a failed run, the checks could read
    // the document left by the case before.
    ASSERT_EQ(run({"accept", "-i", in, "-o", o}), 0) << err.str();
    // Shown with every tracked change pandoc can see: none remain.
    const std::string text = pandocText(o);
    EXPECT_NE(text.find(c.accepted), std::string::npos) << text;
    // With all changes shown, pandoc would still print a deletion that was merely marked, so the
    // word's absence means that it is gone from the document.
    EXPECT_EQ(text.find(c.gone), std::string::npos) << text;
    EXPECT_EQ(text.find("<pandoc exit"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace cli
