#include "docx/classify.h"

#include <array>
#include <string>
#include <unordered_map>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/internal/vocabulary.h"

namespace docx {
namespace {

// The patterns compile on first use: a command that never classifies a
// style does not pay for them.
const base::Regex& codeName() {
  static const base::Regex re = base::Regex::MustCompile(
      "(?i)code|source|listing|verbatim|literal|preformat|console|terminal|monospac");
  return re;
}

struct KindPattern {
  const char* kind;
  base::Regex re;
};

const std::array<KindPattern, 8>& kindPatterns() {
  static const std::array<KindPattern, 8> patterns = {{
      {"heading", base::Regex::MustCompile(
                      "(?i)head|^h[1-6]$|\\bh[1-6]\\b|subheading|section|title")},
      {"caption", base::Regex::MustCompile("(?i)caption")},
      {"figure", base::Regex::MustCompile("(?i)figure|^img|image|graphic")},
      {"code", codeName()},
      {"table", base::Regex::MustCompile("(?i)table")},
      {"numbered", base::Regex::MustCompile("(?i)number")},
      {"bullet", base::Regex::MustCompile("(?i)bullet|^listparagraph$|^list paragraph$|^list$")},
      {"infobox",
       base::Regex::MustCompile("(?i)infobox|^i0|^i-|tip|note|warning|callout|important")},
  }};
  return patterns;
}

// Monospace families known by name; the families named "... Mono" or
// "... Code" are known by those words (monospaceWord).
const char* const monospaceFaces[] = {
    "consolas",    "courier",     "courier new",   "source code pro", "menlo",   "monaco",
    "lucida console", "dejavu sans mono", "roboto mono", "fira code", "sf mono", "cascadia",
    "lucida sans typewriter", "inconsolata", "anonymous pro", "fixedsys",
};

// Whether one word of a face name marks a monospace family: "Mono",
// "Monospace(d)" or "Code" ("Liberation Mono", "JetBrains Mono", "Fira
// Code"), or a word ending in "mono" ("SFMono" as a PostScript name
// writes it). "Monotype" and "Barcode" are other words.
bool monospaceWord(std::string_view w) {
  return w == "mono" || w == "monospace" || w == "monospaced" || w == "code" ||
         (w.size() > 4 && w.substr(w.size() - 4) == "mono");
}

}  // namespace

bool IsCodeStyleName(std::string_view name) { return codeName().Match(name); }

namespace {

bool monospaceFont(std::string_view fonts) {
  std::string lower = base::unicode::ToLower(fonts);
  for (const char* face : monospaceFaces) {
    if (lower.find(face) != std::string::npos) return true;
  }
  // The words of the names: runs of ASCII letters and digits, a new word
  // also where a lower-case letter meets an upper-case one
  // ("DejaVuSansMono", "FiraCode"), so names written without spaces are
  // read as well.
  std::string word;
  auto ends = [&] {
    const bool mono = monospaceWord(word);
    word.clear();
    return mono;
  };
  for (size_t i = 0; i < fonts.size(); ++i) {
    const char c = fonts[i];
    const bool upper = c >= 'A' && c <= 'Z', lowerCase = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
    if (!upper && !lowerCase && !digit) {
      if (ends()) return true;
      continue;
    }
    if (upper && i > 0 && fonts[i - 1] >= 'a' && fonts[i - 1] <= 'z' && ends()) return true;
    word += upper ? char(c - 'A' + 'a') : c;
  }
  return ends();
}

}  // namespace

bool isMonospaceFont(std::string_view fonts) {
  // A style sheet asks about the same few faces hundreds of times, once
  // per style and run.
  thread_local std::unordered_map<std::string, bool> known;
  auto it = known.find(std::string(fonts));
  if (it == known.end()) it = known.emplace(std::string(fonts), monospaceFont(fonts)).first;
  return it->second;
}

int headingLevel(std::string_view name) {
  for (char c : name) {
    if (c >= '1' && c <= '6') return c - '0';
  }
  return base::unicode::ToLower(name).find("title") != std::string::npos ? 1 : 2;
}

Classified ClassifyStyle(std::string_view name) {
  if (xml::IsBlank(name)) return {"body", 0};
  for (const auto& p : kindPatterns()) {
    if (!p.re.Match(name)) continue;
    if (std::string_view(p.kind) == "heading") return {"heading", headingLevel(name)};
    return {p.kind, 0};
  }
  return {"body", 0};
}

}  // namespace docx
