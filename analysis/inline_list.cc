// tovrel.advice.inline-list: "the following X:" with the items run into
// the sentence.
#include <optional>
#include <string>
#include <string_view>

#include "analysis/internal/checks.h"
#include "base/regex.h"

namespace analysis {

namespace {

const base::Regex& inlineListPattern() {
  static const base::Regex re = base::Regex::MustCompile(R"((?i)\bthe following [a-z]+\s*:)");
  return re;
}

const base::Regex& andOrPattern() {
  static const base::Regex re = base::Regex::MustCompile(R"((?i)\b(and|or)\b)");
  return re;
}

// The pattern's literal blanks make "following" a field of its own, and no
// letter of "the following" has a case fold outside ASCII; a sentence
// without that field is passed over without joining its text.
bool mayAnnounce(const sentence& s) {
  for (size_t k = 0; k < s.size(); ++k) {
    std::string_view t = s[k].text;
    if (t.size() != 9) continue;
    bool same = true;
    for (size_t i = 0; i < 9 && same; ++i) {
      char c = t[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == "following"[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

spans checkInlineList(const sentence& s) {
  if (!mayAnnounce(s)) return {};
  const std::string text = s.text();
  std::optional<base::ByteSpan> m = inlineListPattern().Find(text);
  if (!m) return {};
  std::string_view rest = std::string_view(text).substr(m->end);
  size_t commas = 0;
  for (char c : rest) commas += c == ',';
  if (commas < 2 || !andOrPattern().Match(rest)) return {};
  return {{s.paragraphOffset(m->start), s.paragraphOffset(m->end)}};
}

}  // namespace analysis
