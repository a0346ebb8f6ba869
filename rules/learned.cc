/*
 * Reads paragraph text for the rules: it maps bytes to code points, cuts sentences, reduces text
 * to comparable words, and ties an acronym in parentheses to the words that spell it. Text
 * positions are byte offsets into the string passed in, with exclusive ends. Patterns are compiled
 * once, on first use, and shared by later calls. The protected-span cursor is the part that
 * carries state from query to query, and it is quick only when queries come in ascending order.
 */
#include "rules/internal/learned.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/shared.h"
#include "rules/match.h"

namespace rules {

// Refills the tables for a new text, reusing their storage. Both carry an entry for the end, so an
// exclusive end offset can be mapped too. For "aé", three bytes and two code points, runeOf is 0,
// 1, 1, 2 and byteOf is 0, 1, 3.
void paraRunes::assign(std::string_view text) {
  runes.clear();
  byteOf.clear();
  // Old values may survive the resize; the loop and the end entry below overwrite every one.
  runeOf.resize(text.size() + 1);
  runes.reserve(text.size());
  byteOf.reserve(text.size() + 1);
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {  // most text is ASCII: one byte, one code point
      runeOf[i] = static_cast<int64_t>(runes.size());
      byteOf.push_back(i);
      runes.push_back(c);
      ++i;
      continue;
    }
    base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    const int64_t r = static_cast<int64_t>(runes.size());
    // At least one byte is consumed, or the loop would stand still.
    const size_t size = d.size > 0 ? static_cast<size_t>(d.size) : 1;
    for (size_t k = 0; k < size && i + k < text.size(); ++k) runeOf[i + k] = r;
    byteOf.push_back(i);
    runes.push_back(d.valid ? d.rune : U'\uFFFD');
    i += size;
  }
  runeOf[text.size()] = static_cast<int64_t>(runes.size());
  byteOf.push_back(text.size());
}

std::vector<base::ByteSpan> splitSentenceSpans(std::string_view text) {
  // The match takes in one white-space character after the closing marks, so that character
  // belongs to the sentence it ends: "Hi! Yes" gives 0 to 4 and 4 to 7.
  static const base::Regex end = base::Regex::MustCompile("[.!?](?:[\"'\u201D\u2019)\\]]+)?(?:\\s|$)");
  std::vector<base::ByteSpan> out;
  size_t from = 0;
  auto add = [&](size_t a, size_t b) {
    // Blank stretches are dropped, so the spans need not cover the whole text.
    if (!base::unicode::TrimSpace(text.substr(a, b - a)).empty()) out.push_back({a, b});
  };
  for (const base::ByteSpan& m : end.FindAll(text)) {
    // `from` stays where it is, so the text up to this period joins the next sentence.
    if (text[m.start] == '.' && !periodEndsSentence(text, m.start)) continue;
    add(from, m.end);
    from = m.end;
  }
  if (from < text.size()) add(from, text.size());
  return out;
}

// Lower-case letters and digits, with one space for each run of anything else: "Don't  STOP!"
// becomes "don t stop".
std::string normalizeWords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool gap = false;
  for (size_t i = 0; i < text.size();) {
    // ASCII, most of any text, without the tables: its letters and digits
    // are the ASCII ones, and only its capitals change in lower case.
    if (char c = text[i]; static_cast<unsigned char>(c) < 0x80) {
      ++i;
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        // The space is written only when another word follows, which keeps both ends of the result
        // free of spaces.
        if (gap && !out.empty()) out.push_back(' ');
        gap = false;
        out.push_back(c);
      } else {
        gap = true;
      }
      continue;
    }
    base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    i += d.size > 0 ? static_cast<size_t>(d.size) : 1;
    // A bad byte becomes U+FFFD, which is neither letter nor digit and so acts as a gap.
    char32_t r = base::unicode::ToLower(d.valid ? d.rune : U'\uFFFD');
    if (base::unicode::IsLetter(r) || base::unicode::IsDigit(r)) {
      if (gap && !out.empty()) out.push_back(' ');
      gap = false;
      base::utf8::Append(out, r);
    } else {
      gap = true;
    }
  }
  return out;
}

// Group 1 holds one to six words, each followed by a single space or hyphen. Group 2 starts with a
// capital.
const base::Regex& acronymDefinitionPattern() {
  static const base::Regex re =
      base::Regex::MustCompile("((?:[\\p{L}\\p{Nd}]+[ -]){1,6})\\(([A-Z][A-Za-z0-9]{1,9})s?\\)");
  return re;
}

// The pattern needs a parenthesis directly before an ASCII capital, so a text without that pair is
// answered without running it.
std::vector<std::vector<base::ByteSpan>> acronymDefinitions(std::string_view text) {
  for (size_t at = text.find('('); at != std::string_view::npos; at = text.find('(', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] >= 'A' && text[at + 1] <= 'Z') {
      return acronymDefinitionPattern().FindAllSubmatch(text);
    }
  }
  return {};
}

const base::Regex& acronymParenPattern() {
  static const base::Regex re = base::Regex::MustCompile("\\(([A-Z][A-Za-z]{1,7})\\)");
  return re;
}

namespace {

}  // namespace

// Finds where the words before `at` that spell the acronym begin, one word for each letter. With
// "the Application Programming Interface (API)" and `at` 38, the last three words start with a, p
// and i, and the result is 4. Too few words or a wrong initial gives no result.
std::optional<size_t> definitionAt(std::string_view text, size_t at, std::string_view acronym) {
  const std::u32string acro = lowerRunes(base::utf8::Decode(acronym));
  const size_t n = acro.size();
  if (at > text.size() || n == 0) return std::nullopt;
  // Only the last n words before the parenthesis matter, so only they are
  // read: walking back from it, "-" and "/" separate words as white space
  // does. A paragraph with many parentheses is then not re-read whole for
  // each.
  auto separator = [](char32_t r) { return r == U'-' || r == U'/' || base::unicode::IsSpace(r); };
  // Gives the code point that ends at `i` and sets `start` to its first byte; `i` must be above 0.
  auto prevRune = [&](size_t i, size_t& start) {
    start = i - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && i - start < 4) --start;
    base::utf8::Decoded d = base::utf8::DecodeAt(text, start);
    if (start + static_cast<size_t>(d.size > 0 ? d.size : 1) != i) {  // not one code point: a lone byte
      start = i - 1;
      return char32_t(0xFFFD);
    }
    return d.valid ? d.rune : char32_t(0xFFFD);
  };
  std::vector<std::string_view> words;  // last word first
  size_t i = at;
  while (words.size() < n && i > 0) {
    size_t prev = 0;
    while (i > 0) {
      char32_t r = prevRune(i, prev);
      if (!separator(r)) break;
      i = prev;
    }
    if (i == 0) break;
    size_t end = i;
    while (i > 0) {
      char32_t r = prevRune(i, prev);
      if (separator(r)) break;
      i = prev;
    }
    words.push_back(text.substr(i, end - i));
  }
  if (words.size() < n) return std::nullopt;
  std::reverse(words.begin(), words.end());
  for (size_t k = 0; k < n; ++k) {
    std::u32string w = base::utf8::Decode(words[k]);
    size_t j = 0;
    // Opening marks are skipped only for the comparison; the returned offset still includes them.
    while (j < w.size() && (w[j] == U'"' || w[j] == U'\'' || w[j] == U'\u201C' || w[j] == U'\u2018' ||
                            w[j] == U'(' || w[j] == U',')) {
      ++j;
    }
    if (j == w.size() || base::unicode::ToLower(w[j]) != acro[k]) return std::nullopt;
  }
  size_t end = at;
  for (size_t k = n; k-- > 0;) {
    // Only separators lie between a word and `end`, so the last occurrence is the word itself,
    // even when the same word appears twice.
    size_t pos = text.substr(0, end).rfind(words[k]);
    if (pos == std::string_view::npos) return std::nullopt;
    end = pos;
  }
  return end;
}

// Collects whole words of three or more lower-case ASCII letters from editable body paragraphs.
std::unordered_set<std::string> docLowercaseWords(const chapter::Chapter& ch) {
  static const base::Regex re = base::Regex::MustCompile("\\b[a-z][a-z]{2,}\\b");
  std::unordered_set<std::string> out;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (p.Tag != "P" || !p.Editable) continue;
    for (const base::ByteSpan& m : re.FindAll(p.Text)) out.emplace(p.Text.substr(m.start, m.size()));
  }
  return out;
}

// The forward-only cursor works only if starts and ends both never decrease; otherwise each query
// takes the full check.
protectedCursor::protectedCursor(const chapter::Paragraph& p) : p_(p) {
  for (size_t k = 1; k < p.Protected.size(); ++k) {
    if (p.Protected[k].Start < p.Protected[k - 1].Start || p.Protected[k].End < p.Protected[k - 1].End) {
      sorted_ = false;
    }
  }
}

bool protectedCursor::overlaps(const chapter::Span& s) {
  // A query that steps back is answered by the full check and leaves the cursor alone. Spans the
  // cursor has passed end at or before lastStart_, so no later ascending query can meet them.
  if (!sorted_ || s.Start < lastStart_) return p_.IsProtected(s);
  lastStart_ = s.Start;
  const std::vector<chapter::Span>& ps = p_.Protected;
  while (i_ < ps.size() && ps[i_].End <= s.Start) ++i_;
  // Scans with its own index, because the next query may overlap the same span again.
  for (size_t k = i_; k < ps.size() && ps[k].Start < s.End; ++k) {
    if (ps[k].Overlaps(s)) return true;
  }
  return false;
}

// Maps one code point to one, so length and indexes are kept; definitionAt relies on this to count
// letters.
std::u32string lowerRunes(std::u32string_view s) {
  std::u32string out(s);
  for (char32_t& r : out) r = base::unicode::ToLower(r);
  return out;
}

}  // namespace rules
