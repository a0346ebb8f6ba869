#include "rules/internal/captions.h"

#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace rules::captions {

namespace {

// A number's parts may be joined by a hyphen or an en dash ("Table 3-2"),
// so that the hyphen is not read as the separator and a body sentence
// such as "Table 3-2 lists the options." is not taken for a caption.
const base::Regex& labelPattern() {
  static const base::Regex re =
      base::Regex::MustCompile("^(?i:Figure|Table)\\s+\\d+(?:[.\\-\u2013]\\d+)*");
  return re;
}

const base::Regex& sentenceEndPattern() {
  static const base::Regex re = base::Regex::MustCompile("[.!?](?:[\"'\u201D\u2019)\\]]+)?(?:\\s|$)");
  return re;
}

const std::unordered_set<std::string_view>& sentenceVerbs() {
  static const std::unordered_set<std::string_view> s = {
      "is",        "are",       "was",      "were",      "be",        "been",      "being",    "has",
      "have",      "had",       "does",     "do",        "did",       "can",       "could",    "will",
      "would",     "should",    "may",      "might",     "must",      "allows",    "allow",    "provides",
      "provide",   "means",     "mean",     "refers",    "describes", "defines",   "enables",  "enable",
      "uses",      "use",       "runs",     "run",       "returns",   "return",    "creates",  "create",
      "stores",    "store",     "sends",    "send",      "reads",     "read",      "writes",   "write",
      "happens",   "occurs",    "works",    "helps",     "makes",     "make",      "requires", "require",
      "prevents",  "ensures",   "monitors", "blocks",    "detects",   "simulates", "synchronizes",
      "represents", "contains", "includes", "supports",  "specifies", "increases", "decreases",
      "improves",  "degrades",  "shows",    "grows",     "drops",     "rises",     "falls",    "scales",
      "exceeds",   "outperforms",
  };
  return s;
}

bool isSeparator(char32_t r) {
  return r == U'-' || r == U'.' || r == U':' || r == U'\u2013' || r == U'\u2014';
}

bool isAsciiDigit(char32_t r) { return r >= U'0' && r <= U'9'; }

std::vector<std::u32string_view> splitSpace(std::u32string_view s) {
  std::vector<std::u32string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && base::unicode::IsSpace(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !base::unicode::IsSpace(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

std::u32string_view trimRunes(std::u32string_view s, std::u32string_view chars) {
  while (!s.empty() && chars.find(s.front()) != std::u32string_view::npos) s.remove_prefix(1);
  while (!s.empty() && chars.find(s.back()) != std::u32string_view::npos) s.remove_suffix(1);
  return s;
}

size_t leadingMarksAndBlanks(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ' || text[at] == '\t') {
      ++at;
    } else if (text.substr(at).starts_with("\uFFFC")) {
      at += 3;
    } else {
      break;
    }
  }
  return at;
}

namespace {

// Whether `text`, past the object marks and blanks a caption may open
// with, begins "figure" or "table" in any case: what the label pattern
// needs first, told without decoding the paragraph.
bool opensWithLabelWord(std::string_view text) {
  const size_t at = leadingMarksAndBlanks(text);
  auto opens = [&](std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
      const char c = text[at + k];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[k]) return false;
    }
    return true;
  };
  return opens("figure") || opens("table");
}

}  // namespace

std::optional<captionParts> parseCaption(std::string_view text) {
  if (!opensWithLabelWord(text)) return std::nullopt;
  const std::u32string r = base::utf8::Decode(text);
  size_t i = 0;
  size_t leadBytes = 0;
  while (i < r.size() && (r[i] == U'\uFFFC' || r[i] == U' ' || r[i] == U'\t')) {
    leadBytes += r[i] == U'\uFFFC' ? 3 : 1;
    ++i;
  }
  captionParts c;
  c.labelStart = static_cast<int64_t>(i);
  std::string_view rest = text.substr(leadBytes);
  std::optional<base::ByteSpan> m = labelPattern().Find(rest);
  if (!m || m->start != 0) return std::nullopt;
  c.label = std::string(rest.substr(0, m->end));
  // The label is ASCII apart from an en dash inside the number.
  i += base::utf8::Count(c.label);
  while (i < r.size() && r[i] == U' ') ++i;
  if (i < r.size() && isSeparator(r[i])) {
    const bool dash = r[i] == U'-' || r[i] == U'\u2013';
    if (!(dash && i + 1 < r.size() && isAsciiDigit(r[i + 1]))) {
      c.sep = r[i];
      ++i;
    }
  }
  while (i < r.size() && r[i] == U' ') ++i;
  if (i >= r.size()) return std::nullopt;
  c.bodyStart = static_cast<int64_t>(i);
  c.rawPrefix = base::utf8::Encode(std::u32string_view(r).substr(c.labelStart, i - c.labelStart));
  c.body = base::utf8::Encode(std::u32string_view(r).substr(i));
  return c;
}

bool isCaptionPara(const chapter::Paragraph& p) {
  if (!p.Editable || p.Text.empty() || p.InTable()) return false;
  if (p.Tag == "CAPTION") return true;
  std::optional<captionParts> c = parseCaption(p.Text);
  return c && c->sep != 0;
}

bool readsAsSentence(std::string_view text) {
  const std::u32string r = base::utf8::Decode(text);
  std::u32string_view s = trimRunes(r, U".?!:;");
  std::vector<std::u32string_view> words = splitSpace(s);
  if (words.size() < 3) return false;
  for (std::u32string_view w : words) {
    std::string word = base::unicode::ToLower(base::utf8::Encode(trimRunes(w, U",;:()\"'")));
    if (sentenceVerbs().count(word)) return true;
  }
  return false;
}

bool isTableCell(const chapter::Paragraph& p) {
  if (p.Cell) return !p.Cell->Header;
  if (p.Tag == "CAPTION") return false;
  const std::string style = base::unicode::ToLower(p.Style);
  if (style.find("caption") != std::string::npos) return false;
  if (isCaptionPara(p)) return false;
  return style.find("table") != std::string::npos || style.find("cell") != std::string::npos ||
         style.starts_with("ts-") || style.starts_with("t0-");
}

std::unordered_set<std::string> lowercaseVocabulary(const chapter::Chapter& ch) {
  // "\b[a-z]{3,}\b" with an ASCII word boundary is a maximal run of ASCII
  // word characters that holds only a to z, three or more of them: found
  // by one walk over the bytes rather than by a pattern per paragraph.
  auto word = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  // Words repeat: they are gathered as views into the chapter, and only
  // the distinct ones are copied.
  std::unordered_set<std::string_view> seen;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (p.Tag != "P" || !p.Editable || p.Text.empty()) continue;
    std::string_view t = p.Text;
    for (size_t i = 0; i < t.size();) {
      if (!word(t[i])) {
        ++i;
        continue;
      }
      size_t j = i;
      bool lower = true;
      while (j < t.size() && word(t[j])) lower = lower && t[j] >= 'a' && t[j] <= 'z', ++j;
      if (lower && j - i >= 3) seen.insert(t.substr(i, j - i));
      i = j;
    }
  }
  std::unordered_set<std::string> out;
  out.reserve(seen.size());
  for (std::string_view w : seen) out.emplace(w);
  return out;
}

bool isWordRune(char32_t r) {
  return base::unicode::IsLetter(r) || base::unicode::IsDigit(r) || r == U'-' || r == U'_' || r == U'\'';
}

int countSentences(std::string_view text) {
  int n = 0;
  size_t prev = 0;
  auto blank = [](std::string_view piece) { return base::unicode::TrimSpace(piece).empty(); };
  for (const base::ByteSpan& m : sentenceEndPattern().FindAll(text)) {
    if (!blank(text.substr(prev, m.end - prev))) ++n;
    prev = m.end;
  }
  if (prev < text.size() && !blank(text.substr(prev))) ++n;
  return n;
}

}  // namespace rules::captions
