#include "rules/set.h"

#include <cctype>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <optional>
#include <unordered_map>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/sentence_end.h"
#include "rules/internal/anchors.h"
#include "rules/internal/family.h"
#include "rules/internal/run.h"
#include "rules/internal/shared.h"
#include "rules/match.h"

namespace rules {

namespace {

// Returns the heap's free pages to the system, where the allocator can.
void releaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

bool isSentenceEnd(char32_t r) { return r == U'.' || r == U'!' || r == U'?'; }

// Whether the mark at `i` ends a sentence: a full stop, "!" or "?" that the
// text's end, white space or a closing mark or bracket follows, and a full
// stop only where chapter::FullStopEndsSentence takes it as one. A period
// inside a version or a name ("2.0", "libfoo1.2-dev", "example.org") ends
// nothing.
bool endsSentenceAt(std::u32string_view runes, size_t i) {
  if (!isSentenceEnd(runes[i])) return false;
  size_t after = i + 1;  // past the closing marks
  while (after < runes.size() && chapter::IsClosingMark(runes[after])) ++after;
  if (after == i + 1 && after < runes.size() && !base::unicode::IsSpace(runes[after])) return false;
  if (runes[i] != U'.') return true;
  size_t from = i;
  while (from > 0 && !base::unicode::IsSpace(runes[from - 1])) --from;
  while (after < runes.size() && base::unicode::IsSpace(runes[after])) ++after;
  const std::u32string_view next = runes.substr(after, std::min<size_t>(2, runes.size() - after));
  return chapter::FullStopEndsSentence(base::utf8::Encode(runes.substr(from, i + 1 - from)),
                                       chapter::OpensSentence(base::utf8::Encode(next)));
}

bool validSpan(const chapter::Span& s, size_t n) {
  return s.Start >= 0 && s.Start < s.End && static_cast<uint64_t>(s.End) <= n;
}

std::string encode(std::u32string_view runes) { return base::utf8::Encode(runes); }

// Whether a's length (End - Start) is strictly greater than b's, without
// the overflow a plain subtraction risks on spans of hand-made findings.
bool longer(const chapter::Span& a, const chapter::Span& b) {
  const bool ar = a.End < a.Start, br = b.End < b.Start;
  if (ar != br) return br;  // a reversed span is the shorter
  auto mag = [](int64_t hi, int64_t lo) { return static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo); };
  if (!ar) return mag(a.End, a.Start) > mag(b.End, b.Start);
  return mag(a.Start, a.End) < mag(b.Start, b.End);
}

// The paragraph of each pid: the first with that pid, in chapter order.
class paragraphIndex {
 public:
  explicit paragraphIndex(const chapter::Chapter& ch) : ch_(ch) {
    for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
      if (ch.Paragraphs[i].Pid != static_cast<int64_t>(i)) dense_ = false;
    }
    if (!dense_) {
      for (const chapter::Paragraph& p : ch.Paragraphs) byPid_.emplace(p.Pid, &p);
    }
  }

  const chapter::Paragraph* find(int64_t pid) const {
    if (dense_) {
      if (pid < 0 || static_cast<uint64_t>(pid) >= ch_.Paragraphs.size()) return nullptr;
      return &ch_.Paragraphs[static_cast<size_t>(pid)];
    }
    auto it = byPid_.find(pid);
    return it == byPid_.end() ? nullptr : it->second;
  }

 private:
  const chapter::Chapter& ch_;
  bool dense_ = true;
  std::unordered_map<int64_t, const chapter::Paragraph*> byPid_;
};

// The run's order: Pid, Span.Start, RuleID (byte-wise), Span.End.
bool diagnosticLess(const Diagnostic& a, const Diagnostic& b) {
  if (a.Pid != b.Pid) return a.Pid < b.Pid;
  if (a.Span.Start != b.Span.Start) return a.Span.Start < b.Span.Start;
  if (int c = a.RuleID.compare(b.RuleID); c != 0) return c < 0;
  return a.Span.End < b.Span.End;
}

// Sorts pointers stably by the run's order (moving findings themselves
// would copy their texts around at every step).
void sortPointers(std::vector<Diagnostic*>& order) {
  std::stable_sort(order.begin(), order.end(),
                   [](const Diagnostic* a, const Diagnostic* b) { return diagnosticLess(*a, *b); });
}

// De-duplication over findings in the run's order: for each, the first
// kept finding of the same rule and pid whose span strictly overlaps it is
// replaced when the new span is strictly longer; otherwise the new one is
// dropped; with no such finding it is kept. Findings come sorted by pid,
// so only the current pid's kept findings are searched, by rule.
std::vector<Diagnostic*> dedupeOrder(const std::vector<Diagnostic*>& order) {
  std::vector<Diagnostic*> kept;
  kept.reserve(order.size());
  // Keys view the RuleID of findings that stay in place until the caller
  // moves the kept ones out.
  std::unordered_map<std::string_view, std::vector<size_t>> group;
  int64_t pid = 0;
  bool first = true;
  for (Diagnostic* d : order) {
    if (first || d->Pid != pid) {
      group.clear();
      pid = d->Pid;
      first = false;
    }
    std::vector<size_t>& mine = group[d->RuleID];
    // Starts only grow within a pid, so a kept finding that ends at or
    // before this start overlaps nothing from here on: dropped from the
    // search, which then stays short however many findings a paragraph has.
    size_t hit = SIZE_MAX, live = 0;
    for (size_t idx : mine) {
      const Diagnostic& k = *kept[idx];
      if (!(d->Span.Start < k.Span.End)) continue;
      if (hit == SIZE_MAX && k.Span.Start < d->Span.End) hit = idx;
      mine[live++] = idx;
    }
    mine.resize(live);
    const bool merged = hit != SIZE_MAX;
    if (merged && longer(d->Span, kept[hit]->Span)) kept[hit] = d;
    if (!merged) {
      mine.push_back(kept.size());
      kept.push_back(d);
    }
  }
  return kept;
}

bool fixPreservesProtectedRunes(const chapter::Paragraph& p, std::u32string_view runes, const Diagnostic& d);
bool protectedReadsAsWords(const chapter::Paragraph& p, std::u32string_view runes, const chapter::Span& s);
bool readsWords(std::string_view id);
// Whether the rule `id` judges the writer's voice or register (its family
// is "voice", "words" or "advice", or it is one of the punctuation and
// reference rules of the writer's style): such a rule says nothing about a
// speaker's words or a quoted passage.
bool readsVoice(std::string_view id);
std::string contextForRunes(std::u32string_view runes, const chapter::Span& s);

}  // namespace

Set::Set(std::vector<std::unique_ptr<Rule>> rules, Profile profile)
    : rules_(std::move(rules)), profile_(std::move(profile)) {
  sortRules(rules_);
}

void sortRules(std::vector<std::unique_ptr<Rule>>& rs) {
  std::vector<std::pair<std::string, std::unique_ptr<Rule>>> keyed;
  keyed.reserve(rs.size());
  for (std::unique_ptr<Rule>& r : rs) {
    std::string id = r->ID();
    keyed.emplace_back(std::move(id), std::move(r));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < rs.size(); ++i) rs[i] = std::move(keyed[i].second);
}

void Set::Add(std::unique_ptr<Rule> r) {
  // The list is in order already: a stable sort of it with r appended puts
  // r after every rule whose id is not greater than its own.
  const std::string id = r->ID();
  auto at = std::upper_bound(rules_.begin(), rules_.end(), id,
                             [](const std::string& key, const std::unique_ptr<Rule>& x) { return key < x->ID(); });
  rules_.insert(at, std::move(r));
}

std::vector<Diagnostic> Set::Run(const chapter::Chapter& ch) const { return run(ch, -1, nullptr); }

std::vector<Diagnostic> Set::RunPid(const chapter::Chapter& ch, int64_t pid) const {
  return run(ch, pid, nullptr);
}

std::vector<Diagnostic> Set::RunOnly(const chapter::Chapter& ch,
                                     const std::function<bool(const Meta&)>& keep) const {
  return run(ch, -1, &keep);
}

std::vector<Diagnostic> Set::RunOnlyBare(const chapter::Chapter& ch,
                                         const std::function<bool(const Meta&)>& keep) const {
  return run(ch, -1, &keep, /*locate=*/false);
}

namespace {

std::atomic<uint64_t> lastRun{0};
thread_local uint64_t thisRun = 0;
thread_local const chapter::Chapter* thisChapter = nullptr;

// Numbers the run for its duration (runs may nest: a rule may run a set).
class runScope {
 public:
  explicit runScope(const chapter::Chapter& ch) : outer_(thisRun), outerChapter_(thisChapter) {
    thisRun = lastRun.fetch_add(1) + 1;
    thisChapter = &ch;
  }
  ~runScope() {
    thisRun = outer_;
    thisChapter = outerChapter_;
  }

 private:
  uint64_t outer_;
  const chapter::Chapter* outerChapter_;
};

}  // namespace

uint64_t CurrentRun() { return thisRun; }

const chapter::Chapter* currentChapter() { return thisChapter; }

std::vector<Diagnostic> Set::run(const chapter::Chapter& ch, int64_t pid,
                                 const std::function<bool(const Meta&)>* keep, bool locate) const {
  // A text box's fallback copy repeats the copy Word shows: linted once, on
  // that copy (the writers carry its fixes to the other).
  if (chapter::HasShadows(ch)) return run(chapter::WithoutShadows(ch), pid, keep, locate);
  runScope scope(ch);
  paragraphIndex index(ch);
  // Each rule's findings are completed and compacted in place and kept in
  // the rule's own vector; once every rule has run, one vector of exactly
  // their number takes them, each rule's vector freed as soon as it is
  // emptied, so the findings never stand twice in memory and no growing
  // vector keeps a half-used copy. Sorting and de-duplication order
  // pointers, and the result is that vector put in order in place.
  // Contexts and anchors are made last, for the findings that survive, one
  // paragraph at a time, so no paragraph's code points outlive its turn.
  std::vector<std::vector<Diagnostic>> perRule;
  perRule.reserve(rules_.size());
  // The mechanical fixes are English ones: in a paragraph of another
  // language each becomes a suggestion. Asked once per paragraph; the
  // chapter's own language, once per run, on the first fix.
  std::unordered_map<const chapter::Paragraph*, bool> foreign;
  std::optional<bool> foreignChapter;
  auto isForeign = [&foreign, &foreignChapter, &ch](const chapter::Paragraph& p) {
    auto [it, added] = foreign.try_emplace(&p, false);
    if (added) {
      if (!foreignChapter) foreignChapter = notEnglishChapter(ch);
      it->second = notEnglish(p.Text, *foreignChapter);
    }
    return it->second;
  };
  // Whether a fix changes letters, case counted, rather than marks or
  // spacing alone.
  auto changesWords = [](const Fix& f) {
    auto letters = [](std::string_view t) {
      std::u32string out;
      for (char32_t r : base::utf8::Decode(t)) {
        if (base::unicode::IsLetter(r) || base::unicode::IsDigit(r)) out.push_back(r);
      }
      return out;
    };
    return letters(f.Find) != letters(f.Replace);
  };
  // Which code points of a paragraph are quoted words, worked out once per
  // paragraph and only for the paragraphs a voice rule reports on.
  struct quotedText {
    std::u32string runes;
    std::vector<bool> quoted;
  };
  std::unordered_map<const chapter::Paragraph*, quotedText> speech;
  auto speaks = [&speech](const chapter::Paragraph& p, const chapter::Span& s) {
    if (quotationStyle(p.Style) || releaseTitle(p.Text)) return true;
    auto [it, added] = speech.try_emplace(&p);
    if (added) {
      it->second.runes = decodeRunes(p.Text);
      it->second.quoted = quotedSpeech(it->second.runes);
    }
    return spanIsQuoted(it->second.quoted, it->second.runes, s);
  };
  size_t total = 0;
  for (const std::unique_ptr<Rule>& rule : rules_) {
    if (pid >= 0 && IsDocumentScoped(*rule)) continue;
    const rules::Meta m = rule->Meta();
    if (keep && !(*keep)(m)) continue;
    const bool aware = IsProtectedAware(*rule);
    const bool voice = readsVoice(m.ID);
    std::string why = !m.Why.empty() ? m.Why : firstSentence(m.Docs);
    std::vector<Diagnostic> found = rule->Check(ch);
    size_t kept = 0;
    for (Diagnostic& d : found) {
      if (pid >= 0 && d.Pid != pid) continue;
      const chapter::Paragraph* p = index.find(d.Pid);
      if (!p || !inScope(*p, m)) continue;
      // A speaker's words and a quoted passage are theirs: the rules of
      // the writer's voice and register leave them be.
      if (voice && speaks(*p, d.Span)) continue;
      bool overlaps = false;
      for (const chapter::Span& s : p->Protected) overlaps = overlaps || s.Overlaps(d.Span);
      // Rare: only findings that touch protected text need the runes. One
      // that only suggests (its rule is not autofix, or it carries no fix),
      // of a rule that reads what words say rather than their form, on
      // protected words (a link's text, a field's result) is kept for a
      // person to read, without the change it would make there; on code,
      // or with a mechanical fix that would alter the text, it goes.
      if (overlaps && !aware && !fixPreservesProtectedRunes(*p, decodeRunes(p->Text), d)) {
        const bool suggests = d.Suggest || (d.Fix && !m.Autofix);
        if (!suggests || !readsWords(m.ID) || !protectedReadsAsWords(*p, decodeRunes(p->Text), d.Span)) continue;
        d.Fix.reset();
        d.Suggest.reset();
      }
      if (d.Severity.empty()) d.Severity = m.Severity;
      if (d.Message.empty()) d.Message = m.Message;
      if (d.StyleRef.empty()) d.StyleRef = m.StyleRef;
      if (d.RuleID.empty()) d.RuleID = m.ID;
      if (d.Why.empty()) d.Why = why;
      if (aware) {
        d.Fix.reset();
        d.Suggest.reset();
      }
      if (d.Fix && (!m.Autofix || isForeign(*p) || (changesWords(*d.Fix) && speaks(*p, d.Span)))) {
        // A quotation's words are its speaker's or its author's ("in order
        // to" in an old manual quoted): a change of them is for a person.
        d.Suggest = std::move(d.Fix);
        d.Fix.reset();
      }
      if (&found[kept] != &d) found[kept] = std::move(d);
      ++kept;
    }
    found.resize(kept);
    if (kept == 0) continue;
    total += kept;
    perRule.push_back(std::move(found));
  }
  // What the rules freed goes back before the findings' one vector is
  // taken, so it does not stand on top of their leavings.
  if (total * sizeof(Diagnostic) >= (8u << 20)) releaseFreedMemory();
  std::vector<Diagnostic> all;
  all.reserve(total);
  size_t freed = 0;
  for (std::vector<Diagnostic>& found : perRule) {
    all.insert(all.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    freed += found.capacity() * sizeof(Diagnostic);
    std::vector<Diagnostic>().swap(found);
    // The rules' vectors mostly sit inside the heap, whose freed pages
    // the allocator keeps; handing them back as they empty keeps the
    // findings from standing in memory twice while they move.
    if (freed >= (8u << 20)) {
      releaseFreedMemory();
      freed = 0;
    }
  }
  std::vector<std::vector<Diagnostic>>().swap(perRule);
  if (total * sizeof(Diagnostic) >= (8u << 20)) releaseFreedMemory();  // small runs leave the heap be
  std::vector<Diagnostic*> order;
  order.reserve(all.size());
  for (Diagnostic& d : all) order.push_back(&d);
  sortPointers(order);
  std::vector<Diagnostic*> kept = dedupeOrder(order);
  std::vector<Diagnostic*>().swap(order);
  // A fix that would leave its word mixed in the chapter only suggests.
  suggestWhereFamiliesStayMixed(ch, kept);
  // The findings of one paragraph are neighbours in this order: its code
  // points are decoded once for their contexts and anchors (an anchor
  // counts occurrences over the whole paragraph, so one pass serves all).
  std::vector<Diagnostic*> group;
  std::u32string runes;
  for (size_t i = 0, j = 0; locate && i < kept.size(); i = j) {
    group.clear();
    const chapter::Paragraph* p = index.find(kept[i]->Pid);
    runes = decodeRunes(p->Text);
    for (j = i; j < kept.size() && kept[j]->Pid == kept[i]->Pid; ++j) {
      Diagnostic* d = kept[j];
      if (d->Context.empty()) d->Context = contextForRunes(runes, d->Span);
      if (!d->Anchor) group.push_back(d);
    }
    if (!group.empty()) resolveAnchors(runes, group, p->Protected);
  }
  std::u32string().swap(runes);
  // The kept findings to the front, in their order, by following the
  // cycles of the permutation: element j belongs at dest[j]; the dropped
  // ones go behind, in any order, and are cut off.
  const size_t n = all.size();
  std::vector<size_t> dest(n, SIZE_MAX);
  for (size_t i = 0; i < kept.size(); ++i) dest[static_cast<size_t>(kept[i] - all.data())] = i;
  for (size_t j = 0, next = kept.size(); j < n; ++j) {
    if (dest[j] == SIZE_MAX) dest[j] = next++;
  }
  for (size_t j = 0; j < n; ++j) {
    while (dest[j] != j) {
      const size_t t = dest[j];
      std::swap(all[j], all[t]);
      std::swap(dest[j], dest[t]);
    }
  }
  all.resize(kept.size());
  return all;
}

void sortDiagnostics(std::vector<Diagnostic>& ds) {
  std::vector<Diagnostic*> order;
  order.reserve(ds.size());
  for (Diagnostic& d : ds) order.push_back(&d);
  sortPointers(order);
  std::vector<Diagnostic> sorted;
  sorted.reserve(ds.size());
  for (Diagnostic* d : order) sorted.push_back(std::move(*d));
  ds = std::move(sorted);
}

bool inScope(const chapter::Paragraph& p, const Meta& m) {
  if (!p.Editable || p.Text.empty()) return false;
  for (const chapter::Tag& t : m.ExemptTags) {
    if (p.Tag == t) return false;
  }
  if (m.ExemptCells && p.InTable()) return false;
  if (m.Scope == kScopeAll) return true;
  if (m.Scope == kScopeHeading) return chapter::IsHeading(p.Tag);
  return p.Tag == "P" || p.Tag == "CAPTION" || p.Tag == "INFOBOX";
}

bool fixPreservesProtected(const chapter::Paragraph& p, const Diagnostic& d) {
  return fixPreservesProtectedRunes(p, base::utf8::Decode(p.Text), d);
}

namespace {

bool readsVoice(std::string_view id) {
  const size_t a = id.find('.');
  if (a == std::string_view::npos) return false;
  const size_t b = id.find('.', a + 1);
  const std::string_view family = id.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
  if (family == "voice" || family == "words" || family == "advice") return true;
  static constexpr std::string_view kMore[] = {
      "tovrel.mech.intro-comma", "tovrel.mech.semicolon-density", "tovrel.mech.note-that",
      "tovrel.mech.teaser",      "tovrel.mech.self-reference",    "tovrel.mech.number-words",
      "tovrel.xref.above-below",
  };
  return std::find(std::begin(kMore), std::end(kMore), id) != std::end(kMore);
}

// Whether the rule `id` judges what words say (its family is "xref",
// "voice", "words" or "grammar"), not their form: casing and punctuation
// on protected text belong to the literal as often as not.
bool readsWords(std::string_view id) {
  const size_t a = id.find('.');
  if (a == std::string_view::npos) return false;
  const size_t b = id.find('.', a + 1);
  const std::string_view family = id.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
  return family == "xref" || family == "voice" || family == "words" || family == "grammar";
}

// Whether every protected span that `s` overlaps reads as words: letters,
// blanks, hyphens, apostrophes and the marks of a sentence, with no mark of
// code and no token read as code. A link's text and a field's result do;
// a path, a command or a quoted literal does not.
bool protectedReadsAsWords(const chapter::Paragraph& p, std::u32string_view runes, const chapter::Span& s) {
  const int64_t n = static_cast<int64_t>(runes.size());
  for (const chapter::Span& c : p.CodeShaped) {
    if (c.Overlaps(s)) return false;
  }
  for (const chapter::Span& q : p.Protected) {
    if (!q.Overlaps(s)) continue;
    bool letter = false;
    for (int64_t i = std::max<int64_t>(q.Start, 0); i < std::min(q.End, n); ++i) {
      const char32_t r = runes[size_t(i)];
      if (base::unicode::IsLetter(r)) {
        letter = true;
        continue;
      }
      if (r == U' ' || r == U'\u2019' || r == U',' || r == U'\u2013') continue;
      // A hyphen inside a word, not one that opens a flag ("-la").
      if (r == U'-' && i > q.Start && base::unicode::IsLetter(runes[size_t(i - 1)])) continue;
      if ((r == U'.' || r == U'?' || r == U'!' || r == U';' || r == U':') &&
          (i + 1 >= n || runes[size_t(i + 1)] == U' ')) {
        continue;
      }
      return false;
    }
    if (!letter) return false;
  }
  return true;
}

bool fixPreservesProtectedRunes(const chapter::Paragraph& p, std::u32string_view runes, const Diagnostic& d) {
  if (!d.Fix) return false;
  const int64_t n = static_cast<int64_t>(runes.size());
  if (d.Span.Start < 0 || d.Span.End > n) return false;
  for (const chapter::Span& s : p.Protected) {
    if (!s.Overlaps(d.Span)) continue;
    // Clamped to the text: a hand-made chapter may carry a span past it.
    int64_t from = std::clamp<int64_t>(std::max(s.Start, d.Span.Start), 0, n);
    int64_t to = std::clamp<int64_t>(std::min(s.End, d.Span.End), from, n);
    std::string piece = encode(runes.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
    if (d.Fix->Replace.find(piece) == std::string::npos) return false;
  }
  return true;
}

std::string contextForRunes(std::u32string_view runes, const chapter::Span& s) {
  const size_t n = runes.size();
  if (!validSpan(s, n)) return {};
  const size_t start = static_cast<size_t>(s.Start), end = static_cast<size_t>(s.End);
  size_t from = start;
  while (start - from < 90 && from > 0 && !endsSentenceAt(runes, from - 1)) --from;
  size_t to = end;
  while (to - end < 90 && to < n) {
    ++to;
    if (endsSentenceAt(runes, to - 1)) break;
  }
  // before + "«" + span + "»" + after with every run of white space
  // collapsed to one blank and both ends trimmed: the marks stand where
  // the span begins and ends, so no blank is put before a mark of
  // punctuation that the text does not have. One pass. Written through a cursor into scratch
  // room for the longest encoding, then copied at its size, as a finding
  // keeps its context for the rest of the run.
  thread_local std::string scratch;
  if (scratch.size() < (to - from) * 4 + 16) scratch.resize((to - from) * 4 + 16);
  char* const begin = scratch.data();
  char* at = begin;
  bool pending = false;
  auto put = [&](char32_t r) __attribute__((always_inline)) {
    if (r < 0x80 ? (r == ' ' || (r >= '\t' && r <= '\r')) : base::unicode::IsSpace(r)) {
      pending = at != begin;
      return;
    }
    if (pending) *at++ = ' ';
    pending = false;
    if (r >= 0x80 && ((r >= 0xD800 && r <= 0xDFFF) || r > 0x10FFFF)) r = 0xFFFD;
    if (r < 0x80) {
      *at++ = static_cast<char>(r);
    } else if (r < 0x800) {
      *at++ = static_cast<char>(0xC0 | (r >> 6));
      *at++ = static_cast<char>(0x80 | (r & 0x3F));
    } else if (r < 0x10000) {
      *at++ = static_cast<char>(0xE0 | (r >> 12));
      *at++ = static_cast<char>(0x80 | ((r >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (r & 0x3F));
    } else {
      *at++ = static_cast<char>(0xF0 | (r >> 18));
      *at++ = static_cast<char>(0x80 | ((r >> 12) & 0x3F));
      *at++ = static_cast<char>(0x80 | ((r >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (r & 0x3F));
    }
  };
  for (size_t i = from; i < start; ++i) put(runes[i]);
  put(U'\u00AB');
  for (size_t i = start; i < end; ++i) put(runes[i]);
  // A blank that ends the span stands after its closing mark.
  *at++ = '\xC2';
  *at++ = '\xBB';
  for (size_t i = end; i < to; ++i) put(runes[i]);
  return std::string(begin, static_cast<size_t>(at - begin));
}

}  // namespace

std::string contextFor(std::string_view text, const chapter::Span& s) {
  return contextForRunes(decodeRunes(text), s);
}

std::string firstSentence(std::string_view text) {
  std::string t(base::unicode::TrimSpace(text));
  if (t.empty()) return t;
  if (size_t at = t.find(". ", 1); at != std::string::npos) return t.substr(0, at + 1);
  if (size_t at = t.find('\n', 1); at != std::string::npos) return std::string(base::unicode::TrimSpace(std::string_view(t).substr(0, at)));
  return t;
}

namespace {

std::optional<AnchorRef> anchorForRunes(std::u32string_view runes, const chapter::Span& s,
                                       const std::vector<chapter::Span>& protectedSpans) {
  size_t a = 0, b = 0;
  if (!anchorSpan(runes, s, a, b, protectedRuns(protectedSpans, runes.size()))) return std::nullopt;
  std::u32string_view all = runes;
  std::u32string_view anchor = all.substr(a, b - a);
  // Occurrences are counted without overlap, left to right, as locating a
  // quotation counts them; an anchor whose own place is not one of those
  // occurrences could not be located back to it, so there is none.
  int64_t count = 0, mine = 0;
  for (size_t at = all.find(anchor); at != std::u32string_view::npos; at = all.find(anchor, at + anchor.size())) {
    ++count;
    if (at == a) mine = count;
  }
  if (mine == 0) return std::nullopt;
  return AnchorRef{encode(anchor), count == 1 ? 0 : mine};
}

}  // namespace

std::optional<AnchorRef> anchorFor(std::string_view text, const chapter::Span& s,
                                   const std::vector<chapter::Span>& protectedSpans) {
  return anchorForRunes(decodeRunes(text), s, protectedSpans);
}

std::vector<Diagnostic> dedupe(std::vector<Diagnostic> ds) {
  std::vector<Diagnostic*> order;
  order.reserve(ds.size());
  for (Diagnostic& d : ds) order.push_back(&d);
  std::vector<Diagnostic> out;
  for (Diagnostic* d : dedupeOrder(order)) out.push_back(std::move(*d));
  return out;
}

bool insidePlaceholder(std::string_view text, const chapter::Span& s) {
  std::u32string runes = base::utf8::Decode(text);
  const size_t n = runes.size();
  if (!validSpan(s, n)) return false;
  size_t p = 0;
  bool open = false;
  for (size_t i = static_cast<size_t>(s.Start); i > 0; --i) {
    char32_t r = runes[i - 1];
    if (r == U'>') return false;
    if (r == U'<') {
      p = i - 1;
      open = true;
      break;
    }
  }
  if (!open) return false;
  for (size_t i = static_cast<size_t>(s.End); i < n && i - p <= 60; ++i) {
    if (runes[i] == U'<') return false;
    if (runes[i] == U'>') return true;
  }
  return false;
}

Counts Count(const std::vector<Diagnostic>& ds) {
  Counts c;
  for (const Diagnostic& d : ds) {
    if (d.Severity == kError) {
      ++c.Error;
    } else if (d.Severity == kWarning) {
      ++c.Warning;
    } else {
      ++c.Advice;
    }
  }
  return c;
}

Report NewReport(std::string_view profile, std::vector<Diagnostic> ds) {
  Report r;
  r.Schema = std::string(kDiagnosticsSchema);
  r.Profile = std::string(profile);
  r.Counts = Count(ds);
  r.Diagnostics = std::move(ds);
  return r;
}

base::json::Value ToJSON(const Counts& c) {
  base::json::Value v = base::json::Value::Object();
  v.Set("error", static_cast<long long>(c.Error))
      .Set("warning", static_cast<long long>(c.Warning))
      .Set("advice", static_cast<long long>(c.Advice));
  return v;
}

base::json::Value ToJSON(const Report& r) {
  base::json::Value v = base::json::Value::Object();
  v.Set("schema", r.Schema)
      .Set("profile", r.Profile)
      .Set("counts", ToJSON(r.Counts))
      .Set("diagnostics", base::json::Value::ArrayFrom(r.Diagnostics, [](const Diagnostic& d) { return ToJSON(d); }));
  return v;
}

}  // namespace rules
