// The seven rule-file kinds (kinds/kind_*.cc): the pieces they share, and
// one constructor per kind for compileRule (rulefile.h).
//
// The kinds compile every pattern once, when the rule is built; a check
// then only matches. Each check walks one paragraph's text, as one buffer,
// with RE2 and converts byte offsets to code points in a single forward
// walk per pattern (runeCounter), so a paragraph without matches costs one
// scan per pattern and no allocation.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/once.h"
#include "base/regex.h"
#include "chapter/chapter.h"
#include "rules/internal/rule_shapes.h"
#include "rules/internal/rulefile.h"
#include "rules/internal/shared.h"
#include "rules/match.h"
#include "rules/rule.h"

namespace rules {

// "%s (found %q)": the rule's message and the found text, quoted.
std::string foundMessage(std::string_view message, std::string_view found);

// `pattern` with "(?i)" in front when `ignoreCase`.
std::string withCase(bool ignoreCase, std::string_view pattern);

// One reported piece of one match: the group's code-point span and bytes,
// and every group of the match (element 0 the whole match) for exclusions
// and replacement templates.
struct groupHit {
  chapter::Span span;
  std::string_view text;                  // the group's text
  std::span<const base::ByteSpan> groups;  // byte offsets into the searched text
};

// Calls fn(const groupHit&) for every non-overlapping match of `re` over
// `text`, left to right, whose group `group` took part and is not empty
// (the matches matchSpans reports). Nothing for an empty text or a group
// that is negative or beyond the pattern's groups. A hit of group 0 holds
// only the whole match in `groups` unless `allGroups` asks for every group
// (the search without groups is the cheaper one).
void forEachGroup(std::string_view text, const base::Regex& re, int64_t group,
                  const std::function<void(const groupHit&)>& fn, bool allGroups = false);

// The words of a double quotation (speech, a quoted title) are the
// speaker's or the author's, so an autofix rule does not change them; its
// punctuation, spacing and marks ("16GB" to "16 GB", "?." to "?") are the
// house's and still apply. One per paragraph text; the quotations are found
// on the first question.
class quotedWords {
 public:
  explicit quotedWords(std::string_view text) : text_(text) {}

  // True when `found`, a view into the text, has a byte inside a double
  // quotation (quotedOffsets) and `replacement` differs from it in its
  // letters, case counted.
  bool leaveAlone(std::string_view found, std::string_view replacement);

  // True when `found`, a view into the text, lies inside a double
  // quotation of two words or more that each begin with a capital (a menu
  // item, a button, a dialog: "Save Changes For Review") and `replacement`
  // differs from it only in case. Such a label is written as the program
  // shows it, capitals included.
  bool recasesLabel(std::string_view found, std::string_view replacement);

 private:
  void ready();

  std::string_view text_;
  bool ready_ = false;
  offsetSet quoted_;
  std::vector<int64_t> opening_;  // by byte: where its quotation opens, -1 outside one; made on first use
  std::unordered_map<int64_t, bool> labels_;  // by a quotation's first byte: whether it is a label
};

// The literals a regular expression cannot match without, as its
// structure tells: every match holds at least one of `literals`, compared
// with ASCII letters case-folded when `fold` (the literals then lower-cased
// ASCII). Exact sets of texts are kept while they stay small ("[;:]" then
// "[\"”]" gives four literals of two characters), alternatives join their
// literals, and of the several pieces a match needs the one least likely
// met (literalOdds) is kept. A class of one letter in both cases ("[Ww]")
// reads as that letter, folded. Empty when the reading finds no such list,
// meets a construct it does not know, or when a match may hold none.
struct requiredLiterals {
  std::vector<std::string> literals;
  bool fold = false;
};
requiredLiterals readRequiredLiterals(std::string_view pattern, bool ignoreCase);

// The text a hint searches for: when case folds, the longest stretch of
// `s` in ASCII and the dashes, quotation marks and ellipsis of U+2010 to
// U+201F and U+2026 (which no folding touches), its ASCII lower-cased; all
// of `s` when it does not.
std::string hintText(std::string_view s, bool fold);

// A rough chance that a paragraph of prose holds one of `literals`, from
// the frequencies of their kinds of bytes (letters, capitals, blanks,
// digits, marks, letters beyond ASCII); may exceed 1 for long lists. For
// choosing between literals, never for deciding a match.
double literalOdds(const std::vector<std::string>& literals);

// The literal texts a pattern cannot match without, one of which any match
// holds, for a quick "is it worth running the pattern here?" test. None (the
// default) lets every text through. Exact: mayMatch is false only where the
// pattern finds nothing.
//
// Within a run (set.h), the literals of every rule are looked for in each
// of the chapter's paragraphs at once, in one pass of a multi-literal
// automaton per paragraph, and each hint's question about a paragraph text
// is answered from that pass: over any chapter for the literals of the
// built-in rule image (internal/image.h), whose automaton the build made,
// and over a chapter of more than a few tens of kilobytes for every hint,
// with an automaton built for the run when hints beyond the image's exist.
// Elsewhere each hint searches the text itself (a hint of more than a few
// literals then lets every text through). The answers are the same.
// Whether a run over `ch` looks for every hint in the shared pass (above):
// its paragraph texts hold a few tens of kilobytes or more.
bool sharesHintPass(const chapter::Chapter& ch);

class literalHint {
 public:
  literalHint() = default;

  // For the pattern of a rule-file entry, wordPattern(entry) under
  // `ignoreCase`: an entry of literal words holds its longest stretch
  // between apostrophes (which the pattern lets be either mark); case
  // folded, only letters of ASCII count, which fold to nothing else but the
  // Kelvin sign and the long s, looked for on their own. Any other entry,
  // a regular expression, has no hint.
  static literalHint ofEntry(std::string_view entry, bool ignoreCase);

  // ofEntry for an entry of literal words; for any other entry, which is a
  // regular expression used as it stands, ofPattern.
  static literalHint forEntry(std::string_view entry, bool ignoreCase);

  // For a pattern that is `literal` quoted (base::QuoteMeta) with anchors
  // or "\b" around it, under `ignoreCase`.
  static literalHint ofLiteral(std::string_view literal, bool ignoreCase);

  // For a test that needs one of `literals` (each as hintText reads it
  // under `ignoreCase`) in the text; none for an empty list or one that
  // holds the empty text.
  static literalHint ofLiterals(const std::vector<std::string>& literals, bool ignoreCase);

  // For a regular expression as a rule file writes it, under `ignoreCase`
  // (or a leading "(?i)"): the likelier to skip (literalOdds) of two
  // readings. One is its longest run of plain characters, each required
  // once (a character under "?", "*" or a repeat that allows none is left
  // out); a group without "|" of its own that the pattern requires (no "?",
  // "*" or zero repeat after it) is read as part of the run; any other group
  // or class ends the run, except a class of one ASCII letter in both cases
  // ("[Ww]"), read as that letter with the hint then folding case; none for
  // a pattern with a top-level "|", flags set after its start, "\Q", or any
  // construct this reading does not know. The other is
  // readRequiredLiterals, taken when it gives one literal, or several that
  // are together unlikely in prose (literalOdds below 1), so that a list
  // of short common words ("we", "us") is no hint.
  static literalHint ofPattern(std::string_view pattern, bool ignoreCase);

  bool any() const { return !texts_.empty(); }

  // Whether the literals compare with ASCII letters folded.
  bool folds() const { return fold_; }
  // Whether some literal folds "k" or "s", letters that the Kelvin sign and
  // the long s fold to as well.
  bool foldHazard() const { return foldHazard_; }

  // False only when none of the literals occurs in `text`.
  bool mayMatch(std::string_view text) const;

  // The literals' numbers among all literals of the process (equal ones
  // share one), ascending; empty for no hint.
  std::span<const uint32_t> ids() const { return ids_; }

 private:
  friend class hintScan;
  static literalHint of(std::vector<std::string> texts, bool fold);
  // The hint of literals already registered, by id.
  static literalHint ofIds(std::vector<uint32_t> ids, bool fold);
  // ofPattern's reading of the pattern itself.
  static literalHint read(std::string_view pattern, bool ignoreCase);
  bool searchIn(std::string_view text) const;

  std::vector<std::string> texts_;  // lower-cased ASCII when folding
  std::vector<uint32_t> ids_;       // ascending
  bool fold_ = false;
  bool foldHazard_ = false;  // holds "k" or "s", which fold to other letters too
};

// A quick "could any of these patterns match here?" test over a list of
// patterns that are all run over the same text, and the same question for
// each pattern. A pattern with a literal hint is held to it; the union of
// the patterns without one, compiled once on first need, gates them in one
// pass over long texts (below a few tens of kilobytes seen, they are
// simply run, so a short chapter compiles no union); and where several
// patterns would still run over one text of a long chapter, one pass of
// the union of all of them decides whether any runs. When the union does
// not compile (two patterns naming the same group, or a union too large for
// the engine) it gates nothing. Only ever skips work that would have found
// nothing. Copies share their state; safe to use from several threads at
// once.
class anyPattern {
 public:
  anyPattern() = default;
  // `hints` has one entry per pattern, or is empty (no hints).
  explicit anyPattern(const std::vector<base::Regex>& patterns, std::vector<literalHint> hints = {});

  // False only when none of the patterns matches anywhere in `text`.
  bool mayMatch(std::string_view text) const;

  // False only when pattern `i` matches nowhere in `text`.
  bool mayMatch(size_t i, std::string_view text) const {
    return !s_ || i >= s_->hints.size() || s_->hints[i].mayMatch(text);
  }

  // The indices, ascending, of the patterns that may match in `text`
  // (every pattern for which mayMatch(i, text) holds, and mayMatch(text)
  // false leaves it empty), into `out`, which is cleared first. Costs the
  // hints that occur in the text, not the number of patterns.
  void candidates(std::string_view text, std::vector<size_t>& out) const;

  // The indices, ascending, of the paragraphs of `ch` where some pattern
  // may match, into `out`: true when that can be told from the run's
  // shared pass of the hints (every pattern has a hint and `ch` is the
  // chapter of the run under way), false otherwise. The selector of a
  // paragraphRule (rule_shapes.h).
  bool paragraphs(const chapter::Chapter& ch, std::vector<size_t>& out) const;

  // paragraphs() as a paragraphRule selector.
  paragraphRule::selectFunc selector() const;

  // The literals of all the hints together, when every pattern has one
  // (a paragraphRule's gate); none otherwise.
  std::optional<paragraphRule::literals> gate() const;

 private:
  struct state {
    size_t count = 0;  // patterns
    std::vector<literalHint> hints;
    std::vector<std::pair<uint32_t, size_t>> byId;  // (literal id, pattern), ascending
    // Which ids from byId's first on occur in byId, a bit each: most ids a
    // paragraph holds belong to other rules, and are told apart at once.
    std::vector<uint64_t> member;
    bool holds(uint32_t id) const {
      const uint32_t k = id - byId.front().first;
      return id >= byId.front().first && k / 64 < member.size() && (member[k / 64] >> (k % 64) & 1) != 0;
    }
    std::vector<size_t> unhinted;                   // patterns without a hint, ascending
    std::string joined;  // the union of the unhinted patterns; empty: no union
    base::Once once;
    bool active = false;
    base::Regex union_;
    std::atomic<size_t> seen{0};  // bytes the unhinted patterns ran over ungated
    // Every pattern, of a list of a few or more, for their union, which
    // decides first over texts where several would run; compiled on first
    // need.
    std::vector<base::Regex> all;
    base::Once onceAll;
    bool activeAll = false;
    base::Regex unionAll;
  };
  // Whether any unhinted pattern may match in `text`.
  bool unhintedMayMatch(std::string_view text) const;
  std::shared_ptr<state> s_;
};

// False only when the run under way is over `ch` and its shared pass of
// the hints finds none of `g`'s literals in any paragraph (nor, for a gate
// that folds "k" or "s", a Kelvin sign or long s): a gated rule then has
// nothing to find there. True whenever that cannot be told.
bool literalsMayOccur(const chapter::Chapter& ch, const paragraphRule::literals& g);

// For the build's rule image (imagegen.cc). Every literal registered so
// far, by id, and the multi-literal automaton over them, as tables.
struct hintTables {
  std::vector<std::pair<std::string, bool>> literals;  // (text, folds)
  uint32_t classes = 0;
  std::array<uint8_t, 256> cls{};
  std::vector<uint16_t> next16;  // filled when the states fit 16 bits,
  std::vector<uint32_t> next;    // else this
  std::vector<uint32_t> outBegin, outs, dict, firstOut;
};
hintTables registeredHints();
// The tables of the automaton over `literals`, by id.
hintTables hintTablesOf(std::vector<std::pair<std::string, bool>> literals);

// Calls `sink` with every reading literalHint::ofPattern makes from here
// on (its arguments and its result); an empty function stops it.
void recordPatternReadings(std::function<void(std::string_view pattern, bool ignoreCase, const literalHint&)> sink);

// One constructor per rule-file kind. compileRule hands each a validated
// file (validate() has passed) whose "type" names that kind; each returns
// its rule or an error that begins "rule " and the id, and never throws.
//
// Every pattern is compiled with compile() (match.h), "(?i)" in front under
// ignorecase. A kind that reports a "group" of a match, or expands a
// "replacement" template, checks both against its compiled pattern with
// checkGroupRefs() (match.h), so that a file naming a group its pattern
// lacks is refused when the set is loaded.
using kindBuilder = base::Result<std::unique_ptr<Rule>> (*)(const ruleFile&);

base::Result<std::unique_ptr<Rule>> newExistence(const ruleFile& f);
base::Result<std::unique_ptr<Rule>> newSubstitution(const ruleFile& f);
base::Result<std::unique_ptr<Rule>> newRegexRule(const ruleFile& f);
base::Result<std::unique_ptr<Rule>> newRewriteRule(const ruleFile& f);
base::Result<std::unique_ptr<Rule>> newConditional(const ruleFile& f);
base::Result<std::unique_ptr<Rule>> newConsistency(const ruleFile& f);
base::Result<std::unique_ptr<Rule>> newCapitalization(const ruleFile& f);

}  // namespace rules
