// Voice metrics: how a text reads, and how far an edit moved it.
//
//   voice::Report r = voice::NewReport(before, after, voice::DefaultBaseline());
//   for (const voice::Flag& f : r.Flags) ...f.Metric, f.Message...
//   base::Result<std::string> json = base::json::Encode(voice::ToJSON(r));
//
// Measure counts nine metrics of one text (words, sentence length,
// contractions, "we" and "you" density, exclamation and question marks,
// hedges, passives). Diff turns two profiles into the relative change of
// each metric, and Compare holds each change against a Baseline: per
// metric, the change a human copyedit usually makes (Expected) and how far
// from it a change may stray (Tolerance). A change outside its band is a
// Flag with a sentence explaining it.
//
// Every number is a pure function of the texts: counts are integers, each
// rate is one division (a count times 1000 first, then divided), and no
// sum of reals is ever taken, so two runs on one input print the same
// digits on every machine. Nothing here fails except MarshalBaseline.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace voice {

// The schemas of the voice report and of the baseline file.
inline constexpr std::string_view kReportSchema = "tovrel-zoror/voice@1";
inline constexpr std::string_view kBaselineSchema = "tovrel-zoror/voice-baseline@1";

// The nine metrics, in the order every walk over them follows.
inline constexpr std::array<std::string_view, 9> kMetrics = {
    "words",  "meanSentenceLen", "contractionRate", "wePer1k",    "youPer1k",
    "exclamations", "questions", "hedgePer1k", "passiveRate"};

// The measures of one text. JSON keys in field order: "words",
// "sentences", "contractionRate", "wePer1k", "youPer1k", "exclamations",
// "questions", "meanSentenceLen", "hedgePer1k", "passiveRate".
// Sentences is measured but is no metric: it has no band.
struct Profile {
  int64_t Words = 0;
  int64_t Sentences = 0;
  double ContractionRate = 0;  // contractions per word (a fraction)
  double WePer1k = 0;          // first-person plural forms per 1000 words
  double YouPer1k = 0;         // second-person forms per 1000 words
  int64_t Exclamations = 0;    // "!" characters
  int64_t Questions = 0;       // "?" characters
  double MeanSentenceLen = 0;  // words per sentence
  double HedgePer1k = 0;       // hedge words per 1000 words
  double PassiveRate = 0;      // passive constructions per sentence
  bool operator==(const Profile&) const = default;

  // The value of metric `name` as a real; 0 for a name that is none of the
  // nine.
  double Metric(std::string_view name) const;
};

// The accepted movement of one metric. JSON: "expected", "tolerance".
struct Band {
  double Expected = 0;   // the relative change a copyedit usually makes
  double Tolerance = 0;  // the largest distance from Expected that passes
  bool operator==(const Band&) const = default;
};

// Metric name to band. A metric without a band is never flagged; keys other
// than the nine are carried and never consulted.
using Baseline = std::map<std::string, Band, std::less<>>;

// Metric name to relative change; Diff fills all nine.
using Delta = std::map<std::string, double, std::less<>>;

// One metric outside its band. JSON keys in field order: "metric",
// "observed", "expected", "message".
struct Flag {
  std::string Metric;
  double Observed = 0;  // the metric's delta
  double Expected = 0;  // the band's expected change
  std::string Message;
  bool operator==(const Flag&) const = default;
};

// The voice report. JSON keys in field order: "schema", "before", "after",
// "delta" (keys sorted), "flags" (metric order; [] when none).
struct Report {
  std::string Schema{kReportSchema};
  Profile Before;
  Profile After;
  voice::Delta Delta;
  std::vector<Flag> Flags;
  bool operator==(const Report&) const = default;
};

// The measures of `text`. Words: runs of letters and decimal digits, an
// apostrophe, a hyphen-minus or U+2019 inside a run neither ending nor
// starting one ("don't", "well-known" one word each). Sentences: runs of
// ".", "!" or "?" followed by an ASCII space, tab, line feed, form feed or
// carriage return, or by the end; a text without one is one sentence when
// it holds anything but (Unicode) white space. The rates of a text without
// words (or sentences) are 0. One pass over the text: linear in its length,
// and nothing copied.
Profile Measure(std::string_view text);

// The relative change of each metric: (after - before) / before; 1 when
// before is 0 and after is not; 0 when both are 0.
Delta Diff(const Profile& before, const Profile& after);

// The flags of `delta` against `baseline`, in metric order: a metric with a
// band and a delta is flagged when |delta - expected| > tolerance, except
// that "wePer1k" and "hedgePer1k" are never flagged for falling below the
// expected change (a larger drop than usual is what the house rules ask).
std::vector<Flag> Compare(const Delta& delta, const Baseline& baseline);

// The report of the two texts: both measured, diffed and compared.
Report NewReport(std::string_view before, std::string_view after, const Baseline& baseline);

// The built-in baseline ("voice-baseline.json" of the house data), or the
// fallback when that file is missing, does not parse or holds no metric.
// A new map on every call.
Baseline DefaultBaseline();

// The bands of a baseline file's "metrics" (keys matched without regard to
// case, other keys and "schema" not examined; a null band is (0, 0)).
// Fails when the bytes do not parse, "metrics" is missing, null or empty,
// or a band's number is of the wrong type. DefaultBaseline reads the
// built-in file through it.
base::Result<Baseline> ParseBaseline(std::string_view bytes);

// The four bands used when the built-in file cannot be: "wePer1k" (-0.27,
// 0.3), "exclamations" (0, 0.3), "meanSentenceLen" (0.06, 0.2), "words"
// (0, 0.25).
Baseline FallbackBaseline();

// A baseline file: "schema", "source", "pairs", "metrics" (keys sorted),
// two-space indented, "<", ">" and "&" escaped, one closing newline. Fails
// with "writing voice baseline: %w" for a band that is not a finite number.
base::Result<std::string> MarshalBaseline(std::string_view source, int64_t pairs, const Baseline& baseline);

// A relative change as a whole percentage: `fraction` x 100 rounded to
// the nearest whole number (an exact half to the even one), then "%". A
// figure that rounds to zero reads "0%", never "-0%".
std::string Percent(double fraction);

// JSON forms. A real that is negative zero is written as 0.
base::json::Value ToJSON(const Profile& p);
base::json::Value ToJSON(const Flag& f);
base::json::Value ToJSON(const Report& r);

}  // namespace voice
