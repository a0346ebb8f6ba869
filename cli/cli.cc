// Dispatch, the command table and the usage text.
#include <algorithm>

#include "cli/commands.h"
#include "cli/frame.h"

namespace cli {

// The table is built anew on each call and serves two readers: printUsage lists the commands in
// this order, and Main looks for an exact match on the name.
std::vector<command> registry() {
  return {
      {"extract", "read a .docx into the canonical chapter JSON", runExtract},
      {"accept", "accept a document's existing tracked changes so the pipeline can run", runAccept},
      {"styles", "report, apply or list the house Word styles (report | apply | catalog)", runStyles},
      {"review", "read a chapter and report what a copyedit needs to know", runReview},
      {"show", "print chosen paragraphs with their text and facts (--findings: their findings)", runShow},
      {"lint", "report house-style findings for a chapter", runLint},
      {"autofix", "apply the mechanically safe fixes with no model involved", runAutofix},
      {"check-edit", "verify proposed edits and comments against the safety gates", runCheckEdit},
      {"apply", "write edits into a .docx as tracked changes, with Word comments", runApply},
      {"comments", "read the comments a document carries, and what they are anchored to",
       runComments},
      {"voice", "compare author voice before and after editing", runVoice},
      {"rules", "list the house-style rules this binary enforces", runRules},
      {"corpus", "corpus statistics, voice baseline, and scoring", runCorpus},
      {"doctor", "check the installation and report what is embedded", runDoctor},
      {"version", "print the version", runVersion},
  };
}

void printUsage(Writer& w) {
  auto cmds = registry();
  // The width is that of the longest name, so the summaries line up: with "check-edit" at 10
  // bytes, "lint" gets six spaces of padding and then the two of the gap. A longer name widens the
  // column by itself.
  size_t width = 0;
  for (const auto& c : cmds) width = std::max(width, c.name.size());
  std::string b =
      "tovrel-prose \u2014 the Tovrel editorial toolkit\n"
      "\n"
      "Usage:\n"
      "  tovrel-prose <command> [flags]\n"
      "\n"
      "Commands:\n";
  for (const auto& c : cmds) b += base::Sprintf("  %-*s  %s\n", int(width), c.name, c.summary);
  b +=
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
  w.Write(b).Ignore();
}

int Main(const Args& args) { return Main(processIO(), args); }

int Main(const IO& io, const Args& args) {
  // With no command the usage text goes to standard output, yet the code is 2; an explicit request
  // for help prints the same text and returns 0.
  if (args.empty()) {
    printUsage(io.out);
    return 2;
  }
  const std::string& first = args[0];
  if (first == "-h" || first == "help" || first == "--help") {
    printUsage(io.out);
    return 0;
  }
  // The command gets an empty argument list, so anything after the flag is dropped.
  if (first == "-v" || first == "--version") return runVersion(io, {});
  // This test comes before the table lookup so that "--json lint" is told where flags belong
  // instead of being called an unknown command. An empty first argument passes it and ends as an
  // unknown command.
  if (!first.empty() && first[0] == '-') {
    io.err
        .Write(base::Sprintf(
            "tovrel-prose: unknown flag %q \u2014 global flags go after the command name\n", first))
        .Ignore();
    printUsage(io.err);
    return 2;
  }
  for (const auto& c : registry()) {
    // The name is stripped first: {"lint", "-i", "x"} runs with {"-i", "x"}. The command's code is
    // returned unchanged.
    if (c.name == first) return c.run(io, Args(args.begin() + 1, args.end()));
  }
  io.err.Write(base::Sprintf("tovrel-prose: unknown command %q\n", first)).Ignore();
  printUsage(io.err);
  return 2;
}

}  // namespace cli
