// The gate driver: per-edit context, the paragraph, location and protected
// text checks, the dispatch on intent, and the batch checks.

#include "gates/gates.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/locate.h"
#include "gates/internal/context.h"
#include "gates/internal/facts.h"
#include "gates/nearmiss.h"

namespace gates {

namespace {

// How much of a piece of protected text a detail repeats.
constexpr size_t kProtectedShown = 40;

// The most checks one verdict holds: four paragraph checks, three location
// checks, "intent_unknown" and the plain list, and the two batch checks.
constexpr size_t kMostChecks = 32;

// `out` made NormalizeQuery(text), in the storage it had when that fits.
void normalizeInto(std::string& out, std::string_view text) {
  if (chapter::IsNormalASCII(text)) {
    out.assign(text);
  } else {
    out = chapter::NormalizeQuery(text);
  }
}

// `c` made what newContext builds for `edit`, its strings and word lists
// written over those of the edit it held before.
void fillContext(editContext& c, const chapter::Chapter& ch, const chapter::Edit& edit,
                 const std::shared_ptr<const runFacts>& facts) {
  if (c.facts != facts) c.facts = facts;
  c.ch = &ch;
  c.edit = edit;
  normalizeInto(c.find, edit.Find);
  normalizeInto(c.replace, edit.Replace);
  wordsInto(c.find, c.findWords);
  wordsInto(c.replace, c.replaceWords);
  c.para = ch.Para(edit.Pid);
  c.span = chapter::Span{};
  c.located = false;
  c.locateErr = base::Error();
  if (c.para != nullptr) {
    base::Result<chapter::Span> at = ch.Locate(edit);
    if (at.ok()) {
      c.span = *at;
      c.located = true;
    } else {
      c.locateErr = at.error();
    }
  }
}

// Steps 1 to 3 of `edit` into `v`, judged in `c`. Both may hold an earlier
// edit's verdict and context: their storage is written over, so a batch
// allocates per edit only what differs from the edit before. Returns how
// many results were written; v.Checks may still hold the earlier verdict's
// past them, for the batch step to write over, and v.Pass is that of the
// results written.
size_t judgeInto(Verdict& v, editContext& c, const chapter::Chapter& ch, const chapter::Edit& edit,
                 const std::shared_ptr<const runFacts>& facts) {
  fillContext(c, ch, edit, facts);
  if (v.Checks.capacity() < kMostChecks) v.Checks.reserve(kMostChecks);
  resultSink out(v.Checks, 0);
  appendParagraphChecks(out, c);
  appendLocationChecks(out, c);
  appendChecksForIntent(out, c);
  const size_t n = out.size();
  v.Pass = std::all_of(v.Checks.begin(), v.Checks.begin() + static_cast<std::ptrdiff_t>(n),
                       [](const CheckResult& r) { return r.Pass; });
  // Copied into the old edit's strings: cheaper than trading them with
  // the context's, which keeps its own for the next edit.
  v.Edit = edit;
  return n;
}

// `checks` without the results past the first `n`.
void keepFirst(std::vector<CheckResult>& checks, size_t n) {
  if (checks.size() > n) checks.erase(checks.begin() + static_cast<std::ptrdiff_t>(n), checks.end());
}

// The spans recorded in one paragraph by the batch step. They never overlap
// one another (a span is recorded only when it overlaps none) and are never
// empty (Locate places no empty span), so ordered by start their ends are
// ordered too, and the one recorded span that can overlap a new one is the
// last that starts before the new one ends.
class recordedSpans {
 public:
  bool overlaps(const chapter::Span& s) const {
    if (byStart_) {
      auto it = byStart_->lower_bound(s.End);  // the first that starts at or after s's end
      if (it == byStart_->begin()) return false;
      --it;
      return chapter::Span{it->first, it->second}.Overlaps(s);
    }
    const chapter::Span* it = firstAtOrAfter(s.End);
    return it != few_.data() && (it - 1)->Overlaps(s);
  }
  // Records `s` unless a span with its start is recorded already.
  void record(const chapter::Span& s) {
    if (!byStart_ && n_ < kFew) {
      chapter::Span* at = firstAtOrAfter(s.Start);
      chapter::Span* end = few_.data() + n_;
      if (at != end && at->Start == s.Start) return;
      std::move_backward(at, end, end + 1);
      *at = s;
      ++n_;
      return;
    }
    if (!byStart_) {
      byStart_ = std::make_unique<std::map<int64_t, int64_t>>();
      for (size_t i = 0; i < n_; ++i) byStart_->emplace(few_[i].Start, few_[i].End);
    }
    byStart_->emplace(s.Start, s.End);
  }

 private:
  // Most paragraphs take one or two edits: that many spans are held in
  // place, in start order, and only a paragraph with more builds a map.
  static constexpr size_t kFew = 2;

  const chapter::Span* firstAtOrAfter(int64_t start) const {
    return std::lower_bound(few_.data(), few_.data() + n_, start,
                            [](const chapter::Span& a, int64_t v) { return a.Start < v; });
  }
  chapter::Span* firstAtOrAfter(int64_t start) {
    return std::lower_bound(few_.data(), few_.data() + n_, start,
                            [](const chapter::Span& a, int64_t v) { return a.Start < v; });
  }

  std::array<chapter::Span, kFew> few_{};
  size_t n_ = 0;                                         // spans in few_
  std::unique_ptr<std::map<int64_t, int64_t>> byStart_;  // start -> end, once past kFew
};

// The spans recorded so far for each paragraph of a chapter, by its place:
// a look-up per edit costs no hashing, and only paragraphs an edit passed
// in hold a set.
class takenSpans {
 public:
  explicit takenSpans(const chapter::Chapter& ch) : ch_(ch), slot_(ch.Paragraphs.size(), kNone) {}
  // The set of `p`, a paragraph of the chapter; good until the next call.
  recordedSpans& of(const chapter::Paragraph* p) {
    uint32_t& s = slot_[static_cast<size_t>(p - ch_.Paragraphs.data())];
    if (s == kNone) {
      s = static_cast<uint32_t>(sets_.size());
      sets_.emplace_back();
    }
    return sets_[s];
  }

 private:
  // Four bytes a paragraph: the table of a whole book stays small enough
  // to be served from memory already in use rather than fresh pages.
  static constexpr uint32_t kNone = UINT32_MAX;
  const chapter::Chapter& ch_;
  std::vector<uint32_t> slot_;
  std::vector<recordedSpans> sets_;
};

}  // namespace

editContext newContext(const chapter::Chapter& ch, const chapter::Edit& edit,
                       std::shared_ptr<const runFacts> facts) {
  editContext c;
  fillContext(c, ch, edit, facts);
  return c;
}

void runList(resultSink& out, const editContext& c, std::span<const gateCheck> list) {
  for (const gateCheck& check : list) out.put(check.name, check.find(c));
}

void runList(std::vector<CheckResult>& out, const editContext& c, std::span<const gateCheck> list) {
  resultSink sink(out);
  runList(sink, c, list);
}

std::vector<CheckResult> runList(const editContext& c, std::span<const gateCheck> list) {
  std::vector<CheckResult> out;
  out.reserve(list.size());
  runList(out, c, list);
  return out;
}

void appendParagraphChecks(resultSink& out, const editContext& c) {
  if (c.para == nullptr) {
    out.failed("pid_range", base::Sprintf("this chapter has no paragraph %d", c.edit.Pid));
    return;
  }
  const chapter::Paragraph& p = *c.para;
  out.passed("pid_range");
  if (p.Editable) {
    out.passed("code_paragraph");
  } else {
    out.failed("code_paragraph",
               base::Sprintf("paragraph %d is not editable prose (style %q); code, tables and "
                             "figures are never edited",
                             p.Pid, p.Style));
  }
  if (chapter::IsHeading(p.Tag)) {
    if (c.replace.empty()) {
      out.failed("heading_deletion", base::Sprintf("this would delete the whole of heading %d", p.Pid));
    } else {
      out.passed("heading_deletion");
    }
    const size_t from = c.findWords.size();
    const size_t to = c.replaceWords.size();
    if (from >= 3 && to <= 2) {
      out.failed("heading_degraded",
                 base::Sprintf("a %d-word heading would become %s, which is usually a "
                               "misalignment rather than an edit",
                               from, base::Counted(to, "word")));
    } else {
      out.passed("heading_degraded");
    }
  }
}

void appendParagraphChecks(std::vector<CheckResult>& out, const editContext& c) {
  resultSink sink(out);
  appendParagraphChecks(sink, c);
}

std::vector<CheckResult> paragraphChecks(const editContext& c) {
  std::vector<CheckResult> out;
  appendParagraphChecks(out, c);
  return out;
}

namespace {

// What checkProtected finds, under the name "protected_span".
finding findProtected(const chapter::Paragraph& p, const chapter::Span& span, const std::string& replace) {
  // Word makes a field's result anew whenever it updates the fields: a
  // change written into one is lost, even a respelling a link may take. A
  // result may stand whole inside the quotation and be carried through,
  // unless it holds the whole paragraph (a table of contents, whose result
  // runs over many paragraphs): the new text would land in it too.
  for (const chapter::Span& f : p.FieldResults) {
    if (!f.Overlaps(span)) continue;
    const std::string text = p.Slice(f);
    if (f.Start == 0 && f.End == static_cast<int64_t>(base::utf8::Count(p.Text))) {
      return fault(base::Sprintf("this paragraph lies wholly in a field result (%q), such as a table of contents; "
                                 "Word makes it anew whenever it updates the fields, so a change here would be lost",
                                 cutRunes(text, kProtectedShown)));
    }
    if (f.Start >= span.Start && f.End <= span.End && preserves(replace, text)) continue;
    return fault(base::Sprintf("the quotation changes %q, which lies in a field result; Word makes a field's result "
                               "anew whenever it updates the fields, so the change would be lost. Change what the "
                               "field refers to instead",
                               cutRunes(text, kProtectedShown)));
  }
  for (const chapter::Span& prot : p.Protected) {
    if (!prot.Overlaps(span)) continue;
    const std::string text = p.Slice(prot);
    if (prot.Start < span.Start || prot.End > span.End) {
      return fault(base::Sprintf("the quotation cuts through protected text (%q); quote either all of it "
                                 "or none of it",
                                 cutRunes(text, kProtectedShown)));
    }
    if (base::unicode::TrimSpace(text).empty()) continue;
    if (preserves(replace, text)) {
      // Carried through, but perhaps with new characters run into it
      // ("<x:item>" to "<x:item>>", "myFunc" to "myFunc2"): another
      // literal, though it holds the old one.
      const std::u32string runes = base::utf8::Decode(p.Text);
      const char32_t before = prot.Start > 0 && size_t(prot.Start) <= runes.size() ? runes[size_t(prot.Start - 1)] : 0;
      const char32_t after = size_t(prot.End) < runes.size() ? runes[size_t(prot.End)] : 0;
      if (!standsApart(replace, text, before, after)) {
        return fault(base::Sprintf("the replacement runs new characters into %q, which makes another literal of it; "
                                   "code, identifiers and links may be edited around but never altered, so leave a "
                                   "space or the punctuation it had beside it",
                                   cutRunes(text, kProtectedShown)));
      }
      continue;
    }
    // A product name respelled to its canonical form may pass through
    // protected text (a link or identifier that carries the name).
    if (sanctionedRename(p.Slice(span), replace)) continue;
    return fault(base::Sprintf("the replacement does not carry %q through unchanged; code, identifiers, "
                               "links and field results may be edited around but never altered. If it holds a "
                               "typo, leave it and point the typo out in a comment instead (the edit list's "
                               "\"comments\": {\"pid\", \"find\", \"text\"})",
                               cutRunes(text, kProtectedShown)));
  }
  // Each piece carried through must keep its place among the others and
  // its exact extent.
  return protectedKeepsPlace(p, span, replace);
}

}  // namespace

void appendLocationChecks(resultSink& out, const editContext& c) {
  if (c.para == nullptr) return;
  if (c.located) {
    out.passed("find_missing");
    out.passed("find_ambiguous");
    out.put("protected_span", findProtected(*c.para, c.span, c.replace));
    return;
  }
  const base::Error& err = c.locateErr;
  if (err.Is(chapter::ErrFindEmpty)) {
    out.failed("find_missing", "the edit quotes no text");
  } else if (err.Is(chapter::ErrFindNotFound)) {
    out.failed("find_missing", MissingFindDetail(*c.ch, c.edit.Pid, c.find));
  } else if (err.Is(chapter::ErrFindAmbiguous)) {
    out.passed("find_missing");
    out.failed("find_ambiguous", chapter::AmbiguousFindDetail(err));
  } else if (err.Is(chapter::ErrOccurrenceOutOfRange)) {
    out.passed("find_missing");
    out.failed("find_ambiguous", base::Sprintf("%v", err));
  } else {
    out.failed("find_missing", base::Sprintf("%v", err));
  }
}

void appendLocationChecks(std::vector<CheckResult>& out, const editContext& c) {
  resultSink sink(out);
  appendLocationChecks(sink, c);
}

std::vector<CheckResult> locationChecks(const editContext& c) {
  std::vector<CheckResult> out;
  appendLocationChecks(out, c);
  return out;
}

CheckResult checkProtected(const chapter::Paragraph& p, const chapter::Span& span,
                           const std::string& replace) {
  finding f = findProtected(p, span, replace);
  return {"protected_span", f.pass, std::move(f.detail)};
}

namespace {

// Characters that run into a literal and make another: beside it they
// belong to it ("myFunc2", "<x:item>>", "/usr/bin/"). A full stop or a
// colon does only before a word character ("setup.py.bak"); other
// punctuation and white space stand apart.
bool joins(char32_t c, char32_t beyond, bool afterIt) {
  if (c == 0 || c >= 0x80) return false;
  if (std::isalnum(int(c)) || c == '_') return true;
  if (std::string_view("<>/\\@$#&=+~*[]{}|^%-").find(char(c)) != std::string_view::npos) return true;
  if (afterIt && c == '(') return true;
  if (c == '.' || c == ':') return afterIt ? beyond < 0x80 && (std::isalnum(int(beyond)) || beyond == '_') : true;
  return false;
}

// True when some occurrence of `want` in `text` has no new character run
// into it: each neighbour joins nothing, or is the one the literal had
// beside it in the paragraph (`before`, `after`; 0 for none).
bool apartIn(std::u32string_view text, std::u32string_view want, char32_t before, char32_t after) {
  for (size_t at = text.find(want); at != std::u32string_view::npos; at = text.find(want, at + 1)) {
    const size_t end = at + want.size();
    const char32_t b = at > 0 ? text[at - 1] : 0, a = end < text.size() ? text[end] : 0;
    const char32_t beyond = end + 1 < text.size() ? text[end + 1] : 0;
    if ((b == before || !joins(b, 0, false)) && (a == after || !joins(a, beyond, true))) return true;
  }
  return false;
}

}  // namespace

bool standsApart(std::string_view replacement, std::string_view protectedText, char32_t before, char32_t after) {
  const std::string_view want = base::unicode::TrimSpace(protectedText);
  if (want.empty()) return true;
  if (apartIn(base::utf8::Decode(replacement), base::utf8::Decode(want), before, after)) return true;
  return apartIn(base::utf8::Decode(chapter::NormalizeQuery(replacement)),
                 base::utf8::Decode(chapter::NormalizeQuery(want)), before, after);
}

bool preserves(std::string_view replacement, std::string_view protectedText) {
  const std::string_view want = base::unicode::TrimSpace(protectedText);
  if (want.empty()) return true;
  if (replacement.find(want) != std::string_view::npos) return true;
  return chapter::NormalizeQuery(replacement).find(chapter::NormalizeQuery(want)) != std::string::npos;
}

void appendChecksForIntent(resultSink& out, const editContext& c) {
  const std::string& intent = c.edit.Intent;
  if (intent.empty()) return runList(out, c, plainList);
  if (intent == "rewrite") return runList(out, c, rewriteList);
  if (intent == "delete") return runList(out, c, deleteList);
  if (intent == "insert") return runList(out, c, insertList);
  out.failed("intent_unknown",
             base::Sprintf("%q is not an intent; an edit may declare %q, %q or %q, or none for a "
                           "plain substitution",
                           intent, "rewrite", "delete", "insert"));
  runList(out, c, plainList);
}

void appendChecksForIntent(std::vector<CheckResult>& out, const editContext& c) {
  resultSink sink(out);
  appendChecksForIntent(sink, c);
}

std::vector<CheckResult> checksForIntent(const editContext& c) {
  std::vector<CheckResult> out;
  appendChecksForIntent(out, c);
  return out;
}

Verdict Run(const chapter::Chapter& ch, const chapter::Edit& edit) {
  Verdict v;
  editContext c;
  keepFirst(v.Checks, judgeInto(v, c, ch, edit, lazyRunFacts(ch)));
  return v;
}

std::vector<Verdict> RunAll(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits,
                            int64_t budget) {
  std::vector<Verdict> out;
  out.reserve(edits.size());
  RunEach(ch, edits, budget, [&out](Verdict& v) { out.push_back(std::move(v)); });
  return out;
}

namespace {

// The batch step of one edit that passed its own checks and was placed at
// `span`: "overlap" against the spans recorded so far in its paragraph,
// then the budget. Written to the verdict's checks from position `from`
// on (those past it are an earlier verdict's, those before it all passed),
// and settles its Pass.
void batchChecks(Verdict& v, size_t from, const chapter::Span& span, recordedSpans& spans, int64_t budget,
                 int64_t& accepted) {
  resultSink out(v.Checks, from);
  const bool overlaps = spans.overlaps(span);
  bool pass = !overlaps;
  if (overlaps) {
    out.failed("overlap",
               base::Sprintf("this edit covers text an earlier edit in paragraph %d already changes", v.Edit.Pid));
  } else {
    out.passed("overlap");
    // Recorded before the budget step: a span the budget refuses still
    // blocks later edits on the same text.
    spans.record(span);
  }
  if (!overlaps && budget > 0) {
    if (accepted < budget) {
      out.passed("budget_exceeded");
      ++accepted;
    } else {
      out.failed("budget_exceeded",
                 base::Sprintf("this is applicable edit %d of a %d-edit budget", budget + 1, budget));
      pass = false;
    }
  }
  out.finish();
  // Every check before `from` passed: only an edit that passed its own is
  // put through this step.
  v.Pass = pass;
}

// RunEach and RunEachPlaced: the edits from `judgedFrom` on are only
// placed and put through the batch step.
void runBatch(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits, int64_t budget,
              size_t judgedFrom, const std::function<void(Verdict&, const chapter::Span*)>& each) {
  if (edits.empty()) return;
  const std::shared_ptr<const runFacts> facts = chapterRunFacts(ch);
  takenSpans taken(ch);  // spans recorded so far, per paragraph
  int64_t accepted = 0;
  // One verdict and one context serve every edit in turn: each edit's are
  // written over the last one's, which `each` is done with (or moved
  // from), so their strings and lists are not made afresh per edit.
  Verdict v;
  editContext c;
  for (size_t i = 0; i < edits.size(); ++i) {
    const chapter::Edit& edit = edits[i];
    if (i >= judgedFrom) {
      // Its own checks passed on this chapter, and the same checks of the
      // same edit on the same chapter pass again: only the placing is
      // needed. One that does not place after all is judged in full below.
      if (const chapter::Paragraph* p = ch.Para(edit.Pid)) {
        if (base::Result<chapter::Span> at = ch.Locate(edit); at.ok()) {
          v.Edit = edit;
          batchChecks(v, 0, *at, taken.of(p), budget, accepted);
          each(v, v.Pass ? &*at : nullptr);
          continue;
        }
      }
    }
    const size_t own = judgeInto(v, c, ch, edit, facts);
    // Only an edit that passed every check of its own is placed and takes
    // part in the batch checks.
    const bool placed = v.Pass && c.located;
    if (placed) {
      batchChecks(v, own, c.span, taken.of(c.para), budget, accepted);
    } else {
      keepFirst(v.Checks, own);
    }
    each(v, v.Pass && placed ? &c.span : nullptr);
  }
  keepRunFacts(facts, ch);
}

}  // namespace

void RunEach(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits, int64_t budget,
             const std::function<void(Verdict&)>& each) {
  runBatch(ch, edits, budget, edits.size(), [&each](Verdict& v, const chapter::Span*) { each(v); });
}

void RunEachPlaced(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits, int64_t budget,
                   size_t judgedFrom, const std::function<void(Verdict&, const chapter::Span*)>& each) {
  runBatch(ch, edits, budget, judgedFrom, each);
}

std::vector<CheckResult> Verdict::Failures() const {
  std::vector<CheckResult> out;
  for (const CheckResult& r : Checks) {
    if (!r.Pass) out.push_back(r);
  }
  return out;
}

Report NewReport(std::vector<Verdict> verdicts) {
  Report r;
  r.Schema = std::string(kVerdictsSchema);
  r.Pass = true;
  for (const Verdict& v : verdicts) {
    if (!v.Pass) r.Pass = false;
  }
  r.Verdicts = std::move(verdicts);
  return r;
}

base::json::Value ToJSON(const CheckResult& r) {
  base::json::Value v = base::json::Value::Object();
  v.Set("name", r.Name);
  v.Set("pass", r.Pass);
  v.SetIfNotEmpty("detail", r.Detail);
  return v;
}

base::json::Value ToJSON(const Verdict& verdict) {
  base::json::Value v = base::json::Value::Object();
  v.Set("edit", chapter::ToJSON(verdict.Edit));
  v.Set("pass", verdict.Pass);
  v.Set("checks", base::json::Value::ArrayFrom(verdict.Checks, [](const CheckResult& r) { return ToJSON(r); }));
  return v;
}

base::json::Value ToJSON(const Report& r) {
  base::json::Value v = base::json::Value::Object();
  v.Set("schema", r.Schema);
  v.Set("pass", r.Pass);
  v.Set("verdicts", base::json::Value::ArrayFrom(r.Verdicts, [](const Verdict& x) { return ToJSON(x); }));
  return v;
}

}  // namespace gates
