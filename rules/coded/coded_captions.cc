// The caption rules: the separator between a caption's number and its text
// (tovrel.mech.caption-separator), its final full stop
// (tovrel.mech.caption-stop), a table title written as a claim
// (cmos.doc.table-title-shape), a chapter mixing caption casings
// (cmos.doc.caption-case) and capitalized column heads
// (cmos.doc.column-head-caps). All read captions through one parser.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/classify.h"
#include "chapter/sentence_end.h"
#include "rules/internal/captions.h"
#include "rules/internal/registry.h"
#include "rules/rule.h"

namespace rules {

namespace {

using captions::captionParts;
using captions::isCaptionPara;
using captions::parseCaption;

constexpr std::string_view kHouseRuling = "House ruling 2026-08-25 (editorial team)";

int64_t runeCount(std::string_view s) { return static_cast<int64_t>(base::utf8::Count(s)); }

Meta baseMeta(std::string id, std::string type, std::string_view severity, bool autofix) {
  Meta m;
  m.ID = std::move(id);
  m.Type = std::move(type);
  m.Severity = std::string(severity);
  m.Scope = std::string(kScopeAll);
  m.Autofix = autofix;
  return m;
}

// Whether the paragraph's own style is a caption style. The tag "CAPTION"
// alone proves nothing: extraction also gives it to a body paragraph
// whose shape reads as a caption ("Figure 5-2 shows the flow.").
bool captionStyled(const chapter::Paragraph& p) {
  return p.Tag == "CAPTION" && docx::ClassifyStyle(p.Style).kind == "caption";
}

// The evidence that a paragraph is a caption, which a caption fix needs:
// its own caption style, or a separator after the label and a body that
// is no sentence: it does not end with a full stop, or it does not read as
// a clause. A body paragraph that opens on a reference ("Table 4. Lists of
// options are shown.") is otherwise taken for a caption, and only a person
// can tell.
bool provenCaption(const chapter::Paragraph& p, const captionParts& c) {
  if (captionStyled(p)) return true;
  if (c.sep == 0) return false;
  return !base::unicode::TrimSpace(c.body).ends_with('.') || !captions::readsAsSentence(c.body);
}

// A dash and a digit after the label may continue the number ("Table 4 -
// 1 lists", "Figure 3 -2 Results"): the separator cannot be told from the
// number, so no repair is offered. After a period or a colon a digit opens
// the body ("Table 4.1. 3 important files").
bool numberMayGoOn(const captionParts& c) {
  auto dash = [](char32_t r) { return r == U'-' || r == U'\u2013' || r == U'\u2212'; };
  const char32_t first = base::utf8::DecodeAt(c.body, 0).rune;
  const bool digit = first >= U'0' && first <= U'9';
  if (c.sep == 0) return digit || dash(first);
  return dash(c.sep) && digit;
}

// --- caption separator ------------------------------------------------------

class captionSeparatorRule : public Rule, public DocumentScoped {
 public:
  explicit captionSeparatorRule(std::string book) : book_(std::move(book)) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    struct kept {
      int64_t pid;
      captionParts c;
      bool proven;
    };
    std::vector<kept> caps;
    int colons = 0, dashes = 0;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!isCaptionPara(p)) continue;
      std::optional<captionParts> c = parseCaption(p.Text);
      if (!c) continue;
      if (c->sep == U':') ++colons;
      if (c->sep == U'\u2013') ++dashes;
      const bool proven = provenCaption(p, *c);
      caps.push_back({p.Pid, std::move(*c), proven});
    }
    bool colon = book_ == "colon" || (book_ != "endash" && colons > dashes);
    std::vector<Diagnostic> out;
    for (const kept& k : caps) {
      const captionParts& c = k.c;
      if (c.sep == U'\u2014') continue;  // the em-dash rule's
      if (c.sep == 0) {
        char32_t first = base::utf8::DecodeAt(c.body, 0).rune;
        if (base::unicode::IsLower(first)) continue;  // a sentence opening on a figure reference
      }
      const std::string wanted = c.label + (colon ? ": " : " \u2013 ");
      if (c.rawPrefix == wanted) continue;
      const std::string firstWord = c.body.substr(0, c.body.find(' '));
      Diagnostic d;
      d.Pid = k.pid;
      d.Span = {c.labelStart, c.bodyStart + runeCount(firstWord)};
      rules::Fix f{c.rawPrefix + firstWord, wanted + firstWord};
      if (numberMayGoOn(c)) {
        // reported, with nothing to apply
      } else if (k.proven) {
        d.Fix = std::move(f);
      } else {
        d.Suggest = std::move(f);
      }
      out.push_back(std::move(d));
    }
    return out;
  }

  std::string ID() const override { return "tovrel.mech.caption-separator"; }

  rules::Meta Meta() const override {
    rules::Meta m = baseMeta(ID(), "document", kWarning, true);
    m.Message =
        "A caption separates its number from its text with a spaced en dash \u2014 \"Figure 7.1 \u2013 "
        "Caption\" \u2014 or a colon, one style per book. A period after the number is never the format.";
    m.StyleRef = std::string(kHouseRuling);
    m.Why =
        "The caption format is \"Figure/Table N.N \u2013 Caption\"; a colon is also acceptable, but "
        "whichever the book uses it uses everywhere, and a period after the number is wrong in both styles.";
    m.Docs =
        "Captions follow the house template \"Figure/Table [Chapter].[Number] \u2013 [Caption]\": the label "
        "and its number, a spaced en dash, and the caption text. A colon after the number (\"Figure 7.1: "
        "Caption\") is the one accepted alternative, and a book uses one style throughout: the per-book "
        "decision \"caption-separator\" names it, and without one the chapter's dominant style is learned "
        "from its en-dash and colon captions, the en dash winning a tie.\n\n"
        "The rule repairs a period after the number, a bare hyphen, a missing separator, wrong spacing and "
        "the minority style. Its fix covers the label through the first word of the caption text. A "
        "hyphen or en dash between digits belongs to the number (\"Table 3-2\"), not to the separator. Em "
        "dashes are left to tovrel.mech.em-dash.\n\n"
        "The repair is applied mechanically only to a proven caption: a paragraph in its own caption style, or "
        "one whose label is followed by a separator and a body that is no sentence (it has no final "
        "full stop, or it does not read as a clause). "
        "Elsewhere it is suggested, and where the text after the separator opens on a digit or a dash "
        "(\"Figure 3 -2 Results\"), so that the number may go on, it is reported with no repair.";
    return m;
  }

 private:
  std::string book_;
};

std::unique_ptr<Rule> makeCaptionSeparator(const optionsView& o) {
  return std::make_unique<captionSeparatorRule>(o.text("book-caption-separator"));
}

// --- caption stop -------------------------------------------------------------

constexpr std::string_view kStopExceptions[] = {"etc.", "e.g.", "i.e.", "et al.", "vs.", "no."};

class captionStopRule : public Rule {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!isCaptionPara(p) || !p.Text.ends_with('.')) continue;
      std::optional<captionParts> c = parseCaption(p.Text);
      const std::string lower = base::unicode::ToLower(p.Text);
      bool excepted = false;
      for (std::string_view e : kStopExceptions) excepted = excepted || lower.ends_with(e);
      // The period of "Acme Inc." or "U.S." is the word's own.
      if (excepted || chapter::EndsWithAbbreviation(p.Text)) continue;
      std::u32string r = base::utf8::Decode(p.Text);
      size_t n = r.size();
      while (n > 0 && (r[n - 1] == U' ' || r[n - 1] == U'\t')) --n;
      if (n < 2 || r[n - 1] != U'.' || !captions::isWordRune(r[n - 2])) continue;
      size_t e = n - 1, s = e;
      while (s > 0 && captions::isWordRune(r[s - 1])) --s;
      if (s == e) continue;
      const std::string word = base::utf8::Encode(std::u32string_view(r).substr(s, e - s));
      Diagnostic d;
      d.Pid = p.Pid;
      d.Span = {static_cast<int64_t>(s), static_cast<int64_t>(e + 1)};
      rules::Fix f{word + ".", word};
      // A caption style proves the caption; in a body paragraph the label
      // must be followed by a separator that is not part of the number. A
      // caption of two sentences keeps its stops: taking off the last
      // would leave the first alone with one.
      const bool sentences = captions::countSentences(c ? std::string_view(c->body) : std::string_view(p.Text)) > 1;
      if (!sentences && (captionStyled(p) || (c && provenCaption(p, *c) && !numberMayGoOn(*c)))) {
        d.Fix = std::move(f);
      } else {
        d.Suggest = std::move(f);
      }
      out.push_back(std::move(d));
    }
    return out;
  }

  std::string ID() const override { return "tovrel.mech.caption-stop"; }

  rules::Meta Meta() const override {
    rules::Meta m = baseMeta(ID(), "paragraph", kWarning, true);
    m.Message = "A caption does not end with a full stop. Drop the terminal period.";
    m.StyleRef = std::string(kHouseRuling);
    m.Docs =
        "A figure or table caption carries no terminal punctuation: the caption is a label, not a "
        "sentence, and the full stop comes off even when the caption reads as one. "
        "The fix covers the caption's last word and its period. Ellipses, abbreviations and initialisms "
        "(\"etc.\", \"Acme Inc.\", \"U.S.\"), a period inside closing quotation marks and a period of a "
        "code-formatted token survive, as do question and exclamation marks. The period is taken off "
        "mechanically only in a proven caption (the paragraph's own caption style, or a separator and a "
        "body that does not read as a sentence); a paragraph such as \"Table 4 - 1 lists the options.\" "
        "may be a sentence, and a body paragraph that only reads as a caption (\"Figure 5-2 shows the "
        "flow.\") is no proven one, so there the change is suggested. A caption of two sentences keeps "
        "its stops, and the change is suggested there too.";
    return m;
  }
};

std::unique_ptr<Rule> makeCaptionStop(const optionsView&) { return std::make_unique<captionStopRule>(); }

// --- table title shape ----------------------------------------------------------

class tableTitleSentenceRule : public Rule {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!isCaptionPara(p)) continue;
      std::optional<captionParts> c = parseCaption(p.Text);
      if (!c || !base::unicode::ToLower(c->label).starts_with("table")) continue;
      if (!captions::readsAsSentence(c->body)) continue;
      Diagnostic d;
      d.Pid = p.Pid;
      d.Span = {c->bodyStart, runeCount(p.Text)};
      out.push_back(std::move(d));
    }
    return out;
  }

  std::string ID() const override { return "cmos.doc.table-title-shape"; }

  rules::Meta Meta() const override {
    rules::Meta m = baseMeta(ID(), "paragraph", kAdvice, false);
    m.Message =
        "A table title is a noun phrase naming the data \u2014 \"Latency by load level\" \u2014 not a "
        "sentence making a claim about it.";
    m.StyleRef = "CMOS 17 \u00A73.54";
    m.Why = "The claim belongs in prose; the title names what the table holds.";
    m.Docs =
        "A table title names what the table holds; a claim about the data belongs in the prose that cites "
        "the table.\n\n"
        "The body of a table caption is read with the clause test of tovrel.doc.cell-punctuation: three or "
        "more words, one of them a known verb form. The finding is advice, since a full-sentence title is "
        "the author's call.";
    return m;
  }
};

std::unique_ptr<Rule> makeTableTitleShape(const optionsView&) {
  return std::make_unique<tableTitleSentenceRule>();
}

// --- caption case ---------------------------------------------------------------

constexpr std::u32string_view kWordTrim = U",.;:()\"'\u201C\u201D";

class captionCaseConsistencyRule : public Rule, public DocumentScoped {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::optional<std::unordered_set<std::string>> lowerWords;  // learnt once a caption needs it
    struct capn {
      int64_t pid;
      chapter::Span span;
      bool headline;
    };
    std::vector<capn> caps;
    size_t headlines = 0;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!isCaptionPara(p)) continue;
      std::optional<captionParts> c = parseCaption(p.Text);
      if (!c) continue;
      const std::u32string body = base::utf8::Decode(c->body);
      std::vector<std::u32string_view> words;
      for (size_t i = 0; i < body.size();) {
        while (i < body.size() && base::unicode::IsSpace(body[i])) ++i;
        size_t j = i;
        while (j < body.size() && !base::unicode::IsSpace(body[j])) ++j;
        if (j > i) words.push_back(std::u32string_view(body).substr(i, j - i));
        i = j;
      }
      if (words.size() <= 2) continue;
      if (!lowerWords) lowerWords = captions::lowercaseVocabulary(ch);
      const std::unordered_set<std::string>& lower = *lowerWords;
      int judged = 0, capitals = 0;
      for (size_t w = 1; w < words.size(); ++w) {
        std::u32string_view t = captions::trimRunes(words[w], kWordTrim);
        if (t.empty()) continue;
        if (t[0] >= U'a' && t[0] <= U'z') {
          ++judged;
        } else if (t[0] >= U'A' && t[0] <= U'Z') {
          // A capital on a word the chapter never writes in lower case
          // (a product, a person) proves nothing.
          if (lower.count(base::unicode::ToLower(base::utf8::Encode(t)))) {
            ++judged;
            ++capitals;
          }
        }
      }
      if (judged <= 1) continue;
      bool headline = judged < 2 * capitals;
      headlines += headline;
      caps.push_back({p.Pid, {c->bodyStart, runeCount(p.Text)}, headline});
    }
    const size_t sentences = caps.size() - headlines;
    std::vector<Diagnostic> out;
    if (headlines == 0 || sentences == 0 || headlines == sentences) return out;
    const bool reportHeadline = headlines < sentences;
    for (const capn& c : caps) {
      if (c.headline != reportHeadline) continue;
      Diagnostic d;
      d.Pid = c.pid;
      d.Span = c.span;
      out.push_back(std::move(d));
    }
    return out;
  }

  std::string ID() const override { return "cmos.doc.caption-case"; }

  rules::Meta Meta() const override {
    rules::Meta m = baseMeta(ID(), "document", kAdvice, false);
    m.Message =
        "Caption titles mix sentence case with headline case in this chapter. Pick one style for every "
        "caption.";
    m.StyleRef = "CMOS 17 \u00A73.54";
    m.Why = "A caption body may be sentence-cased or headline-cased, but the choice is made once per work.";
    m.Docs =
        "Captions are classified by their capitalized words after the first. A capital counts only on a "
        "word the chapter also writes in lower case in its prose, so product and proper names shelter "
        "nothing. When the chapter's captions are decisively mixed, the captions of the minority style "
        "are reported; an even split reports nothing.";
    return m;
  }
};

std::unique_ptr<Rule> makeCaptionCase(const optionsView&) {
  return std::make_unique<captionCaseConsistencyRule>();
}

// --- column head caps -------------------------------------------------------------

// The positions of header cells that sit alone in their row above a row of
// several cells: a title spanning the table (a page's navigation bar, a
// table's own heading), not the head of one column.
std::vector<bool> titleRows(const chapter::Chapter& ch) {
  const std::vector<chapter::Paragraph>& ps = ch.Paragraphs;
  std::vector<bool> title(ps.size(), false);
  // Rows as runs of consecutive cell paragraphs with one row number.
  struct row {
    size_t from, to;
    int64_t cols;
  };
  std::vector<row> rows;
  for (size_t i = 0; i < ps.size(); ++i) {
    if (!ps[i].Cell) continue;
    if (rows.empty() || rows.back().to != i || !ps[i - 1].Cell || ps[i - 1].Cell->Row != ps[i].Cell->Row) {
      rows.push_back({i, i, 0});
    }
    rows.back().to = i + 1;
    rows.back().cols = std::max(rows.back().cols, ps[i].Cell->Col);
  }
  for (size_t r = 0; r + 1 < rows.size(); ++r) {
    if (!ps[rows[r].from].Cell->Header || rows[r].cols != 1) continue;
    if (rows[r + 1].from != rows[r].to || rows[r + 1].cols < 2) continue;
    for (size_t i = rows[r].from; i < rows[r].to; ++i) title[i] = true;
  }
  return title;
}

class columnHeadCapsRule : public Rule, public DocumentScoped {
 public:
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::optional<std::unordered_set<std::string>> lower;  // only for chapters with header cells
    std::optional<std::vector<bool>> title;
    std::vector<Diagnostic> out;
    for (size_t at = 0; at < ch.Paragraphs.size(); ++at) {
      const chapter::Paragraph& p = ch.Paragraphs[at];
      if (!p.Cell || !p.Cell->Header || !p.Editable || p.Text.empty()) continue;
      if (!title) title = titleRows(ch);
      if ((*title)[at]) continue;
      if (!lower) lower = captions::lowercaseVocabulary(ch);
      const std::u32string r = base::utf8::Decode(p.Text);
      std::vector<std::u32string_view> words;
      for (size_t i = 0; i < r.size();) {
        while (i < r.size() && base::unicode::IsSpace(r[i])) ++i;
        size_t j = i;
        while (j < r.size() && !base::unicode::IsSpace(r[j])) ++j;
        if (j > i) words.push_back(std::u32string_view(r).substr(i, j - i));
        i = j;
      }
      if (words.size() <= 1) continue;
      bool hit = false;
      for (size_t w = 1; w < words.size() && !hit; ++w) {
        std::u32string_view t = captions::trimRunes(words[w], kWordTrim);
        hit = !t.empty() && t[0] >= U'A' && t[0] <= U'Z' &&
              lower->count(base::unicode::ToLower(base::utf8::Encode(t))) > 0;
      }
      if (!hit) continue;
      Diagnostic d;
      d.Pid = p.Pid;
      d.Span = {0, static_cast<int64_t>(r.size())};
      out.push_back(std::move(d));
    }
    return out;
  }

  std::string ID() const override { return "cmos.doc.column-head-caps"; }

  rules::Meta Meta() const override {
    rules::Meta m = baseMeta(ID(), "document", kAdvice, false);
    m.Message = "Column heads are sentence-cased: \"Response time (ms)\", not \"Response Time (Ms)\".";
    m.StyleRef = "CMOS 17 \u00A73.56";
    m.Why = "Column heads capitalize the first word and proper nouns only.";
    m.Docs =
        "A header cell is reported when a word after its first is capitalized although the chapter writes "
        "that word in lower case in its prose. The finding is advice, to be applied across the whole row. A "
        "header cell alone in its row above a row of several cells is a title spanning the table, not a "
        "column head, and is left alone.";
    return m;
  }
};

std::unique_ptr<Rule> makeColumnHeadCaps(const optionsView&) { return std::make_unique<columnHeadCapsRule>(); }

}  // namespace

void register_coded_captions(codedRegistry& r) {
  r.add({6, "tovrel.mech.caption-separator", &makeCaptionSeparator});
  r.add({7, "tovrel.mech.caption-stop", &makeCaptionStop});
  r.add({20, "cmos.doc.table-title-shape", &makeTableTitleShape});
  r.add({21, "cmos.doc.caption-case", &makeCaptionCase});
  r.add({22, "cmos.doc.column-head-caps", &makeColumnHeadCaps});
}

}  // namespace rules
