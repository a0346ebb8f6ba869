// The corpus command: statistics of an edit corpus, the voice baseline
// derived from it, the score of the house rules against the published
// sentences, and the calibration of each rule.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform.h"
#include "cli/commands.h"
#include "cli/load.h"
#include "corpus/corpus.h"
#include "voice/voice.h"

namespace cli {

namespace {

// Default of --corpus for stats, score and calibrate; baseline has its own below. The path is
// relative, so it resolves against the working folder, and loadCorpus adds a hint when nothing is
// found there.
constexpr std::string_view kEvalCorpus = "tools/tovrel-zoror/reference/corpus/eval-pairs.jsonl";
// The corpus the built-in baseline was derived from, so that a baseline
// made again names the same source.
constexpr std::string_view kVoiceCorpus = "tools/tovrel-zoror/reference/corpus/corpus.jsonl";

// The kind picks the flags in the corpusFlags constructor and the function in runCorpusBody. A new
// value needs a case in both and an entry in the name table of runCorpus, or it cannot be reached
// from the command line.
enum class subcommand { stats, baseline, score, calibrate };

// The flags of one subcommand; only those it registers are used.
struct corpusFlags {
  // Registers the flags before anything is parsed; the pointers it sets show a user's values only
  // after Parse has run. Each case sets `fs` and `corpus`, so those two can be used for every
  // kind.
  corpusFlags(const IO& io, subcommand which) : kind(which) {
    switch (kind) {
      case subcommand::stats:
        fs = newFlagSet(io, "corpus stats");
        corpus = fs->String("corpus", std::string(kEvalCorpus), "path to the corpus file");
        // Registered singly and not through common.register_, so stats knows --json but none of
        // the other common flags, such as --profile.
        fs->BoolVar(&common.jsonOut, "json", false, "emit machine-readable JSON on stdout");
        break;
      case subcommand::baseline:
        fs = newFlagSet(io, "corpus baseline");
        corpus = fs->String("corpus", std::string(kVoiceCorpus), "path to the voice corpus");
        // Reached as "--o" only: runCorpus takes a plain "-o" out of the arguments as the report
        // redirection before this flag set sees them. With neither given, the baseline goes to
        // standard output.
        out = fs->String("o", "-", "output file, or \"-\" for standard output");
        break;
      case subcommand::score:
        fs = newFlagSet(io, "corpus score");
        common.register_(*fs);
        corpus = fs->String("corpus", std::string(kEvalCorpus), "path to the scoring corpus");
        split = fs->String("split", "", "score only one side of the fine-tune's split: \"val\" or \"train\"");
        category = fs->String("category", "", "score only one category of human edit, for example mechanics");
        break;
      case subcommand::calibrate:
        fs = newFlagSet(io, "corpus calibrate");
        common.register_(*fs);
        corpus = fs->String("corpus", std::string(kEvalCorpus), "path to the scoring corpus");
        break;
    }
  }

  subcommand kind;
  std::unique_ptr<FlagSet> fs;
  // The flag set writes into this member through its address, so a corpusFlags must stay where it
  // was built until Parse is done. Pass it on by reference, as the run functions do.
  commonFlags common;
  std::string* corpus = nullptr;
  // Null except for baseline, and runCorpus relies on that to decide whether there is a second
  // output to check.
  std::string* out = nullptr;
  // Null except for score, like `category`. Only runCorpusScore may dereference these two.
  std::string* split = nullptr;
  std::string* category = nullptr;
};

// Cuts a path to its last part, so that reports and the baseline do not depend on the folder:
// "a/b/pairs.jsonl" gives "pairs.jsonl". A path ending in a slash has no last part and comes back
// whole, so the name is empty only if the path is.
std::string baseName(const std::string& path) {
  std::string name = base::platform::PathText(base::platform::FsPath(path).filename());
  return name.empty() ? path : name;
}

// The corpus of the run, or 3 after printing why it cannot be read. A
// default corpus that is not there says how to name another.
loaded<std::vector<corpus::Pair>> loadCorpus(const corpusFlags& f) {
  auto pairs = corpus::Load(*f.corpus);
  if (pairs.ok()) return std::move(*pairs);
  std::error_code ec;
  // The hint is added only if the user left --corpus out and the default is absent; a default that
  // exists but fails to load gets the plain message. The overload with `ec` reports a failed
  // lookup as "not there" instead of throwing.
  if (!f.fs->IsSet("corpus") && !std::filesystem::exists(base::platform::FsPath(*f.corpus), ec)) {
    return failure("%v (name the corpus file with --corpus)", pairs.error());
  }
  return failure("%v", pairs.error());
}

// Counts pairs per field value and prints what there is to print. Pairs with an empty field are
// skipped, so a corpus without products, categories or splits adds nothing to the report. The maps
// keep the names sorted by byte value, which makes the order of the category lines stable.
void writeCorpusBreakdown(const IO& io, const std::vector<corpus::Pair>& pairs) {
  std::map<std::string, int64_t> products, categories, splits;
  for (const corpus::Pair& p : pairs) {
    if (!p.Product.empty()) ++products[p.Product];
    if (!p.Category.empty()) ++categories[p.Category];
    if (!p.Split.empty()) ++splits[p.Split];
  }
  std::string b;
  // The number of distinct products, not of pairs: fifteen pairs from two products print 2.
  if (!products.empty()) b += base::Sprintf("  books                %d\n", static_cast<long long>(products.size()));
  // Splits are counted under whatever name they carry, but only "val" is printed. If no pair has
  // it, the line is left out and no zero appears.
  if (auto val = splits.find("val"); val != splits.end()) {
    b += base::Sprintf("  held-out pairs       %d (the only ones that can fairly score the fine-tuned model)\n",
                       static_cast<long long>(val->second));
  }
  if (!categories.empty()) {
    b += "\n  edits by category, as the human editor made them:\n";
    for (const auto& [name, n] : categories) b += base::Sprintf("    %-10s %6d\n", name, static_cast<long long>(n));
  }
  io.out.Write(b).Ignore();
}

// Prints the summary from corpus::Summarize, then the breakdown counted here from the pairs. With
// --json it returns before the breakdown, so books, held-out pairs and categories appear in the
// text form only.
int runCorpusStats(const IO& io, const corpusFlags& f) {
  auto pairs = loadCorpus(f);
  if (!pairs.ok()) return report(io, pairs.error());
  const corpus::Stats s = corpus::Summarize(*pairs);
  if (f.common.jsonOut) {
    if (auto err = writeJSON(io.out, corpus::ToJSON(s))) return fail(io, "writing JSON: %v", err);
    return 0;
  }
  std::string b = base::Sprintf("%s\n\n", baseName(*f.corpus));
  b += base::Sprintf("  aligned pairs        %d\n", static_cast<long long>(s.Pairs));
  // ChangedRate is a fraction: 11 changed pairs of 15 give 0.7333, printed as 73%.
  b += base::Sprintf("  edited by the editor %d (%.0f%%)\n", static_cast<long long>(s.Changed), s.ChangedRate * 100);
  b += base::Sprintf("  published unchanged  %d\n", static_cast<long long>(s.Unchanged));
  b += base::Sprintf("  mean sentence length %.1f words author, %.1f words published\n", s.MeanAuthorLen, s.MeanPubLen);
  io.out.Write(b).Ignore();
  writeCorpusBreakdown(io, *pairs);
  return 0;
}

// Derives the baseline and stores the corpus's base name and pair count with it, so the same
// corpus gives the same source name from any folder. The bytes are built in full before
// writeOutput is called, so a failure to marshal writes no output.
int runCorpusBaseline(const IO& io, const corpusFlags& f) {
  auto pairs = loadCorpus(f);
  if (!pairs.ok()) return report(io, pairs.error());
  const voice::Baseline b = corpus::DeriveBaseline(*pairs);
  auto bytes = voice::MarshalBaseline(baseName(*f.corpus), static_cast<int64_t>(pairs->size()), b);
  if (!bytes.ok()) return fail(io, "%v", bytes.error());
  if (auto err = writeOutput(io, *f.out, *bytes)) return fail(io, "writing %s: %v", *f.out, err);
  return 0;
}

void writeScoreText(const IO& io, const corpus::Score& s, const std::string& profile, const std::string& source,
                    const std::string& split, const std::string& category) {
  // Each filter in use adds its own clause to the first sentence. With split "val" and category
  // "concision" the sentence ends ", val split, concision edits only."; with neither, nothing is
  // added.
  std::string filter;
  if (!split.empty()) filter += base::Sprintf(", %s split", split);
  if (!category.empty()) filter += base::Sprintf(", %s edits only", category);
  std::string b = base::Sprintf("Scoring the house-style rules (profile %s) against %s from %s%s.\n\n", profile,
                                base::Counted(s.Pairs, "pair"), source, filter);
  b += base::Sprintf("  proposed an edit for   %s\n", base::Counted(s.Attempted, "pair"));
  b += base::Sprintf("  left unchanged         %s\n", base::Counted(s.Unchanged, "pair"));
  b += base::Sprintf("  matched the published  %s exactly\n", base::Counted(s.ExactMatch, "pair"));
  b += base::Sprintf("  moved closer to it     %s\n", base::Counted(s.Improved, "pair"));
  b += base::Sprintf("  moved further from it  %s\n", base::Counted(s.Worsened, "pair"));
  b += base::Sprintf("  word overlap with the published text  %.4f before, %.4f after\n", s.MeanTokenF1Before,
                     s.MeanTokenF1After);
  if (!s.ByCategory.empty()) {
    b += "\nBy the kind of edit the human editor made:\n";
    b += base::Sprintf("  %-10s %8s %8s %8s %8s\n", "category", "pairs", "tried", "better", "worse");
    // Pairs without a category are a group too and print as a row with a blank name, so the rows
    // add up to the pairs scored.
    for (const auto& [name, c] : s.ByCategory) {
      b += base::Sprintf("  %-10s %8d %8d %8d %8d\n", name, static_cast<long long>(c.Pairs),
                         static_cast<long long>(c.Attempted), static_cast<long long>(c.Improved),
                         static_cast<long long>(c.Worsened));
    }
  }
  // The whole section, heading included, is left out when no rule made an edit.
  if (!s.ByRule.empty()) {
    b += "\nEdits by rule:\n";
    for (const auto& [id, n] : s.ByRule) b += base::Sprintf("  %-32s %6d\n", id, static_cast<long long>(n));
  }
  b += "\nThe rules alone are the mechanical floor of the house style: a language model has to beat this to be "
       "worth its cost.\n";
  b += "\nRead \"moved further\" with care. The measure is word overlap with the published sentence, and it counts "
       "\"However\" and \"However,\" as different words \u2014 so adding a comma, or putting a space in \"32GB\", "
       "scores as a move away unless the editor happened to make the same change in the same sentence. For "
       "punctuation and spacing rules use `corpus calibrate` instead: it asks whether editors made the change, "
       "which is the question that matters.\n";
  io.out.Write(b).Ignore();
}

int runCorpusScore(const IO& io, const corpusFlags& f) {
  // Checked before the corpus is loaded, so a mistyped split is reported even if the corpus cannot
  // be read. The comparison is exact: "VAL" is refused.
  if (!f.split->empty() && *f.split != "val" && *f.split != "train") {
    return usage(io, "--split must be \"val\" or \"train\" (got %q)", *f.split);
  }
  auto pairs = loadCorpus(f);
  if (!pairs.ok()) return report(io, pairs.error());
  // Declared outside the filter block because `scored` may point at it until the scoring is done.
  // Without a filter it stays empty and `scored` points at the loaded pairs, which saves a copy.
  std::vector<corpus::Pair> kept;
  const std::vector<corpus::Pair>* scored = &*pairs;
  if (!f.split->empty() || !f.category->empty()) {
    kept = corpus::Select(*pairs, *f.split, *f.category);
    // A filter that matches nothing is a usage error, so no score is worked out over zero pairs.
    if (kept.empty()) return usage(io, "no pairs in %s match that filter", baseName(*f.corpus));
    scored = &kept;
  }
  auto rs = loadRuleSetFor(f.common.profile, nullptr, "");
  if (!rs.ok()) return report(io, rs.error());
  printNotes(io, *rs);
  const corpus::Score s = corpus::ScoreCandidate(*scored, corpus::RulesCandidate(rs->set));
  if (f.common.jsonOut) {
    if (auto err = writeJSON(io.out, corpus::ToJSON(s))) return fail(io, "writing JSON: %v", err);
    return 0;
  }
  writeScoreText(io, s, rs->profile.Name, baseName(*f.corpus), *f.split, *f.category);
  return 0;
}

// Loads the corpus first and the rules second, so an unreadable corpus is the error reported when
// both are bad. The table holds the rules with a verdict; the others are gathered and listed below
// it.
int runCorpusCalibrate(const IO& io, const corpusFlags& f) {
  auto pairs = loadCorpus(f);
  if (!pairs.ok()) return report(io, pairs.error());
  auto rs = loadRuleSetFor(f.common.profile, nullptr, "");
  if (!rs.ok()) return report(io, rs.error());
  printNotes(io, *rs);
  // Only the sentences an editor changed are calibrated (see Calibrate).
  const corpus::Calibration c = corpus::Calibrate(*pairs, rs->set);
  if (f.common.jsonOut) {
    if (auto err = writeJSON(io.out, corpus::ToJSON(c))) return fail(io, "writing JSON: %v", err);
    return 0;
  }
  std::string b = base::Sprintf(
      "How often Tovrel's editors made the change each rule asks for, across %s (profile %s).\n\n",
      base::Counted(c.Pairs, "mined pair"), rs->profile.Name);
  b += base::Sprintf("  %-30s %7s %7s %7s %10s\n", "rule", "agreed", "kept", "other", "agreement");
  // Points into `c.Rules`, which is const and lives to the end of the function, so the pointers
  // stay valid.
  std::vector<const corpus::RuleAgreement*> unmeasured;
  for (const corpus::RuleAgreement& r : c.Rules) {
    // A rule needs at least one agreed or kept case to get a percentage: one of each gives 50%.
    // With neither there is nothing to divide by, and the rule goes to the list below.
    if (r.Agreed + r.Kept > 0) {
      b += base::Sprintf("  %-30s %7d %7d %7d %9.0f%%\n", r.RuleID, static_cast<long long>(r.Agreed),
                         static_cast<long long>(r.Kept), static_cast<long long>(r.Neither), r.Rate * 100);
    } else {
      unmeasured.push_back(&r);
    }
  }
  if (!unmeasured.empty()) {
    b += "\nNot measurable this way, because the fix only moves punctuation or whitespace and the needle would be a "
         "comma or a space:\n";
    for (const corpus::RuleAgreement* r : unmeasured) {
      // Agreed and kept are both zero for these rules, so the two remaining counts together are
      // what is shown as fired.
      b += base::Sprintf("  %-30s %d fired\n", r->RuleID, static_cast<long long>(r->Neither + r->NotComparable));
    }
  }
  b += "\nEvery pair here is a sentence an editor did change, so a kept form means the editor let it stand \u2014 "
       "which cannot be told apart from an oversight. Read a low rate as a reason to demote a rule to advice, not as "
       "proof the rule is wrong.\n";
  io.out.Write(b).Ignore();
  return 0;
}

int runCorpusBody(const IO& io, const corpusFlags& f) {
  // There is no default case, so a compiler that checks switches over enums can point at a value
  // that was forgotten here.
  switch (f.kind) {
    case subcommand::stats: return runCorpusStats(io, f);
    case subcommand::baseline: return runCorpusBaseline(io, f);
    case subcommand::score: return runCorpusScore(io, f);
    case subcommand::calibrate: return runCorpusCalibrate(io, f);
  }
  return 3;
}

}  // namespace

// Works in a fixed order: take out "-o", find the subcommand, parse its flags, compare the outputs
// with the inputs, and only then run the body under the redirection. Each step can end the run
// with its own exit code.
int runCorpus(const IO& io, const Args& args) {
  // "-o" wherever it stands, before or after the subcommand's name.
  auto [reportPath, rest] = splitOutputArg(args);
  if (rest.empty()) return usage(io, "corpus needs a subcommand: stats, baseline, score, or calibrate");
  static const std::map<std::string, subcommand, std::less<>> kSubcommands = {
      {"stats", subcommand::stats},
      {"baseline", subcommand::baseline},
      {"score", subcommand::score},
      {"calibrate", subcommand::calibrate},
  };
  // The first argument left must be the name itself. In "corpus --json stats" the flag is taken
  // for the name and refused.
  auto which = kSubcommands.find(rest[0]);
  if (which == kSubcommands.end()) {
    return usage(io, "unknown corpus subcommand %q: expected stats, baseline, score, or calibrate", rest[0]);
  }
  // Parsed before the redirection, so that a refused command line writes
  // no report file and every output is checked against the inputs first.
  corpusFlags f(io, which->second);
  if (f.fs->Parse(Args(rest.begin() + 1, rest.end()))) return 2;
  // Collects the files this run reads, with the corpus path as it stands after parsing, so a
  // default is covered as well.
  std::vector<std::string> inputs = {*f.corpus};
  // These two kinds also read a rule set, and what the profile names must not be overwritten
  // either. Stats and baseline load no rules.
  if (f.kind == subcommand::score || f.kind == subcommand::calibrate) {
    for (std::string& p : ruleSetInputs(f.common.profile, "")) inputs.push_back(std::move(p));
  }
  // A nonzero code means refused and is returned as it is; zero lets the run go on.
  if (int code = refuseOutputOverInput(io, reportPath, inputs)) return code;
  if (f.out != nullptr) {
    if (int code = refuseOutputOverInput(io, *f.out, inputs)) return code;
    // Baseline can have two outputs at once. Pointed at one file, they would both write to it, so
    // that is refused too.
    if (int code = refuseSharedOutput(io, {{"-o", reportPath}, {"--o", *f.out}})) return code;
  }
  // The handlers get `body`, not `io`. A handler that wrote to `io` would bypass the report file.
  return withOutput(io, reportPath, [&f](const IO& body) { return runCorpusBody(body, f); });
}

}  // namespace cli
