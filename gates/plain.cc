// The shape checks of an edit: the plain list (an edit that declares no
// intent) and the pieces of it that the intent lists reuse. A copyedit
// changes a few words in place; these recognise, from the quotation and the
// replacement alone, edits that are not copyedits or that are damaged.

#include <algorithm>
#include <cctype>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "gates/internal/context.h"
#include "gates/internal/facts.h"
#include "spelling/spelling.h"

namespace gates {

namespace {

// Compiled on first use and only read afterwards: a command that never
// judges an edit does not pay for them.
const base::Regex& emptyParens() {
  static const base::Regex re = base::Regex::MustCompile(R"(\(\s*\))");
  return re;
}
const base::Regex& dotRun() {
  static const base::Regex re = base::Regex::MustCompile(R"([.]{2,}|…{2,}|…\s*\.|\.\s*…)");
  return re;
}
const base::Regex& listMarker() {
  static const base::Regex re = base::Regex::MustCompile(R"(^[-*•]\s)");
  return re;
}
const base::Regex& markdown() {
  static const base::Regex re = base::Regex::MustCompile(R"(```|^#{1,6} |\*\*|\[[^\]]+\]\([^)]+\))");
  return re;
}
const base::Regex& clauseEnd() {
  static const base::Regex re = base::Regex::MustCompile(R"([.!?:;"”’]$)");
  return re;
}
const base::Regex& acronymExpansion() {
  static const base::Regex re = base::Regex::MustCompile(R"(^(.+?)\s*\(([A-Z][A-Za-z0-9]*)\)$)");
  return re;
}

// Replacement texts longer than this much more than the quotation, and more
// than kOversizeFactor times as long, are rewrites.
constexpr size_t kOversizeFactor = 4;
constexpr size_t kOversizeExtra = 120;
// An insertion of at least this many words, more than kNewWordsAllowed of
// them new, is new writing.
constexpr size_t kInsertionWords = 12;
constexpr size_t kNewWordsAllowed = 8;
// Quotations of this many words or more may neither collapse to
// kCollapsedWords words nor vanish without a declared intent.
constexpr size_t kSentenceWords = 4;
constexpr size_t kCollapsedWords = 2;
// A plain edit may lose fewer content words than this however few it keeps.
constexpr int64_t kLostContentWords = 4;
// How much of the text before a reversed pair a detail repeats.
constexpr size_t kPrefixShown = 30;

// The first code point of a non-empty text.
char32_t firstRune(std::string_view s) { return base::utf8::DecodeAt(s, 0).rune; }

// Simple case folding of two code points, the comparison EqualFold makes.
bool foldEqual(char32_t a, char32_t b) {
  return a == b || base::unicode::ToLower(a) == base::unicode::ToLower(b) ||
         base::unicode::ToUpper(a) == base::unicode::ToUpper(b);
}

// The words of `a` that `b` does not account for, counted as multisets, in
// `a`'s order.
std::vector<std::string> wordsMissing(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::map<std::string, int> left;
  for (const std::string& w : b) ++left[w];
  std::vector<std::string> out;
  for (const std::string& w : a) {
    auto it = left.find(w);
    if (it != left.end() && it->second > 0) {
      --it->second;
    } else {
      out.push_back(w);
    }
  }
  return out;
}

// The pattern matches the replacement but not the quotation: the edit brought it in.
// `possible` is false when the replacement lacks what every match of the
// pattern holds, which spares the two searches for most edits.
bool introduces(const base::Regex& re, const editContext& c, bool possible) {
  return possible && re.Match(c.replace) && !re.Match(c.find);
}

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// False when `text` holds none of the marks every Markdown match begins
// with: a backtick, a number sign, an asterisk or an opening bracket.
bool mayHoldMarkdown(std::string_view text) {
  for (char b : text) {
    if (b == '`' || b == '#' || b == '*' || b == '[') return true;
  }
  return false;
}

// True when `text` may hold a curly or low quotation mark: all of them,
// U+2018 to U+201F, begin with the byte 0xE2.
bool mayHoldCurlyQuote(std::string_view text) { return text.find('\xE2') != std::string_view::npos; }

}  // namespace

finding findNoop(const editContext& c) {
  if (c.find == c.replace) return fault("the replacement is identical to the quotation");
  return finding{};
}

finding findDegenerateFind(const editContext& c) {
  // An empty quotation is the location checks' to report.
  if (c.find.empty()) return finding{};
  // A code point takes at most four bytes, so only a short quotation can
  // be a single one.
  if (c.find.size() <= 4 && base::utf8::Count(c.find) == 1) {
    return fault(base::Sprintf("the quotation is a single character (%q), which identifies nothing", c.find));
  }
  for (size_t i = 0; i < c.find.size();) {
    const base::utf8::Decoded d = base::utf8::DecodeAt(c.find, i);
    if (base::unicode::IsLetter(d.rune) || base::unicode::IsDigit(d.rune)) return finding{};
    i += d.size;
  }
  return fault(base::Sprintf("the quotation is only punctuation (%q); quote the words around it so the place "
                             "is identifiable",
                             c.find));
}

finding findOversizeReplace(const editContext& c) {
  // A code point takes a byte or more: a replacement of no more bytes than
  // the allowance cannot outgrow the quotation by more than it.
  if (c.replace.size() <= kOversizeExtra) return finding{};
  const size_t a = base::utf8::Count(c.find);
  const size_t b = base::utf8::Count(c.replace);
  if (a > 0 && b > kOversizeFactor * a && b - a > kOversizeExtra) {
    return fault(base::Sprintf("the replacement is %s against %d quoted, which is a rewrite rather "
                               "than a copyedit",
                               base::Counted(b, "character"), a));
  }
  return finding{};
}

finding findLargeInsertion(const editContext& c) {
  const size_t from = c.findWords.size();
  const size_t to = c.replaceWords.size();
  if (to >= from + kInsertionWords) {
    // Every replacement word the quotation does not account for is new,
    // short and common words included.
    const size_t fresh = wordsMissing(c.replaceWords, c.findWords).size();
    if (fresh > kNewWordsAllowed) {
      return fault(base::Sprintf("the replacement adds %s and %s; that is new writing, "
                                 "not an edit",
                                 base::Counted(to - from, "word"), base::Counted(fresh, "new content word")));
    }
  }
  return finding{};
}

namespace {

// True when the replacement's words read as a trimmed or retouched form of
// the quotation rather than text meant for another place: they come from
// the quotation in its order, all of them ("It is worth noting that the
// queue" -> "The queue") or all but one new word, when a word the
// quotation holds that is no function word stays ("a large number of
// users" -> "many users").
bool keepsQuotationWords(const editContext& c) {
  size_t at = 0, fresh = 0;
  bool keptContent = false;
  for (const std::string& w : c.replaceWords) {
    size_t i = at;
    while (i < c.findWords.size() && c.findWords[i] != w) ++i;
    if (i == c.findWords.size()) {
      ++fresh;
      continue;
    }
    if (!isStopWord(w)) keptContent = true;
    at = i + 1;
  }
  return fresh == 0 || (fresh == 1 && keptContent);
}

// True when the replacement is one word, the acronym whose initials the
// quotation's words carry: an expansion shortened to its acronym
// ("Lightweight Directory Access Protocol" -> "LDAP"), the acronym rules'
// own fix.
bool shortensToAcronym(const editContext& c) {
  return c.replaceWords.size() == 1 && !c.replace.empty() && base::unicode::IsUpper(firstRune(c.replace)) &&
         initialsMatch(c.find, c.replace);
}

// True when the quotation is a wordy phrase rather than a clause: no more
// than two distinct words of it are content words ("in the absence of",
// "a large number of", "on a regular basis"), so one or two words may say
// it ("without", "many", "regularly").
bool wordyPhrase(const editContext& c) {
  std::set<std::string> content;
  for (const std::string& w : c.findWords) {
    if (!isStopWord(w)) content.insert(w);
  }
  return content.size() <= 2;
}

}  // namespace

finding findCollapsedReplace(const editContext& c) {
  const size_t from = c.findWords.size();
  const size_t to = c.replaceWords.size();
  if (from >= kSentenceWords && !c.replace.empty() && to <= kCollapsedWords && !keepsQuotationWords(c) &&
      !wordyPhrase(c) && !shortensToAcronym(c)) {
    return fault(base::Sprintf("%s would become %d, which is usually a misalignment rather than an edit; if the "
                               "two belong together, quote only the words that change and a word beside them that "
                               "stays in both (\"a large number of users\" -> \"many users\")",
                               base::Counted(from, "word"), to));
  }
  return finding{};
}

finding findUndeclaredDeletion(const editContext& c) {
  const size_t from = c.findWords.size();
  if (c.replace.empty() && from >= kSentenceWords) {
    return fault(base::Sprintf("this deletes %s as a plain edit; a deletion of this size must say so — "
                               "set \"intent\": %q and it will be judged by the delete checks",
                               base::Counted(from, "word"), "delete"));
  }
  return finding{};
}

finding findCaseMismatchStart(const editContext& c) {
  if (c.find.empty() || c.replace.empty()) return finding{};
  // The first characters first: they settle most edits without comparing
  // the whole texts.
  const char32_t a = firstRune(c.find);
  const char32_t b = firstRune(c.replace);
  if (!base::unicode::IsUpper(a) || !base::unicode::IsLower(b) || base::unicode::EqualFold(c.find, c.replace)) {
    return finding{};
  }
  if (!isAcronymExpansion(c.find, c.replace)) {
    return fault(base::Sprintf("the quotation starts with %q but the replacement starts with %q, which reads as "
                               "a fragment",
                               base::utf8::EncodeRune(a), base::utf8::EncodeRune(b)));
  }
  return finding{};
}

finding findArtifactParens(const editContext& c) {
  if (introduces(emptyParens(), c, holds(c.replace, "("))) {
    return fault("the replacement introduces empty parentheses");
  }
  return finding{};
}

finding findArtifactDots(const editContext& c) {
  if (introduces(dotRun(), c, holds(c.replace, ".") || holds(c.replace, "\u2026"))) {
    return fault("the replacement introduces a run of dots, which is a placeholder");
  }
  return finding{};
}

finding findBulletArtifact(const editContext& c) {
  if (introduces(listMarker(), c,
                 c.replace.starts_with("-") || c.replace.starts_with("*") || c.replace.starts_with("\u2022"))) {
    return fault("the replacement starts with a literal list marker; bullets are a paragraph style in Word");
  }
  return finding{};
}

finding findReversedInsertion(const editContext& c) {
  if (c.find.empty() || c.replace.empty()) return finding{};
  const size_t at = c.replace.find(c.find);
  if (at == std::string::npos || at == 0) return finding{};
  if (!base::unicode::IsUpper(firstRune(c.find)) || isAcronymExpansion(c.find, c.replace)) {
    return finding{};
  }
  std::string_view prefix = std::string_view(c.replace).substr(0, at);
  while (!prefix.empty() && prefix.back() == ' ') prefix.remove_suffix(1);
  // Text that closes a clause before the quotation is a new sentence, not a
  // pair turned around.
  if (prefix.empty() || clauseEnd().Match(prefix)) return finding{};
  return fault(base::Sprintf("the replacement contains the whole quotation after %q, which is the shape of a "
                             "reversed pair",
                             cutRunes(prefix, kPrefixShown)));
}

// True when an "and" that the edit drops is the one that closes a series:
// the clause before it, the paragraph's words before the quotation
// included, lists an item and a comma before the item the "and" follows
// ("apples, pears, and plums"; "tea, milk and sugar"). The "and" of "tired
// and cold, and hungry", or one that a sentence split drops ("; and yet"
// becoming ". Yet"), closes none.
bool closesSeries(const editContext& c, const std::string& lowerFind) {
  std::string before;
  if (c.located && c.para) {
    const base::utf8::OffsetMap offsets(c.para->Text);
    before = c.para->Text.substr(0, offsets.ByteOf(c.span.Start));
  }
  // The "and" that goes is the first word where the two texts part; it is
  // the k-th "and" of the quotation.
  size_t first = 0;
  while (first < c.replaceWords.size() && c.findWords[first] == c.replaceWords[first]) ++first;
  const size_t k = static_cast<size_t>(std::count(c.findWords.begin(), c.findWords.begin() + first, "and"));
  size_t seen = 0;
  for (size_t at = lowerFind.find("and"); at != std::string::npos; at = lowerFind.find("and", at + 3)) {
    const bool wordStart = at == 0 || !std::isalnum(static_cast<unsigned char>(lowerFind[at - 1]));
    const bool wordEnd = at + 3 >= lowerFind.size() || !std::isalnum(static_cast<unsigned char>(lowerFind[at + 3]));
    if (!wordStart || !wordEnd) continue;
    if (seen++ != k) continue;
    std::string clause = before + c.find.substr(0, at);
    while (!clause.empty() && (clause.back() == ' ' || clause.back() == ',')) clause.pop_back();
    const size_t cut = clause.find_last_of(".;:!?(");
    if (cut != std::string::npos) clause.erase(0, cut + 1);
    return clause.find(',') != std::string::npos;
  }
  return false;
}

finding findAndRemoved(const editContext& c) {
  // Losing exactly one word and gaining none leaves the replacement one
  // word shorter; any other count passes without comparing the words.
  if (c.findWords.size() != c.replaceWords.size() + 1) return finding{};
  // Dropping an opening "and" is allowed; the house rule is about the
  // serial one.
  const std::string lower = base::unicode::ToLower(c.find);
  std::optional<std::string_view> rest;
  if (lower.starts_with("and, ")) {
    rest = std::string_view(lower).substr(5);
  } else if (lower.starts_with("and ")) {
    rest = std::string_view(lower).substr(4);
  }
  if (rest && base::unicode::EqualFold(*rest, c.replace)) return finding{};
  const std::vector<std::string> lost = wordsMissing(c.findWords, c.replaceWords);
  const std::vector<std::string> gained = wordsMissing(c.replaceWords, c.findWords);
  if (lost.size() == 1 && lost.front() == "and" && gained.empty() && closesSeries(c, lower)) {
    return fault("the edit removes a serial \"and\" and changes nothing else, which reverses the house rule; "
                 "keep the \"and\" before the last item of the series");
  }
  return finding{};
}

finding findMarkdownIntroduced(const editContext& c) {
  if (introduces(markdown(), c, mayHoldMarkdown(c.replace))) {
    return fault("the replacement introduces Markdown; Word carries formatting as styles");
  }
  return finding{};
}

finding findControlChars(const editContext& c) {
  // The raw replacement: normalising has already turned tabs and line
  // breaks, and carriage returns with them, into spaces.
  // A code point below U+0020 is one byte of its own, never part of a
  // longer sequence (an ill-formed byte decodes alone), so the bytes are
  // read as they stand.
  const std::string& raw = c.edit.Replace;
  for (char ch : raw) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 && b != '\t' && b != '\n') {
      return fault(base::Sprintf("the replacement contains a control character (%U)", static_cast<char32_t>(b)));
    }
  }
  return finding{};
}

namespace {

// Where an opening mark stands: at the start, after white space or after
// an opening bracket or a dash.
bool opensAfter(char32_t before) {
  return before == 0 || base::unicode::IsSpace(before) || before == U'(' || before == U'[' || before == U'{' ||
         before == U'\u2014' || before == U'\u2013';
}

// An apostrophe that opens a word and stands for missing letters: ’90s,
// ’til, ’tis, ’em, ’n’.
bool elisionAt(std::u32string_view after) {
  auto is = [&](std::u32string_view w) {
    if (after.size() < w.size() || after.substr(0, w.size()) != w) return false;
    return after.size() == w.size() || !base::unicode::IsLetter(after[w.size()]);
  };
  const bool years = after.size() >= 3 && after[0] >= U'0' && after[0] <= U'9' && after[1] >= U'0' &&
                     after[1] <= U'9' && after[2] == U's';
  return years || is(U"til") || is(U"Til") || is(U"tis") || is(U"Tis") || is(U"em") || is(U"n\u2019");
}

// True when every mark the edit changes becomes the typographic mark its
// place asks for, curled the way the house form curls it (“ and ‘ opening,
// ” and ’ closing and for apostrophes), from a straight mark or from a
// curly one turned the wrong way. That is the house form the lint itself
// asks for, not churn; turning curly marks straight, or the right way
// wrong, stays churn.
bool onlyCurlsToHouseForm(const editContext& c) {
  const std::u32string from = base::utf8::Decode(c.find), to = base::utf8::Decode(c.replace);
  if (from.size() != to.size()) return false;
  char32_t before = 0;
  if (c.located && c.para && c.span.Start > 0) {
    const std::string prev = c.para->Slice({c.span.Start - 1, c.span.Start});
    if (!prev.empty()) before = base::utf8::Decode(prev)[0];
  }
  bool changed = false;
  for (size_t i = 0; i < to.size(); ++i) {
    const char32_t prev = i == 0 ? before : to[i - 1];
    if (from[i] == to[i]) continue;
    changed = true;
    const bool opening = opensAfter(prev);
    const char32_t o = from[i], n = to[i];
    if (n == U'\u201C' || n == U'\u201D') {
      if ((n == U'\u201C') != opening) return false;
      if (o != U'"' && o != (opening ? U'\u201D' : U'\u201C')) return false;
    } else if (n == U'\u2018' || n == U'\u2019') {
      // After a space a straight mark may open a quotation or an elision.
      const bool elision = opening && elisionAt(std::u32string_view(to).substr(i + 1));
      const bool right = n == U'\u2019' ? (!opening || elision) : opening && !elision;
      if (!right) return false;
      if (o != U'\'' && !(o == U'\u2018' && n == U'\u2019') && !(o == U'\u2019' && n == U'\u2018')) return false;
    } else {
      return false;
    }
  }
  return changed;
}

}  // namespace

finding findQuoteChurn(const editContext& c) {
  // Without a curly mark on either side, folding changes neither text.
  const bool folds = mayHoldCurlyQuote(c.find) || mayHoldCurlyQuote(c.replace);
  if (c.find != c.replace && folds && normalizeQuotes(c.find) == normalizeQuotes(c.replace) &&
      !onlyCurlsToHouseForm(c)) {
    return fault("the edit only changes quotation marks or apostrophes, which production normalizes anyway");
  }
  return finding{};
}

finding findCommentOnDeletion(const editContext& c) {
  if (!c.edit.Comment.empty() && c.replace.empty()) {
    return fault("this edit deletes the text it quotes and attaches a comment to it. To comment on text you are "
                 "not changing, put it in the edit list's \"comments\" array instead: {\"pid\", \"find\", "
                 "\"text\"}");
  }
  return finding{};
}

namespace {

// The words of `text` as the spelling check reads them, as written: a
// letter, then letters, apostrophes and hyphens.
std::vector<std::string> spellingWords(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) out.push_back(cur);
    cur.clear();
  };
  for (size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    const bool letter = d.valid && base::unicode::IsLetter(d.rune);
    const bool joiner = d.valid && (d.rune == U'\'' || d.rune == U'\u2019' || d.rune == U'-');
    if (letter || (joiner && !cur.empty())) {
      cur.append(text.substr(i, d.size));
    } else {
      flush();
    }
    i += d.size;
  }
  flush();
  return out;
}

// `text` without the closing quotes and brackets and the white space at its
// end.
std::string_view withoutClosers(std::string_view text) {
  while (!text.empty()) {
    const std::string_view t = base::unicode::TrimSpace(text);
    if (t.size() != text.size()) {
      text = t;
      continue;
    }
    bool cut = false;
    for (std::string_view closer : {"\"", "'", ")", "]", "\u2019", "\u201D"}) {
      if (text.ends_with(closer)) {
        text.remove_suffix(closer.size());
        cut = true;
        break;
      }
    }
    if (!cut) break;
  }
  return text;
}

// True when `text`, its closing quotes and brackets aside, ends with a
// full stop, an exclamation or question mark or an ellipsis; with
// `colon`, a colon too (a sentence made the lead-in of what follows).
bool endsWithStop(std::string_view text, bool colon = false) {
  const std::string_view t = withoutClosers(text);
  return t.ends_with(".") || t.ends_with("!") || t.ends_with("?") || t.ends_with("\u2026") ||
         (colon && t.ends_with(":"));
}

// True when the paragraph's text after code point `end` starts a new
// sentence or ends the paragraph: nothing follows, or a space and then a
// capital or an opening quote or bracket. A stop followed by a small
// letter or a digit ("e.g. the", "ch. 3") is an abbreviation's.
bool sentenceEndsAt(std::string_view text, int64_t end) {
  const base::utf8::OffsetMap offsets(text);
  if (end < 0 || static_cast<size_t>(end) > offsets.size()) return false;
  std::string_view after = text.substr(offsets.ByteOf(end));
  if (after.empty()) return true;
  if (after.front() != ' ') return false;
  while (!after.empty() && after.front() == ' ') after.remove_prefix(1);
  if (after.empty()) return true;
  const char32_t r = base::utf8::DecodeAt(after, 0).rune;
  return base::unicode::IsUpper(r) || r == U'"' || r == U'\u201C' || r == U'(' ||
         r == U'[' || r == U'\u2018';
}

// True when `text` opens with a caption's label and number ("Table 2.18.",
// "Figure 3:"), as a caption the extraction left in a body style does.
bool captionLike(std::string_view text) {
  for (std::string_view label : {"Figure ", "Table ", "Listing ", "Example ", "Exhibit "}) {
    if (text.starts_with(label) && text.size() > label.size() && text[label.size()] >= '0' &&
        text[label.size()] <= '9') {
      return true;
    }
  }
  return false;
}

// The halves of the bracket pairs a text leaves open: per pair, the
// closing halves whose opening one lies before the text, and the opening
// halves whose closing one lies after it; and whether it holds an odd
// number of double quotation marks. Straight and curly double quotes count
// alike: a fix that curls a straight quote keeps the pair, and a straight
// quote may open or close one.
struct openHalves {
  static constexpr size_t kPairs = 3;
  std::array<int, kPairs> closers{};  // closing halves without their opening one
  std::array<int, kPairs> openers{};  // opening halves without their closing one
  bool oddQuotes = false;
};

// The pairs by their halves, in the order of openHalves' counts.
constexpr std::array<std::pair<char32_t, char32_t>, openHalves::kPairs> kPairs = {{
    {U'(', U')'},
    {U'[', U']'},
    {U'{', U'}'},
}};

openHalves halvesOf(std::string_view text) {
  openHalves h;
  int quotes = 0;
  for (size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    i += d.size;
    if (!d.valid) continue;
    if (d.rune == U'"' || d.rune == U'\u201C' || d.rune == U'\u201D') ++quotes;
    for (size_t k = 0; k < kPairs.size(); ++k) {
      if (d.rune == kPairs[k].first) {
        ++h.openers[k];
      } else if (d.rune == kPairs[k].second) {
        if (h.openers[k] > 0) {
          --h.openers[k];
        } else {
          ++h.closers[k];
        }
      }
    }
  }
  h.oddQuotes = quotes % 2 == 1;
  return h;
}

}  // namespace

finding findMisspellingIntroduced(const editContext& c) {
  if (c.replace.empty()) return finding{};
  // A real word, spelt right, in the place of one it is often confused
  // with: the spelling check cannot see it.
  if (const auto slip = realWordSlip(c.findWords, c.replaceWords)) {
    return fault(base::Sprintf("the replacement brings in %q where the quotation has %q, a word often confused with "
                               "it or the same word in another number; keep %q, or quote only the words that change",
                               slip->second, slip->first, slip->first));
  }
  if (const auto slip = possessiveSlip(c.findWords, c.replaceWords)) {
    if (slip->madePossessive) {
      return fault(base::Sprintf("the replacement makes %q the possessive %q, which owns no word after it; keep %q, "
                                 "or, where a possessive is meant, quote the word it owns with it",
                                 slip->lost, slip->gained, slip->lost));
    }
    return fault(base::Sprintf("the replacement makes the possessive %q the plural %q, which leaves the word after "
                               "it without its owner; keep %q",
                               slip->lost, slip->gained, slip->lost));
  }
  // The quotation's words, then the paragraph's, lower-cased and with
  // curly apostrophes made straight: curling one brings in no word.
  auto key = [](std::string_view w) {
    std::string k = base::unicode::ToLower(w);
    for (size_t at = k.find("\u2019"); at != std::string::npos; at = k.find("\u2019", at)) k.replace(at, 3, "'");
    return k;
  };
  std::set<std::string> had;
  bool paragraphRead = false;
  for (const std::string& w : spellingWords(c.find)) had.insert(key(w));
  for (const std::string& w : spellingWords(c.replace)) {
    const std::string lower = key(w);
    if (had.count(lower) || !spelling::Suspect(w)) continue;
    // A word the paragraph already writes is the chapter's own, whatever
    // the list says of it.
    if (!paragraphRead && c.para) {
      for (const std::string& p : spellingWords(c.para->Text)) had.insert(key(p));
      paragraphRead = true;
      if (had.count(lower)) continue;
    }
    return fault(base::Sprintf("the replacement brings in %q, which the spelling check would question and the "
                               "quotation does not hold; check its spelling, or keep the word the text had",
                               w));
  }
  return finding{};
}

finding findUndeclaredRecast(const editContext& c) {
  // An empty replacement is undeclared_deletion's to judge; an expansion
  // shortened to its acronym says the same in one word.
  if (c.replace.empty() || shortensToAcronym(c)) return finding{};
  const std::set<std::string> f = contentWords(c.findWords);
  const std::set<std::string> r = contentWords(c.replaceWords);
  int64_t kept = 0;
  for (const std::string& w : f) kept += static_cast<int64_t>(r.count(w));
  const int64_t all = static_cast<int64_t>(f.size());
  // Losing four content words or more and keeping under two in five of
  // them, as a recast that is no longer this sentence does (the bound the
  // rewrite list's retention check sets).
  if (all - kept < kLostContentWords || 5 * kept >= 2 * all) return finding{};
  return fault(base::Sprintf("the replacement keeps %d of the quotation's %s, so as a plain edit it deletes "
                             "most of what the text says; quote only the words that change, or declare \"intent\": "
                             "%q for a passage that goes",
                             kept, base::Counted(all, "content word"), "delete"));
}

namespace {

// The marks that end a sentence or lead into what follows, in order: a
// stop, question or exclamation mark, colon or ellipsis with a space, a
// closing quotation mark or bracket, or the text's end after it ("2.1" and
// "e.g.," hold none).
std::u32string sentenceMarks(std::string_view text) {
  const std::u32string r = base::utf8::Decode(text);
  std::u32string out;
  for (size_t i = 0; i < r.size(); ++i) {
    const char32_t m = r[i];
    if (m != U'.' && m != U'?' && m != U'!' && m != U':' && m != U'\u2026') continue;
    if (i == 0 || base::unicode::IsSpace(r[i - 1])) continue;
    if (m == U'.' && i > 0 && r[i - 1] == U'.') continue;
    // A cluster of marks and closers ("Stop!”." or "Why?.") ends its
    // sentence as its first mark does: a stop doubled after it says
    // nothing more.
    size_t j = i + 1;
    while (j < r.size() && (r[j] == U'"' || r[j] == U'\'' || r[j] == U'\u2019' || r[j] == U'\u201d' ||
                            r[j] == U')' || r[j] == U']' || r[j] == U'.' || r[j] == U'?' || r[j] == U'!' ||
                            r[j] == U':' || r[j] == U'\u2026')) {
      ++j;
    }
    if (j == r.size() || base::unicode::IsSpace(r[j])) out.push_back(m);
    i = j - 1;
  }
  return out;
}

}  // namespace

finding findPunctuationDropped(const editContext& c) {
  // A sentence's end turned into another: a question into a statement, a
  // statement into an exclamation, a lead-in colon into a stop.
  // The marks as written, byte by byte: when both texts hold the same, no
  // end was turned into another, and nothing need be decoded.
  auto rawMarks = [](std::string_view t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
      const char ch = t[i];
      if (ch == '.' || ch == '?' || ch == '!' || ch == ':') out.push_back(ch);
      if (ch == '\xE2' && t.substr(i).starts_with("\u2026")) out.push_back('~');
    }
    return out;
  };
  if (!c.replace.empty() && rawMarks(c.find) != rawMarks(c.replace)) {
    const std::u32string before = sentenceMarks(c.find);
    const std::u32string after = sentenceMarks(c.replace);
    std::optional<std::pair<char32_t, char32_t>> turned;
    if (after.size() >= before.size()) {
      // Each end in its place; a sentence added after them ("question." to
      // "question. Why?") turns none.
      for (size_t i = 0; i < before.size() && !turned; ++i) {
        if (before[i] != after[i]) turned = std::make_pair(before[i], after[i]);
      }
    } else if (!before.empty() && !after.empty() && endsWithStop(c.find, true) && endsWithStop(c.replace, true) &&
               before.back() != after.back()) {
      turned = std::make_pair(before.back(), after.back());
    }
    // An exclamation toned down to a statement, and a statement that leads
    // into what follows ("as follows." becoming "as follows:"), say the
    // same thing: the house makes both changes itself.
    if (turned && ((turned->first == U'!' && turned->second == U'.') ||
                   (turned->first == U'.' && turned->second == U':'))) {
      turned.reset();
    }
    if (turned) {
      const std::string from = base::utf8::EncodeRune(turned->first);
      const std::string to = base::utf8::EncodeRune(turned->second);
      return fault(base::Sprintf("the replacement turns the sentence's %q into %q, which changes what kind of "
                                 "sentence it is; keep %q and quote only the words that change, or raise it with the "
                                 "author in a comment",
                                 from, to, from));
    }
  }
  // A full stop that ends the sentence where the quotation ends: a
  // replacement that keeps words must keep it too. An empty replacement
  // deletes the sentence's end with its words.
  // Body paragraphs only: whether a list item, a caption or a table cell
  // ends with a stop is a matter of house style, which fixes it either way.
  const bool body =
      c.para && c.para->Tag == "P" && !c.para->List && !c.para->InTable() && !captionLike(c.para->Text);
  if (!c.replace.empty() && c.located && body && endsWithStop(c.find) && !endsWithStop(c.replace, true) &&
      sentenceEndsAt(c.para->Text, c.span.End)) {
    return fault("the replacement drops the punctuation that ends the sentence; keep it, and quote only the words "
                 "that change");
  }
  const openHalves before = halvesOf(c.find);
  const openHalves after = halvesOf(c.replace);
  for (size_t k = 0; k < kPairs.size(); ++k) {
    const std::string open = base::utf8::EncodeRune(kPairs[k].first);
    const std::string close = base::utf8::EncodeRune(kPairs[k].second);
    if (after.closers[k] < before.closers[k]) {
      return fault(base::Sprintf("the replacement drops the closing %q of a pair that opens before the quotation; "
                                 "keep it, or quote the whole pair",
                                 close));
    }
    if (after.openers[k] < before.openers[k]) {
      return fault(base::Sprintf("the replacement drops the opening %q of a pair that closes after the quotation; "
                                 "keep it, or quote the whole pair",
                                 open));
    }
    if (after.closers[k] > before.closers[k] || after.openers[k] > before.openers[k]) {
      return fault(base::Sprintf("the replacement leaves %q and %q unpaired; keep both halves of the pair, or "
                                 "neither",
                                 open, close));
    }
  }
  if (before.oddQuotes != after.oddQuotes) {
    return fault("the replacement leaves a double quotation mark without its other half; keep both halves of the "
                 "quotation, or neither");
  }
  return finding{};
}

namespace {
const gateCheck kPlainList[] = {
    kNoopCheck,
    kDegenerateFindCheck,
    kOversizeReplaceCheck,
    kLargeInsertionCheck,
    kCollapsedReplaceCheck,
    kUndeclaredDeletionCheck,
    kCaseMismatchStartCheck,
    kArtifactParensCheck,
    kArtifactDotsCheck,
    kBulletArtifactCheck,
    kReversedInsertionCheck,
    kAndRemovedCheck,
    kMarkdownIntroducedCheck,
    kControlCharsCheck,
    kQuoteChurnCheck,
    kCommentOnDeletionCheck,
    kEntityDriftCheck,
    kNegationDriftCheck,
    kMisspellingIntroducedCheck,
    kPunctuationDroppedCheck,
    kUndeclaredRecastCheck,
    kMarkStrandedCheck,
    kClaimDriftCheck,
};
}  // namespace

constinit const std::span<const gateCheck> plainList = kPlainList;

std::vector<CheckResult> plainChecks(const editContext& c) { return runList(c, plainList); }

std::string normalizeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    switch (d.valid ? d.rune : 0) {
      case U'\u201C':
      case U'\u201D':
      case U'\u201E':
      case U'\u201F':
        out.push_back('"');
        break;
      case U'\u2018':
      case U'\u2019':
      case U'\u201A':
      case U'\u201B':
        out.push_back('\'');
        break;
      default:
        out.append(text.substr(i, d.size));  // as it is, an ill-formed byte included
    }
    i += d.size;
  }
  return out;
}

bool isAcronymExpansion(std::string_view quotation, std::string_view replacement) {
  const std::optional<std::vector<base::ByteSpan>> m = acronymExpansion().FindSubmatch(replacement);
  if (!m) return false;
  const base::ByteSpan& g1 = (*m)[1];
  const base::ByteSpan& g2 = (*m)[2];
  const std::string_view expansion = base::unicode::TrimSpace(replacement.substr(g1.start, g1.size()));
  const std::string_view acronym = replacement.substr(g2.start, g2.size());
  if (quotation == acronym) return initialsMatch(expansion, acronym);
  return base::unicode::TrimSpace(quotation) == expansion;
}

bool initialsMatch(std::string_view phrase, std::string_view acronym) {
  const std::u32string runes = base::utf8::Decode(acronym);
  if (runes.size() > 1 && runes.back() == U's' && base::unicode::IsUpper(runes[runes.size() - 2])) {
    acronym.remove_suffix(1);  // a plural: "APIs"
  }
  return initialsMatchExact(phrase, acronym);
}

bool initialsMatchExact(std::string_view phrase, std::string_view acronym) {
  // The first code point of each word of the phrase.
  std::vector<char32_t> initials;
  bool inWord = false;
  for (size_t i = 0; i < phrase.size();) {
    const base::utf8::Decoded d = base::utf8::DecodeAt(phrase, i);
    i += d.size;
    const bool space = d.valid && base::unicode::IsSpace(d.rune);
    if (!space && !inWord) initials.push_back(d.rune);
    inWord = !space;
  }
  if (initials.empty()) return false;
  size_t next = 0;
  for (char32_t letter : base::utf8::Decode(acronym)) {
    if (!base::unicode::IsLetter(letter)) continue;
    while (next < initials.size() && !foldEqual(initials[next], letter)) ++next;
    if (next == initials.size()) return false;
    ++next;  // that word is used up
  }
  return true;
}

// The checks as results under their names.
CheckResult checkNoop(const editContext& c) { return kNoopCheck(c); }
CheckResult checkDegenerateFind(const editContext& c) { return kDegenerateFindCheck(c); }
CheckResult checkOversizeReplace(const editContext& c) { return kOversizeReplaceCheck(c); }
CheckResult checkLargeInsertion(const editContext& c) { return kLargeInsertionCheck(c); }
CheckResult checkCollapsedReplace(const editContext& c) { return kCollapsedReplaceCheck(c); }
CheckResult checkUndeclaredDeletion(const editContext& c) { return kUndeclaredDeletionCheck(c); }
CheckResult checkCaseMismatchStart(const editContext& c) { return kCaseMismatchStartCheck(c); }
CheckResult checkArtifactParens(const editContext& c) { return kArtifactParensCheck(c); }
CheckResult checkArtifactDots(const editContext& c) { return kArtifactDotsCheck(c); }
CheckResult checkBulletArtifact(const editContext& c) { return kBulletArtifactCheck(c); }
CheckResult checkReversedInsertion(const editContext& c) { return kReversedInsertionCheck(c); }
CheckResult checkAndRemoved(const editContext& c) { return kAndRemovedCheck(c); }
CheckResult checkMarkdownIntroduced(const editContext& c) { return kMarkdownIntroducedCheck(c); }
CheckResult checkControlChars(const editContext& c) { return kControlCharsCheck(c); }
CheckResult checkQuoteChurn(const editContext& c) { return kQuoteChurnCheck(c); }
CheckResult checkCommentOnDeletion(const editContext& c) { return kCommentOnDeletionCheck(c); }
CheckResult checkMisspellingIntroduced(const editContext& c) { return kMisspellingIntroducedCheck(c); }
CheckResult checkPunctuationDropped(const editContext& c) { return kPunctuationDroppedCheck(c); }
CheckResult checkUndeclaredRecast(const editContext& c) { return kUndeclaredRecastCheck(c); }

}  // namespace gates
