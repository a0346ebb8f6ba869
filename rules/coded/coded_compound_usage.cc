// tovrel.consist.compound-usage: an open compound ("real time data") where
// the chapter decidedly hyphenates it ("real-time" at least four times and
// three times as often as open).
//
// The open forms are counted in the same pass that splits each paragraph
// into words: each adjacent pair is looked up once in a hash map of the
// candidate compounds, so the cost does not grow with their number.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/format.h"
#include "base/regex.h"
#include "base/unicode.h"
#include "rules/internal/learned.h"
#include "rules/internal/registry.h"
#include "rules/rule.h"

namespace rules {

namespace {

// Serves two checks: a hyphenated pair with one of these words in either half is not learned, and
// an open pair followed by one is not reported. Entries are lower case, so callers must lower-case
// what they look up.
const std::unordered_set<std::string_view>& compoundStopWords() {
  static const std::unordered_set<std::string_view> s = {
      "is",   "are",  "was",   "were",  "be",     "been",  "being", "and",   "or",    "but",   "nor",
      "so",   "yet",  "to",    "of",    "in",     "on",    "at",    "for",   "with",  "as",    "by",
      "from", "into", "onto",  "over",  "under",  "between", "through", "about", "that", "which", "who",
      "the",  "a",    "an",    "it",    "its",    "this",  "these", "those", "there", "here",  "when",
      "while", "where", "has", "have",  "had",    "having", "will", "would", "can",   "could", "should",
      "shall", "may", "might", "must",  "do",     "does",  "did",   "not",   "than",  "then",  "if",
      "you",  "your", "we",    "our",   "us",     "they",  "their", "them"};
  return s;
}

// Written with a blank because they are compared with the keys of the pair counts. A pair listed
// here never becomes a candidate, however often the chapter hyphenates it.
const std::unordered_set<std::string_view>& openCompounds() {
  static const std::unordered_set<std::string_view> s = {"open source", "ad hoc", "end to", "to end"};
  return s;
}

// Matches lower-case letters only, so it has to run on text that is already lower-cased.
const base::Regex& hyphenPairPattern() {
  static const base::Regex re = base::Regex::MustCompile("\\b([a-z]+)-([a-z]+)\\b");
  return re;
}

// Digits, hyphens, curly apostrophes and letters outside ASCII all end a word here, so two
// neighbouring matches may have more than a blank between them; Check tests the gap itself.
const base::Regex& asciiWordPattern() {
  static const base::Regex re = base::Regex::MustCompile("[A-Za-z']+");
  return re;
}

// Shared by all three passes of Check, so a heading or an uneditable paragraph neither shapes the
// convention nor gets a finding. Table cells are not filtered here.
bool takesPart(const chapter::Paragraph& p) { return p.Editable && !chapter::IsHeading(p.Tag); }

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

struct counts {
  int hyphenated = 0;
  int open = 0;
};

// Check works in three passes over the chapter: it learns the hyphenated pairs, counts the open
// forms of those that qualify, then reports. The counts must be complete before the first finding,
// since the ratio is judged over the whole chapter. They live in locals, so nothing carries over
// from one chapter to the next.
class compoundUsageRule : public Rule, public DocumentScoped {
 public:
  std::string ID() const override { return "tovrel.consist.compound-usage"; }

  rules::Meta Meta() const override {
    rules::Meta m = documentMeta(ID(), kWarning, kScopeZoror);
    m.Message = "This document hyphenates this compound almost everywhere else.";
    m.StyleRef = "Copyedited corpus, hyphenation family";
    // The numbers four and three are repeated from the tests in Check; change them together.
    m.Docs =
        "Each document's own hyphenated compounds are learned from the document: a compound it "
        "hyphenates at least four times, and at least three times as often as it writes it open, is "
        "the document's convention.\n\n"
        "Open occurrences in attributive position, before a word that is not a function word, are "
        "reported with the hyphenated form as a suggestion. \"Open source\", \"ad hoc\" and \"end to "
        "end\" are never judged.";
    m.Why =
        "The document's own dominant form wins: an open compound whose hyphenated twin dominates the same "
        "document is a consistency slip.";
    return m;
  }

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    std::unordered_map<std::string, counts> pairs;
    // Runs parallel to ch.Paragraphs, with an empty string for a paragraph that takes no part. The
    // strings outlive both counting passes, which hold views into them.
    std::vector<std::string> lowered(ch.Paragraphs.size());
    for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
      const chapter::Paragraph& p = ch.Paragraphs[i];
      if (!takesPart(p)) continue;
      lowered[i] = base::unicode::ToLower(p.Text);
      const std::string& t = lowered[i];
      for (const auto& g : hyphenPairPattern().FindAllSubmatch(t)) {
        std::string_view a = std::string_view(t).substr(g[1].start, g[1].size());
        std::string_view b = std::string_view(t).substr(g[2].start, g[2].size());
        if (compoundStopWords().count(a) || compoundStopWords().count(b)) continue;
        ++pairs[std::string(a) + " " + std::string(b)].hyphenated;
      }
    }
    std::unordered_map<std::string, counts> cands;
    for (auto& [pair, c] : pairs) {
      // Only the minimum of four can be tested now; the ratio has to wait for the open counts,
      // which start at 0 in this copy.
      if (c.hyphenated >= 4 && !openCompounds().count(pair)) cands.emplace(pair, c);
    }
    if (cands.empty()) return {};

    // Open counts: " first second " in the lower-cased text, without
    // overlap. Splitting at single blanks, piece j and j+1 with a blank on
    // either side is one such occurrence; the next one that does not
    // share a blank with it starts three pieces on.
    std::string key;
    for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
      if (!takesPart(ch.Paragraphs[i])) continue;
      std::string_view t = lowered[i];
      std::vector<std::string_view> pieces;
      size_t from = 0;
      // Runs one step past the last byte so that the final piece is stored too. Two blanks in a
      // row leave an empty piece between them, which keeps "real  time" from forming a key.
      for (size_t k = 0; k <= t.size(); ++k) {
        if (k == t.size() || t[k] == ' ') {
          pieces.push_back(t.substr(from, k - from));
          from = k + 1;
        }
      }
      // The views point at the keys held in cands, not at the key buffer, which is overwritten on
      // every turn.
      std::unordered_map<std::string_view, size_t> lastAt;  // pair -> piece it last counted at
      // Starts at 1 and stops two short of the end because the pair needs a piece on each side; a
      // pair that opens or closes the paragraph is not counted.
      for (size_t j = 1; j + 2 < pieces.size(); ++j) {
        key.assign(pieces[j]);
        key += ' ';
        key += pieces[j + 1];
        auto it = cands.find(key);
        if (it == cands.end()) continue;
        auto [last, fresh] = lastAt.try_emplace(it->first, j);
        if (!fresh) {
          // In "as real time real time goes" the pair sits at pieces 1 and 3. The second is below
          // 1 + 3, as both need the blank between them, so the count is one.
          if (j < last->second + 3) continue;
          last->second = j;
        }
        ++it->second.open;
      }
    }

    std::vector<Diagnostic> out;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      // Table cells have added to both counts above, but get no findings of their own.
      if (!takesPart(p) || p.InTable()) continue;
      std::vector<base::ByteSpan> words = asciiWordPattern().FindAll(p.Text);
      std::optional<paraRunes> pr;
      std::string_view t = p.Text;
      for (size_t k = 0; k + 2 < words.size(); ++k) {
        const base::ByteSpan &w0 = words[k], &w1 = words[k + 1], &w2 = words[k + 2];
        // Exactly one blank must part the three words. This turns away "real, time", "real-time
        // data" and double blanks, whose words also come out as neighbours.
        if (w1.start != w0.end + 1 || t[w0.end] != ' ' || w2.start != w1.end + 1 || t[w1.end] != ' ') continue;
        key = asciiLower(t.substr(w0.start, w0.size()));
        key += ' ';
        key += asciiLower(t.substr(w1.start, w1.size()));
        auto it = cands.find(key);
        if (it == cands.end()) continue;
        const counts& c = it->second;
        // Four hyphenated uses allow one open use (4 >= 3) but not two (4 < 6); two need six.
        if (c.hyphenated < 3 * c.open) continue;
        // In "runs in real time and fast" the pair does not modify a noun, so it stays open.
        if (compoundStopWords().count(asciiLower(t.substr(w2.start, w2.size())))) continue;
        if (!pr) pr.emplace(t);
        // Word offsets are bytes while the span counts code points. It ends with the second word;
        // the third only serves as context.
        const chapter::Span span = pr->span(w0.start, w1.end);
        if (p.IsProtected(span)) continue;
        std::string found(t.substr(w0.start, w1.end - w0.start));
        std::string hyphened = found;
        // Works on the text as written, so "Real Time" becomes "Real-Time"; the message quotes the
        // lower-case key instead.
        for (char& ch2 : hyphened) {
          if (ch2 == ' ') ch2 = '-';
        }
        std::string first = key;
        // The key was joined with one blank and its words hold none, so find always succeeds.
        first[first.find(' ')] = '-';
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = span;
        d.Message = base::Sprintf("this document writes %q %s and %q %s; the hyphen is its own convention", first,
                                  base::Counted(int64_t(c.hyphenated), "time"), key,
                                  base::Counted(int64_t(c.open), "time"));
        d.Fix = rules::Fix{found, hyphened};
        out.push_back(std::move(d));
      }
    }
    return out;
  }
};

std::unique_ptr<Rule> makeCompoundUsage(const optionsView&) { return std::make_unique<compoundUsageRule>(); }

}  // namespace

void register_coded_compound_usage(codedRegistry& r) {
  r.add({32, "tovrel.consist.compound-usage", &makeCompoundUsage});
}

}  // namespace rules
