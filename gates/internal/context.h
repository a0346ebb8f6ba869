// The per-edit working record every gate check reads, the driver's steps
// over it, and the pieces the check lists share. Internal to the gates: the
// package's files and tests include it, nothing outside does.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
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

// Built once per edit by newContext and never changed by a check.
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

// The gates' word tokeniser: runs of letters, digits and $ ' - _ ’,
// lower-cased.
std::vector<std::string> words(const std::string& text);

// Helpers for building results.
inline CheckResult pass(std::string name) { return {std::move(name), true, ""}; }
inline CheckResult failed(std::string name, std::string detail) {
  return {std::move(name), false, std::move(detail)};
}

// `text` cut to its first `n` code points followed by "…" when it is longer
// than that; unchanged otherwise. For quoting user text in details.
std::string cutRunes(std::string_view text, size_t n);

// One check of a list.
using checkFn = CheckResult (*)(const editContext&);

// The results of `list` on `c`, each check run in turn, in the list's
// order: appended to `out`, or as a list of their own.
void runList(std::vector<CheckResult>& out, const editContext& c, std::span<const checkFn> list);
std::vector<CheckResult> runList(const editContext& c, std::span<const checkFn> list);

// The check lists of the intents, in their order: what plainChecks,
// rewriteChecks, deleteChecks and insertChecks run.
extern const std::span<const checkFn> plainList;
extern const std::span<const checkFn> rewriteList;
extern const std::span<const checkFn> deleteList;
extern const std::span<const checkFn> insertList;

// The steps of the check order appended to a verdict's `out`: what
// paragraphChecks, locationChecks and checksForIntent return.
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
