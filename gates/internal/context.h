// The per-edit working record every gate check reads, the driver's steps
// over it, and the pieces the check lists share. Internal to the gates: the
// package's files and tests include it, nothing outside does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "gates/gates.h"  // CheckResult

namespace gates {

// Whole-chapter facts that some checks need (defined acronyms, chapter
// entities, what a deletion expands to): one set per RunAll, since the
// chapter does not change during a run. Defined with the checks that use it
// (gates/internal/facts.h). newRunFacts computes them all at once; `ch` must
// outlive them.
struct runFacts;
std::shared_ptr<const runFacts> newRunFacts(const chapter::Chapter& ch);

// Built per edit by newContext (a batch refills one in place for each
// edit) and never changed by a check.
struct editContext {
  std::shared_ptr<const runFacts> facts;  // shared by every edit of one run
  const chapter::Chapter* ch = nullptr;
  chapter::Edit edit;                       // exactly as the caller passed it
  const chapter::Paragraph* para = nullptr;  // none when the chapter lacks the pid
  std::string find;                          // NormalizeQuery of edit.Find
  std::string replace;                       // NormalizeQuery of edit.Replace
  chapter::Span span;                        // valid only when located
  bool located = false;
  base::Error locateErr;                     // none when placed or the paragraph is missing
  std::vector<std::string> findWords;        // words(find)
  std::vector<std::string> replaceWords;     // words(replace)
};

// The driver's steps, one context at a time.

// The context of one edit: normalised texts and their words, the paragraph
// (none when the chapter lacks the pid) and, when it exists, where Locate
// placed the quotation or why it could not.
editContext newContext(const chapter::Chapter& ch, const chapter::Edit& edit,
                       std::shared_ptr<const runFacts> facts);

// Steps 1, 2 and 3 of the check order in gates/gates.h, each for one
// context.
std::vector<CheckResult> paragraphChecks(const editContext& c);
std::vector<CheckResult> locationChecks(const editContext& c);
std::vector<CheckResult> checksForIntent(const editContext& c);

// The "protected_span" result of replacing the code points `span` of
// paragraph `p` by the normalised `replace`.
CheckResult checkProtected(const chapter::Paragraph& p, const chapter::Span& span,
                           const std::string& replace);

// True when `replacement` carries the protected text through: the text,
// trimmed, is empty, or occurs in the replacement as it stands, or its
// normal form occurs in the replacement's normal form.
bool preserves(std::string_view replacement, std::string_view protectedText);

// True when the protected text, which `replacement` preserves, stands in
// it with no new character run into it at either end: a letter, digit or
// code mark right beside it that was not beside it in the paragraph
// (`before` and `after`, the paragraph's characters next to it; 0 at an
// end) makes another literal ("myFunc" to "myFunc2", "<x:item>" to
// "<x:item>>"). White space and sentence punctuation stand apart.
bool standsApart(std::string_view replacement, std::string_view protectedText, char32_t before, char32_t after);

// The gates' word tokeniser: runs of letters, digits and $ ' - _ ’,
// lower-cased.
std::vector<std::string> words(const std::string& text);
// The words of `text` written over the list `out` held, as many as there
// are: the strings of its old words are reused, so the list costs no
// allocation when it held as many words of the same lengths before.
void wordsInto(std::string_view text, std::vector<std::string>& out);

// Helpers for building results.
inline CheckResult pass(std::string name) { return {std::move(name), true, ""}; }
inline CheckResult failed(std::string name, std::string detail) {
  return {std::move(name), false, std::move(detail)};
}

// What one check finds: passed, or failed with the sentence for the edit's
// author. The check's fixed name is its gateCheck's, so a check that passes
// builds no string at all.
struct finding {
  bool pass = true;
  std::string detail;
};
inline finding fault(std::string detail) { return {false, std::move(detail)}; }

// True when `a` and `b` hold the same bytes. Check names are short, and
// comparing them eight bytes at a time costs less than a library call.
inline bool sameBytes(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (b.size() != n) return false;
  if (n < 8) {
    for (size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  uint64_t x, y;
  for (size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  // The last eight bytes, overlapping those compared when n is no multiple.
  std::memcpy(&x, a.data() + n - 8, 8);
  std::memcpy(&y, b.data() + n - 8, 8);
  return x == y;
}

// Writes results into a list of them from position `from` on, over the
// results a previous verdict left there: a name or detail is copied into
// the storage the old one had, so a driver that hands out one verdict after
// another allocates nothing for the checks that pass. finish() drops the
// old results past the last one written; until then the list may hold them.
class resultSink {
 public:
  resultSink(std::vector<CheckResult>& out, size_t from) : out_(out), n_(from) {}
  // Appends after what `out` holds.
  explicit resultSink(std::vector<CheckResult>& out) : resultSink(out, out.size()) {}

  // A passed check: most often the slot holds its name already, and no
  // detail.
  void passed(std::string_view name) {
    if (n_ < out_.size()) {
      CheckResult& r = out_[n_];
      if (r.Detail.empty() && sameBytes(r.Name, name)) {
        r.Pass = true;
        ++n_;
        return;
      }
    }
    write(name, true, std::string());
  }
  void failed(std::string_view name, std::string detail) { write(name, false, std::move(detail)); }
  void put(std::string_view name, finding&& f) {
    if (f.pass) {
      passed(name);
    } else {
      failed(name, std::move(f.detail));
    }
  }
  // The results written so far, `from` included.
  size_t size() const { return n_; }
  // Drops the results past the last one written.
  void finish() {
    if (out_.size() > n_) out_.erase(out_.begin() + static_cast<std::ptrdiff_t>(n_), out_.end());
  }

 private:
  // The general case, kept out of line so the common one above stays small.
  [[gnu::noinline]] void write(std::string_view name, bool pass, std::string detail) {
    if (n_ < out_.size()) {
      CheckResult& r = out_[n_];
      if (!sameBytes(r.Name, name)) r.Name.assign(name);
      r.Pass = pass;
      if (pass) {
        r.Detail.clear();
      } else {
        r.Detail = std::move(detail);
      }
    } else {
      out_.push_back(CheckResult{std::string(name), pass, std::move(detail)});
    }
    ++n_;
  }

  std::vector<CheckResult>& out_;
  size_t n_;
};

// One check of a list: its fixed name and what it finds. Calling it gives
// the finding as a CheckResult under that name.
struct gateCheck {
  std::string_view name;
  finding (*find)(const editContext&);
  CheckResult operator()(const editContext& c) const {
    finding f = find(c);
    return {std::string(name), f.pass, std::move(f.detail)};
  }
};

// `text` cut to its first `n` code points followed by "…" when it is longer
// than that; unchanged otherwise. For quoting user text in details.
std::string cutRunes(std::string_view text, size_t n);

// The results of `list` on `c`, each check run in turn, in the list's
// order: written to `out`, appended to `out`, or as a list of their own.
void runList(resultSink& out, const editContext& c, std::span<const gateCheck> list);
void runList(std::vector<CheckResult>& out, const editContext& c, std::span<const gateCheck> list);
std::vector<CheckResult> runList(const editContext& c, std::span<const gateCheck> list);

// The check lists of the intents, in their order: what plainChecks,
// rewriteChecks, deleteChecks and insertChecks run.
extern const std::span<const gateCheck> plainList;
extern const std::span<const gateCheck> rewriteList;
extern const std::span<const gateCheck> deleteList;
extern const std::span<const gateCheck> insertList;

// The steps of the check order written to a verdict's `out`: what
// paragraphChecks, locationChecks and checksForIntent return.
void appendParagraphChecks(resultSink& out, const editContext& c);
void appendLocationChecks(resultSink& out, const editContext& c);
void appendChecksForIntent(resultSink& out, const editContext& c);
void appendParagraphChecks(std::vector<CheckResult>& out, const editContext& c);
void appendLocationChecks(std::vector<CheckResult>& out, const editContext& c);
void appendChecksForIntent(std::vector<CheckResult>& out, const editContext& c);

// The text check lists chosen by the edit's intent. The plain list
// (substitutions, intent empty) ends with "entity_drift".
std::vector<CheckResult> plainChecks(const editContext& c);
std::vector<CheckResult> rewriteChecks(const editContext& c);
std::vector<CheckResult> deleteChecks(const editContext& c);
std::vector<CheckResult> insertChecks(const editContext& c);

// The shape checks of the plain list that the intent lists reuse as they
// are; each returns one result under its fixed name.
CheckResult checkNoop(const editContext& c);                // "noop_edit"
CheckResult checkDegenerateFind(const editContext& c);      // "degenerate_find"
CheckResult checkOversizeReplace(const editContext& c);     // "oversize_replace"
CheckResult checkLargeInsertion(const editContext& c);      // "large_insertion"
CheckResult checkCollapsedReplace(const editContext& c);    // "collapsed_replace"
CheckResult checkUndeclaredDeletion(const editContext& c);  // "undeclared_deletion"
CheckResult checkCaseMismatchStart(const editContext& c);   // "case_mismatch_start"
CheckResult checkArtifactParens(const editContext& c);      // "artifact_parens"
CheckResult checkArtifactDots(const editContext& c);        // "artifact_dots"
CheckResult checkBulletArtifact(const editContext& c);      // "bullet_artifact"
CheckResult checkReversedInsertion(const editContext& c);   // "reversed_insertion"
CheckResult checkAndRemoved(const editContext& c);          // "and_removed"
CheckResult checkMarkdownIntroduced(const editContext& c);  // "markdown_introduced"
CheckResult checkControlChars(const editContext& c);        // "control_chars"
CheckResult checkQuoteChurn(const editContext& c);          // "quote_churn"
CheckResult checkCommentOnDeletion(const editContext& c);   // "comment_on_deletion"
CheckResult checkNegationDrift(const editContext& c);       // "negation_drift"
CheckResult checkMisspellingIntroduced(const editContext& c);  // "misspelling_introduced"
CheckResult checkPunctuationDropped(const editContext& c);  // "punctuation_dropped"
CheckResult checkMarkStranded(const editContext& c);        // "mark_stranded"
CheckResult checkUndeclaredRecast(const editContext& c);   // "undeclared_recast"

// What each shape check and the entity-drift check find, and each check
// with its name, as the lists run them.
finding findNoop(const editContext& c);
finding findDegenerateFind(const editContext& c);
finding findOversizeReplace(const editContext& c);
finding findLargeInsertion(const editContext& c);
finding findCollapsedReplace(const editContext& c);
finding findUndeclaredDeletion(const editContext& c);
finding findCaseMismatchStart(const editContext& c);
finding findArtifactParens(const editContext& c);
finding findArtifactDots(const editContext& c);
finding findBulletArtifact(const editContext& c);
finding findReversedInsertion(const editContext& c);
finding findAndRemoved(const editContext& c);
finding findMarkdownIntroduced(const editContext& c);
finding findControlChars(const editContext& c);
finding findQuoteChurn(const editContext& c);
finding findCommentOnDeletion(const editContext& c);
finding findEntityDrift(const editContext& c);
// The checks that close the plain list (and, as each says, other lists):
// a negation added or dropped, a misspelling brought in, a sentence's
// closing punctuation or one half of a bracket or quotation pair dropped,
// and, in the plain list alone, most of a sentence's content words lost.
finding findNegationDrift(const editContext& c);
finding findMisspellingIntroduced(const editContext& c);
finding findPunctuationDropped(const editContext& c);
finding findUndeclaredRecast(const editContext& c);
// The check that closes every list: a note reference, comment anchor or
// bookmark left without the words it stood on.
finding findMarkStranded(const editContext& c);

inline constexpr gateCheck kNoopCheck{"noop_edit", findNoop};
inline constexpr gateCheck kDegenerateFindCheck{"degenerate_find", findDegenerateFind};
inline constexpr gateCheck kOversizeReplaceCheck{"oversize_replace", findOversizeReplace};
inline constexpr gateCheck kLargeInsertionCheck{"large_insertion", findLargeInsertion};
inline constexpr gateCheck kCollapsedReplaceCheck{"collapsed_replace", findCollapsedReplace};
inline constexpr gateCheck kUndeclaredDeletionCheck{"undeclared_deletion", findUndeclaredDeletion};
inline constexpr gateCheck kCaseMismatchStartCheck{"case_mismatch_start", findCaseMismatchStart};
inline constexpr gateCheck kArtifactParensCheck{"artifact_parens", findArtifactParens};
inline constexpr gateCheck kArtifactDotsCheck{"artifact_dots", findArtifactDots};
inline constexpr gateCheck kBulletArtifactCheck{"bullet_artifact", findBulletArtifact};
inline constexpr gateCheck kReversedInsertionCheck{"reversed_insertion", findReversedInsertion};
inline constexpr gateCheck kAndRemovedCheck{"and_removed", findAndRemoved};
inline constexpr gateCheck kMarkdownIntroducedCheck{"markdown_introduced", findMarkdownIntroduced};
inline constexpr gateCheck kControlCharsCheck{"control_chars", findControlChars};
inline constexpr gateCheck kQuoteChurnCheck{"quote_churn", findQuoteChurn};
inline constexpr gateCheck kCommentOnDeletionCheck{"comment_on_deletion", findCommentOnDeletion};
inline constexpr gateCheck kEntityDriftCheck{"entity_drift", findEntityDrift};
inline constexpr gateCheck kNegationDriftCheck{"negation_drift", findNegationDrift};
inline constexpr gateCheck kMisspellingIntroducedCheck{"misspelling_introduced", findMisspellingIntroduced};
inline constexpr gateCheck kPunctuationDroppedCheck{"punctuation_dropped", findPunctuationDropped};
inline constexpr gateCheck kUndeclaredRecastCheck{"undeclared_recast", findUndeclaredRecast};
inline constexpr gateCheck kMarkStrandedCheck{"mark_stranded", findMarkStranded};

// The check that closes the plain and rewrite lists: a claim word (a modal,
// a quantifier, a comparison or order, a condition, an opposite, a
// pronoun) put in another's place, dropped or added, or an item of a
// series lost.
finding findClaimDrift(const editContext& c);
CheckResult checkClaimDrift(const editContext& c);  // "claim_drift"
inline constexpr gateCheck kClaimDriftCheck{"claim_drift", findClaimDrift};

// How many words of `findWords` the replacement's words turn into their
// opposites ("valid" and "invalid", "include" and "exclude"), and how many
// negations the replacement has more (less than zero: fewer) than the
// quotation. An opposite with a negation dropped or added beside it keeps
// the sense ("not possible" and "impossible").
int oppositeSwaps(const std::vector<std::string>& findWords, const std::vector<std::string>& replaceWords);
int negationCountShift(const editContext& c);

// The word the replacement brings in for one often confused with it
// ("affect" and "effect", "its" and "it's"), or a possessive whose number
// it changes ("users'" and "user's"): the two words, lost first.
std::optional<std::pair<std::string, std::string>> realWordSlip(const std::vector<std::string>& findWords,
                                                                const std::vector<std::string>& replaceWords);

// A plural made a possessive that owns no word after it ("of others" to
// "of other's"), or a possessive that owned a word made a plain plural
// ("each other's hands" to "each others hands"): the two words, lost
// first, and which way the apostrophe went.
struct possessiveSlipped {
  std::string lost, gained;
  bool madePossessive = false;
};
std::optional<possessiveSlipped> possessiveSlip(const std::vector<std::string>& findWords,
                                                const std::vector<std::string>& replaceWords);

// Two possessives of the quotation that exchange the words they own, the
// words otherwise the same ("Mr Shepherd's rejoinder ... his daughter's"
// to "his daughter's rejoinder ... Mr Shepherd's"): the possessive whose
// word moved, then the one that took it.
std::optional<std::pair<std::string, std::string>> possessivesExchanged(const std::vector<std::string>& findWords,
                                                                        const std::vector<std::string>& replaceWords);

// The letters and numerals of references in `text`, in order: "Exhibit
// A", "Appendices A and B", "item (iii)", "(b)".
std::vector<std::string> referencesIn(std::string_view text);

// `text` with curly and low double quotes folded to U+0022 and curly and
// low single quotes to U+0027.
std::string normalizeQuotes(std::string_view text);

// True when `replacement` reads "expansion (ACRONYM)" and either the
// quotation is the acronym and the expansion's initials spell it, or the
// quotation (trimmed) is the expansion itself.
bool isAcronymExpansion(std::string_view quotation, std::string_view replacement);

// True when the words of `phrase` carry the acronym's letters as initials,
// in order (other words may stand between). initialsMatch first drops a
// plural "s" after an upper-case letter ("APIs").
bool initialsMatch(std::string_view phrase, std::string_view acronym);
bool initialsMatchExact(std::string_view phrase, std::string_view acronym);

// The "entity_drift" check of the plain list.
CheckResult checkEntityDrift(const editContext& c);

// True when find -> replace is a sanctioned rename (an entity the house
// style renames on purpose).
bool sanctionedRename(const std::string& find, const std::string& replace);

}  // namespace gates
