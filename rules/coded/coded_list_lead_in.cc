// tovrel.doc.list-lead-in: a list is introduced by the sentence before it.
#include <memory>
#include <optional>
#include <string>

#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/blocks.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

const base::Regex& listIntroPattern() {
  static const base::Regex re = base::Regex::MustCompile(
      "(?i)\\b(following|these|below)\\b[^.]*\\b(steps?|options?|items?|list|ways?|types?|methods?|points?|"
      "reasons?|features?|commands?)\\b");
  return re;
}

// "The following" or "as follows" anywhere in the paragraph, or a closing
// "following" and its noun: "... from each of the following sets according
// to passwd(1).", "... you need to make following actions."
const base::Regex& announcesPattern() {
  static const base::Regex re =
      base::Regex::MustCompile("(?i)\\b(the following|as follows)\\b|\\bfollowing\\s+\\w+\\s*[.:]?\\s*$");
  return re;
}

bool overlapsProtected(const chapter::Paragraph& p, chapter::Span s) {
  for (const chapter::Span& q : p.Protected) {
    if (q.Start < s.End && s.Start < q.End) return true;
  }
  return false;
}

// The last word of `p`'s text, without the punctuation that closes it, when
// no protected text lies under it.
std::optional<chapter::Span> lastWord(const chapter::Paragraph& p) {
  const std::u32string r = base::utf8::Decode(p.Text);
  size_t e = r.size();
  while (e > 0 && !base::unicode::IsLetter(r[e - 1]) && !base::unicode::IsDigit(r[e - 1])) --e;
  size_t s = e;
  while (s > 0 && !base::unicode::IsSpace(r[s - 1])) --s;
  while (s < e && !base::unicode::IsLetter(r[s]) && !base::unicode::IsDigit(r[s])) ++s;
  if (s == e) return std::nullopt;
  const chapter::Span w{int64_t(s), int64_t(e)};
  if (overlapsProtected(p, w)) return std::nullopt;
  return w;
}

// The first word of `p`'s text that no protected span touches.
std::optional<chapter::Span> firstFreeWord(const chapter::Paragraph& p) {
  const std::u32string r = base::utf8::Decode(p.Text);
  for (size_t i = 0; i < r.size();) {
    while (i < r.size() && base::unicode::IsSpace(r[i])) ++i;
    size_t j = i;
    while (j < r.size() && !base::unicode::IsSpace(r[j])) ++j;
    const chapter::Span w{int64_t(i), int64_t(j)};
    if (j > i && !overlapsProtected(p, w)) return w;
    i = j;
  }
  return std::nullopt;
}

// A list of bare links, every item a link and nothing more ("Prev",
// "Up", "next |"): a page's menu or a list of references, not a list the
// prose introduces.
bool isMenu(const blockView& v, const std::vector<size_t>& run) {
  for (size_t i : run) {
    if (!bareLink(v.at(i))) return false;
  }
  return true;
}

// Whether the paragraph at `pi` goes on with a sentence that a code
// listing interrupted: it opens in lower case right after the listing
// ("A command like: [listing] will only process the root table."), so the
// list after it resumes the one that sentence belongs to.
bool continuesThroughListing(const blockView& v, size_t pi) {
  const std::string_view t = base::unicode::TrimSpace(v.at(pi).Text);
  if (t.empty() || !base::unicode::IsLower(base::utf8::DecodeAt(t, 0).rune)) return false;
  const size_t before = v.prevNonEmpty(pi);
  return before != kNone && v.at(before).Tag == "CODE";
}

class listLeadInRule : public documentRule {
 public:
  listLeadInRule()
      : documentRule({
            .id = "tovrel.doc.list-lead-in",
            .severity = kAdvice,
            .scope = kScopeAll,
            .autofix = false,
            .message = "This list has no lead-in. Introduce it in the sentence before: what the items are, and "
                       "what the reader does with them.",
            .styleRef = "COMMENT_ANALYSIS taxonomy: structure",
            .docs = "Lead-in asks are 5.5% of all mined editor comments. A list after a heading is a warning, "
                    "and a list after prose that neither ends with a colon nor announces it (\"the following\", "
                    "\"as follows\") is advice. A list "
                    "that resumes after a code listing, a caption, a note box, another list or a figure is "
                    "left alone, and so is a list after a sentence that runs on through a code listing in lower "
                    "case, and after a lead-in line that ends with a colon although it is set as a heading. A "
                    "list of bare links is a menu and no list. A list whose first item opens on code is "
                    "reported on the last word of the paragraph before it, since a comment cannot hang on an "
                    "empty stretch of text.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    const std::vector<std::vector<size_t>> runs = listRuns(ch);
    if (runs.empty()) return out;
    blockView v(ch);
    for (const std::vector<size_t>& run : runs) {
      if (isMenu(v, run)) continue;
      const size_t f = run.front();
      const size_t pi = v.prevNonEmpty(f);
      Diagnostic d;
      d.Pid = v.at(f).Pid;
      d.Span = {0, anchorLength(v.at(f))};
      // A comment cannot hang on an empty span: an item that opens on code
      // moves the finding to the last word of the paragraph before the list,
      // or else to the item's first word clear of code.
      if (d.Span.End == 0) {
        std::optional<chapter::Span> w;
        if (pi != kNone && v.at(pi).Editable) w = lastWord(v.at(pi));
        if (w) {
          d.Pid = v.at(pi).Pid;
        } else {
          w = firstFreeWord(v.at(f));
        }
        if (!w) continue;
        d.Span = *w;
      }
      if (pi != kNone) {
        const chapter::Paragraph& p = v.at(pi);
        const bool resumes =
            p.Tag == "CODE" || p.Tag == "CAPTION" || p.Tag == "INFOBOX" || p.List || v.isFigure(pi);
        if (resumes) continue;
        if (continuesThroughListing(v, pi)) continue;
        // A lead-in line set in a heading style ("Among its features
        // are:") still leads in.
        if (chapter::IsHeading(p.Tag) && base::unicode::TrimSpace(p.Text).ends_with(":")) continue;
        if (!chapter::IsHeading(p.Tag)) {
          const bool introduces = base::unicode::TrimSpace(p.Text).ends_with(":") ||
                                  followingPattern().Match(p.Text) || listIntroPattern().Match(p.Text) ||
                                  endsOnFollowingPattern().Match(p.Text) || announcesPattern().Match(p.Text);
          if (!introduces) out.push_back(std::move(d));
          continue;
        }
      }
      d.Severity = std::string(kWarning);
      out.push_back(std::move(d));
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<listLeadInRule>(); }

}  // namespace

void register_coded_list_lead_in(codedRegistry& r) { r.add({23, "tovrel.doc.list-lead-in", &make}); }

}  // namespace rules
