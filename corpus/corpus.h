// Edit corpora: aligned sentence pairs, each an author's sentence and the
// same sentence as published after a human copyedit.
//
//   base::Result<std::vector<corpus::Pair>> pairs = corpus::Load("pairs.jsonl");
//   if (!pairs.ok()) ...print pairs.error()...
//   corpus::Stats st = corpus::Summarize(*pairs);
//   voice::Baseline b = corpus::DeriveBaseline(*pairs);
//   corpus::Score s = corpus::ScoreCandidate(*pairs, corpus::RulesCandidate(set));
//   corpus::Calibration c = corpus::Calibrate(*pairs, set);
//
// Load reads a corpus file in one pass: JSON Lines line by line, and the
// JSON array form element by element as it streams, so no file is ever
// held whole in memory; memory grows with the pairs kept, not with the
// file. Summarize and DeriveBaseline describe the pairs; ScoreCandidate
// measures how far a candidate editor moves each author sentence towards
// the published one, and Calibrate how often the editors made the change
// each rule's fix asks for. Only Load fails; nothing here writes a file.
//
// The figures are the same bytes on every run and build: sums run left to
// right in list order and the arithmetic is plain IEEE (no contraction).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "rules/set.h"
#include "voice/voice.h"

namespace corpus {

// The schema of a calibration record.
inline constexpr std::string_view kCalibrationSchema = "tovrel-zoror/calibration@1";

// The longest JSON Lines line Load reads, in bytes (its line ending aside).
inline constexpr int64_t kMaxLineBytes = 4194304;

// One aligned sentence pair. JSON keys (matched without regard to case,
// none required, unknown ones ignored): "author", "pub", "docx", "pubch",
// "sim", "product", "category", "btype", "split".
struct Pair {
  std::string Author;     // the sentence as the author wrote it
  std::string Published;  // the sentence as published
  int64_t Docx = 0;       // source document; names the group when Product is empty
  int64_t PubChapter = 0; // carried, never read
  double Sim = 0;         // carried, never read
  std::string Product;    // the book; names the group
  std::string Category;   // the kind of human edit ("mechanics", ...)
  std::string BType;      // carried, never read
  std::string Split;      // "train" or "val"
  bool operator==(const Pair&) const = default;

  // True when the two sentences differ beyond runs of white space and white
  // space at the ends (chapter::NormalizeQuery of each).
  bool Changed() const;
};

// Reads the corpus at `path`. The first byte that is not a space, tab,
// carriage return or line feed decides the form: "[" is one JSON array of
// pair objects (null elements are empty pairs; whatever follows the
// closing bracket is not read); anything else is JSON Lines, one pair
// object (or null) per line, blank lines skipped, "\r\n" or "\n" endings.
// Lines are numbered from the one holding that first byte. Returns the
// pairs in file order, never an empty list. Errors:
//   "reading corpus %s: %w"            the file cannot be opened or read, or
//                                      holds only white space ("EOF")
//   "parsing corpus %s: %w"            the array does not decode ("element
//                                      %d: ..." names a bad element, from 1)
//   "parsing corpus %s line %d: %w"    a line does not decode; a field of
//                                      the wrong type is named: "field
//                                      \"docx\": cannot read a string as an
//                                      integer"
//   "reading corpus %s: line %d is longer than %d bytes"
//   "corpus %s contains no pairs"
base::Result<std::vector<Pair>> Load(const std::string& path);

// The pairs whose Split equals `split` (when not empty) and whose Category
// equals `category` (when not empty), exact and case-sensitive, in order.
std::vector<Pair> Select(const std::vector<Pair>& pairs, std::string_view split, std::string_view category);

// The statistics of a list of pairs. JSON keys in field order: "pairs",
// "changed", "unchanged", "changedRate", "authorWords", "publishedWords",
// "meanAuthorSentenceLen", "meanPublishedSentenceLen".
struct Stats {
  int64_t Pairs = 0;
  int64_t Changed = 0;       // pairs whose sentences differ (Pair::Changed)
  int64_t Unchanged = 0;
  double ChangedRate = 0;    // Changed / Pairs
  int64_t AuthorWords = 0;   // runs of non-white-space, punctuation included
  int64_t PublishedWord = 0;
  double MeanAuthorLen = 0;  // AuthorWords / Pairs
  double MeanPubLen = 0;     // PublishedWord / Pairs
  bool operator==(const Stats&) const = default;
};

// The Stats of `pairs`; the three quotients are 0 for no pairs.
Stats Summarize(const std::vector<Pair>& pairs);

// A voice baseline with a band for each of the nine metrics:
//   expected   the voice delta (voice::Diff) from all author sentences to all
//              published ones, each sentence followed by one space;
//   tolerance  twice the sample standard deviation of the same delta over
//              the groups (Product, else "docx-%d" of Docx; ascending byte
//              order of the key), at least 0.15 (also for one group).
// Both are rounded to two decimals, halves away from zero, and a figure
// that rounds to zero is +0. Only one group's text is built at a time.
voice::Baseline DeriveBaseline(const std::vector<Pair>& pairs);

// ---------------------------------------------------------------------------
// Scoring and calibration

// A candidate editor: proposes a sentence for an author's sentence.
struct Proposal {
  std::string Sentence;              // the proposed sentence
  std::vector<std::string> RuleIDs;  // the rules that changed it, in the order applied
};
using Candidate = std::function<Proposal(std::string_view author)>;

// The counts of one category. JSON: "pairs", "attempted", "improved",
// "worsened", "exactMatch".
struct CategoryScore {
  int64_t Pairs = 0;
  int64_t Attempted = 0;
  int64_t Improved = 0;
  int64_t Worsened = 0;
  int64_t Exact = 0;
  bool operator==(const CategoryScore&) const = default;
};

// The score of one candidate. JSON keys in field order: "pairs",
// "attempted", "exactMatch", "improved", "worsened", "unchanged",
// "meanTokenF1Before", "meanTokenF1After", "byRule" and "byCategory" (keys
// sorted, each left out when empty).
struct Score {
  int64_t Pairs = 0;
  int64_t Attempted = 0;   // candidate differs from the author (normalised)
  int64_t ExactMatch = 0;  // candidate equals the published (normalised)
  int64_t Improved = 0;    // attempted, token F1 rose
  int64_t Worsened = 0;    // attempted, token F1 fell
  int64_t Unchanged = 0;   // candidate equals the author (normalised)
  double MeanTokenF1Before = 0;
  double MeanTokenF1After = 0;
  std::map<std::string, int64_t> ByRule;           // fixes that changed attempted pairs
  std::map<std::string, CategoryScore> ByCategory;  // "" is a key like any other
  bool operator==(const Score&) const = default;
};

// Scores `candidate` over `pairs` in list order. Sentences are compared
// after chapter::NormalizeQuery; the candidate is called with the author
// sentence as stored. Token F1 lower-cases both texts and splits them at
// white space (punctuation stays on its token).
Score ScoreCandidate(const std::vector<Pair>& pairs, const Candidate& candidate);

// The candidate that applies every automatic fix the rule set gives a
// one-paragraph chapter of the sentence (pid 0, tag "P", editable, the
// sentence as passed). The findings are walked from the last to the first,
// and each fix is applied when its span lies in the sentence as changed so
// far and covers exactly its Find there; so of two overlapping fixes both
// apply when the later one's replacement leaves the earlier one's text in
// place. RuleIDs lists the applied fixes in that order. `set` must outlive
// the candidate.
Candidate RulesCandidate(const rules::Set& set);

// How often the editors made one rule's change. JSON: "ruleId", "agreed",
// "kept", "neither", "notComparable", "rate".
struct RuleAgreement {
  std::string RuleID;
  int64_t Agreed = 0;         // the fix's Replace occurs in the published sentence
  int64_t Kept = 0;           // not agreed, the fix's Find still occurs there
  int64_t Neither = 0;        // the other comparable findings
  int64_t NotComparable = 0;  // the fix changes no ASCII letter or digit
  double Rate = 0;            // Agreed / (Agreed + Kept); 0 when both are 0
  bool operator==(const RuleAgreement&) const = default;
};

// The calibration of a rule set. JSON: "schema", "pairs", "rules" (null
// when no rule produced a fix).
struct Calibration {
  std::string Schema{kCalibrationSchema};
  int64_t Pairs = 0;                 // the pairs given
  std::vector<RuleAgreement> Rules;  // rule id ascending
  bool operator==(const Calibration&) const = default;
};

// Runs `set` over a one-paragraph chapter of the author sentence of each
// pair and counts every finding with a fix under its rule: not comparable,
// agreed, kept or neither, tested in that order against the published
// sentence as stored (byte-exact substrings; an empty Replace is never
// agreed, an empty Find never kept). Pairs counts every pair given, with or
// without findings.
Calibration Calibrate(const std::vector<Pair>& pairs, const rules::Set& set);

// JSON forms. A real that is negative zero is written as 0.
base::json::Value ToJSON(const Stats& s);
base::json::Value ToJSON(const Score& s);
base::json::Value ToJSON(const Calibration& c);

}  // namespace corpus
