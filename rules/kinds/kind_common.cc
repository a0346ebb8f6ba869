#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/kinds.h"

namespace rules {

std::string foundMessage(std::string_view message, std::string_view found) {
  return base::Sprintf("%s (found %q)", message, found);
}

std::string withCase(bool ignoreCase, std::string_view pattern) {
  if (!ignoreCase) return std::string(pattern);
  std::string out = "(?i)";
  out.append(pattern);
  return out;
}

namespace {

std::u32string lettersOf(std::string_view s) {
  std::u32string out;
  for (char32_t r : base::utf8::Decode(s)) {
    if (base::unicode::IsLetter(r)) out.push_back(r);
  }
  return out;
}

}  // namespace

bool quotedWords::leaveAlone(std::string_view found, std::string_view replacement) {
  if (lettersOf(found) == lettersOf(replacement)) return false;
  if (!ready_) {
    quoted_ = quotedOffsets(text_);
    ready_ = true;
  }
  if (quoted_.empty() || found.data() < text_.data()) return false;
  const int64_t start = found.data() - text_.data();
  for (int64_t b = start; b < start + int64_t(found.size()); ++b) {
    if (quoted_.count(b)) return true;
  }
  return false;
}

namespace {

// "\b" is the ASCII boundary, so "an" matches inside "podrían". A pattern
// that opens (closes) with "\b" asks for a word edge there, and a letter of
// any script on that side means there is none.
struct edgeTest {
  bool front = false;
  bool back = false;

  explicit edgeTest(std::string_view pattern) {
    if (pattern.starts_with("(?i)")) pattern.remove_prefix(4);
    front = pattern.starts_with("\\b");
    back = pattern.size() >= 2 && pattern.ends_with("\\b") &&
           (pattern.size() < 3 || pattern[pattern.size() - 3] != '\\');
  }

  // True when the match [start, end) of `text` sits inside a longer word.
  bool insideWord(std::string_view text, size_t start, size_t end) const {
    if (front && start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0x80) {
      size_t b = start - 1;
      while (b > 0 && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) --b;
      if (base::unicode::IsLetter(base::utf8::Decode(text.substr(b, start - b)).front())) return true;
    }
    if (back && end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) {
      size_t e = end + 1;
      while (e < text.size() && (static_cast<unsigned char>(text[e]) & 0xC0) == 0x80) ++e;
      if (base::unicode::IsLetter(base::utf8::Decode(text.substr(end, e - end)).front())) return true;
    }
    return false;
  }
};

}  // namespace

void forEachGroup(std::string_view text, const base::Regex& re, int64_t group,
                  const std::function<void(const groupHit&)>& fn, bool allGroups) {
  if (text.empty() || group < 0 || group > re.NumGroups()) return;
  runeCounter rc(text);
  const edgeTest edges(re.pattern());
  auto report = [&](std::span<const base::ByteSpan> groups) {
    if (edges.insideWord(text, groups[0].start, groups[0].end)) return;
    const base::ByteSpan& g = groups[static_cast<size_t>(group)];
    if (!g.matched() || g.start >= g.end) return;
    // Groups of successive matches start no earlier than the previous
    // group ended, so one forward walk serves every conversion.
    int64_t start = rc.at(g.start);
    groupHit h{{start, rc.at(g.end)}, text.substr(g.start, g.size()), groups};
    fn(h);
  };
  if (group == 0 && !allGroups) {
    for (const base::ByteSpan& m : re.FindAll(text)) report(std::span<const base::ByteSpan>(&m, 1));
    return;
  }
  for (const std::vector<base::ByteSpan>& m : re.FindAllSubmatch(text)) report(m);
}

anyPattern::anyPattern(const std::vector<base::Regex>& patterns) {
  if (patterns.size() < 2) return;  // one pattern is its own filter
  std::string joined;
  for (const base::Regex& re : patterns) {
    if (!joined.empty()) joined.push_back('|');
    // Flags such as "(?i)" set inside a group end with it, so each
    // pattern keeps its own.
    joined += "(?:";
    joined += re.pattern();
    joined += ")";
  }
  base::Result<base::Regex> u = base::Regex::Compile(joined);
  if (!u.ok()) return;
  union_ = std::move(u).value();
  active_ = true;
}

}  // namespace rules
