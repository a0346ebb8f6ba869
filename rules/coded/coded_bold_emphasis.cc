// tovrel.doc.bold-emphasis: bold is not used for emphasis in prose; it
// survives only as a lead-in term before a colon.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

// The bold span [s, e) read against the paragraph's code points, clipped to
// them: a chapter built in code (or a stale one) may carry spans that are
// reversed or reach past the text.
bool isBulletLeadIn(const chapter::Span& s, const std::u32string& r) {
  if (s.Start != 0) return false;
  const size_t m = static_cast<size_t>(std::clamp<int64_t>(s.End, 0, static_cast<int64_t>(r.size())));
  if (m > 0) {
    size_t k = m;
    while (k > 0 && r[k - 1] == U' ') --k;
    if (k > 0 && r[k - 1] == U':') return true;
  }
  size_t k = m;
  while (k < r.size() && r[k] == U' ') ++k;
  return k < r.size() && r[k] == U':';
}

// Whether the bold text [s, e) is a name of code: it overlaps a span the
// extraction reads as code or protects, or it is one token with a mark of
// code in it ("/etc/passwd", "apt-get.conf", "--purge", "make_doc").
bool boldName(const chapter::Paragraph& p, const chapter::Span& s, const std::u32string& r) {
  for (const std::vector<chapter::Span>* spans : {&p.CodeShaped, &p.Protected}) {
    for (const chapter::Span& c : *spans) {
      if (c.Start < s.End && s.Start < c.End) return true;
    }
  }
  bool mark = false;
  for (int64_t k = s.Start; k < s.End; ++k) {
    const char32_t c = r[size_t(k)];
    if (c == U' ') return false;
    mark = mark || c == U'/' || c == U'_' || c == U'=' || c == U'$' || c == U'~' || c == U'\\' ||
           (c == U'.' && k + 1 < s.End && r[size_t(k + 1)] != U' ') || (c == U'-' && k == s.Start) ||
           (c >= U'0' && c <= U'9');
  }
  return mark;
}


// The bold span clipped to the text, and the text's first and last code
// points that are not white space.
struct lineView {
  int64_t first = 0, last = 0;  // [first, last) is the text without edge blanks
};

lineView trimmedLine(const std::u32string& r) {
  lineView v{0, static_cast<int64_t>(r.size())};
  while (v.first < v.last && base::unicode::IsSpace(r[size_t(v.first)])) ++v.first;
  while (v.last > v.first && base::unicode::IsSpace(r[size_t(v.last - 1)])) --v.last;
  return v;
}

// The lower-cased letters of the word at `i` and where it ends.
std::string wordAt(const std::u32string& r, int64_t i, int64_t* end) {
  std::string w;
  int64_t k = i;
  while (k < static_cast<int64_t>(r.size()) && base::unicode::IsLetter(r[size_t(k)])) {
    base::utf8::Append(w, base::unicode::ToLower(r[size_t(k)]));
    ++k;
  }
  if (end) *end = k;
  return w;
}

// The lower-cased word that ends just before `i`, past blanks.
std::string wordBefore(const std::u32string& r, int64_t i) {
  int64_t e = i;
  while (e > 0 && r[size_t(e - 1)] == U' ') --e;
  int64_t s = e;
  while (s > 0 && (base::unicode::IsLetter(r[size_t(s - 1)]) || r[size_t(s - 1)] == U'-')) --s;
  std::string w;
  for (int64_t k = s; k < e; ++k) base::utf8::Append(w, base::unicode::ToLower(r[size_t(k)]));
  return w;
}

// The code point after `i` past blanks; 0 at the end.
char32_t nextMark(const std::u32string& r, int64_t i) {
  while (i < static_cast<int64_t>(r.size()) && r[size_t(i)] == U' ') ++i;
  return i < static_cast<int64_t>(r.size()) ? r[size_t(i)] : 0;
}

int64_t wordCount(const std::u32string& r, int64_t s, int64_t e) {
  int64_t n = 0;
  for (int64_t k = s; k < e; ++k) {
    if (!base::unicode::IsSpace(r[size_t(k)]) && (k == s || base::unicode::IsSpace(r[size_t(k - 1)]))) ++n;
  }
  return n;
}

// A bold paragraph that is a title rather than a sentence: the whole line
// in bold, a few words, no full stop at its end. Box titles ("TIP
// Incremental updates"), definition terms set above their description
// ("Config mode"), a table of contents' title. A whole sentence in bold
// ends in a full stop and is still emphasis.
bool boldTitleLine(const chapter::Span& s, const std::u32string& r) {
  const lineView v = trimmedLine(r);
  if (v.first >= v.last || s.Start > v.first || s.End < v.last) return false;
  if (r[size_t(v.last - 1)] == U'.') return false;
  return wordCount(r, v.first, v.last) <= 20;
}

// "Figure 1.1.", "Table 2.3. List of ...": a caption's label in bold, with
// or without the title after it.
bool boldCaptionLabel(const chapter::Span& s, const std::u32string& r) {
  static const std::unordered_set<std::string_view> labels = {
      "figure", "fig",   "table", "example", "listing", "exhibit", "chart", "diagram",
      "illustration", "plate", "map", "screenshot", "equation", "box", "image", "graph"};
  const lineView v = trimmedLine(r);
  if (s.Start > v.first) return false;
  int64_t end = 0;
  const std::string w = wordAt(r, v.first, &end);
  if (!labels.count(w)) return false;
  if (end < static_cast<int64_t>(r.size()) && r[size_t(end)] == U'.') ++end;
  while (end < static_cast<int64_t>(r.size()) && r[size_t(end)] == U' ') ++end;
  return end < s.End && end < static_cast<int64_t>(r.size()) && base::unicode::IsDigit(r[size_t(end)]);
}

// "**Warning** Do not unplug it": the label of a note box, opening the
// paragraph.
bool boldBoxLabel(const chapter::Span& s, const std::u32string& r) {
  static const std::unordered_set<std::string_view> labels = {
      "note",     "notes",    "tip",       "tips",      "hint",      "hints",   "warning", "warnings",
      "caution",  "important", "attention", "danger",   "remember",  "reminder", "aside",  "sidebar",
      "vocabulary", "definition", "security", "alert", "notice"};
  const lineView v = trimmedLine(r);
  if (s.Start > v.first) return false;
  int64_t end = 0;
  const std::string w = wordAt(r, v.first, &end);
  if (!labels.count(w)) return false;
  // The label is the bold text, perhaps with its mark: nothing but marks
  // and blanks in bold after it.
  for (int64_t k = end; k < s.End && k < static_cast<int64_t>(r.size()); ++k) {
    if (base::unicode::IsLetter(r[size_t(k)]) || base::unicode::IsDigit(r[size_t(k)])) return false;
  }
  return true;
}

// "**Update** ("apt update" ...):", "**open**(path, flags) opens ...": the
// term or function a definition line opens with, followed by its
// arguments or a dash.
bool boldDefinitionHead(const chapter::Span& s, const std::u32string& r) {
  const lineView v = trimmedLine(r);
  if (s.Start > v.first || s.End >= v.last || wordCount(r, s.Start, s.End) > 4) return false;
  const char32_t next = nextMark(r, s.End);
  return next == U'(' || next == U'\u2014' || next == U'\u2013' || next == U'=' ||
         (next == U'-' && s.End + 1 < static_cast<int64_t>(r.size()) && r[size_t(s.End)] == U' ');
}

// "the **Edit** menu", "click **Save**", "**File → Open**": an interface
// element's label, which takes bold as its style.
bool boldMenuLabel(const chapter::Span& s, const std::u32string& r) {
  static const std::unordered_set<std::string_view> after = {
      "menu", "menus", "button", "buttons", "tab",  "tabs",   "dialog",  "dialogs", "window", "windows",
      "pane", "panel", "field",  "fields",  "box",  "key",    "keys",    "toolbar", "icon",   "link",
      "option", "options", "screen", "view", "wizard", "bar", "checkbox", "item", "items", "control"};
  static const std::unordered_set<std::string_view> before = {
      "click", "clicks", "clicking", "choose", "chooses", "choosing", "select", "selects", "selecting",
      "press", "presses", "pressing", "tap", "taps", "tapping", "double-click", "right-click", "pick"};
  for (int64_t k = s.Start; k < s.End; ++k) {
    const char32_t c = r[size_t(k)];
    if (c == U'\u2192' || c == U'>' || c == U'|') return true;
  }
  int64_t i = s.End;
  while (i < static_cast<int64_t>(r.size()) && r[size_t(i)] == U' ') ++i;
  // A label is written as the interface shows it, capitalized: "the
  // **best** option" is stress.
  if (base::unicode::IsUpper(r[size_t(s.Start)]) && after.count(wordAt(r, i, nullptr))) return true;
  return before.count(wordBefore(r, s.Start)) > 0;
}

class boldEmphasisRule : public documentRule {
 public:
  boldEmphasisRule()
      : documentRule({
            .id = "tovrel.doc.bold-emphasis",
            .severity = kError,
            .scope = kScopeZoror,
            .autofix = false,
            .message = "Do not use bold for emphasis in prose. Bold is only for a bullet lead-in term followed by "
                       "a colon. In Word, select the words and turn the bold off; use italics if they still "
                       "need stress.",
            .styleRef = "STYLE_ANALYSIS \u00A74 Formatting",
            .docs = "Bold survives only as a bullet lead-in: \"**Denormalization:** Denormalizing data does not "
                    "always mean\u2026\". "
                    "Bold used to stress a word in running prose is removed: \"This step is **not** optional\" "
                    "becomes \"This step is not optional\". A wholly bold heading or table cell is left alone, and so is "
                    "bold the layout gives: a line of a few words in bold without a closing full stop (a box "
                    "title, a term set above its description; a list item set so stands in for a heading "
                    "and is reported as one), a caption's label (\"Table 2.1.\"), a note "
                    "box's label (\"Warning\"), the term or function a definition line opens with "
                    "(\"open(path)\", \"Update (...):\") and an interface label (\"the Edit menu\", "
                    "\"click Save\"). "
                    "A command, a file name or another identifier set in bold is named as such: it wants the "
                    "code character style in place of the bold.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Bold.empty() || p.Text.empty()) continue;
      const std::u32string r = base::utf8::Decode(p.Text);
      const int64_t n = static_cast<int64_t>(r.size());
      for (const chapter::Span& s : p.Bold) {
        if (isBulletLeadIn(s, r)) continue;
        const bool whole = s.Start == 0 && s.End == n;
        if (whole && (chapter::IsHeading(p.Tag) || p.Cell)) continue;
        if (s.Start < 0 || s.End > n || s.Start >= s.End) continue;
        // Bold that is the layout's, not stress: a title line, a caption's
        // or a box's label, a definition's head term, an interface label.
        // A list item set as a bold title line stands in for a heading:
        // reported, with what to do instead.
        const bool titleLine = boldTitleLine(s, r);
        const bool fakeHeading = titleLine && p.List.has_value();
        if ((titleLine && !fakeHeading) || boldCaptionLabel(s, r) || boldBoxLabel(s, r) ||
            boldDefinitionHead(s, r) || boldMenuLabel(s, r)) {
          continue;
        }
        bool letter = false;
        for (int64_t k = s.Start; k < s.End && !letter; ++k) letter = base::unicode::IsLetter(r[size_t(k)]);
        if (!letter) continue;
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = s;
        if (fakeHeading) {
          d.Message =
              "This list item is a title set in bold, standing in for a heading. In Word, give it a heading "
              "style and turn the bold off.";
        } else if (boldName(p, s, r)) {
          d.Message =
              "This name is set in bold. House style sets commands, file names and other identifiers in the "
              "code character style: in Word, turn the bold off and apply the code style to it.";
        }
        out.push_back(std::move(d));
      }
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<boldEmphasisRule>(); }

}  // namespace

void register_coded_bold_emphasis(codedRegistry& r) { r.add({2, "tovrel.doc.bold-emphasis", &make}); }

}  // namespace rules
