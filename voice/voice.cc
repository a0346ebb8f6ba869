#include "base/jsonparse.h"
#include "voice/voice.h"

#include <cmath>

#include "base/format.h"
#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "styles/styles.h"
#include "voice/internal/count.h"

// The numbers must come out the same on every build.
#ifdef __FAST_MATH__
#error "voice metrics need IEEE arithmetic: build without -ffast-math"
#endif

namespace voice {
namespace {

// "\w", "\b" and "\s" are the ASCII classes of the regex syntax.
const base::Regex& contractionRe() {
  static const base::Regex re = base::Regex::MustCompile(R"((?i)\b\w+['’](?:t|s|re|ve|ll|d|m)\b)");
  return re;
}
const base::Regex& weRe() {
  static const base::Regex re = base::Regex::MustCompile(R"((?i)\b(we|us|our|ours|ourselves)\b)");
  return re;
}
const base::Regex& youRe() {
  static const base::Regex re = base::Regex::MustCompile(R"((?i)\b(you|your|yours|yourself)\b)");
  return re;
}
const base::Regex& hedgeRe() {
  static const base::Regex re = base::Regex::MustCompile(
      R"((?i)\b(perhaps|maybe|possibly|somewhat|arguably|presumably|seemingly|apparently|might|could|may)\b)");
  return re;
}
const base::Regex& passiveRe() {
  static const base::Regex re = base::Regex::MustCompile(
      R"((?i)\b(is|are|was|were|be|been|being)\s+(\w+ed|built|done|given|known|made|seen|sent|set|shown|taken|)"
      R"(written|found|held|kept|lost|paid|put|read|run|told)\b)");
  return re;
}
const base::Regex& sentenceEndRe() {
  static const base::Regex re = base::Regex::MustCompile(R"([.!?]+(\s|$))");
  return re;
}

int64_t matches(const base::Regex& re, std::string_view text) {
  return static_cast<int64_t>(re.FindAll(text).size());
}

int64_t countByte(std::string_view text, char c) {
  int64_t n = 0;
  for (char b : text) n += b == c ? 1 : 0;
  return n;
}

// Negative zero written or printed as zero.
double unsignedZero(double v) { return v == 0 ? 0.0 : v; }

std::string_view templateOf(std::string_view metric) {
  if (metric == "words") {
    return "the text %s in length by %s against an expected %s, which is more than a copyedit usually changes";
  }
  if (metric == "wePer1k") {
    return "the density of \"we\" %s by %s against an expected %s; the point-of-view policy makes \"we\" a narrow "
           "conversion target \u2014 recaps and shared transitions \u2014 so a sweep lowers it, and a rise means "
           "the batch changed the register instead of enforcing it";
  }
  if (metric == "questions") {
    return "rhetorical questions %s by %s against an expected %s; house style keeps them and sharpens them as "
           "section pivots";
  }
  if (metric == "exclamations") {
    return "exclamation marks %s by %s against an expected %s; the corpus preserves the author's enthusiasm and "
           "only cuts forward teasers";
  }
  if (metric == "contractionRate") {
    return "contractions %s by %s against an expected %s; contraction policy is a per-book decision, so check the "
           "book's profile";
  }
  if (metric == "meanSentenceLen") {
    return "mean sentence length %s by %s against an expected %s; clarity edits normally make sentences slightly "
           "longer, not shorter";
  }
  return {};
}

bool dropAllowed(std::string_view metric) { return metric == "wePer1k" || metric == "hedgePer1k"; }

base::json::Value bandJSON(const Band& b) {
  base::json::Value v = base::json::Value::Object();
  v.Set("expected", unsignedZero(b.Expected));
  v.Set("tolerance", unsignedZero(b.Tolerance));
  return v;
}

}  // namespace

int64_t countWords(std::string_view text) {
  int64_t n = 0;
  bool inWord = false;
  for (char32_t r : base::utf8::Decode(text)) {
    if (base::unicode::IsLetter(r) || base::unicode::IsDigit(r)) {
      if (!inWord) ++n;
      inWord = true;
    } else if (r == U'\'' || r == U'-' || r == U'\u2019') {
      // Inside a word it joins ("don't", "well-known"); alone it is none.
    } else {
      inWord = false;
    }
  }
  return n;
}

int64_t countSentences(std::string_view text) {
  const int64_t n = matches(sentenceEndRe(), text);
  if (n > 0) return n;
  for (char32_t r : base::utf8::Decode(text)) {
    if (!base::unicode::IsSpace(r)) return 1;
  }
  return 0;
}

std::string explain(std::string_view metric, double observed, double expected, double /*tolerance*/) {
  const std::string dir = observed < expected ? "fell" : "rose";
  const std::string obs = Percent(observed), exp = Percent(expected);
  const std::string_view tmpl = templateOf(metric);
  if (tmpl.empty()) return base::Sprintf("%s %s by %s against an expected %s", metric, dir, obs, exp);
  return base::Sprintf(tmpl, dir, obs, exp);
}

double Profile::Metric(std::string_view name) const {
  if (name == "words") return static_cast<double>(Words);
  if (name == "meanSentenceLen") return MeanSentenceLen;
  if (name == "contractionRate") return ContractionRate;
  if (name == "wePer1k") return WePer1k;
  if (name == "youPer1k") return YouPer1k;
  if (name == "exclamations") return static_cast<double>(Exclamations);
  if (name == "questions") return static_cast<double>(Questions);
  if (name == "hedgePer1k") return HedgePer1k;
  if (name == "passiveRate") return PassiveRate;
  return 0;
}

Profile Measure(std::string_view text) {
  Profile p;
  p.Words = countWords(text);
  p.Sentences = countSentences(text);
  p.Exclamations = countByte(text, '!');
  p.Questions = countByte(text, '?');
  if (p.Words > 0) {
    const double w = static_cast<double>(p.Words);
    // The count is scaled before the division, always in this order.
    p.ContractionRate = static_cast<double>(matches(contractionRe(), text)) / w;
    p.WePer1k = static_cast<double>(matches(weRe(), text) * 1000) / w;
    p.YouPer1k = static_cast<double>(matches(youRe(), text) * 1000) / w;
    p.HedgePer1k = static_cast<double>(matches(hedgeRe(), text) * 1000) / w;
  }
  if (p.Sentences > 0) {
    const double s = static_cast<double>(p.Sentences);
    p.MeanSentenceLen = static_cast<double>(p.Words) / s;
    p.PassiveRate = static_cast<double>(matches(passiveRe(), text)) / s;
  }
  return p;
}

Delta Diff(const Profile& before, const Profile& after) {
  Delta d;
  for (std::string_view m : kMetrics) {
    const double b = before.Metric(m), a = after.Metric(m);
    double change = 0;
    if (b != 0) {
      change = (a - b) / b;
    } else if (a != 0) {
      change = 1;
    }
    d.emplace(std::string(m), unsignedZero(change));
  }
  return d;
}

std::vector<Flag> Compare(const Delta& delta, const Baseline& baseline) {
  std::vector<Flag> flags;
  for (std::string_view m : kMetrics) {
    auto band = baseline.find(m);
    auto got = delta.find(m);
    if (band == baseline.end() || got == delta.end()) continue;
    const double d = got->second, e = band->second.Expected, t = band->second.Tolerance;
    if (std::fabs(d - e) <= t) continue;
    if (dropAllowed(m) && d < e) continue;
    flags.push_back(Flag{std::string(m), d, e, explain(m, d, e, t)});
  }
  return flags;
}

Report NewReport(std::string_view before, std::string_view after, const Baseline& baseline) {
  Report r;
  r.Schema = std::string(kReportSchema);
  r.Before = Measure(before);
  r.After = Measure(after);
  r.Delta = Diff(r.Before, r.After);
  r.Flags = Compare(r.Delta, baseline);
  return r;
}

Baseline FallbackBaseline() {
  return Baseline{{"wePer1k", {-0.27, 0.3}},
                  {"exclamations", {0, 0.3}},
                  {"meanSentenceLen", {0.06, 0.2}},
                  {"words", {0, 0.25}}};
}

base::Result<Baseline> ParseBaseline(std::string_view bytes) {
  auto doc = base::json::Parse(bytes);
  if (!doc.ok()) return doc.error();
  if (!doc->is_object()) return base::Errorf("a baseline file is an object, not %s", base::json::Describe(*doc));
  const base::json::Json* metrics = base::json::Find(*doc, "metrics");
  if (!metrics || !metrics->is_object()) return base::Error::New("a baseline file needs an object \"metrics\"");
  Baseline b;
  for (auto it = metrics->begin(); it != metrics->end(); ++it) {
    Band band;
    if (!it->is_null()) {
      if (auto err = base::json::GetDouble(*it, "expected", band.Expected)) return err;
      if (auto err = base::json::GetDouble(*it, "tolerance", band.Tolerance)) return err;
    }
    b[it.key()] = band;  // a repeated key: the later one, as a map reads it
  }
  if (b.empty()) return base::Error::New("a baseline file needs at least one band under \"metrics\"");
  return b;
}

Baseline DefaultBaseline() {
  auto bytes = styles::ReadBaseline();
  if (!bytes.ok()) return FallbackBaseline();
  auto b = ParseBaseline(*bytes);
  if (!b.ok()) return FallbackBaseline();
  return std::move(*b);
}

base::Result<std::string> MarshalBaseline(std::string_view source, int64_t pairs, const Baseline& baseline) {
  base::json::Value v = base::json::Value::Object();
  v.Set("schema", std::string(kBaselineSchema));
  v.Set("source", std::string(source));
  v.Set("pairs", static_cast<long long>(pairs));
  v.Set("metrics", base::json::Value::ObjectFrom(baseline, bandJSON));
  auto out = base::json::Encode(v, base::json::EncodeOptions{.escape_html = true});
  if (!out.ok()) return base::Errorf("writing voice baseline: %w", out.error());
  return out;
}

std::string Percent(double fraction) {
  std::string s = base::Sprintf("%.0f", fraction * 100);
  if (s == "-0") s = "0";
  return s + "%";
}

base::json::Value ToJSON(const Profile& p) {
  base::json::Value v = base::json::Value::Object();
  v.Set("words", static_cast<long long>(p.Words));
  v.Set("sentences", static_cast<long long>(p.Sentences));
  v.Set("contractionRate", unsignedZero(p.ContractionRate));
  v.Set("wePer1k", unsignedZero(p.WePer1k));
  v.Set("youPer1k", unsignedZero(p.YouPer1k));
  v.Set("exclamations", static_cast<long long>(p.Exclamations));
  v.Set("questions", static_cast<long long>(p.Questions));
  v.Set("meanSentenceLen", unsignedZero(p.MeanSentenceLen));
  v.Set("hedgePer1k", unsignedZero(p.HedgePer1k));
  v.Set("passiveRate", unsignedZero(p.PassiveRate));
  return v;
}

base::json::Value ToJSON(const Flag& f) {
  base::json::Value v = base::json::Value::Object();
  v.Set("metric", f.Metric);
  v.Set("observed", unsignedZero(f.Observed));
  v.Set("expected", unsignedZero(f.Expected));
  v.Set("message", f.Message);
  return v;
}

base::json::Value ToJSON(const Report& r) {
  base::json::Value v = base::json::Value::Object();
  v.Set("schema", r.Schema);
  v.Set("before", ToJSON(r.Before));
  v.Set("after", ToJSON(r.After));
  v.Set("delta", base::json::Value::ObjectFrom(r.Delta, unsignedZero));
  v.Set("flags", base::json::Value::ArrayFrom(r.Flags, [](const Flag& f) { return ToJSON(f); }));
  return v;
}

}  // namespace voice
