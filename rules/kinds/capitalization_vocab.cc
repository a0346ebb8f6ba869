// Capitalization, mode "vocab": every listed product name has one correct
// casing, the entry as the file writes it.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/regex.h"
#include "rules/internal/capitalization.h"
#include "rules/internal/kinds.h"
#include "rules/internal/run.h"
#include "rules/set.h"

namespace rules::caps {

namespace {

struct term {
  base::Regex re;
  std::string correct;  // the entry exactly as the file writes it
};

bool asciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether `w` has letters and none of them is a capital, or none lower-case.
bool allLower(std::string_view w) {
  bool letter = false;
  for (char c : w) {
    if (c >= 'A' && c <= 'Z') return false;
    letter = letter || (c >= 'a' && c <= 'z');
  }
  return letter;
}

bool allUpper(std::string_view w) {
  size_t letters = 0;
  for (char c : w) {
    if (c >= 'a' && c <= 'z') return false;
    letters += c >= 'A' && c <= 'Z';
  }
  return letters >= 2;
}

// The name is part of a longer literal: a package, a command, a file or an
// address ("debian-installer", "python3", "perl(1)", "github.com",
// "~/.docker").
bool insideLiteral(std::string_view text, size_t start, size_t end) {
  if (start > 0 && std::string_view("-_./@\\~:").find(text[start - 1]) != std::string_view::npos) return true;
  if (end < text.size()) {
    const char c = text[end];
    if (std::string_view("-_/@\\(").find(c) != std::string_view::npos || (c >= '0' && c <= '9')) return true;
    if ((c == '.' || c == ':') && end + 1 < text.size() && text[end + 1] != ' ') return true;
  }
  return false;
}

// The word beside [start, end) on one side, past one blank.
std::string_view wordBeside(std::string_view text, size_t start, size_t end, bool after) {
  if (after) {
    if (end + 1 >= text.size() || text[end] != ' ') return {};
    size_t e = end + 1;
    while (e < text.size() && asciiLetter(text[e])) ++e;
    return text.substr(end + 1, e - end - 1);
  }
  if (start < 2 || text[start - 1] != ' ') return {};
  size_t b = start - 1;
  while (b > 0 && asciiLetter(text[b - 1])) --b;
  return text.substr(b, start - 1 - b);
}

// Whether the chapter of the run under way writes `name` as listed, as a
// word, in some paragraph. Asked once per name and run.
bool chapterWrites(const std::string& name) {
  thread_local uint64_t run = 0;
  thread_local const chapter::Chapter* of = nullptr;
  thread_local std::unordered_map<std::string, bool> known;
  const chapter::Chapter* ch = currentChapter();
  if (!ch) return false;
  if (run != CurrentRun() || of != ch) {
    run = CurrentRun();
    of = ch;
    known.clear();
  }
  auto [it, fresh] = known.try_emplace(name, false);
  if (!fresh) return it->second;
  for (const chapter::Paragraph& p : ch->Paragraphs) {
    const std::string_view t = p.Text;
    for (size_t at = t.find(name); at != std::string_view::npos && !it->second; at = t.find(name, at + 1)) {
      const size_t e = at + name.size();
      it->second = (at == 0 || !asciiLetter(t[at - 1])) && (e == t.size() || !asciiLetter(t[e]));
    }
    if (it->second) break;
  }
  return it->second;
}

}  // namespace

base::Result<std::unique_ptr<Rule>> newVocabCasing(const ruleFile& f) {
  if (f.Vocab.empty()) return base::Errorf("rule %s: vocab capitalization needs a vocab list", f.ID);
  std::vector<term> terms;
  std::vector<base::Regex> all;
  std::vector<literalHint> hints;
  for (const std::string& v : f.Vocab) {
    hints.push_back(literalHint::ofLiteral(v, true));
    base::Result<base::Regex> re = compile(f.ID, "(?i)\\b" + base::QuoteMeta(v) + "\\b");
    if (!re.ok()) return re.error();
    all.push_back(*re);
    terms.push_back({std::move(re).value(), v});
  }
  anyPattern any(all, std::move(hints));
  paragraphRule::selectFunc select = any.selector();
  std::optional<paragraphRule::literals> gate = any.gate();
  std::string message = f.Message;
  bool autofix = f.Autofix;
  auto check = [terms = std::move(terms), any = std::move(any), message,
                autofix](const chapter::Paragraph& p) {
    std::vector<Diagnostic> out;
    std::vector<size_t> maybe;
    any.candidates(p.Text, maybe);
    if (maybe.empty()) return out;
    for (size_t i : maybe) {
      const term& t = terms[i];
      forEachGroup(p.Text, t.re, 0, [&](const groupHit& h) {
        if (h.text == t.correct) return;
        const base::ByteSpan& b = h.groups[0];
        if (insideLiteral(p.Text, b.start, b.end)) return;
        // A name in capitals beside another word in capitals is part of a
        // title set in capitals ("DEBIAN POLICY").
        if (allUpper(h.text) && (allUpper(wordBeside(p.Text, b.start, b.end, false)) ||
                                 allUpper(wordBeside(p.Text, b.start, b.end, true)))) {
          return;
        }
        // Written all in lower case, the word may be a common noun ("rock
        // python", "java beans") or the command: only a chapter that writes
        // the name as listed shows it means the product.
        if (allLower(h.text) && !chapterWrites(t.correct)) return;
        Diagnostic d;
        d.Span = h.span;
        d.Message = base::Sprintf("%s Write %q, not %q.", message, t.correct, h.text);
        if (autofix) d.Fix = Fix{std::string(h.text), t.correct};
        out.push_back(std::move(d));
      });
    }
    return out;
  };
  return std::unique_ptr<Rule>(std::make_unique<paragraphRule>(meta(f), std::move(check), std::move(select), std::move(gate)));
}

}  // namespace rules::caps
