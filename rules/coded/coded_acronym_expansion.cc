// tovrel.doc.acronym-expansion: an acronym used in three or more prose
// paragraphs is expanded somewhere in the chapter.
#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"
#include "rules/internal/run.h"
#include "rules/match.h"

namespace rules {

namespace {

const base::Regex& acronymPattern() {
  static const base::Regex re = base::Regex::MustCompile("\\b[A-Z]{3,6}\\b");
  return re;
}

using wordSet = std::unordered_set<std::string_view>;

// Acronyms every Tovrel reader holds.
const wordSet& wellKnownAcronyms() {
  static const wordSet s = {
      "API",  "URL",  "URI",  "HTTP", "HTTPS", "HTML", "CSS", "XML",  "JSON", "YAML", "SQL",
      "CSV",  "PDF",  "USB",  "RAM",  "CPU",   "GPU",  "SSD", "DNS",  "TCP",  "UDP",  "SSH",
      "TLS",  "SSL",  "REST", "IDE",  "CLI",   "GUI",  "SDK", "FAQ",  "ISO",  "LAN",  "WAN",
      "VPN",  "ASCII", "UTF", "NOTE", "TIP",   "IBM",  "SAP", "AWS",  "GCP",  "JIRA", "IEEE",
      "NASA", "MIT",  "BBC",  "NHS",  "ARM",   "AMD",  "IKEA", "SAS", "EMC",
  };
  return s;
}

// Capitalised words of code and English that are not acronyms.
const wordSet& capsCodeWords() {
  static const wordSet s = {
      "ADD",    "ALL",   "AND",    "ANY",    "ALTER", "BUT",   "CAN",   "COMMIT", "COPY",   "CREATE",
      "DATE",   "DELETE", "DESC",  "DROP",   "EVEN",  "EXISTS", "FOR",  "FORMAT", "FROM",   "GET",
      "GROUP",  "HASH",  "INDEX",  "INSERT", "INTO",  "JOIN",  "LESS",  "LIKE",   "LIMIT",  "LIST",
      "NEW",    "NOT",   "NULL",   "ONLY",   "ORDER", "POST",  "PUT",   "RUN",    "SELECT", "SET",
      "TABLE",  "TEXT",  "THE",    "UNIQUE", "UPDATE", "USE",  "VALUES", "WHERE", "WITH",
  };
  return s;
}

bool romanNumeral(std::string_view t) {
  for (char c : t) {
    if (std::string_view("CDILMVX").find(c) == std::string_view::npos) return false;
  }
  return true;
}

// "(" right before the acronym, or one right after it past any blanks:
// "Domain Name Service (DNS)" and "DNS (Domain Name Service)".
bool expansionAround(std::string_view text, size_t s, size_t e) {
  if (s > 0 && text[s - 1] == '(') return true;
  while (e < text.size() && text[e] == ' ') ++e;
  return e < text.size() && text[e] == '(';
}

bool overlapsProtected(const chapter::Paragraph& p, const chapter::Span& s) {
  for (const chapter::Span& q : p.Protected) {
    if (q.Overlaps(s)) return true;
  }
  return false;
}

// The ASCII words of `text` in [from, to) bytes, lower-cased, as `add`
// takes them: maximal runs of letters that no letter, digit or underscore
// joins to more. `shouted` says whether the run is all capitals.
template <typename F>
void asciiWords(std::string_view text, size_t from, size_t to, F add) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto joins = [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_'; };
  for (size_t i = from; i < to;) {
    if (!letter(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    bool caps = true;
    while (j < to && letter(text[j])) caps = caps && !(text[j] >= 'a' && text[j] <= 'z'), ++j;
    const bool bounded = (i == 0 || !joins(text[i - 1])) && (j == text.size() || !joins(text[j]));
    if (bounded) add(base::unicode::ToLower(text.substr(i, j - i)), caps);
    i = j;
  }
}

// What shows that a run of capitals is not an acronym to expand: the words
// the chapter's prose writes in lower or title case ("Debian", "policy"),
// so "DEBIAN POLICY" is those words set in capitals; and the lower-case
// words of its code and links ("grub-install", "www.gnu.org"), the program
// or project the capitals name.
struct plainWords {
  std::unordered_set<std::string> prose, code;
};

plainWords plainWordsOf(const chapter::Chapter& ch) {
  plainWords w;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (p.Text.empty()) continue;
    const std::string_view t = p.Text;
    if (p.Tag == "CODE" || !p.Editable) {
      asciiWords(t, 0, t.size(), [&](std::string x, bool caps) {
        if (!caps) w.code.insert(std::move(x));
      });
      continue;
    }
    // Byte ranges of the protected spans, in order, and the prose between.
    std::vector<std::pair<size_t, size_t>> prot;
    std::vector<size_t> at;  // the byte offset of each code point, and the end
    for (size_t i = 0; i < t.size(); i += base::utf8::DecodeAt(t, i).size) at.push_back(i);
    at.push_back(t.size());
    for (const chapter::Span& s : p.Protected) {
      const size_t a = at[size_t(std::clamp<int64_t>(s.Start, 0, int64_t(at.size() - 1)))];
      const size_t b = at[size_t(std::clamp<int64_t>(s.End, 0, int64_t(at.size() - 1)))];
      if (a < b) prot.push_back({a, b});
    }
    std::sort(prot.begin(), prot.end());
    size_t from = 0;
    for (const auto& [a, b] : prot) {
      if (a > from) {
        asciiWords(t, from, a, [&](std::string x, bool caps) {
          if (!caps) w.prose.insert(std::move(x));
        });
      }
      asciiWords(t, a, b, [&](std::string x, bool caps) {
        if (!caps) w.code.insert(std::move(x));
      });
      from = std::max(from, b);
    }
    if (p.Tag != "P") continue;
    asciiWords(t, from, t.size(), [&](std::string x, bool caps) {
      if (!caps) w.prose.insert(std::move(x));
    });
  }
  return w;
}

struct first {
  int64_t pid = 0;
  chapter::Span span;
  int paras = 0;
  bool expanded = false;
};

class acronymExpansionRule : public documentRule {
 public:
  explicit acronymExpansionRule(std::vector<std::string> known)
      : documentRule({
            .id = "tovrel.doc.acronym-expansion",
            .severity = kAdvice,
            .scope = kScopeZoror,
            .autofix = false,
            .message = "This acronym is used repeatedly but never expanded. Give the full form at first use: "
                       "\"Full Form (ACRONYM)\".",
            .styleRef = "COMMENT_ANALYSIS taxonomy: content-ask",
            .docs = "Full-form asks are 1.1% of all mined editor comments. An alphabetic acronym of three to six "
                    "capitals that appears in three or more prose paragraphs, with no parenthetical expansion "
                    "anywhere in the chapter, is reported at its first use.\n\n"
                    "Acronyms every Tovrel reader holds, tokens of the chapter's code or inline code, Roman "
                    "numerals and capitalised English words are exempt; the profile option \"acronyms-known\" "
                    "(a comma-separated list) extends the exemptions.\n\n"
                    "Capitals that spell a word the chapter's prose writes in lower or title case are that "
                    "word shouted or set as a title (\"DEBIAN POLICY\"), and capitals that the chapter's code "
                    "or links write in lower case (\"grub-install\", \"www.gnu.org\") name a program or a "
                    "project: neither is an acronym to expand.",
        }),
        known_(std::move(known)) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    // Tokens of the chapter's code: in listings and other uneditable
    // paragraphs every match, elsewhere only matches inside inline code.
    std::unordered_set<std::string> codeTokens;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      const bool code = p.Tag == "CODE" || !p.Editable;
      if (!code && p.Protected.empty()) continue;
      runeCounter rc(p.Text);
      for (const base::ByteSpan& m : acronymPattern().FindAll(p.Text)) {
        if (!code && !overlapsProtected(p, {rc.at(m.start), rc.at(m.end)})) continue;
        codeTokens.emplace(p.Text.substr(m.start, m.size()));
      }
    }
    std::map<std::string, first> seen;  // in ascending byte order
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty()) continue;
      std::unordered_set<std::string_view> counted;
      runeCounter rc(p.Text);
      for (const base::ByteSpan& m : acronymPattern().FindAll(p.Text)) {
        const std::string_view t = std::string_view(p.Text).substr(m.start, m.size());
        if (exempt(t) || codeTokens.count(std::string(t))) continue;
        const chapter::Span s{rc.at(m.start), rc.at(m.end)};
        if (insidePlaceholder(p.Text, s)) continue;
        if (expansionAround(p.Text, m.start, m.end)) {
          seen[std::string(t)].expanded = true;
          continue;
        }
        if (!p.Editable || p.Tag != "P" || overlapsProtected(p, s)) continue;
        auto [it, fresh] = seen.try_emplace(std::string(t));
        first& f = it->second;
        if (f.paras == 0) {
          f.pid = p.Pid;
          f.span = s;
        }
        if (counted.insert(t).second) ++f.paras;
      }
    }
    std::vector<Diagnostic> out;
    std::optional<plainWords> plain;  // only once an acronym would be reported
    for (const auto& [t, f] : seen) {
      if (f.paras <= 2 || f.expanded) continue;
      if (!plain) plain = plainWordsOf(ch);
      const std::string lower = base::unicode::ToLower(t);
      if (plain->prose.count(lower) || plain->code.count(lower)) continue;
      Diagnostic d;
      d.Pid = f.pid;
      d.Span = f.span;
      out.push_back(std::move(d));
    }
    return out;
  }

 private:
  bool exempt(std::string_view t) const {
    if (wellKnownAcronyms().count(t) || capsCodeWords().count(t) || romanNumeral(t)) return true;
    for (const std::string& k : known_) {
      if (base::unicode::EqualFold(k, t)) return true;
    }
    return false;
  }

  std::vector<std::string> known_;
};

// The option "acronyms-known" as a list, each entry trimmed.
std::unique_ptr<Rule> make(const optionsView& o) {
  return std::make_unique<acronymExpansionRule>(o.list("acronyms-known"));
}

}  // namespace

void register_coded_acronym_expansion(codedRegistry& r) { r.add({42, "tovrel.doc.acronym-expansion", &make}); }

}  // namespace rules
