// Five report-only rules whose findings anchor a query to the author or to
// production: a run-in quotation long enough for a block extract
// (cmos.doc.block-quote), a sentence opening on a code token
// (cmos.advice.symbol-start), an identifier typed as prose
// (tovrel.doc.identifier-style), caption numbers out of sequence
// (tovrel.doc.figure-sequence) and author placeholders left in the text
// (tovrel.doc.placeholder).
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/format.h"
#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/sentence_end.h"
#include "rules/internal/capitals.h"
#include "rules/internal/registry.h"
#include "rules/match.h"
#include "rules/rule.h"

namespace rules {

namespace {

const base::Regex& captionNumberPattern() {
  static const base::Regex re = base::Regex::MustCompile("(?i)^\\s*(figure|table)\\s+(\\d+)\\.(\\d+)");
  return re;
}

const base::Regex& placeholderPattern() {
  static const base::Regex re =
      base::Regex::MustCompile("\\b(TODO|TBD|FIXME|XXX|TK)\\b[:.]?|\\blorem ipsum\\b|\\?\\?\\?");
  return re;
}

Meta queryMeta(std::string id, std::string type, std::string_view severity, std::string_view scope) {
  Meta m;
  m.ID = std::move(id);
  m.Type = std::move(type);
  m.Severity = std::string(severity);
  m.Scope = std::string(scope);
  m.Autofix = false;
  return m;
}

// --- block quote ------------------------------------------------------------

bool opensQuote(std::string_view t) { return t.starts_with('"') || t.starts_with("\u201C"); }

// A closing mark followed later by an opening one: the quotation stops for
// the words of its speaker and goes on.
bool attributed(std::string_view t) {
  const size_t close = t.find("\u201D");
  if (close == std::string_view::npos || close + 3 >= t.size()) return false;
  return t.find("\u201C", close) != std::string_view::npos;
}

// Whether the body paragraph before or after `i` (empty ones passed over)
// opens with a quotation mark too, a conversation; or the one before ends
// on a dash, a speaker breaking in ("and then added–"), which no
// extract's lead-in does.
bool speechNear(const std::vector<chapter::Paragraph>& ps, size_t i) {
  auto opensAt = [&](size_t j) {
    std::string_view t = base::unicode::TrimSpace(ps[j].Text);
    return ps[j].Tag == "P" && opensQuote(t);
  };
  for (size_t j = i; j-- > 0;) {
    const std::string_view t = base::unicode::TrimSpace(ps[j].Text);
    if (t.empty()) continue;
    if (opensAt(j) || t.ends_with("\u2013") || t.ends_with("\u2014") || t.ends_with("--")) return true;
    break;
  }
  for (size_t j = i + 1; j < ps.size(); ++j) {
    if (base::unicode::TrimSpace(ps[j].Text).empty()) continue;
    return opensAt(j);
  }
  return false;
}

class blockQuoteThresholdRule : public Rule {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    const std::vector<chapter::Paragraph>& ps = ch.Paragraphs;
    for (size_t i = 0; i < ps.size(); ++i) {
      const chapter::Paragraph& p = ps[i];
      if (p.Text.empty() || !p.Editable || p.Tag != "P") continue;
      std::string_view t = base::unicode::TrimSpace(p.Text);
      if (t.size() <= 1) continue;
      if (!opensQuote(t) || !(t.ends_with('"') || t.ends_with("\u201D"))) continue;
      // Dialogue is no extract: a speech broken by its speaker's name
      // ("\u201C...,\u201D said she. \u201C...\u201D") or one of a run of speeches.
      if (attributed(t) || speechNear(ps, i)) continue;
      const std::u32string r = base::utf8::Decode(t);
      size_t words = 0;
      bool in = false;
      for (char32_t c : r) {
        bool space = base::unicode::IsSpace(c);
        if (!space && !in) ++words;
        in = !space;
      }
      if (words < 80) continue;
      Diagnostic d;
      d.Pid = p.Pid;
      d.Span = {0, static_cast<int64_t>(base::utf8::Count(p.Text))};
      out.push_back(std::move(d));
    }
    return out;
  }

  std::string ID() const override { return "cmos.doc.block-quote"; }

  rules::Meta Meta() const override {
    rules::Meta m = queryMeta(ID(), "paragraph", kAdvice, kScopeZoror);
    m.Message =
        "This quotation is long enough for a block extract. Run-in quotation marks suit a sentence, not a "
        "passage.";
    m.StyleRef = "CMOS 17 \u00A713.9\u201313.11";
    m.Docs =
        "Chicago's threshold is roughly a hundred words, or any quotation of more than one paragraph, or "
        "quoted material that needs its own formatting. The rule reports a body paragraph that opens and "
        "closes with a quotation mark and runs to eighty words or more, unless it is dialogue: a speech "
        "broken by its speaker's words, one of a run of paragraphs that open with quotation marks, or one "
        "after a paragraph that ends on a dash, as its speaker breaks in.\n\n"
        "Setting the passage as an extract is a production decision, so the finding anchors an author "
        "comment rather than an edit.";
    return m;
  }
};

// --- symbol start -------------------------------------------------------------

// Whether a protected span that opens a sentence reads as a code token:
// not a footnote or citation mark ("[12]", "[Knuth]", "3)"), and not the
// name of a thing or a title, which open on a capital and a lower-case
// letter ("PostgreSQL", "Section 3.0", "The Debian archive") and hold no
// mark of code.
// A navigation line: three or more titles joined by " > " ("Apache > HTTP
// Server > Documentation"), each opening on a capital or a digit and
// holding only words, numbers and the marks of a title.
bool breadcrumb(std::u32string_view t) {
  size_t items = 0;
  for (;;) {
    const size_t sep = t.find(U" > ");
    const std::u32string_view item = t.substr(0, sep);
    if (item.empty() || !((item[0] >= U'A' && item[0] <= U'Z') || (item[0] >= U'0' && item[0] <= U'9'))) {
      return false;
    }
    for (char32_t c : item) {
      if (!base::unicode::IsLetter(c) && !base::unicode::IsDigit(c) &&
          std::u32string_view(U" .-/&',").find(c) == std::u32string_view::npos) {
        return false;
      }
    }
    ++items;
    if (sep == std::u32string_view::npos) break;
    t.remove_prefix(sep + 3);
  }
  return items >= 3;
}

bool readsAsCode(std::u32string_view t) {
  while (!t.empty() && t.back() == U' ') t.remove_suffix(1);
  if (breadcrumb(t)) return false;
  if (t.size() >= 2 && t.front() == U'[' && t.back() == U']') return false;
  size_t digits = 0;
  while (digits < t.size() && t[digits] >= U'0' && t[digits] <= U'9') ++digits;
  if (digits > 0 && (digits == t.size() || (digits + 1 == t.size() && (t.back() == U')' || t.back() == U'.')))) {
    return false;
  }
  if (t.size() >= 2 && t[0] >= U'A' && t[0] <= U'Z' && t[1] >= U'a' && t[1] <= U'z') {
    for (char32_t c : t) {
      if (std::u32string_view(U"_/\\=<>{}()[]@#$%^*|~`;:+&").find(c) != std::u32string_view::npos) return true;
    }
    return false;
  }
  return true;
}

class sentenceSymbolStartRule : public Rule, public ProtectedAware {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      // A table cell holds a label or a value, not a sentence.
      if (p.Text.empty() || !p.Editable || p.Tag != "P" || p.List || p.InTable() || p.Protected.empty()) continue;
      const std::u32string r = base::utf8::Decode(p.Text);
      const int64_t n = static_cast<int64_t>(r.size());
      for (const chapter::Span& s : p.Protected) {
        // Only spans that lie inside the text: a chapter built in code may
        // carry any numbers.
        if (s.Start < 0 || s.Start >= s.End || s.End >= n) continue;
        bool alnum = false;
        for (int64_t i = s.Start; i < s.End && !alnum; ++i) {
          char32_t c = r[size_t(i)];
          alnum = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
        }
        if (!alnum || !readsAsCode(std::u32string_view(r).substr(size_t(s.Start), size_t(s.Len())))) continue;
        bool opens = s.Start == 0;
        if (!opens && s.Start > 1 && r[size_t(s.Start - 1)] == U' ') {
          char32_t end = r[size_t(s.Start - 2)];
          opens = end == U'.' || end == U'!' || end == U'?';
          // The stop of an abbreviation that leads what follows ("(e.g.
          // postfix | sendmail)") ends no sentence.
          if (opens && end == U'.') {
            size_t from = size_t(s.Start - 2);
            while (from > 0 && r[from - 1] != U' ') --from;
            const std::string token = base::utf8::Encode(std::u32string_view(r).substr(from, size_t(s.Start - 1) - from));
            opens = !chapter::EndsWithAbbreviation(token);
          }
        }
        if (!opens) continue;
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = {s.Start, s.End};
        out.push_back(std::move(d));
      }
    }
    return out;
  }

  std::string ID() const override { return "cmos.advice.symbol-start"; }

  rules::Meta Meta() const override {
    rules::Meta m = queryMeta(ID(), "paragraph", kAdvice, kScopeZoror);
    m.Message =
        "This sentence opens on a bare code identifier. Give it a word of apposition: \"The element "
        "arr[0]\u2026\", \"The flag --dry-run\u2026\".";
    m.StyleRef = "CMOS 17 \u00A712.7";
    m.Docs =
        "A sentence should not begin with a mathematical symbol or code token, because the reader cannot "
        "tell where the previous sentence ended. The rule reports a protected code span at the very start "
        "of a prose paragraph or right after a sentence break.\n\n"
        "List items are exempt: a step opening on its command is the house shape. So are table cells, "
        "footnote and citation marks (\"[12]\"), and names and titles that open on a capital and a "
        "lower-case letter (\"PostgreSQL\", \"Section 3.0\"), which the reader reads as words, and a "
        "navigation line of titles joined by \" > \" (\"Home > Guides > Install\").";
    return m;
  }
};

// --- identifier style ----------------------------------------------------------

class identifierStyleRule : public Rule, public DocumentScoped, public ProtectedAware {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::unordered_set<std::string> seen;
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!p.Editable || p.CodeShaped.empty()) continue;
      if (p.Tag != "P" && p.Tag != "INFOBOX" && p.Tag != "CAPTION") continue;
      for (const chapter::Span& s : p.CodeShaped) {
        std::string t(base::unicode::TrimSpace(p.Slice(s)));
        if (t.empty() || !seen.insert(t).second) continue;
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = s;
        d.Message = "\"" + t + "\" is typed as prose. House style sets identifiers in the code character style.";
        out.push_back(std::move(d));
      }
    }
    return out;
  }

  std::string ID() const override { return "tovrel.doc.identifier-style"; }

  rules::Meta Meta() const override {
    rules::Meta m = queryMeta(ID(), "document", kAdvice, kScopeZoror);
    m.Message =
        "This identifier is typed as prose. House style sets identifiers in the code character style, which "
        "is a production step: this tool can remove formatting but not apply it.";
    m.StyleRef = "STYLE_ANALYSIS \u00A74 Formatting";
    m.Docs =
        "An identifier in a sentence \u2014 a function, a path, a flag, a dotted call \u2014 carries the code "
        "character style. The check reads the spans that extraction marks as code-shaped but unformatted.\n\n"
        "It is advice without a fix, because the repair is character formatting, and it reports each "
        "distinct token once per document, at its first occurrence.";
    return m;
  }
};

// --- figure sequence -------------------------------------------------------------

class figureSequenceRule : public Rule, public DocumentScoped {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    struct last {
      std::string part;  // the chapter part of the caption that set it
      int64_t number = 0;
    };
    std::map<std::string, last> seen;
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty() || p.Tag != "CAPTION") continue;
      std::optional<std::vector<base::ByteSpan>> g = captionNumberPattern().FindSubmatch(p.Text);
      if (!g) continue;
      std::string_view text = p.Text;
      const std::string kind = base::unicode::ToLower(text.substr((*g)[1].start, (*g)[1].size()));
      const std::string part(text.substr((*g)[2].start, (*g)[2].size()));
      std::string_view digits = text.substr((*g)[3].start, (*g)[3].size());
      int64_t number = 0;
      auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
      if (ec != std::errc() || ptr != digits.data() + digits.size()) continue;
      std::string message;
      auto it = seen.find(kind);
      if (it != seen.end()) {
        const int64_t c = it->second.number;
        if (part != it->second.part && number == 1) {
          // A new chapter part numbered from 1 again: a whole-book file.
        } else if (number == c) {
          message = base::Sprintf("Two %ss carry number %s.%d.", kind, part, number);
        } else if (c == std::numeric_limits<int64_t>::max() || number != c + 1) {
          std::string upper = kind;
          upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
          message = base::Sprintf("%s numbering jumps from %s.%d to %s.%d.", upper, part, c, part, number);
        }
      } else if (number > 1) {
        message = base::Sprintf("The first %s in the chapter is numbered %s.%d.", kind, part, number);
      }
      seen[kind] = {part, number};
      if (message.empty()) continue;
      runeCounter rc(text);
      Diagnostic d;
      d.Pid = p.Pid;
      d.Span = {rc.at((*g)[0].start), rc.at((*g)[0].end)};
      d.Message = std::move(message);
      out.push_back(std::move(d));
    }
    return out;
  }

  std::string ID() const override { return "tovrel.doc.figure-sequence"; }

  rules::Meta Meta() const override {
    rules::Meta m = queryMeta(ID(), "document", kWarning, kScopeAll);
    m.Message = "The figure numbering breaks here.";
    m.StyleRef = "COMMENT_ANALYSIS taxonomy: numbering";
    m.Why = "Report-only: renumbering is the author's call, so this anchors a query.";
    m.Docs =
        "Figures and tables are numbered in sequence within the chapter. A deleted figure leaves a gap and "
        "an inserted one repeats a number, and either misdirects every later cross-reference.\n\n"
        "No fix is offered, because renumbering is the author's decision. A caption that starts a new "
        "chapter part at number 1 starts a new sequence, as in a file holding a whole book.";
    return m;
  }
};

// --- placeholder -------------------------------------------------------------------

class placeholderRule : public Rule {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty() || !p.Editable) continue;
      runeCounter rc(p.Text);
      for (const base::ByteSpan& m : placeholderPattern().FindAll(p.Text)) {
        // "???" stands alone: "What???" in dialogue is punctuation.
        if (p.Text[m.start] == '?' && m.start > 0) {
          const size_t before = m.start - 1;
          const char b = p.Text[before];
          if (b != ' ' && b != '\t' && b != '\n') continue;
        }
        // "TK" after a surname is a person's initials ("Smith TK, Jones
        // AB. 2019."), and a word of a quoted section name is the name's.
        if (p.Text[m.start] >= 'A' && p.Text[m.start] <= 'Z') {
          size_t wordEnd = m.start;
          while (wordEnd < m.end && p.Text[wordEnd] >= 'A' && p.Text[wordEnd] <= 'Z') ++wordEnd;
          if (readsAsInitials(p.Text, m.start, wordEnd) || insideQuotedSectionName(p.Text, m.start, wordEnd)) {
            continue;
          }
        }
        chapter::Span s{rc.at(m.start), rc.at(m.end)};
        if (p.IsProtected(s)) continue;
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = s;
        out.push_back(std::move(d));
      }
    }
    return out;
  }

  std::string ID() const override { return "tovrel.doc.placeholder"; }

  rules::Meta Meta() const override {
    rules::Meta m = queryMeta(ID(), "paragraph", kError, kScopeAll);
    m.Message = "An author placeholder is still in the text.";
    m.StyleRef = "COMMENT_ANALYSIS taxonomy: completeness";
    m.Why = "Report-only: only the author can supply what the placeholder stands for.";
    m.Docs =
        "Author placeholders \u2014 TODO, TBD, TK, FIXME, XXX, lorem ipsum, and a \"???\" standing on its "
        "own \u2014 mark text the author still owes. Only the author can supply what they stand for, so "
        "the finding is an error without a fix. Initials after a surname in a reference (\"Smith TK\") "
        "and the words of a quoted section name are not placeholders.";
    return m;
  }
};

template <typename R>
std::unique_ptr<Rule> make(const optionsView&) {
  return std::make_unique<R>();
}

}  // namespace

void register_coded_queries(codedRegistry& r) {
  r.add({16, "cmos.doc.block-quote", &make<blockQuoteThresholdRule>});
  r.add({17, "cmos.advice.symbol-start", &make<sentenceSymbolStartRule>});
  r.add({38, "tovrel.doc.identifier-style", &make<identifierStyleRule>});
  r.add({43, "tovrel.doc.figure-sequence", &make<figureSequenceRule>});
  r.add({44, "tovrel.doc.placeholder", &make<placeholderRule>});
}

}  // namespace rules
