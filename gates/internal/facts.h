// Entities of a text (links, identifiers, numbers, acronyms), acronym
// definitions, the whole-chapter facts built from them once per run, and the
// checks of the intent lists. Internal to the gates: the entity-drift check
// and the intent lists share these, and RunAll builds one runFacts for all
// the edits of a batch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/regex.h"
#include "chapter/chapter.h"
#include "gates/internal/context.h"

namespace gates {

// One kind of entity that a copyedit must not change, with the pattern that
// finds it.
struct entityKind {
  std::string name;  // "link", "identifier", "number" or "acronym"
  base::Regex pattern;
};

// Positions of the kinds in entityKinds.
inline constexpr size_t kLinkKind = 0;
inline constexpr size_t kIdentifierKind = 1;
inline constexpr size_t kNumberKind = 2;
inline constexpr size_t kAcronymKind = 3;
inline constexpr size_t kEntityKindCount = 4;

// The four kinds in the fixed order every check walks them: link,
// identifier, number, acronym. Each pattern compiles on its first use, so a
// command that never judges an edit does not pay for them.
extern const std::vector<entityKind> entityKinds;

// The matches of the number pattern in `text`, in order: the spans
// entityKinds[kNumberKind].pattern.FindAll(text) gives, found by one scan
// of the bytes. Every quotation and replacement that holds a digit is
// searched for numbers, and the regex engine's setup cost more than the
// search.
std::vector<base::ByteSpan> numberSpans(std::string_view text);

// For one text and one kind: normalised entity -> number of occurrences.
// Keys are in ascending byte order.
using entityCounts = std::map<std::string, int64_t>;

// The entities of one kind in `text`. For every kind but "link" the links
// are first blanked out, so no part of a URL counts as an identifier, number
// or acronym. Matches that normalise to nothing are dropped.
entityCounts extractEntities(std::string_view text, const entityKind& kind);

// The normalised form of one match of `kind`'s pattern, possibly empty:
// links lose trailing punctuation and unbalanced closing parentheses,
// identifiers their backticks, numbers their thousands commas and trailing
// decimal zeros ("2.50" -> "2.5", "3.0" -> "3"), acronyms their slashes
// ("I/O" -> "IO").
std::string normalizeEntity(std::string_view kind, std::string_view match);

// The entities whose count falls from `before` to `after` (lost) and those
// whose count rises (gained), each once, in ascending byte order.
void diffCounts(const entityCounts& before, const entityCounts& after,
                std::vector<std::string>& lost, std::vector<std::string>& gained);

// The entries in %q form joined by ", ".
std::string quoteList(const std::vector<std::string>& entries);

// The acronyms `text` defines, upper-cased: an acronym in parentheses
// preceded by words whose initials spell it ("application programming
// interface (API)", "a user-interface (UI)").
std::set<std::string> definedAcronymsIn(std::string_view text);

// The numbers of a text as whole normalised tokens, with each spelled
// number from zero to twelve counted as its digits ("three" as "3"): token
// -> count. Two texts that write the same numbers, spelled or not, have
// equal values; "1.5" and "5.1", or "12345678" and "12345679", never do.
entityCounts numberValues(std::string_view text);

// One quantity of a text: a number in digits or in words ("3", "three",
// "2.5 million", "third") with the unit written after it, if any ("30
// seconds", "30-second" and "30 s" are one quantity).
struct quantity {
  std::string key;          // the value and the unit's one spelling: "30 s", "3", "40 %"
  std::string shown;        // as the text writes it: "30-second", "IPv4", "three"
  std::string unitWritten;  // the unit as the text writes it after the number; empty when none
  bool pluralS = false;     // "30s", "1990s": no unit in the key, though the "s" may mean seconds
};

// The quantities of `text` (links left in: blank them first), in order.
// "one" standing for a thing ("the one that", "no one") is no number, nor
// "second" as time ("a second") or "first" in "at first".
std::vector<quantity> quantitiesOf(std::string_view text);

// `text` as its words (lower-cased) with each quantity read as its value:
// "a fortnight" and "two weeks" read alike, as do "a fifth" and "20
// percent", "a pair" and "two", "twice" and "two times", "two and only two"
// and "exactly two"; "ten days" and "a third" read otherwise.
std::vector<std::string> quantityReading(std::string_view text);

// True when `find` and `replace` differ only in how they write quantities
// of equal value.
bool sameQuantitiesInOtherWords(std::string_view find, std::string_view replace);

// The first fraction (as "1/5") that `find` says and `replace` does not,
// or the other way round; nothing when both say the same fractions.
std::optional<std::string> fractionChanged(std::string_view find, std::string_view replace);

// True for a number word, lower-case: "one" to "ninety-nine"'s parts,
// "hundred", "thousand", "million", "billion", "dozen", their ordinals and
// the vague plurals ("hundreds").
bool isNumberWord(std::string_view lowerWord);

// The token shown for a drifted number: the entity where it stands alone in
// `text`, else the first whole letter-and-digit token around it ("IPv4" for
// "4"), else the entity itself when `text` does not hold it.
std::string fullToken(std::string_view text, std::string_view entity);

// One word of a text as the name check reads it: a run of letters and
// digits (with points and apostrophes inside it, as in "Node.js" and
// "O'Reilly"; a hyphen parts two words), a possessive "'s" left off.
struct nameToken {
  std::string text;            // as written
  std::string lower;           // lower-cased
  bool sentenceFirst = false;  // the first word of its sentence
  bool capitalised = false;    // an upper-case first letter and some lower-case letter
  bool mixed = false;          // a capital past the first letter and some lower-case letter
};

// The words of `text`; the first starts a sentence when `startsSentence`.
std::vector<nameToken> nameTokens(std::string_view text, bool startsSentence);

// True when `before` (the paragraph's text before a quotation) leaves the
// next word at the start of a sentence: it is empty or ends a sentence,
// quotes and brackets aside.
bool startsSentenceBefore(std::string_view before);

struct runFacts;

// True when `t` is a name: mixed case ("PostgreSQL", "GitHub"); a
// capitalised word past the first of its sentence, outside a heading, or
// anywhere when the chapter writes it so inside a sentence; or a word the
// chapter sets as code. Function words, "I" and the words that name a part
// of the book ("Figure", "Chapter") are none. `facts` may be null.
bool isName(const nameToken& t, bool heading, const runFacts* facts);

// The "protected_span" finding for protected text the replacement
// carries through: each protected piece inside the quotation `span` of `p`
// must stand in `replace` in the order the paragraph gives them and with
// its exact extent ("core-Impl" may not become "core-Implementation").
finding protectedKeepsPlace(const chapter::Paragraph& p, const chapter::Span& span, const std::string& replace);

// True for the 107 function words that content-word counts leave out.
bool isStopWord(std::string_view word);

// Whole-chapter facts, shared by every edit of one RunAll: the chapter does
// not change during a run, so the scans some checks need are made once
// rather than per edit. Each fact is filled on its first use, scanning each
// paragraph at most once for it, so a batch whose edits never
// ask (most mechanical fixes change no acronym and delete nothing) costs no
// chapter scan at all. The lazy filling writes through const methods: one
// runFacts serves one run on one thread, never several threads at once.
//
// The checks read the facts through the methods below, never the data
// members, which stay empty until a method fills them; newRunFacts fills
// them all at once.
struct runFacts {
  // What one paragraph contributes to the acronym facts.
  struct paragraphAcronyms {
    std::set<std::string> defines;  // definedAcronymsIn of its text
    std::set<std::string> uses;     // its "acronym" entities
  };

  // Facts of `ch`, none computed yet; `ch` must outlive them.
  explicit runFacts(const chapter::Chapter& ch);

  // definedAcronymsIn over every paragraph, joined.
  const std::set<std::string>& acronymsDefined() const;
  // For each acronym: how many paragraphs define it, and how many use it.
  const std::map<std::string, int64_t>& defineCounts() const;
  const std::map<std::string, int64_t>& useCounts() const;
  // Per kind (indexed as entityKinds), the entity counts summed over every
  // paragraph, whatever its tag or editability.
  const std::array<entityCounts, kEntityKindCount>& entities() const;
  // The record of the paragraph at position `i` of the chapter, with its
  // defines and uses filled; i below the chapter's paragraph count.
  const paragraphAcronyms& at(size_t i) const;
  // The number of paragraphs of the chapter.
  size_t size() const { return count_; }
  // The positions of the paragraphs carrying `pid`, in order; nullptr when
  // none does.
  const std::vector<size_t>* positionsOf(int64_t pid) const;
  // The acronym record of the first paragraph with `pid`, or nullptr. A
  // constant-time look-up in an extracted, loaded or indexed chapter.
  const paragraphAcronyms* forPid(int64_t pid) const;

  // The capitalised words that stand past the first word of a sentence in
  // some prose paragraph that is no heading and not set in title case
  // ("Kafka" in "we run Kafka"), unless the chapter also writes them in
  // lower case: such a word is a name at the start of a sentence or in a
  // heading too.
  const std::set<std::string, std::less<>>& midSentenceNames() const;
  // The lower-case words the chapter sets as code, as written: a word
  // marked as code by itself in prose ("libfoo"), unless the prose writes
  // it unmarked more often than marked ("free the memory" beside a marked
  // `free`), and the words of longer code (code paragraphs, marked code and
  // identifiers, links and field results aside) that the spelling list
  // does not know ("kubectl", not "commit"). Function words are left out.
  const std::set<std::string, std::less<>>& codeWords() const;

  // Fills every fact now.
  void fillAll() const;

  // Whether any fact has been filled.
  bool filled() const;
  // Reads from `ch` from now on: a chapter with the same paragraphs as the
  // one the facts were made for, which `ch` must outlive.
  void readFrom(const chapter::Chapter& ch) const;

  // The facts, as the methods above fill them.
  mutable std::set<std::string> definedAcronyms;
  mutable std::array<entityCounts, kEntityKindCount> chapterEntities;
  // One record per paragraph, in the chapter's order, made when the first
  // is needed.
  mutable std::vector<paragraphAcronyms> paragraphs;
  mutable std::map<std::string, int64_t> defineCount;
  mutable std::map<std::string, int64_t> useCount;
  mutable std::unordered_map<int64_t, std::vector<size_t>> byPid;  // pid -> positions, in order
  mutable std::set<std::string, std::less<>> midNames;
  mutable std::set<std::string, std::less<>> code;

 private:
  void makeRecords() const;
  void fillDefines(size_t i) const;
  void fillUses(size_t i) const;

  mutable const chapter::Chapter* ch_;
  size_t count_;  // the chapter's paragraphs
  mutable std::vector<char> definesDone_, usesDone_;  // per paragraph
  mutable bool definitionsDone_ = false, usesCounted_ = false, entitiesDone_ = false, pidsDone_ = false;
  mutable bool namesDone_ = false, codeDone_ = false;
};

// Facts that fill themselves on first use, for one run over `ch`; `ch`
// must outlive them. RunAll and Run judge against these.
std::shared_ptr<const runFacts> lazyRunFacts(const chapter::Chapter& ch);

// The facts of `ch` for one batch: those kept from an earlier batch on a
// chapter with the same paragraphs (a command's batch, its placed batch and
// its mechanical plan judge one chapter), else new ones that fill on first
// use. `ch` must outlive the batch.
std::shared_ptr<const runFacts> chapterRunFacts(const chapter::Chapter& ch);

// At the end of a batch on `ch`: keeps `facts` for the batches after it
// when the batch built some fact, reading from then on a copy of `ch`. A
// batch that needed none costs no copy.
void keepRunFacts(const std::shared_ptr<const runFacts>& facts, const chapter::Chapter& ch);

// The run's facts for `c`: its shared facts, or, for a context built
// without them, facts of its chapter made now.
std::shared_ptr<const runFacts> factsFor(const editContext& c);

// The entities of `text` of every kind, indexed as entityKinds: what
// extractEntities gives for each kind, with the links found once.
std::array<entityCounts, kEntityKindCount> entitiesOf(std::string_view text);

// Shared operations of the intent lists.

// The distinct words of `ws` that are not stop words.
std::set<std::string> contentWords(const std::vector<std::string>& ws);

// `text` without code points [span.Start, span.End) when
// 0 <= Start <= End <= its length; otherwise `text` unchanged.
std::string spliceOut(std::string_view text, const chapter::Span& span);

// The text an insertion adds beside its intact quotation, trimmed; none when
// find or replace is empty, they are equal, or replace neither begins nor
// ends with find (the beginning is tested first).
std::optional<std::string> insertAddition(const editContext& c);

// True when `span` starts `text` or follows a sentence end (trailing
// U+0020 spaces before it ignored).
bool startsSentence(std::string_view text, const chapter::Span& span);

// True when `text`, trimmed and stripped of trailing closing quotes and
// brackets, ends with "!", ".", ":", "?" or "…".
bool endsWithTerminal(std::string_view text);

// The intent lists' own checks, each one result under its fixed name.
// Checks marked "placed only" pass when the quotation was not placed: the
// location checks report that.
CheckResult checkRewriteScope(const editContext& c);       // "rewrite_scope"
CheckResult checkRewriteBounds(const editContext& c);      // "rewrite_bounds", placed only
CheckResult checkRewriteRatio(const editContext& c);       // "rewrite_ratio"
CheckResult checkRewriteRetention(const editContext& c);   // "rewrite_retention"
CheckResult checkDeleteShape(const editContext& c);        // "delete_shape"
CheckResult checkDeleteScope(const editContext& c);        // "delete_scope"
CheckResult checkDeleteBounds(const editContext& c);       // "delete_bounds", placed only
CheckResult checkDeleteLastEntity(const editContext& c);   // "delete_last_entity", placed only
CheckResult checkDeleteExpansion(const editContext& c);    // "delete_expansion", placed only
CheckResult checkDeleteOrderedItem(const editContext& c);  // "delete_ordered_item", placed only
CheckResult checkInsertAnchor(const editContext& c);       // "insert_anchor"
CheckResult checkInsertScope(const editContext& c);        // "insert_scope"
CheckResult checkInsertEntities(const editContext& c);     // "insert_entities"

// What the intent lists' own checks find, and each with its name, as the
// lists run them.
finding findRewriteScope(const editContext& c);
finding findRewriteBounds(const editContext& c);
finding findRewriteRatio(const editContext& c);
finding findRewriteRetention(const editContext& c);
finding findDeleteShape(const editContext& c);
finding findDeleteScope(const editContext& c);
finding findDeleteBounds(const editContext& c);
finding findDeleteLastEntity(const editContext& c);
finding findDeleteExpansion(const editContext& c);
finding findDeleteOrderedItem(const editContext& c);
finding findInsertAnchor(const editContext& c);
finding findInsertScope(const editContext& c);
finding findInsertEntities(const editContext& c);

inline constexpr gateCheck kRewriteScopeCheck{"rewrite_scope", findRewriteScope};
inline constexpr gateCheck kRewriteBoundsCheck{"rewrite_bounds", findRewriteBounds};
inline constexpr gateCheck kRewriteRatioCheck{"rewrite_ratio", findRewriteRatio};
inline constexpr gateCheck kRewriteRetentionCheck{"rewrite_retention", findRewriteRetention};
inline constexpr gateCheck kDeleteShapeCheck{"delete_shape", findDeleteShape};
inline constexpr gateCheck kDeleteScopeCheck{"delete_scope", findDeleteScope};
inline constexpr gateCheck kDeleteBoundsCheck{"delete_bounds", findDeleteBounds};
inline constexpr gateCheck kDeleteLastEntityCheck{"delete_last_entity", findDeleteLastEntity};
inline constexpr gateCheck kDeleteExpansionCheck{"delete_expansion", findDeleteExpansion};
inline constexpr gateCheck kDeleteOrderedItemCheck{"delete_ordered_item", findDeleteOrderedItem};
inline constexpr gateCheck kInsertAnchorCheck{"insert_anchor", findInsertAnchor};
inline constexpr gateCheck kInsertScopeCheck{"insert_scope", findInsertScope};
inline constexpr gateCheck kInsertEntitiesCheck{"insert_entities", findInsertEntities};

}  // namespace gates
