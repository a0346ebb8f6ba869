/*
 * Checks the command frame by its exact output text and exit codes: dispatch, version, the "-o"
 * pre-scan, redirected output, JSON escaping, flag checks, truncation and clashing output paths.
 * The Captured fixture gives a command a string stream and two buffers in place of the process's
 * streams. Those buffers gather text for the length of a test, hence the clear() calls between
 * steps. Tests that write files do so in a temporary directory of their own and remove it at the
 * end.
 */
#include "cli/frame.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "base/file.h"
#include "cli/commands.h"

namespace cli {
namespace {

// Runs the program on captured streams.
class Captured : public ::testing::Test {
 protected:
  // Version and Commit are globals, so values set by one test would change the text that later
  // tests in the same process expect. These are their initial values.
  void TearDown() override {
    Version = "dev";
    Commit.clear();
  }
  // IO holds references, so repeated calls give views of the same three members, and a test can
  // read from out and err what several calls wrote.
  IO io() { return IO{in, out, err}; }
  // Hides cli::Main inside the fixture, which is why the call in the body has to be qualified.
  int Main(const Args& args) { return cli::Main(io(), args); }

  std::istringstream in;
  BufferWriter out, err;
};

// Compared byte for byte with the program's output, so a change to a command, summary or flag in
// the usage has to be made here too.
const char kUsage[] =
    "tovrel-prose \u2014 the Tovrel editorial toolkit\n"
    "\n"
    "Usage:\n"
    "  tovrel-prose <command> [flags]\n"
    "\n"
    "Commands:\n"
    "  extract     read a .docx into the canonical chapter JSON\n"
    "  accept      accept a document's existing tracked changes so the pipeline can run\n"
    "  styles      report, apply or list the house Word styles (report | apply | catalog)\n"
    "  review      read a chapter and report what a copyedit needs to know\n"
    "  show        print chosen paragraphs with their text and facts (--findings: their findings)\n"
    "  lint        report house-style findings for a chapter\n"
    "  autofix     apply the mechanically safe fixes with no model involved\n"
    "  check-edit  verify proposed edits and comments against the safety gates\n"
    "  apply       write edits into a .docx as tracked changes, with Word comments\n"
    "  comments    read the comments a document carries, and what they are anchored to\n"
    "  voice       compare author voice before and after editing\n"
    "  rules       list the house-style rules this binary enforces\n"
    "  corpus      corpus statistics, voice baseline, and scoring\n"
    "  doctor      check the installation and report what is embedded\n"
    "  version     print the version\n"
    "\n"
    "Common flags (after the command name):\n"
    "  --json               emit machine-readable JSON on stdout\n"
    "  --profile <name>     style profile to apply (default \"auto\": detect from the file)\n"
    "  --fail-on <level>    severity that sets exit code 1: error|warning|never\n"
    "\n"
    "Exit codes:\n"
    "  0 clean   1 findings or failed gates   2 usage error   3 I/O or internal error\n"
    "\n"
    "Run \"tovrel-prose <command> -h\" for a command's flags.\n";

using Dispatch = Captured;

// No arguments and an explicit help print the same usage on out, but the first is a usage error
// (2) and the second is not (0). For an unknown flag or command, out stays empty and err gets one
// error line ahead of the usage. Names are case-sensitive, so "Lint" is unknown, and "-help" with
// one dash is not a global flag although "--help" is.
TEST_F(Dispatch, UsageAndGlobalFlags) {
  struct Case {
    Args args;
    int code;
    std::string out, err;
  };
  const Case cases[] = {
      {{}, 2, kUsage, ""},
      {{"help"}, 0, kUsage, ""},
      {{"-h"}, 0, kUsage, ""},
      {{"--help"}, 0, kUsage, ""},
      {{"-help"}, 2, "",
       std::string("tovrel-prose: unknown flag \"-help\" \u2014 global flags go after the command "
                   "name\n") +
           kUsage},
      {{"-"}, 2, "",
       std::string("tovrel-prose: unknown flag \"-\" \u2014 global flags go after the command "
                   "name\n") +
           kUsage},
      {{"Lint"}, 2, "", std::string("tovrel-prose: unknown command \"Lint\"\n") + kUsage},
      {{""}, 2, "", std::string("tovrel-prose: unknown command \"\"\n") + kUsage},
  };
  for (const auto& c : cases) {
    // The buffers last for the whole test; uncleared, they would add the text of earlier cases to
    // this one.
    out.clear();
    err.clear();
    // Names the case in a failure message. The first case has no arguments, so there is no
    // c.args[0] to read.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(Main(c.args), c.code);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
  }
}

// Pins the order as well as the names, because the usage text lists the commands in this sequence.
TEST_F(Dispatch, CommandTableOrder) {
  std::vector<std::string> names;
  for (const auto& c : registry()) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"extract", "accept", "styles", "review", "show",
                                             "lint", "autofix", "check-edit", "apply", "comments",
                                             "voice", "rules", "corpus", "doctor", "version"}));
}

TEST_F(Dispatch, VersionTextAndJSON) {
  // Platform and toolchain differ between builds, so the expected line is put together from the
  // same functions the command draws on.
  const std::string head = std::string("tovrel-prose dev (") + std::string(buildOS()) + "/" +
                           std::string(buildArch()) + ", " + std::string(buildToolchain()) + ")\n";
  // The global flag runs the text form and passes nothing on.
  EXPECT_EQ(Main({"-v", "--json"}), 0);
  EXPECT_EQ(out.str(), head);

  out.clear();
  EXPECT_EQ(Main({"version", "--json"}), 0);
  // With Commit empty the object has no commit key: "version" is followed directly by "os".
  EXPECT_EQ(out.str(), std::string("{\n  \"schema\": \"tovrel-zoror/version@1\",\n") +
                           "  \"version\": \"dev\",\n  \"os\": \"" + std::string(buildOS()) +
                           "\",\n  \"arch\": \"" + std::string(buildArch()) +
                           "\",\n  \"toolchain\": \"" + std::string(buildToolchain()) + "\"\n}\n");

  // A stamped build adds a "built from" line to the text, and to the JSON a commit key between
  // version and os. The surrounding layout was compared in full above, so finding these pieces is
  // enough here.
  Version = "2026.09.30.1900";
  Commit = "abc123";
  out.clear();
  EXPECT_EQ(Main({"--version"}), 0);
  EXPECT_NE(out.str().find("tovrel-prose 2026.09.30.1900 ("), std::string::npos);
  EXPECT_NE(out.str().find(")\nbuilt from abc123\n"), std::string::npos);
  out.clear();
  EXPECT_EQ(Main({"version", "-json"}), 0);
  EXPECT_NE(out.str().find("\"commit\": \"abc123\",\n  \"os\""), std::string::npos);

  err.clear();
  EXPECT_EQ(Main({"version", "--bogus"}), 2);
  // The parser's message shows one dash even for "--bogus". rfind from position 0 is a prefix
  // test, so the flag list that follows the heading is not pinned.
  EXPECT_EQ(err.str().rfind("flag provided but not defined: -bogus\nUsage of tovrel-prose version:\n", 0), 0u);
}

// Each row holds the arguments, the path split off and what remains for the command's own parser,
// in its original order. The pre-scan takes the spellings "-o VALUE" and "-o=VALUE"; "--o" stays
// in the rest.
TEST(SplitOutputArg, PreScan) {
  struct Case {
    Args in;
    std::string path;
    Args rest;
  };
  const Case cases[] = {
      {{"-i", "a.docx"}, "-", {"-i", "a.docx"}},
      {{"-o", "r.txt", "-i", "a.docx"}, "r.txt", {"-i", "a.docx"}},
      {{"-o", "--json"}, "--json", {}},           // whatever follows
      {{"-o=", "--json"}, "", {"--json"}},        // empty: standard output
      {{"-o=x", "-o", "y"}, "y", {}},             // the last one wins
      {{"-i", "a", "-o"}, "-", {"-i", "a", "-o"}},  // a trailing -o is left for the parser
      {{"--o", "x", "--o=y"}, "-", {"--o", "x", "--o=y"}},
      {{"--profile", "-o", "x"}, "x", {"--profile"}},  // even where it is another flag's value
  };
  for (const auto& c : cases) {
    auto [path, rest] = splitOutputArg(c.in);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(rest, c.rest);
  }
}

// Refuses every write, which lets a test reach the write-failure branch without a full disk.
class FailingWriter : public Writer {
 public:
  base::Error Write(std::string_view) override { return base::Error::New("disk full"); }
};

using Output = Captured;

TEST_F(Output, WithOutputWritesTheReportWhateverTheCode) {
  // The process id keeps two test processes running at once out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("zoror-frame-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "report.txt").string();

  // The body prints a line and then fails. The line must still reach the file, the message must go
  // to err, and the body's 3 must come back.
  int code = withOutput(io(), path, [this](const IO& body) {
    EXPECT_NE(&body.out, &out);  // redirected
    EXPECT_EQ(&body.err, &err);  // never redirected
    body.out.Write("partial report\n").Ignore();
    return fail(body, "parsing chapter: boom");
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(base::ReadFile(path).value(), "partial report\n");
  EXPECT_EQ(err.str(), "tovrel-prose: parsing chapter: boom\n");  // messages stay on stderr
  EXPECT_EQ(out.str(), "");

  // A body that prints nothing still leaves an empty file.
  EXPECT_EQ(withOutput(io(), path, [](const IO&) { return 0; }), 0);
  // The earlier report was replaced, not added to.
  EXPECT_EQ(base::ReadFile(path).value(), "");

  // "-" and "" run unredirected.
  EXPECT_EQ(withOutput(io(), "-", [](const IO& body) { return body.out.Write("x").ok() ? 1 : 9; }), 1);
  EXPECT_EQ(out.str(), "x");

  // A report that cannot be written turns a clean run into 3.
  err.clear();
  // The directory "missing" is never created, so opening a file in it fails.
  std::string bad = (dir / "missing" / "report.txt").string();
  EXPECT_EQ(withOutput(io(), bad, [](const IO&) { return 0; }), 3);
  EXPECT_EQ(err.str(), "tovrel-prose: writing " + bad + ": open " + bad +
                           ": no such file or directory\n");
  std::filesystem::remove_all(dir);
}

TEST_F(Output, WriteJSONFileReportsWriteFailures) {
  FailingWriter broken;
  base::json::Value v = base::json::Value::Object();
  v.Set("a", 1);
  // The path "-" sends the bytes to the replaced out, whose failure becomes 3; the message names
  // the path as it was given.
  EXPECT_EQ(writeJSONFile(io().withOut(broken), "-", v), 3);
  EXPECT_EQ(err.str(), "tovrel-prose: writing -: disk full\n");
}

TEST_F(Output, EmitJSONEscapesMarkup) {
  base::json::Value v = base::json::Value::Object();
  v.Set("text", "<a & b>");
  EXPECT_EQ(emitJSON(io(), v), 0);
  EXPECT_EQ(out.str(), "{\n  \"text\": \"\\u003ca \\u0026 b\\u003e\"\n}\n");
  out.clear();
  // An Error converts to true when it holds a failure, so EXPECT_FALSE here means the write
  // succeeded.
  EXPECT_FALSE(writeJSON(out, v));
  EXPECT_EQ(out.str(), "{\n  \"text\": \"<a & b>\"\n}\n");
}

TEST(CommonFlags, DefaultsAndValidation) {
  BufferWriter w;
  FlagSet fs("tovrel-prose lint", &w);
  commonFlags cf;
  cf.register_(fs);
  ASSERT_FALSE(fs.Parse({}));
  EXPECT_FALSE(cf.jsonOut);
  EXPECT_EQ(cf.profile, "auto");
  EXPECT_EQ(cf.failOn, "error");
  for (const char* ok : {"error", "warning", "never"}) {
    cf.failOn = ok;
    EXPECT_FALSE(cf.validate());
  }
  // The levels are matched case-sensitively, and the message quotes the value as it was given.
  cf.failOn = "Error";
  EXPECT_EQ(cf.validate().message(), "--fail-on must be error, warning, or never (got \"Error\")");
}

// "-o" and "--o" are one flag, so the second value makes Parse fail, and the first one stays in
// place.
TEST(DocxOut, SecondValueRefused) {
  BufferWriter w;
  FlagSet fs("tovrel-prose accept", &w);
  docxOut o;
  fs.Var(&o, "o", "output .docx");
  ASSERT_TRUE(fs.Parse({"-o", "a.docx", "--o=b.docx"}));
  // Cuts at the first line feed to compare the error line without what the flag set prints after
  // it.
  EXPECT_EQ(w.str().substr(0, w.str().find('\n')),
            "invalid value \"b.docx\" for flag -o: -o given twice (\"a.docx\" and \"b.docx\"): -o "
            "names the output document; use --report <file> for the report");
  EXPECT_EQ(o.val, "a.docx");
}

// The accented letter is one code point but two bytes in UTF-8, so eighty of them are 160 bytes: a
// limit counted in bytes would cut the first case. One character more brings the ellipsis.
TEST(TruncateForDisplay, CountsCodePoints) {
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "\u00e9";
  EXPECT_EQ(truncateForDisplay(eighty, 80), eighty);
  EXPECT_EQ(truncateForDisplay(eighty + "x", 80), eighty + "\u2026");
  EXPECT_EQ(truncateForDisplay("", 80), "");
}

}  // namespace
}  // namespace cli

namespace cli {
namespace {

// Creates the directories but neither text file, so a match between different spellings has to
// come from resolving the paths, not from comparing two existing files.
TEST_F(Output, OneFileNamedByTwoOutputsIsRefused) {
  auto dir = std::filesystem::temp_directory_path() / ("zoror-frame-shared-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "sub");
  const std::string a = (dir / "a.txt").string();
  const std::string viaDot = (dir / "." / "a.txt").string();
  const std::string viaSub = (dir / "sub" / ".." / "a.txt").string();
  const std::string b = (dir / "b.txt").string();
  struct Case {
    std::string name;
    std::vector<namedOutput> outputs;
    int code;
  } cases[] = {
      {"apart", {{"-o", a}, {"--x", b}}, 0},
      {"the same text", {{"-o", a}, {"--x", a}}, 2},
      {"through a dot, not yet written", {{"-o", a}, {"--x", viaDot}}, 2},
      {"through a folder and back", {{"-o", viaSub}, {"--x", a}}, 2},
      {"the third against the first", {{"-o", a}, {"--x", b}, {"--y", viaDot}}, 2},
      {"standard output twice", {{"-o", "-"}, {"--x", "-"}}, 0},
      {"none given", {{"-o", ""}, {"--x", ""}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    err.clear();
    EXPECT_EQ(refuseSharedOutput(io(), c.outputs), c.code);
    if (c.code == 0) {
      EXPECT_EQ(err.str(), "");
    }
    else EXPECT_EQ(err.str().rfind("tovrel-prose: the output files must not be the same file (", 0), 0u);
  }
  err.clear();
  // The flags are named in list order, but the quoted path is the second output's own spelling.
  EXPECT_EQ(refuseSharedOutput(io(), {{"-o", a}, {"--suggest", viaDot}}), 2);
  EXPECT_EQ(err.str(), "tovrel-prose: the output files must not be the same file (-o and --suggest both name " +
                           base::Sprintf("%q", viaDot) + ")\n");
  // An input that does not exist yet is still the path it names.
  EXPECT_EQ(refuseOutputOverInput(io(), viaDot, {a}), 2);
  // An input of "-" or "" names no file and is passed over, and b differs from a.
  EXPECT_EQ(refuseOutputOverInput(io(), b, {a, "-", ""}), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cli
