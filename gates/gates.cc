// The gate driver: per-edit context, the paragraph, location and protected
// text checks, the dispatch on intent, and the batch checks.

#include "gates/gates.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "chapter/locate.h"
#include "gates/internal/context.h"
#include "gates/internal/facts.h"

namespace gates {

namespace {

// How much of a quotation or a piece of protected text a detail repeats.
constexpr size_t kFindShown = 60;
constexpr size_t kProtectedShown = 40;

bool allPass(const std::vector<CheckResult>& checks) {
  for (const CheckResult& r : checks) {
    if (!r.Pass) return false;
  }
  return true;
}

// One edit's verdict and the context it was judged in, so the batch step
// reads the same placement the single-edit checks did.
struct Judged {
  Verdict verdict;
  editContext context;
};

// The most checks one verdict holds: four paragraph checks, three location
// checks, "intent_unknown" and the plain list, and the two batch checks.
constexpr size_t kMostChecks = 27;

Judged judge(const chapter::Chapter& ch, const chapter::Edit& edit,
             std::shared_ptr<const runFacts> facts) {
  Judged j{Verdict{}, newContext(ch, edit, std::move(facts))};
  std::vector<CheckResult>& checks = j.verdict.Checks;
  checks.reserve(kMostChecks);
  appendParagraphChecks(checks, j.context);
  appendLocationChecks(checks, j.context);
  appendChecksForIntent(checks, j.context);
  j.verdict.Pass = allPass(checks);
  // The checks are done with the context's copy of the edit: the verdict
  // takes it rather than copying the edit again.
  j.verdict.Edit = std::move(j.context.edit);
  return j;
}

// The spans recorded in one paragraph by the batch step. They never overlap
// one another (a span is recorded only when it overlaps none) and are never
// empty (Locate places no empty span), so ordered by start their ends are
// ordered too, and the one recorded span that can overlap a new one is the
// last that starts before the new one ends.
class recordedSpans {
 public:
  bool overlaps(const chapter::Span& s) const {
    auto it = byStart_.lower_bound(s.End);  // the first that starts at or after s's end
    if (it == byStart_.begin()) return false;
    --it;
    return chapter::Span{it->first, it->second}.Overlaps(s);
  }
  void record(const chapter::Span& s) { byStart_.emplace(s.Start, s.End); }

 private:
  std::map<int64_t, int64_t> byStart_;  // start -> end
};

// The spans recorded so far for each paragraph of a chapter, by its place:
// a look-up per edit costs no hashing, and only paragraphs an edit passed
// in hold a set.
class takenSpans {
 public:
  explicit takenSpans(const chapter::Chapter& ch) : ch_(ch), slot_(ch.Paragraphs.size(), kNone) {}
  // The set of `p`, a paragraph of the chapter; good until the next call.
  recordedSpans& of(const chapter::Paragraph* p) {
    size_t& s = slot_[static_cast<size_t>(p - ch_.Paragraphs.data())];
    if (s == kNone) {
      s = sets_.size();
      sets_.emplace_back();
    }
    return sets_[s];
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;
  const chapter::Chapter& ch_;
  std::vector<size_t> slot_;
  std::vector<recordedSpans> sets_;
};

}  // namespace

editContext newContext(const chapter::Chapter& ch, const chapter::Edit& edit,
                       std::shared_ptr<const runFacts> facts) {
  editContext c;
  c.facts = std::move(facts);
  c.ch = &ch;
  c.edit = edit;
  c.find = chapter::NormalizeQuery(edit.Find);
  c.replace = chapter::NormalizeQuery(edit.Replace);
  c.findWords = words(c.find);
  c.replaceWords = words(c.replace);
  c.para = ch.Para(edit.Pid);
  if (c.para != nullptr) {
    base::Result<chapter::Span> at = ch.Locate(edit);
    if (at.ok()) {
      c.span = *at;
      c.located = true;
    } else {
      c.locateErr = at.error();
    }
  }
  return c;
}

void runList(std::vector<CheckResult>& out, const editContext& c, std::span<const checkFn> list) {
  for (checkFn check : list) out.push_back(check(c));
}

std::vector<CheckResult> runList(const editContext& c, std::span<const checkFn> list) {
  std::vector<CheckResult> out;
  out.reserve(list.size());
  runList(out, c, list);
  return out;
}

void appendParagraphChecks(std::vector<CheckResult>& out, const editContext& c) {
  if (c.para == nullptr) {
    out.push_back(failed("pid_range", base::Sprintf("this chapter has no paragraph %d", c.edit.Pid)));
    return;
  }
  const chapter::Paragraph& p = *c.para;
  out.push_back(pass("pid_range"));
  if (p.Editable) {
    out.push_back(pass("code_paragraph"));
  } else {
    out.push_back(failed("code_paragraph",
                         base::Sprintf("paragraph %d is not editable prose (style %q); code, tables and "
                                       "figures are never edited",
                                       p.Pid, p.Style)));
  }
  if (chapter::IsHeading(p.Tag)) {
    if (c.replace.empty()) {
      out.push_back(failed("heading_deletion",
                           base::Sprintf("this would delete the whole of heading %d", p.Pid)));
    } else {
      out.push_back(pass("heading_deletion"));
    }
    const size_t from = c.findWords.size();
    const size_t to = c.replaceWords.size();
    if (from >= 3 && to <= 2) {
      out.push_back(failed("heading_degraded",
                           base::Sprintf("a %d-word heading would become %d words, which is usually a "
                                         "misalignment rather than an edit",
                                         from, to)));
    } else {
      out.push_back(pass("heading_degraded"));
    }
  }
}

std::vector<CheckResult> paragraphChecks(const editContext& c) {
  std::vector<CheckResult> out;
  appendParagraphChecks(out, c);
  return out;
}

void appendLocationChecks(std::vector<CheckResult>& out, const editContext& c) {
  if (c.para == nullptr) return;
  if (c.located) {
    out.push_back(pass("find_missing"));
    out.push_back(pass("find_ambiguous"));
    out.push_back(checkProtected(*c.para, c.span, c.replace));
    return;
  }
  const base::Error& err = c.locateErr;
  if (err.Is(chapter::ErrFindEmpty)) {
    out.push_back(failed("find_missing", "the edit quotes no text"));
  } else if (err.Is(chapter::ErrFindNotFound)) {
    out.push_back(failed("find_missing",
                         base::Sprintf("%q does not appear in paragraph %d; quote the paragraph exactly",
                                       cutRunes(c.find, kFindShown), c.edit.Pid)));
  } else if (err.Is(chapter::ErrFindAmbiguous)) {
    out.push_back(pass("find_missing"));
    out.push_back(failed("find_ambiguous",
                         base::Sprintf("%v; set occurrence to say which match is meant", err)));
  } else if (err.Is(chapter::ErrOccurrenceOutOfRange)) {
    out.push_back(pass("find_missing"));
    out.push_back(failed("find_ambiguous", base::Sprintf("%v", err)));
  } else {
    out.push_back(failed("find_missing", base::Sprintf("%v", err)));
  }
}

std::vector<CheckResult> locationChecks(const editContext& c) {
  std::vector<CheckResult> out;
  appendLocationChecks(out, c);
  return out;
}

CheckResult checkProtected(const chapter::Paragraph& p, const chapter::Span& span,
                           const std::string& replace) {
  for (const chapter::Span& prot : p.Protected) {
    if (!prot.Overlaps(span)) continue;
    const std::string text = p.Slice(prot);
    if (prot.Start < span.Start || prot.End > span.End) {
      return failed("protected_span",
                    base::Sprintf("the quotation cuts through protected text (%q); quote either all of it "
                                  "or none of it",
                                  cutRunes(text, kProtectedShown)));
    }
    if (base::unicode::TrimSpace(text).empty() || preserves(replace, text)) continue;
    // A product name respelled to its canonical form may pass through
    // protected text (a link or identifier that carries the name).
    if (sanctionedRename(p.Slice(span), replace)) continue;
    return failed("protected_span",
                  base::Sprintf("the replacement does not carry %q through unchanged; code, identifiers "
                                "and links may be edited around but never altered",
                                cutRunes(text, kProtectedShown)));
  }
  return pass("protected_span");
}

bool preserves(std::string_view replacement, std::string_view protectedText) {
  const std::string_view want = base::unicode::TrimSpace(protectedText);
  if (want.empty()) return true;
  if (replacement.find(want) != std::string_view::npos) return true;
  return chapter::NormalizeQuery(replacement).find(chapter::NormalizeQuery(want)) != std::string::npos;
}

void appendChecksForIntent(std::vector<CheckResult>& out, const editContext& c) {
  const std::string& intent = c.edit.Intent;
  if (intent.empty()) return runList(out, c, plainList);
  if (intent == "rewrite") return runList(out, c, rewriteList);
  if (intent == "delete") return runList(out, c, deleteList);
  if (intent == "insert") return runList(out, c, insertList);
  out.push_back(failed("intent_unknown",
                       base::Sprintf("%q is not an intent; an edit may declare %q, %q or %q, or none for a "
                                     "plain substitution",
                                     intent, "rewrite", "delete", "insert")));
  runList(out, c, plainList);
}

std::vector<CheckResult> checksForIntent(const editContext& c) {
  std::vector<CheckResult> out;
  appendChecksForIntent(out, c);
  return out;
}

Verdict Run(const chapter::Chapter& ch, const chapter::Edit& edit) {
  return judge(ch, edit, lazyRunFacts(ch)).verdict;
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
// then the budget. Appends to the verdict and settles its Pass.
void batchChecks(Verdict& v, const chapter::Span& span, recordedSpans& spans, int64_t budget,
                 int64_t& accepted) {
  const bool overlaps = spans.overlaps(span);
  if (overlaps) {
    v.Checks.push_back(failed(
        "overlap",
        base::Sprintf("this edit covers text an earlier edit in paragraph %d already changes", v.Edit.Pid)));
  } else {
    v.Checks.push_back(pass("overlap"));
    // Recorded before the budget step: a span the budget refuses still
    // blocks later edits on the same text.
    spans.record(span);
  }
  if (!overlaps && budget > 0) {
    if (accepted < budget) {
      v.Checks.push_back(pass("budget_exceeded"));
      ++accepted;
    } else {
      v.Checks.push_back(failed(
          "budget_exceeded",
          base::Sprintf("this is applicable edit %d of a %d-edit budget", budget + 1, budget)));
    }
  }
  v.Pass = allPass(v.Checks);
}

// RunEach and RunEachPlaced: the edits from `judgedFrom` on are only
// placed and put through the batch step.
void runBatch(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits, int64_t budget,
              size_t judgedFrom, const std::function<void(Verdict&, const chapter::Span*)>& each) {
  if (edits.empty()) return;
  const std::shared_ptr<const runFacts> facts = lazyRunFacts(ch);
  takenSpans taken(ch);  // spans recorded so far, per paragraph
  int64_t accepted = 0;
  for (size_t i = 0; i < edits.size(); ++i) {
    const chapter::Edit& edit = edits[i];
    if (i >= judgedFrom) {
      // Its own checks passed on this chapter, and the same checks of the
      // same edit on the same chapter pass again: only the placing is
      // needed. One that does not place after all is judged in full below.
      if (const chapter::Paragraph* p = ch.Para(edit.Pid)) {
        if (base::Result<chapter::Span> at = ch.Locate(edit); at.ok()) {
          Verdict v;
          v.Edit = edit;
          batchChecks(v, *at, taken.of(p), budget, accepted);
          each(v, v.Pass ? &*at : nullptr);
          continue;
        }
      }
    }
    Judged j = judge(ch, edit, facts);
    Verdict& v = j.verdict;
    // Only an edit that passed every check of its own is placed and takes
    // part in the batch checks.
    if (v.Pass && j.context.located) {
      batchChecks(v, j.context.span, taken.of(j.context.para), budget, accepted);
    }
    each(v, v.Pass && j.context.located ? &j.context.span : nullptr);
  }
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
