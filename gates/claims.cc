// The claim check: the few closed classes of words that carry what a
// sentence claims (must or may, all or some, before or after, if or unless,
// more or less, valid or invalid, he or she) and the items of a series. A
// copyedit may say a claim word in other words ("must" and "has to", "each"
// and "every", "prior to" and "before"); it must not put a word of another
// value in its place, drop or add one that decides the claim, exchange two
// of them, or lose an item of a series.

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "gates/internal/context.h"
#include "gates/internal/facts.h"

namespace gates {

namespace {

// A class of claim words. In a class whose `strong` is set, dropping or
// adding a word changes the claim ("You must pay" and "You pay"); in the
// others only a word of another value in its place does ("a much safer
// place" may lose its "much", not become "a much riskier place").
struct claimClass {
  std::string_view name;
  bool strong;
};

enum klass : uint8_t {
  kModal,
  kQuantity,
  kOnly,
  kCondition,
  kScope,
  kBound,
  kFraction,
  kDimension,
  kCurrency,
  kAmount,
  kLevel,
  kSpeed,
  kTime,
  kDirection,
  kOrdinal,
  kTimeUnit,
  kSimilarity,
  kHedge,
  kConjunction,
  kStream,
  kClassCount,
};

constexpr std::array<claimClass, kClassCount> kClasses = {{
    {"modal", true},
    {"quantity", true},
    {"only", true},
    {"condition", true},
    {"scope", true},
    {"bound", true},
    {"fraction", true},
    {"dimension", true},
    {"currency", true},
    {"amount", false},
    {"level", false},
    {"speed", false},
    {"time", false},
    {"direction", false},
    {"ordinal", false},
    {"time unit", false},
    {"similarity", false},
    {"hedge", false},
    {"conjunction", false},
    {"stream", false},
}};

struct claimValue {
  klass cls;
  std::string_view value;
  bool weak = false;  // may come and go even in a strong class ("will", "any")
};

// The single words of the classes, each with its value: words of one value
// say the same thing ("each" and "every"; "quicker" and "faster").
const std::unordered_map<std::string_view, claimValue>& claimWords() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<std::string_view, claimValue>;
    auto put = [&](klass k, std::string_view value, std::initializer_list<std::string_view> ws, bool weak = false) {
      for (std::string_view w : ws) (*t)[w] = claimValue{k, value, weak};
    };
    put(kModal, "must", {"must", "mustn't", "mustn’t"});
    put(kModal, "shall", {"shall", "shan't", "shan’t"});
    put(kModal, "should", {"should", "shouldn't", "shouldn’t", "ought"});
    // "May" and "can" both say what is possible or allowed: "the variable
    // may be set" and "can be set".
    // "Let's" is the house's "you can".
    put(kModal, "may", {"may", "might", "mightn't", "mightn’t", "can", "cannot", "can't", "can’t", "let's",
                        "let’s", "§letus"});
    put(kModal, "could", {"could", "couldn't", "couldn’t"});
    put(kModal, "need not", {"needn't", "needn’t", "§neednot"});
    put(kModal, "optional", {"optional", "optionally"});
    put(kModal, "will", {"will", "won't", "won’t"}, true);
    put(kModal, "would", {"would", "wouldn't", "wouldn’t"}, true);
    // Quantity and frequency are one scale: "most systems" and "usually",
    // "many installations" and "often".
    put(kQuantity, "all", {"all", "every", "each", "whole", "entire", "entirely", "always", "invariably", "constantly"});
    put(kQuantity, "any", {"any"}, true);
    // "Per customer" is "for each customer"; "a year" may become "per year".
    put(kQuantity, "all", {"per"}, true);
    put(kQuantity, "most", {"most", "usually", "normally", "generally", "typically", "ordinarily", "commonly"}, true);
    put(kQuantity, "many", {"many", "numerous", "often", "frequently", "repeatedly", "regularly"}, true);
    put(kQuantity, "some", {"some", "several", "§afew", "sometimes", "occasionally"}, true);
    put(kQuantity, "few", {"few", "rarely", "seldom", "infrequently"}, true);
    put(kQuantity, "once", {"once"}, true);
    put(kQuantity, "twice", {"twice"});
    put(kOnly, "only", {"only", "merely", "solely", "sole", "mere", "exclusively"});
    // An indirect question's "if" is "whether" (the house says so).
    put(kCondition, "if", {"if", "when", "whenever", "whether"});
    put(kCondition, "unless", {"unless"});
    put(kCondition, "until", {"until", "till", "untill", "til", "'til", "’til"});
    put(kCondition, "while", {"while", "whilst"}, true);
    put(kScope, "except", {"except", "excluding", "excepting", "§except"});
    put(kScope, "including", {"including", "§include"});
    put(kBound, "at least", {"§atleast"});
    put(kBound, "at most", {"§atmost"});
    put(kBound, "more than", {"§morethan"});
    put(kBound, "less than", {"§lessthan"});
    put(kFraction, "half", {"half", "halves"});
    put(kFraction, "quarter", {"quarter", "quarters"});
    put(kFraction, "fifth", {"fifths"});
    put(kFraction, "tenth", {"tenths"});
    put(kDimension, "square", {"square", "sq"});
    put(kDimension, "cubic", {"cubic", "cu"});
    put(kCurrency, "dollar", {"dollar", "dollars"});
    put(kCurrency, "euro", {"euro", "euros"});
    put(kCurrency, "pound", {"pound", "pounds", "sterling"});
    put(kCurrency, "shilling", {"shilling", "shillings"});
    put(kCurrency, "penny", {"penny", "pence", "pennies"});
    put(kCurrency, "crown", {"crown", "crowns"});
    put(kCurrency, "guinea", {"guinea", "guineas"});
    put(kAmount, "+", {"more", "greater", "greatest", "larger", "largest", "bigger", "biggest", "increase",
                       "increases", "increased", "increasing", "maximum", "much"});
    put(kAmount, "-", {"less", "fewer", "lesser", "least", "smaller", "smallest", "decrease", "decreases",
                       "decreased", "decreasing", "minimum", "little"});
    put(kLevel, "+", {"higher", "high", "highest", "above", "upper"});
    put(kLevel, "-", {"lower", "low", "lowest", "below"});
    put(kSpeed, "+", {"faster", "fast", "fastest", "quicker", "quick", "quickest", "quickly", "rapid", "rapidly"});
    put(kSpeed, "-", {"slower", "slow", "slowest", "slowly"});
    put(kTime, "-", {"before", "earlier", "earliest", "sooner", "previously", "beforehand", "formerly"});
    put(kTime, "+", {"after", "later", "latest", "subsequently", "afterwards", "afterward", "thereafter"});
    // The standard streams are three, not a pair.
    put(kStream, "stdin", {"stdin"});
    put(kStream, "stdout", {"stdout"});
    put(kStream, "stderr", {"stderr"});
    put(kDirection, "+", {"import", "imports", "imported", "importing", "input", "inputs", "left",
                          "ascending", "top", "inbound", "upload", "uploads", "uploaded"});
    put(kDirection, "-", {"export", "exports", "exported", "exporting", "output", "outputs", "right",
                          "descending", "bottom", "outbound", "download", "downloads", "downloaded"});
    put(kOrdinal, "first", {"first", "firstly"});
    put(kOrdinal, "second", {"second", "secondly"});
    put(kOrdinal, "third", {"third", "thirdly"});
    put(kOrdinal, "last", {"last", "final", "finally", "lastly"});
    put(kOrdinal, "next", {"next"});
    put(kOrdinal, "previous", {"previous", "preceding"});
    put(kTimeUnit, "minute", {"minute", "minutes"});
    put(kTimeUnit, "hour", {"hour", "hours"});
    put(kTimeUnit, "day", {"day", "days", "daily"});
    put(kTimeUnit, "night", {"night", "nights", "overnight", "nightly"});
    put(kTimeUnit, "week", {"week", "weeks", "weekly"});
    put(kTimeUnit, "fortnight", {"fortnight", "fortnights"});
    put(kTimeUnit, "month", {"month", "months", "monthly"});
    put(kTimeUnit, "year", {"year", "years", "yearly", "annual", "annually", "twelvemonth"});
    put(kTimeUnit, "decade", {"decade", "decades"});
    put(kTimeUnit, "century", {"century", "centuries"});
    put(kTimeUnit, "morning", {"morning", "mornings"});
    put(kTimeUnit, "afternoon", {"afternoon", "afternoons"});
    put(kTimeUnit, "evening", {"evening", "evenings"});
    put(kTimeUnit, "spring", {"spring"});
    put(kTimeUnit, "summer", {"summer", "summers"});
    put(kTimeUnit, "autumn", {"autumn", "autumns", "fall"});
    put(kTimeUnit, "winter", {"winter", "winters"});
    put(kSimilarity, "similar", {"similar", "comparable", "analogous", "resembles", "akin"});
    put(kSimilarity, "identical", {"identical", "same", "equal", "equivalent"});
    put(kSimilarity, "different", {"different", "distinct", "differs", "differ"});
    put(kHedge, "about", {"about", "approximately", "roughly", "around", "nearly", "almost"});
    put(kHedge, "exactly", {"exactly", "precisely", "just"});
    put(kConjunction, "and", {"and"});
    put(kConjunction, "or", {"or"});
    return t;
  }();
  return *table;
}

// Phrases read as one claim word, longest first at each place: "has to"
// is "must", "prior to" is "before", "no fewer than" is "at least".
struct phrase {
  std::vector<std::string_view> words;
  std::vector<std::string_view> as;
};

const std::vector<phrase>& claimPhrases() {
  static const auto* table = [] {
    auto* t = new std::vector<phrase>{
        {{"no", "fewer", "than"}, {"§atleast"}},
        {{"no", "less", "than"}, {"§atleast"}},
        {{"not", "less", "than"}, {"§atleast"}},
        {{"not", "fewer", "than"}, {"§atleast"}},
        {{"at", "least"}, {"§atleast"}},
        {{"or", "more"}, {"§atleast"}},
        {{"no", "more", "than"}, {"§atmost"}},
        {{"not", "more", "than"}, {"§atmost"}},
        {{"not", "exceeding"}, {"§atmost"}},
        {{"at", "most"}, {"§atmost"}},
        {{"or", "fewer"}, {"§atmost"}},
        {{"or", "less"}, {"§atmost"}},
        {{"more", "than"}, {"§morethan"}},
        {{"greater", "than"}, {"§morethan"}},
        {{"in", "excess", "of"}, {"§morethan"}},
        {{"exceeding"}, {"§morethan"}},
        {{"less", "than"}, {"§lessthan"}},
        {{"fewer", "than"}, {"§lessthan"}},
        {{"has", "to"}, {"must"}},
        {{"have", "to"}, {"must"}},
        {{"had", "to"}, {"must"}},
        {{"having", "to"}, {"must"}},
        {{"need", "to"}, {"must"}},
        {{"needs", "to"}, {"must"}},
        {{"needed", "to"}, {"must"}},
        {{"required", "to"}, {"must"}},
        {{"is", "required", "to"}, {"must"}},
        {{"are", "required", "to"}, {"must"}},
        {{"be", "required", "to"}, {"must"}},
        {{"is", "able", "to"}, {"can"}},
        {{"are", "able", "to"}, {"can"}},
        {{"was", "able", "to"}, {"can"}},
        {{"were", "able", "to"}, {"can"}},
        {{"be", "able", "to"}, {"can"}},
        {{"able", "to"}, {"can"}},
        {{"it", "is", "possible", "to"}, {"can"}},
        {{"need", "not"}, {"§neednot"}},
        {{"does", "not", "need", "to"}, {"§neednot"}},
        {{"do", "not", "need", "to"}, {"§neednot"}},
        {{"doesn't", "need", "to"}, {"§neednot"}},
        {{"doesn’t", "need", "to"}, {"§neednot"}},
        {{"don't", "need", "to"}, {"§neednot"}},
        {{"don’t", "need", "to"}, {"§neednot"}},
        {{"in", "order", "to"}, {"to"}},
        {{"each", "other"}, {}},
        {{"as", "if"}, {}},
        {{"as", "though"}, {}},
        {{"let", "us"}, {"§letus"}},
        {{"longer", "than"}, {"§morethan"}},
        {{"shorter", "than"}, {"§lessthan"}},
        {{"one", "another"}, {}},
        {{"so", "as", "to"}, {"to"}},
        {{"prior", "to"}, {"before"}},
        {{"a", "very", "few"}, {"§afew"}},
        {{"a", "few"}, {"§afew"}},
        {{"no", "need", "to"}, {"§neednot"}},
        {{"two", "times"}, {"twice"}},
        {{"each", "and", "every"}, {"every"}},
        {{"any", "and", "all"}, {"all"}},
        {{"none", "but"}, {"only"}},
        {{"no", "one", "but"}, {"only"}},
        {{"nobody", "but"}, {"only"}},
        {{"nothing", "but"}, {"only"}},
        {{"no", "one", "other", "than"}, {"only"}},
        {{"none", "other", "than"}, {"only"}},
        {{"nobody", "other", "than"}, {"only"}},
        {{"not", "unless"}, {"only", "if"}},
        {{"if", "and", "when"}, {"if", "when"}},
        {{"rather", "than"}, {"§except"}},
        {{"instead", "of"}, {"§except"}},
        {{"as", "opposed", "to"}, {"§except"}},
        {{"other", "than"}, {"§except"}},
        {{"apart", "from"}, {"§except"}},
        {{"aside", "from"}, {"§except"}},
        {{"except", "for"}, {"§except"}},
        {{"with", "the", "exception", "of"}, {"§except"}},
        {{"as", "well", "as"}, {"§include"}},
        {{"in", "addition", "to"}, {"§include"}},
        {{"along", "with"}, {"§include"}},
        {{"together", "with"}, {"§include"}},
        {{"inclusive", "of"}, {"§include"}},
    };
    std::stable_sort(t->begin(), t->end(),
                     [](const phrase& a, const phrase& b) { return a.words.size() > b.words.size(); });
    return t;
  }();
  return *table;
}

// The phrases by their first word, longest first: most words start none.
const std::unordered_map<std::string_view, std::vector<const phrase*>>& phrasesByFirstWord() {
  static const auto* index = [] {
    auto* m = new std::unordered_map<std::string_view, std::vector<const phrase*>>;
    for (const phrase& p : claimPhrases()) (*m)[p.words.front()].push_back(&p);
    return m;
  }();
  return *index;
}

// A claim word as the sentence has it: its class and value, and the words
// it was written with.
struct claim {
  klass cls;
  std::string_view value;
  bool weak;
  std::string written;
  std::string next;  // the word after it, for a modal: its verb
};

std::vector<claim> claimsOf(const std::vector<std::string>& ws) {
  const auto& table = claimWords();
  const auto& phrases = phrasesByFirstWord();
  std::vector<claim> out;
  size_t at = 0;
  auto add = [&](std::string_view w, std::string written) {
    auto it = table.find(w);
    if (it == table.end()) return;
    out.push_back({it->second.cls, it->second.value, it->second.weak, std::move(written), ""});
    if (at < ws.size()) out.back().next = ws[at];
  };
  for (size_t i = 0; i < ws.size();) {
    bool matched = false;
    const auto starting = phrases.find(ws[i]);
    static const std::vector<const phrase*> kNone;
    for (const phrase* pp : starting == phrases.end() ? kNone : starting->second) {
      const phrase& p = *pp;
      if (i + p.words.size() > ws.size()) continue;
      bool same = true;
      for (size_t k = 0; k < p.words.size() && same; ++k) same = ws[i + k] == p.words[k];
      if (!same) continue;
      std::string written;
      for (size_t k = 0; k < p.words.size(); ++k) written += (k ? " " : "") + ws[i + k];
      at = i + p.words.size();
      for (std::string_view a : p.as) add(a, written);
      i += p.words.size();
      matched = true;
      break;
    }
    if (matched) continue;
    const std::string& w = ws[i];
    at = i + 1;
    // "Over 8 MB" is "more than 8 MB"; "under 8 MB" is "less than".
    if ((w == "over" || w == "under") && i + 1 < ws.size() &&
        (isNumberWord(ws[i + 1]) || (!ws[i + 1].empty() && ws[i + 1][0] >= '0' && ws[i + 1][0] <= '9'))) {
      add(w == "over" ? "§morethan" : "§lessthan", w);
      ++i;
      continue;
    }
    if (table.count(w)) {
      add(w, w);
    } else if (w.find('-') != std::string::npos) {
      // A compound counts by its parts: "first-rate", "high-level".
      size_t from = 0;
      while (from <= w.size()) {
        const size_t dash = std::min(w.find('-', from), w.size());
        add(std::string_view(w).substr(from, dash - from), w);
        from = dash + 1;
      }
    }
    ++i;
  }
  return out;
}

// Opposites in a common pair, each word with its inflections.
const std::set<std::pair<std::string, std::string>>& opposites() {
  static const auto* table = [] {
    auto* t = new std::set<std::pair<std::string, std::string>>;
    auto pair = [&](std::initializer_list<std::string_view> a, std::initializer_list<std::string_view> b) {
      auto ia = a.begin();
      auto ib = b.begin();
      for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
        t->insert({std::string(*ia), std::string(*ib)});
        t->insert({std::string(*ib), std::string(*ia)});
      }
    };
    pair({"enable", "enables", "enabled", "enabling"}, {"disable", "disables", "disabled", "disabling"});
    pair({"include", "includes", "included", "including", "inclusive"},
         {"exclude", "excludes", "excluded", "excluding", "exclusive"});
    pair({"accept", "accepts", "accepted", "accepting"}, {"reject", "rejects", "rejected", "rejecting"});
    pair({"allow", "allows", "allowed", "allowing"}, {"deny", "denies", "denied", "denying"});
    pair({"allow", "allows", "allowed", "allowing"}, {"prevent", "prevents", "prevented", "preventing"});
    pair({"start", "starts", "started", "starting"}, {"stop", "stops", "stopped", "stopping"});
    pair({"continue", "continues", "continued", "continuing"}, {"stop", "stops", "stopped", "stopping"});
    pair({"succeed", "succeeds", "succeeded", "succeeding", "success", "successful", "successfully"},
         {"fail", "fails", "failed", "failing", "failure", "failed", "unsuccessfully"});
    pair({"true"}, {"false"});
    pair({"valid"}, {"invalid"});
    pair({"safe", "safer", "safest"}, {"dangerous", "riskier", "riskiest"});
    pair({"improve", "improves", "improved", "improving"}, {"degrade", "degrades", "degraded", "degrading"});
    pair({"support", "supports", "supported", "supporting"}, {"oppose", "opposes", "opposed", "opposing"});
    pair({"complete", "completely"}, {"partial", "partially"});
    pair({"permanent", "permanently"}, {"provisional", "provisionally"});
    pair({"permanent", "permanently"}, {"temporary", "temporarily"});
    pair({"shared"}, {"static"});
    pair({"default"}, {"custom"});
    pair({"open", "opens", "opened"}, {"close", "closes", "closed"});
    pair({"add", "adds", "added", "adding"}, {"remove", "removes", "removed", "removing"});
    pair({"win", "wins", "won"}, {"lose", "loses", "lost"});
    pair({"like", "likes", "liked"}, {"dislike", "dislikes", "disliked"});
    pair({"like"}, {"unlike"});
    pair({"parallel"}, {"series"});
    pair({"binary"}, {"text"});
    pair({"against"}, {"favor"});
    pair({"against"}, {"favour"});
    pair({"ordinary"}, {"extraordinary"});
    pair({"internal"}, {"external"});
    pair({"public"}, {"private"});
    pair({"minimum"}, {"maximum"});
    return t;
  }();
  return *table;
}

// True when `a` is `b` with a prefix that turns it to its opposite:
// "invalid", "unusable", "non-exclusive", "deallocate", "dislike".
bool prefixOpposite(std::string_view a, std::string_view b) {
  static const std::string_view kPrefixes[] = {"non-", "non", "un", "in", "im", "il", "ir", "dis", "de"};
  for (std::string_view p : kPrefixes) {
    if (a.size() == p.size() + b.size() && b.size() >= 4 && a.starts_with(p) && a.substr(p.size()) == b) return true;
  }
  return false;
}

bool oppositeWords(const std::string& a, const std::string& b, const std::vector<std::string>& aSide,
                   const std::vector<std::string>& bSide) {
  if (opposites().count({a, b})) return true;
  // "Irregardless" is a slip for "regardless", not its opposite.
  if (a == "irregardless" || b == "irregardless") return false;
  for (std::string_view p : {"non", "un", "in", "dis", "de"}) {
    // The prefix written apart ("non Windows" becoming "non-Windows").
    if ((a.starts_with(p) && std::find(bSide.begin(), bSide.end(), p) != bSide.end()) ||
        (b.starts_with(p) && std::find(aSide.begin(), aSide.end(), p) != aSide.end())) {
      return false;
    }
  }
  return prefixOpposite(a, b) || prefixOpposite(b, a);
}

bool oppositeWords(const std::string& a, const std::string& b) {
  if (opposites().count({a, b})) return true;
  return prefixOpposite(a, b) || prefixOpposite(b, a);
}

std::vector<std::string> missingFrom(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Every edit asks this of its words, twice or more: a sorted list of
  // b's words with their counts costs one allocation, where a map costs
  // one a word.
  std::vector<std::pair<std::string_view, int>> left;
  left.reserve(b.size());
  for (const std::string& w : b) left.emplace_back(w, 1);
  std::sort(left.begin(), left.end());
  size_t n = 0;
  for (size_t i = 0; i < left.size(); ++i) {
    if (n > 0 && left[n - 1].first == left[i].first) {
      ++left[n - 1].second;
    } else {
      left[n++] = left[i];
    }
  }
  left.resize(n);
  std::vector<std::string> out;
  for (const std::string& w : a) {
    auto it = std::lower_bound(left.begin(), left.end(), std::string_view(w),
                               [](const auto& e, std::string_view v) { return e.first < v; });
    if (it != left.end() && it->first == w && it->second > 0) {
      --it->second;
    } else {
      out.push_back(w);
    }
  }
  return out;
}

// The pronouns by person, number and gender.
std::string_view pronounOf(std::string_view w) {
  static const std::unordered_map<std::string_view, std::string_view> table = {
      {"he", "he"},         {"him", "he"},      {"his", "he"},          {"himself", "he"},
      {"she", "she"},       {"her", "she"},     {"hers", "she"},        {"herself", "she"},
      {"it", "it"},         {"its", "it"},      {"itself", "it"},       {"they", "they"},
      {"them", "they"},     {"their", "they"},  {"theirs", "they"},     {"themselves", "they"},
      {"i", "I"},           {"me", "I"},        {"my", "I"},            {"mine", "I"},
      {"myself", "I"},
      // The author's "we" is the reader's "you" in the house voice: "we
      // can see" becomes "you can see".
      {"we", "you"},        {"us", "you"},      {"our", "you"},         {"ours", "you"},
      {"ourselves", "you"}, {"you", "you"},     {"your", "you"},        {"yours", "you"},
      {"yourself", "you"},  {"yourselves", "you"},
  };
  auto it = table.find(w);
  return it == table.end() ? std::string_view() : it->second;
}

std::string quote(std::string_view s) { return base::Sprintf("%q", s); }

const char kHowToPass[] =
    "keep the claim word and quote only the words that change, or raise it with the author in a comment";

finding claimChanged(const std::string& from, const std::string& to) {
  return fault(base::Sprintf("the replacement puts %s where the quotation says %s, which changes what the sentence "
                             "claims; %s",
                             quote(to), quote(from), kHowToPass));
}

// The items of a series: the quotation with one item and its separator
// taken out ("A, B, and C" becoming "A and C"; "A, B, C" becoming "A, C").
// Returns the item lost, or nothing.
std::optional<std::string> seriesItemLost(std::string_view find, std::string_view replace) {
  // The common start and end, each back to a word boundary, so that the
  // cut starts and ends between words.
  auto wordByte = [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
  };
  size_t pre = 0;
  while (pre < find.size() && pre < replace.size() && find[pre] == replace[pre]) ++pre;
  while (pre > 0 && pre < find.size() && wordByte(find[pre - 1]) && wordByte(find[pre])) --pre;
  size_t suf = 0;
  while (suf < find.size() - pre && suf < replace.size() - pre &&
         find[find.size() - 1 - suf] == replace[replace.size() - 1 - suf]) {
    ++suf;
  }
  while (suf > 0 && suf < find.size() && wordByte(find[find.size() - suf - 1]) && wordByte(find[find.size() - suf])) {
    --suf;
  }
  std::string_view gone = find.substr(pre, find.size() - suf - pre);
  std::string_view put = replace.substr(pre, replace.size() - suf - pre);
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == ',' || s.front() == ';')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == ',' || s.back() == ';')) s.remove_suffix(1);
    return s;
  };
  put = trim(put);
  if (!put.empty() && put != "and" && put != "or") return std::nullopt;
  // What goes is one item and a separator: a comma or semicolon, or "and"
  // or "or", on one side of it.
  std::string_view item = trim(gone);
  bool conj = false;
  for (std::string_view c : {"and ", "or "}) {
    if (item.starts_with(c)) {
      item.remove_prefix(c.size());
      conj = true;
    }
  }
  for (std::string_view c : {" and", " or"}) {
    if (item.ends_with(c)) {
      item.remove_suffix(c.size());
      conj = true;
    }
  }
  item = trim(item);
  const bool comma = gone.find(',') != std::string_view::npos || gone.find(';') != std::string_view::npos;
  if (item.empty() || (!comma && !conj)) return std::nullopt;
  // An item is a few words without punctuation of its own.
  const std::vector<std::string> ws = words(std::string(item));
  if (ws.empty() || ws.size() > 6) return std::nullopt;
  for (char ch : item) {
    if (ch == ',' || ch == ';' || ch == ':' || ch == '.' || ch == '(' || ch == ')' || ch == '"') return std::nullopt;
  }
  // A series: the quotation holds another separator beside the cut.
  const std::string_view before = find.substr(0, pre);
  const std::string_view after = find.substr(find.size() - suf);
  auto separated = [](std::string_view s) {
    return s.find(',') != std::string_view::npos || s.find(';') != std::string_view::npos ||
           s.find(" and ") != std::string_view::npos || s.find(" or ") != std::string_view::npos ||
           s.starts_with("and ") || s.starts_with("or ") || s.ends_with(" and") || s.ends_with(" or");
  };
  if (comma) {
    // A comma cut: the rest must still read as a series, with a separator
    // of its own on one side of the cut.
    if (!separated(before) && !separated(after) && !conj) return std::nullopt;
  }
  // A pair of the same claim ("any and all" becoming "all") is one claim.
  if (conj && ws.size() == 1) {
    const std::vector<claim> lost = claimsOf(ws);
    if (!lost.empty()) return std::nullopt;
  }
  return std::string(item);
}

// Words often confused with each other, and a possessive's number: what a
// hurried hand brings in for the word meant.
const std::set<std::pair<std::string_view, std::string_view>>& confusables() {
  static const auto* table = [] {
    auto* t = new std::set<std::pair<std::string_view, std::string_view>>;
    auto pair = [&](std::initializer_list<std::string_view> a, std::initializer_list<std::string_view> b) {
      for (auto ia = a.begin(), ib = b.begin(); ia != a.end() && ib != b.end(); ++ia, ++ib) {
        t->insert({*ia, *ib});
        t->insert({*ib, *ia});
      }
    };
    pair({"affect", "affects", "affected", "affecting"}, {"effect", "effects", "effected", "effecting"});
    pair({"lose", "loses", "losing"}, {"loose", "looses", "loosing"});
    pair({"their", "their"}, {"there", "they're"});
    pair({"there"}, {"they're"});
    pair({"its"}, {"it's"});
    pair({"its"}, {"it’s"});
    pair({"too"}, {"to"});
    pair({"than"}, {"then"});
    pair({"whose"}, {"who's"});
    pair({"whose"}, {"who’s"});
    pair({"your"}, {"you're"});
    pair({"your"}, {"you’re"});
    pair({"principal", "principals"}, {"principle", "principles"});
    pair({"complement", "complements", "complementary"}, {"compliment", "compliments", "complimentary"});
    pair({"accept", "accepts"}, {"except", "excepts"});
    pair({"advice"}, {"advise"});
    pair({"breath"}, {"breathe"});
    pair({"cite", "cites"}, {"site", "sites"});
    pair({"council"}, {"counsel"});
    pair({"discreet"}, {"discrete"});
    pair({"stationary"}, {"stationery"});
    pair({"weather"}, {"whether"});
    pair({"lead"}, {"led"});
    pair({"passed"}, {"past"});
    pair({"ensure", "ensures"}, {"insure", "insures"});
    return t;
  }();
  return *table;
}

// The stem and the number of a possessive ("user's" one user, "users'"
// many), or nothing.
std::optional<std::pair<std::string, bool>> possessive(const std::string& w) {
  for (std::string_view ap : {"'", "’"}) {
    if (w.size() > ap.size() + 1 && w.ends_with(std::string(ap) + "s")) {
      return std::make_pair(w.substr(0, w.size() - ap.size() - 1), false);
    }
    if (w.size() > ap.size() + 1 && w.ends_with("s" + std::string(ap))) {
      return std::make_pair(w.substr(0, w.size() - ap.size() - 1), true);
    }
  }
  return std::nullopt;
}

bool hasDigit(const std::string& w) {
  return std::any_of(w.begin(), w.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// Whether the word after the first `w` in `ws` is one a possessive could
// own: a word, and not one of the small words that only join or point.
bool ownsNext(const std::vector<std::string>& ws, const std::string& w) {
  static const std::set<std::string_view> kJoining = {
      "a", "an", "the", "of", "to", "in", "on", "at", "by", "for", "with", "from", "into", "and", "or", "but",
      "nor", "is", "are", "was", "were", "be", "been", "being", "has", "have", "had", "do", "does", "did",
      "will", "would", "can", "could", "may", "might", "shall", "should", "must", "that", "this", "these",
      "those", "which", "who", "whom", "as", "than", "then", "so", "if", "when", "while", "not", "it", "he",
      "she", "they", "we", "you", "i", "there", "here", "too", "also", "all", "both", "alone"};
  const auto at = std::find(ws.begin(), ws.end(), w);
  if (at == ws.end() || at + 1 == ws.end()) return false;
  return kJoining.count(*(at + 1)) == 0;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> realWordSlip(const std::vector<std::string>& findWords,
                                                                const std::vector<std::string>& replaceWords) {
  if (findWords == replaceWords) return std::nullopt;
  const std::vector<std::string> gained = missingFrom(replaceWords, findWords);
  if (gained.empty()) return std::nullopt;
  const std::vector<std::string> lost = missingFrom(findWords, replaceWords);
  for (const std::string& l : lost) {
    for (const std::string& g : gained) {
      if (confusables().count({l, g})) return std::make_pair(l, g);
      // "users'" and "user's", "others" and "other's": one word's number or
      // its possessive changed in place.
      const auto pl = possessive(l), pg = possessive(g);
      if (pl && pg && pl->first == pg->first && pl->second != pg->second) return std::make_pair(l, g);
      if (pl && pg && pl->second && !pg->second && pl->first == pg->first + "s") return std::make_pair(l, g);
      if (pl && pg && !pl->second && pg->second && pg->first == pl->first + "s") return std::make_pair(l, g);
    }
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> possessivesExchanged(const std::vector<std::string>& findWords,
                                                                        const std::vector<std::string>& replaceWords) {
  if (findWords.size() != replaceWords.size() || findWords == replaceWords) return std::nullopt;
  // Each possessive with the word after it ("" at the end).
  auto owned = [](const std::vector<std::string>& ws) {
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i < ws.size(); ++i) {
      if (possessive(ws[i])) out.emplace_back(ws[i], i + 1 < ws.size() ? ws[i + 1] : "");
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> before = owned(findWords), after = owned(replaceWords);
  if (before.size() < 2 || before.size() != after.size()) return std::nullopt;
  if (!missingFrom(findWords, replaceWords).empty()) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> b = before, a = after;
  std::sort(b.begin(), b.end());
  std::sort(a.begin(), a.end());
  if (b == a) return std::nullopt;
  for (const auto& [who, what] : before) {
    for (const auto& [other, itsWord] : after) {
      if (other != who && itsWord == what && !what.empty()) return std::make_pair(who, other);
    }
  }
  return std::nullopt;
}

std::optional<possessiveSlipped> possessiveSlip(const std::vector<std::string>& findWords,
                                                const std::vector<std::string>& replaceWords) {
  if (findWords == replaceWords) return std::nullopt;
  const std::vector<std::string> gained = missingFrom(replaceWords, findWords);
  if (gained.empty()) return std::nullopt;
  const std::vector<std::string> lost = missingFrom(findWords, replaceWords);
  for (const std::string& l : lost) {
    for (const std::string& g : gained) {
      const auto pl = possessive(l), pg = possessive(g);
      // A plural made a possessive ("the hands of others" to "of
      // other's") that owns nothing after it, or a possessive that owned
      // a word made a plural ("each other's hands" to "each others
      // hands"). An apostrophe a possessive wants ("the systems disk" to
      // "the system's disk") and a plural's stray one taken out ("the
      // user's are" to "the users are", "the 1990's" to "the 1990s") pass.
      if (!pl && pg && !hasDigit(g) && (l == pg->first + "s" || (pg->second && l == pg->first)) &&
          !ownsNext(replaceWords, g)) {
        return possessiveSlipped{l, g, true};
      }
      if (pl && !pg && !hasDigit(l) && (g == pl->first + "s" || (pl->second && g == pl->first)) &&
          ownsNext(findWords, l)) {
        return possessiveSlipped{l, g, false};
      }
    }
  }
  return std::nullopt;
}

std::vector<std::string> referencesIn(std::string_view text) {
  // A reference word and its letter or numeral ("Exhibit A", "Appendix
  // B", "item (iii)"), and a lettered or numbered item in parentheses
  // ("(a)", "(ii)", "(3)"): numbers are judged as numbers, these are the
  // letters.
  static const std::set<std::string_view> kWords = {
      "exhibit", "exhibits", "appendix", "appendices", "annex", "schedule", "section", "sections", "figure",
      "figures", "table", "tables", "item", "items", "part", "parts", "chapter", "chapters", "article",
      "clause", "step", "option", "listing", "example", "paragraph", "subsection", "and", "or", "to"};
  std::vector<std::string> out;
  const std::u32string r = base::utf8::Decode(text);
  auto isRoman = [](std::u32string_view w) {
    if (w.empty() || w.size() > 5) return false;
    return std::all_of(w.begin(), w.end(), [](char32_t ch) {
      return ch == U'i' || ch == U'v' || ch == U'x' || ch == U'I' || ch == U'V' || ch == U'X';
    });
  };
  std::u32string prev;
  for (size_t i = 0; i < r.size();) {
    if (r[i] == U'(') {
      size_t j = i + 1;
      while (j < r.size() && j - i <= 6 && (base::unicode::IsLetter(r[j]) || base::unicode::IsDigit(r[j]))) ++j;
      if (j < r.size() && r[j] == U')' && j > i + 1) {
        const std::u32string_view in(r.data() + i + 1, j - i - 1);
        if (in.size() == 1 || isRoman(in)) out.push_back(base::utf8::Encode(r.substr(i, j - i + 1)));
      }
      ++i;
      continue;
    }
    if (!base::unicode::IsLetter(r[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < r.size() && base::unicode::IsLetter(r[j])) ++j;
    const std::u32string w = r.substr(i, j - i);
    const bool afterWord = kWords.count(base::unicode::ToLower(base::utf8::Encode(prev))) > 0 &&
                           !prev.empty() && prev != U"and" && prev != U"or" && prev != U"to";
    const bool inList = (prev == U"and" || prev == U"or" || prev == U"to") && !out.empty();
    if ((afterWord || inList) && ((w.size() == 1 && base::unicode::IsUpper(w[0])) || (isRoman(w) && w.size() > 1))) {
      out.push_back(base::utf8::Encode(w));
    }
    prev = w;
    i = j;
  }
  return out;
}

int oppositeSwaps(const std::vector<std::string>& findWords, const std::vector<std::string>& replaceWords) {
  const std::vector<std::string> lost = missingFrom(findWords, replaceWords);
  std::vector<std::string> gained = missingFrom(replaceWords, findWords);
  int n = 0;
  for (const std::string& l : lost) {
    for (auto it = gained.begin(); it != gained.end(); ++it) {
      if (oppositeWords(l, *it, findWords, replaceWords)) {
        ++n;
        gained.erase(it);
        break;
      }
    }
  }
  return n;
}

finding findClaimDrift(const editContext& c) {
  if (c.replace.empty() || c.find == c.replace) return finding{};
  const std::vector<std::string>& fw = c.findWords;
  const std::vector<std::string>& rw = c.replaceWords;

  // The same words, with two possessives exchanging what they own ("Mr
  // Shepherd's rejoinder ... his daughter's" becoming "his daughter's
  // rejoinder ... Mr Shepherd's"): the words stay, who said or owns what
  // does not. A phrase moved whole ("the cat's toy and the dog's bed" to
  // "the dog's bed and the cat's toy") keeps each owner with its word.
  if (const auto swap = possessivesExchanged(fw, rw)) {
    return fault(base::Sprintf("the replacement moves what %s owns to %s, which changes who the sentence says owns "
                               "or said it; keep each possessive with the word it had, or raise the change with the "
                               "author in a comment",
                               quote(swap->first), quote(swap->second)));
  }

  // Opposites: "valid" becoming "invalid", "include" becoming "exclude".
  // With a negation dropped or added beside it, the sense is kept ("not
  // possible" and "impossible"); the negation check counts the same way.
  const std::vector<std::string> lostWords = missingFrom(fw, rw);
  const std::vector<std::string> gainedWords = missingFrom(rw, fw);
  // How many negations the replacement has more, counted only when an
  // opposite or a condition asks.
  std::optional<int> shiftCache;
  auto negationShift = [&] {
    if (!shiftCache) shiftCache = negationCountShift(c);
    return *shiftCache;
  };
  auto denies = [](const std::string& w) { return w.starts_with("fail") || w.starts_with("unsuccessful"); };
  for (const std::string& l : lostWords) {
    for (const std::string& g : gainedWords) {
      // A word of the pair that is itself a negation ("failed") makes the
      // shift it would otherwise be compensated by.
      const int own = (denies(g) ? 1 : 0) - (denies(l) ? 1 : 0);
      if (oppositeWords(l, g, fw, rw) && negationShift() == own) {
        return fault(base::Sprintf("the replacement turns %s into its opposite %s, which reverses what the sentence "
                                   "claims; %s",
                                   quote(l), quote(g), kHowToPass));
      }
    }
  }

  // A sum's currency: "$40" and "€40" are other amounts.
  {
    auto symbols = [](std::string_view t) {
      std::string out;
      for (size_t i = 0; i < t.size(); ++i) {
        for (std::string_view sym : {"$", "€", "£", "¥"}) {
          if (t.substr(i).starts_with(sym)) {
            const size_t after = i + sym.size();
            // "$PATH" is a variable, not a sum.
            if (sym != "$" || (after < t.size() && t[after] >= '0' && t[after] <= '9')) out += sym;
          }
        }
      }
      return out;
    };
    // Most texts hold no currency sign at all: "$" or the lead bytes of
    // "€", "£" and "¥".
    if (c.find.find_first_of("$\xC2\xE2") != std::string::npos &&
        c.replace.find_first_of("$\xC2\xE2") != std::string::npos) {
      const std::string a = symbols(c.find), b = symbols(c.replace);
      if (a != b && !a.empty() && !b.empty()) return claimChanged(a, b);
    }
  }
  // The same words in the same order (a change of punctuation, spacing or
  // quotation marks) change no claim word.
  if (fw == rw) return finding{};
  // "Twice" and "two times", "half" and "fifty percent", "two and only two"
  // and "exactly two": the words differ, the quantity does not. Read only
  // for an edit the words below would refuse, as few are.
  const finding f = [&]() -> finding {
    const std::vector<claim> before = claimsOf(fw);
    const std::vector<claim> after = claimsOf(rw);
    for (size_t k = 0; k < kClassCount; ++k) {
      std::vector<const claim*> b, a;
      for (const claim& x : before) {
        if (x.cls == k) b.push_back(&x);
      }
      for (const claim& x : after) {
        if (x.cls == k) a.push_back(&x);
      }
      if (b.empty() && a.empty()) continue;
      // The values lost and gained, as multisets.
      std::vector<const claim*> lost, gained;
      {
        std::vector<bool> used(a.size(), false);
        for (const claim* x : b) {
          bool found = false;
          for (size_t j = 0; j < a.size(); ++j) {
            if (!used[j] && a[j]->value == x->value) {
              used[j] = found = true;
              break;
            }
          }
          if (!found) lost.push_back(x);
        }
        for (size_t j = 0; j < a.size(); ++j) {
          if (!used[j]) gained.push_back(a[j]);
        }
      }
      // "If" said as an opening "Should" ("Should a provision be held ...").
      if (k == kCondition && !rw.empty() && rw.front() == "should") {
        std::erase_if(lost, [](const claim* x) { return x->value == "if"; });
      }
      if (k == kModal && !rw.empty() && rw.front() == "should" &&
          std::any_of(before.begin(), before.end(), [](const claim& x) { return x.value == "if"; })) {
        std::erase_if(gained, [](const claim* x) { return x->value == "should"; });
      }
      // "If ... not" and "unless" are one condition.
      if (k == kCondition && lost.size() == 1 && gained.size() == 1 &&
          ((lost.front()->value == "if" && gained.front()->value == "unless" && negationShift() == -1) ||
           (lost.front()->value == "unless" && gained.front()->value == "if" && negationShift() == 1))) {
        continue;
      }
      if (!lost.empty() && !gained.empty()) {
        if (k == kConjunction && lost.size() != gained.size()) continue;
        return claimChanged(lost.front()->written, gained.front()->written);
      }
      if (kClasses[k].strong) {
        for (const claim* x : lost) {
          if (x->weak) continue;
          // A modal that goes with its verb goes with the clause it
          // qualified ("as it can be on the heap" becoming "as on the heap").
          if (k == kModal && !x->next.empty()) {
            auto v = std::find(rw.begin(), rw.end(), x->next);
            if (v != rw.begin() && v != rw.end() && *(v - 1) == "to") continue;  // "when to provide"
          }
          if (k == kModal && !x->next.empty() && std::find(rw.begin(), rw.end(), x->next) == rw.end() &&
              std::none_of(rw.begin(), rw.end(), [&](const std::string& w) {
                return x->next.size() >= 4 && w.starts_with(x->next.substr(0, 4));
              })) {
            continue;
          }
          return fault(base::Sprintf("the replacement drops the claim word %s, which changes what the sentence "
                                     "claims; %s",
                                     quote(x->written), kHowToPass));
        }
        for (const claim* x : gained) {
          if (x->weak) continue;
          return fault(base::Sprintf("the replacement adds the claim word %s, which the quotation does not make; %s",
                                     quote(x->written), kHowToPass));
        }
      }
      // The same words in another order: "from the input to the output"
      // becoming "from the output to the input".
      if (lost.empty() && gained.empty() && b.size() == a.size() && k != kConjunction) {
        for (size_t j = 0; j < b.size(); ++j) {
          if (b[j]->value != a[j]->value) {
            return fault(base::Sprintf("the replacement exchanges %s and %s, which changes what the sentence claims; "
                                       "keep each where the quotation has it, or raise the change with the author in "
                                       "a comment",
                                       quote(b[j]->written), quote(a[j]->written)));
          }
        }
      }
    }

    // A pronoun of another person, number or gender in the place of one.
    {
      std::vector<std::pair<std::string_view, const std::string*>> pb, pa;
      // "It" that stands for nothing ("it is possible to", "it is clear
      // that") is no one the sentence speaks of.
      auto expletive = [](const std::vector<std::string>& ws, size_t i) {
        return ws[i] == "it" && i + 2 < ws.size() && (ws[i + 1] == "is" || ws[i + 1] == "was") &&
               (ws[i + 2] == "possible" || ws[i + 2] == "necessary" || ws[i + 2] == "important" ||
                ws[i + 2] == "clear" || ws[i + 2] == "likely" || ws[i + 2] == "easy" || ws[i + 2] == "hard" ||
                ws[i + 2] == "difficult" || ws[i + 2] == "advisable" || ws[i + 2] == "best");
      };
      for (size_t i = 0; i < fw.size(); ++i) {
        if (auto p = pronounOf(fw[i]); !p.empty() && !expletive(fw, i)) pb.push_back({p, &fw[i]});
      }
      for (size_t i = 0; i < rw.size(); ++i) {
        if (auto p = pronounOf(rw[i]); !p.empty() && !expletive(rw, i)) pa.push_back({p, &rw[i]});
      }
      if (pb.size() == pa.size()) {
        for (size_t j = 0; j < pb.size(); ++j) {
          if (pb[j].first != pa[j].first) {
            return fault(base::Sprintf("the replacement puts the pronoun %s where the quotation has %s, which is "
                                       "someone else; keep %s, or raise it with the author in a comment",
                                       quote(*pa[j].second), quote(*pb[j].second), quote(*pb[j].second)));
          }
        }
      } else if (!pb.empty() && !pa.empty()) {
        std::map<std::string_view, int> nb, na;
        for (auto& p : pb) ++nb[p.first];
        for (auto& p : pa) ++na[p.first];
        std::string_view lostP, gainedP;
        for (auto& [p, n] : nb) {
          if (na[p] < n) lostP = p;
        }
        for (auto& [p, n] : na) {
          if (nb[p] < n) gainedP = p;
        }
        if (!lostP.empty() && !gainedP.empty()) {
          return fault(base::Sprintf("the replacement puts the pronoun %s where the quotation has %s, which is "
                                     "someone else; keep %s, or raise it with the author in a comment",
                                     quote(gainedP), quote(lostP), quote(lostP)));
        }
      }
    }

    if (std::optional<std::string> item = seriesItemLost(c.find, c.replace)) {
      return fault(base::Sprintf("the replacement drops %s from a series, which loses one of the things the sentence "
                                 "names; keep every item of the series and quote only the words that change, or raise "
                                 "the item's removal with the author in a comment",
                                 quote(*item)));
    }
    return finding{};
  }();
  if (!f.pass && sameQuantitiesInOtherWords(c.find, c.replace)) return finding{};
  return f;
}

CheckResult checkClaimDrift(const editContext& c) { return kClaimDriftCheck(c); }

}  // namespace gates
