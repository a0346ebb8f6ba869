// The check lists of edits that declare what they do: "rewrite" recasts
// whole sentences, "delete" removes a passage, "insert" adds text beside an
// intact quotation. Each list drops the size checks of the plain list that
// would refuse such an edit and puts checks that fit the intent in their
// place.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "gates/internal/context.h"
#include "gates/internal/facts.h"

namespace gates {

namespace {

// Shared by all three intents: it measures the quotation for a rewrite or a delete, and the added
// text for an insert. The limit itself passes, so 4 words are accepted and 3 refused.
constexpr int64_t kMinIntentWords = 4;     // below this a plain edit says the same
constexpr int64_t kMaxRewriteChars = 300;  // past this a rewrite is no copyedit
// Compared with the absolute difference in characters, limit included. A change from 50 to 10
// characters differs by exactly 40 and is let through, although it drops four fifths of the text.
constexpr int64_t kRatioSlack = 40;        // length changes this small are never judged
// The limit belongs to the free side: a deletion of 8 words may start or stop anywhere, one of 9
// must line up with sentence boundaries.
constexpr int64_t kBoundedDeleteWords = 8; // longer deletions take whole sentences
constexpr int64_t kMaxInsertWords = 60;    // past this an insertion is authorship

int64_t wordCount(const std::vector<std::string>& ws) { return static_cast<int64_t>(ws.size()); }
// Counts characters, not bytes, which is also the unit of the edit's span; findDeleteOrderedItem
// compares the two directly.
int64_t runeCount(std::string_view s) { return static_cast<int64_t>(base::utf8::Count(s)); }
bool blank(std::string_view s) { return base::unicode::TrimSpace(s).empty(); }

// True when `counts` (one text's entities of every kind) holds none.
bool noEntities(const std::array<entityCounts, kEntityKindCount>& counts) {
  for (const entityCounts& k : counts) {
    if (!k.empty()) return false;
  }
  return true;
}

// Looks up with find because the map is const and a missing entity has to read as zero without
// being added.
int64_t countOf(const entityCounts& counts, const std::string& e) {
  const auto it = counts.find(e);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace

// --- shared operations ---------------------------------------------------

std::set<std::string> contentWords(const std::vector<std::string>& ws) {
  // A set, so a repeated word weighs once. The proportions in findRewriteRetention are therefore
  // taken over distinct words, not over running text.
  std::set<std::string> out;
  for (const std::string& w : ws) {
    if (!isStopWord(w)) out.insert(w);
  }
  return out;
}

// Returns the text with the span cut out and the two sides joined as they are, with no spacing
// repaired: cutting 2 to 4 from "abcdef" gives "abef". Span offsets count characters, so the
// offset map turns them into byte positions before substr sees them.
std::string spliceOut(std::string_view text, const chapter::Span& span) {
  const base::utf8::OffsetMap offsets(text);
  const int64_t n = static_cast<int64_t>(offsets.size());
  // Together these tests establish 0 <= Start <= End <= n, which both ByteOf calls and substr rely
  // on. A span that does not fit the text removes nothing.
  if (span.Start < 0 || span.Start > span.End || span.End > n) return std::string(text);
  std::string out(text.substr(0, offsets.ByteOf(span.Start)));
  out.append(text.substr(offsets.ByteOf(span.End)));
  return out;
}

// Gives the text an insert adds beside its quotation, trimmed. No value means there is no addition
// to speak of: a side is empty, the two are equal, or the quotation does not survive at either
// end. An empty string is a different answer: the quotation is intact but only whitespace was
// added.
std::optional<std::string> insertAddition(const editContext& c) {
  const std::string& f = c.find;
  const std::string& r = c.replace;
  if (f.empty() || r.empty() || f == r) return std::nullopt;
  // The start is tried first, so a quotation standing at both ends counts as the leading one: "go"
  // replaced by "go now go" yields "now go". Sizes here are bytes, as starts_with and substr
  // expect.
  if (r.starts_with(f)) return std::string(base::unicode::TrimSpace(std::string_view(r).substr(f.size())));
  if (r.ends_with(f)) return std::string(base::unicode::TrimSpace(std::string_view(r).substr(0, r.size() - f.size())));
  return std::nullopt;
}

// Tells whether the text closes a sentence, looking through any quotes and brackets after the
// final mark: for one ending in left.") the closers are popped and the full stop decides. A colon
// and an ellipsis count as endings too. The text is decoded first because the curly quotes and the
// ellipsis take several bytes in UTF-8.
bool endsWithTerminal(std::string_view text) {
  std::u32string t = base::utf8::Decode(base::unicode::TrimSpace(text));
  auto closing = [](char32_t r) {
    return r == U'"' || r == U'\'' || r == U'\u2019' || r == U'\u201D' || r == U')' || r == U']';
  };
  while (!t.empty() && closing(t.back())) t.pop_back();
  // Blank text, or text made only of closing marks, is empty by now; calling back() on it would be
  // undefined.
  if (t.empty()) return false;
  switch (t.back()) {
    case U'!': case U'.': case U':': case U'?': case U'\u2026':
      return true;
    default:
      return false;
  }
}

// Judges the start of a span by what precedes it: the start of the paragraph, or text that ends a
// sentence. In "It rained. We left." a span starting at 11 leaves "It rained." before it and is
// accepted, while one starting at 14 leaves "It rained. We" and is not.
bool startsSentence(std::string_view text, const chapter::Span& span) {
  if (span.Start == 0) return true;
  // Only the text before the span is walked; it is clamped to the text.
  std::string_view before = base::utf8::Slice(text, 0, static_cast<size_t>(std::max<int64_t>(span.Start, 0)));
  while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
  // The empty case needs its own test, since endsWithTerminal answers false for empty text
  // although nothing but spaces stands before the span.
  return before.empty() || endsWithTerminal(before);
}

// --- rewrite -------------------------------------------------------------

finding findRewriteScope(const editContext& c) {
  // Whitespace alone counts as empty. This mirrors findDeleteShape, which sends a delete with
  // replacement text the other way, so each of the two intents has one legal kind of replacement.
  if (blank(c.replace)) {
    return fault(base::Sprintf("a rewrite with an empty replacement is a deletion; declare "
                               "\"intent\": %q instead",
                               "delete"));
  }
  const int64_t w = wordCount(c.findWords);
  if (w < kMinIntentWords) {
    return fault(base::Sprintf("the quotation is %s; below %d, a plain edit expresses "
                               "the same change under tighter checks — drop the intent",
                               base::Counted(w, "word"), kMinIntentWords));
  }
  // Measures the whole replacement, whatever the length of the quotation; the relation between the
  // two is left to findRewriteRatio. Exactly 300 characters still pass.
  const int64_t chars = runeCount(c.replace);
  if (chars > kMaxRewriteChars) {
    return fault(base::Sprintf("the replacement runs to %s; past %d a rewrite "
                               "stops being a copyedit — recast less at a time, or raise "
                               "the substance as a comment",
                               base::Counted(chars, "character"), kMaxRewriteChars));
  }
  return finding{};
}

finding findRewriteBounds(const editContext& c) {
  // Without a located quotation there is no position to judge, so no fault is raised here. The
  // test must also come before c.para is dereferenced below.
  if (!c.located || !c.para) return finding{};
  // Only this step needs the surrounding paragraph. The two ending tests that follow read the
  // quotation and the replacement by themselves.
  if (!startsSentence(c.para->Text, c.span)) {
    return fault("the quotation starts mid-sentence; a rewrite takes whole sentences — "
                 "quote from the start of the sentence");
  }
  if (!endsWithTerminal(c.find)) {
    return fault("the quotation stops mid-sentence; a rewrite takes whole sentences — "
                 "quote through the closing punctuation");
  }
  if (!endsWithTerminal(c.replace)) {
    return fault("the replacement does not end a sentence; a recast sentence still has to "
                 "close");
  }
  return finding{};
}

// Compares lengths in characters and refuses a replacement under half or over twice the quotation,
// once the difference exceeds the slack. From 100 characters, 50 pass and 49 fail; from 50, 100
// pass and 101 fail. A cut from 60 to 25 is below half but differs by only 35, so it is never
// judged.
finding findRewriteRatio(const editContext& c) {
  const int64_t a = runeCount(c.find);
  const int64_t b = runeCount(c.replace);
  if (a <= 0 || b <= 0 || std::abs(a - b) <= kRatioSlack) return finding{};
  // Exact fractions: b/a < 1/2 and b/a > 2, in integers.
  if (2 * b < a) {
    return fault(base::Sprintf("the replacement is %s against %d quoted; a recast "
                               "that loses half its sentence is a deletion — declare %q for "
                               "the part that goes",
                               base::Counted(b, "character"), a, "delete"));
  }
  if (b > 2 * a) {
    return fault(base::Sprintf("the replacement is %s against %d quoted; a recast "
                               "that doubles its sentence is new writing — declare %q for "
                               "the part that arrives",
                               base::Counted(b, "character"), a, "insert"));
  }
  return finding{};
}

// Tests the overlap of distinct content words from both sides: enough of the old ones must stay,
// and the new ones must not outnumber the rest. Both are needed. A replacement that keeps all 5
// old words but has 11 in total passes the first test and fails the second, with 6 new words.
finding findRewriteRetention(const editContext& c) {
  const std::set<std::string> f = contentWords(c.findWords);
  const std::set<std::string> r = contentWords(c.replaceWords);
  // With fewer than three words on a side, a single changed word would swing the proportion too
  // far to mean anything.
  if (f.size() < 3 || r.size() < 3) return finding{};
  const int64_t nf = static_cast<int64_t>(f.size());
  const int64_t nr = static_cast<int64_t>(r.size());
  int64_t kept = 0;
  for (const std::string& w : f) kept += r.count(w);
  // kept/|F| < 0.4, as exact fractions.
  if (5 * kept < 2 * nf) {
    return fault(base::Sprintf("the replacement keeps %d of the quotation's %s; "
                               "that is a different sentence, not a recast of this one",
                               kept, base::Counted(nf, "content word")));
  }
  int64_t fresh = 0;
  for (const std::string& w : r) fresh += f.count(w) ? 0 : 1;
  // Exactly half new still passes: 5 of 10 gives 10 > 10, which is false, and 6 of 10 is refused.
  if (2 * fresh > nr) {
    return fault(base::Sprintf("%d of the replacement's %s %s new; that is "
                               "mostly new writing — an insert declares that, a rewrite does "
                               "not do it",
                               fresh, base::Counted(nr, "content word"), base::Agree(fresh, "is", "are")));
  }
  return finding{};
}

namespace {
// The drift checks for entities, negation and claims, and the quote churn check, are in this list
// alone. A check meant for every intent has to be added to each of the three arrays, as they share
// no common base.
const gateCheck kRewriteList[] = {
    kNoopCheck,
    kDegenerateFindCheck,
    kRewriteScopeCheck,
    kRewriteBoundsCheck,
    kRewriteRatioCheck,
    kRewriteRetentionCheck,
    kCaseMismatchStartCheck,
    kArtifactParensCheck,
    kArtifactDotsCheck,
    kBulletArtifactCheck,
    kMarkdownIntroducedCheck,
    kControlCharsCheck,
    kQuoteChurnCheck,
    kCommentOnDeletionCheck,
    kEntityDriftCheck,
    kNegationDriftCheck,
    kMisspellingIntroducedCheck,
    kPunctuationDroppedCheck,
    kMarkStrandedCheck,
    kClaimDriftCheck,
};
}  // namespace

// constinit has the span set up before any dynamic initialisation runs, so start-up code can read
// it in any order. The array it views has static storage and outlives every use.
constinit const std::span<const gateCheck> rewriteList = kRewriteList;

std::vector<CheckResult> rewriteChecks(const editContext& c) { return runList(c, rewriteList); }

// --- delete --------------------------------------------------------------

finding findDeleteShape(const editContext& c) {
  // Replacement text made only of whitespace is accepted as nothing.
  if (blank(c.replace)) return finding{};
  return fault(base::Sprintf("a delete replaces its quotation with nothing, but this one "
                             "carries replacement text; if the sentence is being recast, "
                             "declare %q",
                             "rewrite"));
}

// Covers only the lower limit. Long deletions have no upper bound here; findDeleteBounds and the
// checks on what the passage contains take over for them.
finding findDeleteScope(const editContext& c) {
  const int64_t w = wordCount(c.findWords);
  if (w >= kMinIntentWords) return finding{};
  return fault(base::Sprintf("the quotation is %s; below %d, a plain edit with an "
                             "empty replacement expresses the same deletion — drop the "
                             "intent",
                             base::Counted(w, "word"), kMinIntentWords));
}

finding findDeleteBounds(const editContext& c) {
  const int64_t w = wordCount(c.findWords);
  // Short deletions leave here, so a clause of 4 to 8 words may go from the middle of a sentence.
  // Longer ones must pass both the start and the end test.
  if (!c.located || !c.para || w <= kBoundedDeleteWords) return finding{};
  if (!startsSentence(c.para->Text, c.span)) {
    return fault(base::Sprintf("a %d-word deletion must take whole sentences, and this one "
                               "starts mid-sentence; quote from the start of the sentence, "
                               "or delete the clause in smaller pieces",
                               w));
  }
  if (!endsWithTerminal(c.find)) {
    return fault(base::Sprintf("a %d-word deletion must take whole sentences, and this one "
                               "stops mid-sentence; quote through the closing punctuation",
                               w));
  }
  return finding{};
}

// Refuses a deletion that would leave the chapter with no copy of some entity it quotes. It
// compares the number of copies inside the quotation with the chapter's total, separately for each
// entity kind.
finding findDeleteLastEntity(const editContext& c) {
  if (!c.located) return finding{};
  const std::array<entityCounts, kEntityKindCount> quoted = entitiesOf(c.find);
  if (noEntities(quoted)) return finding{};
  // Held in a local because the loop below keeps references into these facts, and the shared
  // pointer keeps them alive until the message is built.
  const std::shared_ptr<const runFacts> facts = factsFor(c);
  std::vector<std::string> only;
  for (size_t k = 0; k < kEntityKindCount; ++k) {
    const entityCounts& chapterWide = facts->entities()[k];
    for (const auto& [e, n] : quoted[k]) {
      // A chapter total of 3 with 2 quoted leaves one copy and passes; 2 with 2 quoted leaves none
      // and is reported. An entity missing from the totals counts as 0, falls below zero and is
      // reported as well.
      if (countOf(chapterWide, e) - n <= 0) only.push_back(e);
    }
  }
  if (only.empty()) return finding{};
  // Names were gathered kind by kind, so sorting gives the message one order across kinds.
  std::sort(only.begin(), only.end());
  return fault(base::Sprintf("this would delete the chapter's only copy of %s; if it should "
                             "go, that is the author's call — raise it as a comment",
                             quoteList(only)));
}

// Refuses a deletion that removes the last definition of an acronym still used elsewhere. It
// starts from the chapter's totals and corrects them for the edited paragraph, so a second
// definition in the same paragraph, or a use that goes with the passage, is taken into account.
finding findDeleteExpansion(const editContext& c) {
  if (!c.located) return finding{};
  const std::set<std::string> defined = definedAcronymsIn(c.find);
  if (defined.empty()) return finding{};
  const std::shared_ptr<const runFacts> facts = factsFor(c);

  // The edit's own paragraph counts as it would read after the deletion:
  // take its facts out of the chapter totals and put the spliced text's in.
  struct ownParagraph {
    // Points into the facts object rather than copying from it, so it is valid only while the
    // facts pointer above is held.
    const runFacts::paragraphAcronyms* before;
    std::set<std::string> defines;
    entityCounts uses;
  };
  std::vector<ownParagraph> own;
  // The lookup yields a null pointer when it has no positions for the paragraph id. The list then
  // stays empty and the chapter totals are used unadjusted.
  if (const std::vector<size_t>* at = facts->positionsOf(c.edit.Pid); at != nullptr && c.ch) {
    for (size_t idx : *at) {
      // The index is used on both the chapter's paragraphs and the facts, so it has to be in range
      // for each of them.
      if (idx >= c.ch->Paragraphs.size() || idx >= facts->size()) continue;
      const std::string after = spliceOut(c.ch->Paragraphs[idx].Text, c.span);
      // Definitions and uses are extracted afresh from the remaining text instead of being
      // subtracted, so whatever the cut breaks or joins is counted as it would then read.
      own.push_back({&facts->at(idx), definedAcronymsIn(after), extractEntities(after, entityKinds[kAcronymKind])});
    }
  }

  const std::map<std::string, int64_t>& defineCount = facts->defineCounts();
  const std::map<std::string, int64_t>& useCount = facts->useCounts();
  std::vector<std::string> lost;
  for (const std::string& a : defined) {
    const auto d = defineCount.find(a);
    const auto u = useCount.find(a);
    int64_t defines = d == defineCount.end() ? 0 : d->second;
    int64_t uses = u == useCount.end() ? 0 : u->second;
    for (const ownParagraph& p : own) {
      // count() reports presence, 0 or 1, so a paragraph shifts each total by one at most, however
      // often it repeats the acronym. With totals of 1 definition and 3 uses, a paragraph that
      // loses both moves them to 0 and 2.
      defines += static_cast<int64_t>(p.defines.count(a)) - static_cast<int64_t>(p.before->defines.count(a));
      uses += static_cast<int64_t>(p.uses.count(a)) - static_cast<int64_t>(p.before->uses.count(a));
    }
    // Both halves matter: an acronym whose last use disappears together with its definition needs
    // no definition any more, and one still defined elsewhere loses nothing.
    if (defines <= 0 && uses > 0) lost.push_back(a);
  }
  if (lost.empty()) return finding{};
  std::sort(lost.begin(), lost.end());
  return fault(base::Sprintf("this deletes the only place the chapter defines %s, and the "
                             "chapter keeps using it; the definition has to survive "
                             "somewhere",
                             quoteList(lost)));
}

finding findDeleteOrderedItem(const editContext& c) {
  if (!c.located || !c.para) return finding{};
  const chapter::Paragraph& p = *c.para;
  // has_value is tested first, as reading Ordered through an empty optional would be undefined.
  const bool numbered = p.List.has_value() && p.List->Ordered;
  // Only a span covering the paragraph from first to last character counts as removing the step. A
  // deletion that leaves even one character is outside this check.
  if (numbered && c.span.Start == 0 && c.span.End == runeCount(p.Text)) {
    return fault(base::Sprintf("this deletes the whole of numbered step %d; the list renumbers "
                               "and nothing shows a step is gone — if the step should go, "
                               "raise it as a comment",
                               c.edit.Pid));
  }
  return finding{};
}

namespace {
// The entity drift check of the rewrite list is not used here. findDeleteLastEntity stands in this
// list instead and lets an entity go as long as another copy remains in the chapter.
const gateCheck kDeleteList[] = {
    kNoopCheck,
    kDegenerateFindCheck,
    kDeleteShapeCheck,
    kDeleteScopeCheck,
    kDeleteBoundsCheck,
    kDeleteLastEntityCheck,
    kDeleteExpansionCheck,
    kDeleteOrderedItemCheck,
    kControlCharsCheck,
    kCommentOnDeletionCheck,
    kPunctuationDroppedCheck,
    kMarkStrandedCheck,
};
}  // namespace

constinit const std::span<const gateCheck> deleteList = kDeleteList;

std::vector<CheckResult> deleteChecks(const editContext& c) { return runList(c, deleteList); }

// --- insert --------------------------------------------------------------

finding findInsertAnchor(const editContext& c) {
  // insertAddition also returns no value for empty or identical texts, so those cases are ruled
  // out first. What remains without a value is a quotation that was altered. The optional is
  // tested for presence, so an addition of pure whitespace still counts as an intact anchor.
  if (c.find.empty() || c.replace.empty() || c.find == c.replace || insertAddition(c)) {
    return finding{};
  }
  return fault(base::Sprintf("an insert keeps its quotation intact at the start or the end "
                             "of the replacement, and this one changes it; to change the "
                             "anchor text too, declare %q",
                             "rewrite"));
}

finding findInsertScope(const editContext& c) {
  const std::optional<std::string> addition = insertAddition(c);
  // A changed quotation is reported by findInsertAnchor, so this check stays silent instead of
  // faulting the same edit twice.
  if (!addition) return finding{};
  // Counts the added words alone; the replacement as a whole would include the quotation. From 4
  // to 60 words pass, both limits included.
  const int64_t n = wordCount(words(*addition));
  if (n < kMinIntentWords) {
    return fault(base::Sprintf("the addition is %s; below %d, a plain edit expresses "
                               "the same insertion under tighter checks — drop the intent",
                               base::Counted(n, "word"), kMinIntentWords));
  }
  if (n > kMaxInsertWords) {
    return fault(base::Sprintf("the addition is %s; past %d it is authorship rather "
                               "than editing, and authorship belongs to the author",
                               base::Counted(n, "word"), kMaxInsertWords));
  }
  return finding{};
}

// Refuses an addition that names an entity absent from the whole chapter. Repeating one the
// chapter already has is fine, wherever it occurs. Unlike findDeleteLastEntity, this does not
// require a located quotation, because only the chapter's totals are consulted.
finding findInsertEntities(const editContext& c) {
  const std::optional<std::string> addition = insertAddition(c);
  if (!addition || addition->empty()) return finding{};
  const std::array<entityCounts, kEntityKindCount> added = entitiesOf(*addition);
  if (noEntities(added)) return finding{};
  const std::shared_ptr<const runFacts> facts = factsFor(c);
  std::vector<std::string> fresh;
  for (size_t k = 0; k < kEntityKindCount; ++k) {
    const entityCounts& chapterWide = facts->entities()[k];
    for (const auto& [e, n] : added[k]) {
      // The comparison stays within one kind: an entity recorded in the chapter only under another
      // kind still counts as new.
      if (countOf(chapterWide, e) == 0) fresh.push_back(e);
    }
  }
  if (fresh.empty()) return finding{};
  std::sort(fresh.begin(), fresh.end());
  return fault(base::Sprintf("the addition introduces %s, which the chapter mentions "
                             "nowhere; an insertion cannot bring new facts — if the chapter "
                             "needs this, raise it as a comment for the author",
                             quoteList(fresh)));
}

namespace {
// The scope and entity checks raise no fault when the quotation was altered, so the anchor check
// has to stay in this list for such an edit to be refused.
const gateCheck kInsertList[] = {
    kNoopCheck,
    kDegenerateFindCheck,
    kInsertAnchorCheck,
    kInsertScopeCheck,
    kInsertEntitiesCheck,
    kCaseMismatchStartCheck,
    kArtifactParensCheck,
    kArtifactDotsCheck,
    kBulletArtifactCheck,
    kMarkdownIntroducedCheck,
    kControlCharsCheck,
    kCommentOnDeletionCheck,
    kMisspellingIntroducedCheck,
    kPunctuationDroppedCheck,
    kMarkStrandedCheck,
};
}  // namespace

constinit const std::span<const gateCheck> insertList = kInsertList;

std::vector<CheckResult> insertChecks(const editContext& c) { return runList(c, insertList); }

// The checks as results under their names.
CheckResult checkRewriteScope(const editContext& c) { return kRewriteScopeCheck(c); }
// These wrappers call the same check objects that the lists hold, so one check can be run by
// itself on an edit without going through runList.
CheckResult checkRewriteBounds(const editContext& c) { return kRewriteBoundsCheck(c); }
CheckResult checkRewriteRatio(const editContext& c) { return kRewriteRatioCheck(c); }
CheckResult checkRewriteRetention(const editContext& c) { return kRewriteRetentionCheck(c); }
CheckResult checkDeleteShape(const editContext& c) { return kDeleteShapeCheck(c); }
CheckResult checkDeleteScope(const editContext& c) { return kDeleteScopeCheck(c); }
CheckResult checkDeleteBounds(const editContext& c) { return kDeleteBoundsCheck(c); }
CheckResult checkDeleteLastEntity(const editContext& c) { return kDeleteLastEntityCheck(c); }
CheckResult checkDeleteExpansion(const editContext& c) { return kDeleteExpansionCheck(c); }
CheckResult checkDeleteOrderedItem(const editContext& c) { return kDeleteOrderedItemCheck(c); }
CheckResult checkInsertAnchor(const editContext& c) { return kInsertAnchorCheck(c); }
CheckResult checkInsertScope(const editContext& c) { return kInsertScopeCheck(c); }
CheckResult checkInsertEntities(const editContext& c) { return kInsertEntitiesCheck(c); }

}  // namespace gates
