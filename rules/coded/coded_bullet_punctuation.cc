// tovrel.doc.bullet-punctuation: the items of one list agree on a final
// period. The minority is reported, and the fix moves the one period on
// the item's last word.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/unicode.h"
#include "rules/internal/blocks.h"
#include "rules/internal/captions.h"
#include "rules/internal/registry.h"

namespace rules {

namespace {

// Words an item ends on when it runs on into the next one ("...content),
// and", "as described under"): a preposition, an article or another
// determiner, a conjunction or a possessive. The list is one sentence, or
// the item's sentence goes on in the next paragraph, and a period after
// them is wrong.
const std::unordered_set<std::string_view>& runOnWords() {
  static const std::unordered_set<std::string_view> s = {
      "and", "or", "but", "nor", "then", "plus", "to", "of", "the", "a", "an", "with", "for", "in", "on",
      "by", "as", "from", "at", "via", "into", "than", "that", "which", "including",
      // prepositions that do not end a sentence as adverbs do
      "under", "about", "against", "among", "amongst", "between", "during", "except", "onto", "per",
      "toward", "towards", "upon", "versus", "vs", "within", "without", "like", "unlike", "until",
      "through", "throughout", "across", "beneath", "beside", "besides", "regarding", "concerning",
      // determiners and possessives
      "this", "these", "those", "its", "their", "your", "our", "my", "his", "whose", "every", "each",
      "any", "some", "such",
      // conjunctions that open a clause
      "because", "although", "though", "if", "unless", "whether", "while", "where", "when", "whereas",
      "so", "yet", "either", "neither",
  };
  return s;
}

// The item's last word, lower-cased, when the item ends on letters; a
// possessive ("the user's", "the users'") reads as "'s".
std::string lastWord(std::string_view text) {
  const std::string_view t = base::unicode::TrimSpace(text);
  for (std::string_view mark : {"'s", "\u2019s", "s'", "s\u2019"}) {
    if (t.size() > mark.size() && t.ends_with(mark)) {
      const char c = t[t.size() - mark.size() - 1];
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return "'s";
    }
  }
  size_t s = t.size();
  while (s > 0 && ((t[s - 1] >= 'a' && t[s - 1] <= 'z') || (t[s - 1] >= 'A' && t[s - 1] <= 'Z'))) --s;
  if (s > 0 && t[s - 1] != ' ' && t[s - 1] != ')' && t[s - 1] != ',') return {};
  return base::unicode::ToLower(t.substr(s));
}

// An item set wholly in bold is the title of an item of several
// paragraphs ("**Websites**" over its text), and a title takes no period.
bool boldTitle(const chapter::Paragraph& p) {
  const int64_t n = runeCount(p.Text);
  return n > 0 && p.Bold.size() == 1 && p.Bold[0].Start <= 0 && p.Bold[0].End >= n;
}

bool runsOn(std::string_view text) {
  const std::string_view t = base::unicode::TrimSpace(text);
  const std::string last = lastWord(t);
  return t.ends_with(';') || t.ends_with(',') || last == "'s" || runOnWords().count(last) > 0;
}

// The number of words of `text`, counting at most `cap`.
size_t wordsUpTo(std::string_view text, size_t cap) {
  size_t n = 0;
  bool in = false;
  for (char c : text) {
    const bool blank = c == ' ';
    if (!blank && !in && ++n > cap) return n;
    in = !blank;
  }
  return n;
}

// A term of a definition list: a few words that open the item and end at
// a colon ("Port: the one it listens on", "8080: the proxy"), or a short
// label with no mark at its end.
bool opensOnTerm(std::string_view text) {
  const size_t colon = text.find(':');
  return colon != std::string_view::npos && colon > 0 && wordsUpTo(text.substr(0, colon), 4) <= 4 &&
         (colon + 1 == text.size() || text[colon + 1] == ' ');
}

bool shortLabel(std::string_view text) {
  const std::string_view t = base::unicode::TrimSpace(text);
  if (t.empty() || wordsUpTo(t, 4) > 4) return false;
  const char last = t.back();
  return last != '.' && last != ';' && last != ',' && last != ':' && last != '?' && last != '!';
}

// A definition list set as a bulleted one: every item opens on a term and
// a colon, or the items alternate a short label and its definition, which
// is the longer. Neither is a list whose items disagree on a period.
bool definitionList(const chapter::Chapter& ch, const std::vector<size_t>& run) {
  if (run.size() < 2) return false;
  bool terms = true;
  for (size_t i : run) terms = terms && opensOnTerm(base::unicode::TrimSpace(ch.Paragraphs[i].Text));
  if (terms) return true;
  if (run.size() < 4 || run.size() % 2 != 0) return false;
  for (size_t k = 0; k < run.size(); k += 2) {
    const std::string_view label = ch.Paragraphs[run[k]].Text, text = ch.Paragraphs[run[k + 1]].Text;
    if (!shortLabel(label) || shortLabel(text) || wordsUpTo(text, 8) <= wordsUpTo(label, 8)) return false;
  }
  return true;
}

class bulletPunctuationRule : public documentRule {
 public:
  bulletPunctuationRule()
      : documentRule({
            .id = "tovrel.doc.bullet-punctuation",
            .severity = kWarning,
            .scope = kScopeAll,
            .autofix = true,
            .message = "Punctuate every item in this list the same way: all full sentences with periods, or all "
                       "fragments without.",
            .styleRef = "STYLE_ANALYSIS \u00A79 Consistency",
            .docs = "Within one list, either every item ends with a period or none does. The minority of each "
                    "list is reported; the fix covers only the item's last word, so that the tracked change "
                    "shows the one character that moved.\n\n"
                    "An item ending in a question mark, colon, comma, ellipsis or closing bracket is reported "
                    "without a fix, and so is an item whose final period belongs to an abbreviation or an "
                    "initialism (\"etc.\", \"U.S.\") or that holds more than one sentence: there the editor "
                    "decides. The closing period of a list whose items run on with semicolons, commas or a "
                    "closing \"and\", one sentence set as a list, is right and is not reported, and an item "
                    "that runs on never gets a period: one ending in a preposition, an article, a "
                    "conjunction or a possessive (\"as described under\") goes on in the next paragraph. An item set wholly in bold is the title of an item "
                    "of several paragraphs and is neither counted nor reported, and a definition list set as "
                    "bullets (every item a term and a colon, or short labels each followed by its longer "
                    "definition) is left alone.\n\n"
                    "A period is added mechanically only to an item that reads as a sentence itself, in a "
                    "list that is not one sentence run on over its items. Elsewhere the change is suggested, "
                    "and taking a period off is always suggested: whether an item is a fragment or a full "
                    "sentence needs a reader.",
        }) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::vector<Diagnostic> out;
    for (const std::vector<size_t>& run : listRuns(ch)) {
      if (definitionList(ch, run)) continue;
      size_t with = 0;
      bool oneSentence = false;  // items that run on into each other
      size_t titles = 0;
      for (size_t i : run) {
        if (boldTitle(ch.Paragraphs[i])) {
          ++titles;
          continue;
        }
        with += ch.Paragraphs[i].Text.ends_with('.');
        oneSentence = oneSentence || runsOn(ch.Paragraphs[i].Text);
      }
      const size_t without = run.size() - titles - with;
      if (with == 0 || without == 0) continue;
      // A tie reports the items without a period.
      const bool add = with >= without;
      for (size_t k = 0; k < run.size(); ++k) {
        const chapter::Paragraph& p = ch.Paragraphs[run[k]];
        if (p.Text.ends_with('.') == add || boldTitle(p)) continue;
        // Items that run on with ";" or "," make one sentence, and its
        // period on the last item is right.
        if (!add && k + 1 == run.size() && runsOn(ch.Paragraphs[run[k - 1]].Text)) continue;
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = {0, runeCount(p.Text)};
        // An item that runs on into the next takes no period at all.
        if (add && runsOn(p.Text)) {
          out.push_back(std::move(d));
          continue;
        }
        if (std::optional<periodFix> f = listPeriodFix(p.Text, add)) {
          d.Span = {f->start, f->end};
          // The evidence a period is missing: the item is a sentence itself
          // in a list of sentences, and the list is not one sentence run on
          // over its items. Whether an item with a period is a fragment
          // needs a reader, so taking a period off is only suggested.
          if (add && !oneSentence && captions::readsAsSentence(p.Text)) {
            d.Fix = f->fix;
          } else {
            d.Suggest = f->fix;
          }
        }
        out.push_back(std::move(d));
      }
    }
    return out;
  }
};

std::unique_ptr<Rule> make(const optionsView&) { return std::make_unique<bulletPunctuationRule>(); }

}  // namespace

void register_coded_bullet_punctuation(codedRegistry& r) { r.add({1, "tovrel.doc.bullet-punctuation", &make}); }

}  // namespace rules
