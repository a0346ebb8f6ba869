#include <algorithm>
#include <array>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <unordered_map>

#include "base/format.h"
#include "base/once.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/deferral.h"
#include "rules/internal/image.h"
#include "rules/internal/kinds.h"
#include "rules/internal/run.h"
#include "rules/set.h"

namespace rules {

std::string foundMessage(std::string_view message, std::string_view found) {
  // Sprintf("%s (found %q)") spelled out: one finding of every match pays
  // for it, and the format need not be read each time.
  std::string quoted = base::Quote(found);
  std::string out;
  out.reserve(message.size() + quoted.size() + 9);
  out.append(message).append(" (found ").append(quoted).push_back(')');
  return out;
}

std::string withCase(bool ignoreCase, std::string_view pattern) {
  if (!ignoreCase) return std::string(pattern);
  std::string out = "(?i)";
  out.append(pattern);
  return out;
}

namespace {

// Steps through the letters of a text, code point by code point.
class letterCursor {
 public:
  explicit letterCursor(std::string_view s) : s_(s) {}

  // The next letter, or none at the end of the text.
  std::optional<char32_t> next() {
    while (i_ < s_.size()) {
      const base::utf8::Decoded d = base::utf8::DecodeAt(s_, i_);
      i_ += static_cast<size_t>(d.size);
      if (base::unicode::IsLetter(d.rune)) return d.rune;
    }
    return std::nullopt;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

// Whether the two texts have the same letters in the same order.
bool sameLetters(std::string_view a, std::string_view b) {
  letterCursor x(a), y(b);
  while (true) {
    const std::optional<char32_t> p = x.next(), q = y.next();
    if (p != q) return false;
    if (!p) return true;
  }
}

}  // namespace

void quotedWords::ready() {
  if (ready_) return;
  quoted_ = quotedOffsets(text_);
  ready_ = true;
}

bool quotedWords::recasesLabel(std::string_view found, std::string_view replacement) {
  if (found == replacement || found.size() != replacement.size()) return false;
  for (size_t i = 0; i < found.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(found[i])) != std::tolower(static_cast<unsigned char>(replacement[i]))) {
      return false;
    }
  }
  ready();
  if (quoted_.empty() || found.data() < text_.data()) return false;
  const int64_t start = found.data() - text_.data();
  if (!quoted_.count(start)) return false;
  // The quotation's bytes run from its opening mark to before its closing one.
  if (opening_.empty()) {
    opening_.assign(text_.size(), -1);
    for (int64_t b = 0; b < int64_t(text_.size()); ++b) {
      if (quoted_.count(b)) opening_[size_t(b)] = b > 0 && opening_[size_t(b - 1)] >= 0 ? opening_[size_t(b - 1)] : b;
    }
  }
  const int64_t from = opening_[size_t(start)];
  // Each quotation is read once, however many findings it holds.
  auto [known, fresh] = labels_.try_emplace(from, false);
  if (!fresh) return known->second;
  int64_t to = start;
  while (to < int64_t(text_.size()) && quoted_.count(to)) ++to;
  const std::u32string runes = base::utf8::Decode(text_.substr(size_t(from), size_t(to - from)));
  int words = 0;
  bool inWord = false;
  for (char32_t r : runes) {
    const bool letter = base::unicode::IsLetter(r) || base::unicode::IsDigit(r);
    if (letter && !inWord) {
      if (!base::unicode::IsUpper(r)) return false;
      ++words;
    }
    inWord = letter || r == U'\'' || r == U'\u2019' || r == U'-';
  }
  known->second = words >= 2;
  return known->second;
}

bool quotedWords::leaveAlone(std::string_view found, std::string_view replacement) {
  if (sameLetters(found, replacement)) return false;
  ready();
  if (quoted_.empty() || found.data() < text_.data()) return false;
  const int64_t start = found.data() - text_.data();
  for (int64_t b = start; b < start + int64_t(found.size()); ++b) {
    if (quoted_.count(b)) return true;
  }
  return false;
}

namespace {

// "\b" is the ASCII boundary, so "an" matches inside "podrían". A pattern
// that opens (closes) with "\b" asks for a word edge there, and a letter of
// any script on that side means there is none.
struct edgeTest {
  bool front = false;
  bool back = false;

  explicit edgeTest(std::string_view pattern) {
    if (pattern.starts_with("(?i)")) pattern.remove_prefix(4);
    front = pattern.starts_with("\\b");
    back = pattern.size() >= 2 && pattern.ends_with("\\b") &&
           (pattern.size() < 3 || pattern[pattern.size() - 3] != '\\');
  }

  // True when the match [start, end) of `text` sits inside a longer word.
  bool insideWord(std::string_view text, size_t start, size_t end) const {
    if (front && start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0x80) {
      size_t b = start - 1;
      while (b > 0 && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) --b;
      if (base::unicode::IsLetter(base::utf8::Decode(text.substr(b, start - b)).front())) return true;
    }
    if (back && end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) {
      size_t e = end + 1;
      while (e < text.size() && (static_cast<unsigned char>(text[e]) & 0xC0) == 0x80) ++e;
      if (base::unicode::IsLetter(base::utf8::Decode(text.substr(end, e - end)).front())) return true;
    }
    return false;
  }
};

}  // namespace

namespace {

// The groups of matches, learnt once per distinct match within a run. What
// a match's groups are depends only on its bytes and on the byte either
// side of it (or the text's edge there): that is all an assertion ("\b",
// "^", "$", in any mode) can look at. So a match met again, as recurring
// prose meets it, takes the groups found the first time, without the
// engine's submatch search, which for a large pattern costs far more than
// finding the match. A pattern whose matches seldom recur goes back to the
// one search with groups, which is then the cheaper.
class groupMemo {
 public:
  // The memo of `re` for the run under way; null outside a run.
  static groupMemo* of(const base::Regex& re) {
    thread_local uint64_t run = 0;
    thread_local std::unordered_map<const void*, groupMemo> memos;
    const uint64_t now = CurrentRun();
    if (now == 0) return nullptr;
    if (run != now) {
      memos.clear();
      run = now;
    }
    // Keyed by the compiled program, and checked against its pattern in
    // case a regex of the run was dropped and another took its place.
    groupMemo& m = memos[&re.pattern()];
    if (m.pattern_ != re.pattern()) m = groupMemo(re.pattern());
    return &m;
  }

  groupMemo() = default;

  // Whether looking matches up still pays: a trial of a few matches, then
  // only while at least one in four is found.
  bool worthIt() const { return lookups_ < kTrial || hits_ * 4 >= lookups_; }

  // The groups of match `m` of the searcher's regex in `text` (byte offsets into `text`),
  // into `out`; false when the engine's own search from the match gives
  // another match (never expected), and the caller then searches as usual.
  bool groups(const base::Regex::Searcher& search, std::string_view text, const base::ByteSpan& m,
              std::vector<base::ByteSpan>& out) {
    ++lookups_;
    key_.clear();
    key_.push_back(m.start == 0 ? '\0' : '\1');
    if (m.start > 0) key_.push_back(text[m.start - 1]);
    key_.push_back(m.end == text.size() ? '\0' : '\1');
    if (m.end < text.size()) key_.push_back(text[m.end]);
    key_.append(text.substr(m.start, m.size()));
    auto it = known_.find(key_);
    if (it != known_.end()) {
      ++hits_;
      out.resize(it->second.size());
      for (size_t i = 0; i < out.size(); ++i) {
        const base::ByteSpan& r = it->second[i];
        out[i] = r.matched() ? base::ByteSpan{m.start + r.start, m.start + r.end} : base::ByteSpan{};
      }
      return true;
    }
    std::optional<std::vector<base::ByteSpan>> found = search.FindSubmatch(m.start);
    if (!found || (*found)[0] != m) return false;
    out = std::move(*found);
    if (known_.size() < kMostKept) {
      std::vector<base::ByteSpan> rel(out.size());
      for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].matched()) rel[i] = {out[i].start - m.start, out[i].end - m.start};
      }
      known_.emplace(key_, std::move(rel));
    }
    return true;
  }

 private:
  explicit groupMemo(std::string pattern) : pattern_(std::move(pattern)) {}

  static constexpr uint64_t kTrial = 32;
  static constexpr size_t kMostKept = 1 << 14;
  std::string pattern_;
  uint64_t lookups_ = 0, hits_ = 0;
  std::string key_;
  std::unordered_map<std::string, std::vector<base::ByteSpan>> known_;  // offsets from the match's start
};

}  // namespace

void forEachGroup(std::string_view text, const base::Regex& re, int64_t group,
                  const std::function<void(const groupHit&)>& fn, bool allGroups) {
  if (text.empty() || group < 0 || group > re.NumGroups()) return;
  runeCounter rc(text);
  const edgeTest edges(re.pattern());
  auto report = [&](std::span<const base::ByteSpan> groups) {
    if (edges.insideWord(text, groups[0].start, groups[0].end)) return;
    const base::ByteSpan& g = groups[static_cast<size_t>(group)];
    if (!g.matched() || g.start >= g.end) return;
    // Groups of successive matches start no earlier than the previous
    // group ended, so one forward walk serves every conversion.
    int64_t start = rc.at(g.start);
    groupHit h{{start, rc.at(g.end)}, text.substr(g.start, g.size()), groups};
    fn(h);
  };
  if (group == 0 && !allGroups) {
    for (const base::ByteSpan& m : re.FindAll(text)) report(std::span<const base::ByteSpan>(&m, 1));
    return;
  }
  if (groupMemo* memo = groupMemo::of(re); memo && memo->worthIt()) {
    const std::vector<base::ByteSpan> matches = re.FindAll(text);
    std::vector<std::vector<base::ByteSpan>> all(matches.size());
    const base::Regex::Searcher search(re, text);
    bool known = true;
    for (size_t i = 0; i < matches.size() && known; ++i) known = memo->groups(search, text, matches[i], all[i]);
    if (known) {
      for (const std::vector<base::ByteSpan>& m : all) report(m);
      return;
    }
  }
  for (const std::vector<base::ByteSpan>& m : re.FindAllSubmatch(text)) report(m);
}

namespace {

constexpr std::string_view kKelvin = "\u212A", kLongS = "\u017F";

char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The size of the code point at s[i] when it is one of the dashes,
// quotation marks and the ellipsis (U+2010 to U+201F, U+2026): marks of
// prose that no case folding touches, so a folded hint may hold their
// bytes as they are. 0 for any other.
size_t caselessMark(std::string_view s, size_t i) {
  if (i + 3 > s.size() || static_cast<unsigned char>(s[i]) != 0xE2 || static_cast<unsigned char>(s[i + 1]) != 0x80) {
    return 0;
  }
  const unsigned char c = static_cast<unsigned char>(s[i + 2]);
  return (c >= 0x90 && c <= 0x9F) || c == 0xA6 ? 3 : 0;
}

}  // namespace

std::string hintText(std::string_view s, bool fold) {
  if (!fold) return std::string(s);
  std::string_view best;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size()) {
      if (static_cast<unsigned char>(s[j]) < 0x80) {
        ++j;
      } else if (size_t m = caselessMark(s, j)) {
        j += m;
      } else {
        break;
      }
    }
    if (j - i > best.size()) best = s.substr(i, j - i);
    i = j;
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80 && caselessMark(s, i) == 0) ++i;
  }
  std::string out(best);
  for (char& c : out) c = lowerASCII(c);
  return out;
}

namespace {

// One distinct hint: its text and whether it folds case.
struct hintEntry {
  std::string text;  // as the hint holds it (lower-cased when folding)
  bool fold = false;
};

// A multi-literal automaton over ASCII-lower-cased bytes: each hint's text
// lower-cased is a key; a hint that does not fold is checked against the
// text's own bytes where its key ends. The tables are views: of the rule
// image's, or of the automaton's own storage when built in the run.
struct hintAutomaton {
  uint32_t count = 0;  // hints covered: ids [0, count)
  std::array<uint8_t, 256> cls{};  // by byte, capitals as their lower case
  uint32_t classes = 1;
  std::span<const uint32_t> next;      // state * classes + class; empty when next16 holds it
  std::span<const uint16_t> next16;    // the same, when the states fit in 16 bits
  std::span<const uint32_t> outBegin;  // state's own outputs: outs[outBegin[s], outBegin[s+1])
  std::span<const uint32_t> outs;
  std::span<const uint32_t> dict;      // nearest suffix state with outputs; 0 for none
  std::span<const uint32_t> firstOut;  // the state itself when it has outputs, else dict: 0 for none
  std::vector<hintEntry> entries;      // by id, for the check of a hint that does not fold,
  const ruleImage* image = nullptr;    // or the image's literals

  // Whether literal `id` holds at `text` ending at byte `end`, where its
  // key, lower-cased, has just been found: a literal that folds does; one
  // that does not must match the text's own bytes.
  bool holds(uint32_t id, std::string_view text, size_t end) const {
    if (image) {
      if (image->folds[id]) return true;
      const std::string_view t = image->text(id);
      return text.compare(end - t.size(), t.size(), t) == 0;
    }
    const hintEntry& e = entries[id];
    return e.fold || text.compare(end - e.text.size(), e.text.size(), e.text) == 0;
  }

  // The storage of an automaton built in the run.
  std::vector<uint32_t> ownNext, ownOutBegin, ownOuts, ownDict, ownFirstOut;
  std::vector<uint16_t> ownNext16;
};

unsigned char lowerByte(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

std::shared_ptr<const hintAutomaton> buildAutomaton(const std::vector<hintEntry>& entries) {
  auto a = std::make_shared<hintAutomaton>();
  a->count = static_cast<uint32_t>(entries.size());
  for (const hintEntry& e : entries) {
    for (char c : e.text) {
      unsigned char b = lowerByte(static_cast<unsigned char>(c));
      if (a->cls[b] == 0) a->cls[b] = static_cast<uint8_t>(a->classes++);
    }
  }
  if (a->classes > 255) return nullptr;  // more distinct bytes than classes: no automaton
  a->entries = entries;
  const uint32_t k = a->classes;
  // The trie, with goto edges in `next` (0 = none; the root is state 0).
  std::vector<std::vector<uint32_t>> own(1);
  std::vector<uint32_t> trie(k, 0);
  for (uint32_t id = 0; id < a->count; ++id) {
    uint32_t s = 0;
    for (char c : entries[id].text) {
      uint32_t cl = a->cls[lowerByte(static_cast<unsigned char>(c))];
      uint32_t& t = trie[s * k + cl];
      if (t == 0) {
        t = static_cast<uint32_t>(own.size());
        own.emplace_back();
        trie.resize(trie.size() + k, 0);
      }
      s = trie[s * k + cl];
    }
    own[s].push_back(id);
  }
  const size_t n = own.size();
  std::vector<uint32_t> fail(n, 0);
  std::vector<uint32_t>& next = a->ownNext;
  std::vector<uint32_t>& dict = a->ownDict;
  dict.assign(n, 0);
  next.assign(n * k, 0);
  std::vector<uint32_t> queue;
  queue.reserve(n);
  for (uint32_t c = 0; c < k; ++c) {
    uint32_t t = trie[c];
    next[c] = t;
    if (t != 0) queue.push_back(t);
  }
  for (size_t qi = 0; qi < queue.size(); ++qi) {
    const uint32_t s = queue[qi];
    const uint32_t f = fail[s];
    dict[s] = !own[f].empty() ? f : dict[f];
    for (uint32_t c = 0; c < k; ++c) {
      uint32_t t = trie[static_cast<size_t>(s) * k + c];
      if (t != 0) {
        fail[t] = next[static_cast<size_t>(f) * k + c];
        next[static_cast<size_t>(s) * k + c] = t;
        queue.push_back(t);
      } else {
        next[static_cast<size_t>(s) * k + c] = next[static_cast<size_t>(f) * k + c];
      }
    }
  }
  std::vector<uint32_t>& outBegin = a->ownOutBegin;
  std::vector<uint32_t>& outs = a->ownOuts;
  outBegin.reserve(n + 1);
  for (size_t s = 0; s < n; ++s) {
    outBegin.push_back(static_cast<uint32_t>(outs.size()));
    outs.insert(outs.end(), own[s].begin(), own[s].end());
  }
  outBegin.push_back(static_cast<uint32_t>(outs.size()));
  a->ownFirstOut.resize(n);
  for (size_t s = 0; s < n; ++s) {
    a->ownFirstOut[s] = outBegin[s] != outBegin[s + 1] ? static_cast<uint32_t>(s) : dict[s];
  }
  // Capitals read as their lower case through the table itself.
  for (int b = 'A'; b <= 'Z'; ++b) a->cls[static_cast<size_t>(b)] = a->cls[static_cast<size_t>(b + 32)];
  if (n <= UINT16_MAX) {
    // Half the table stands in memory for the whole run.
    a->ownNext16.assign(next.begin(), next.end());
    std::vector<uint32_t>().swap(next);
  }
  a->next = a->ownNext;
  a->next16 = a->ownNext16;
  a->outBegin = a->ownOutBegin;
  a->outs = a->ownOuts;
  a->dict = a->ownDict;
  a->firstOut = a->ownFirstOut;
  return a;
}

// The automaton of the rule image, over its literals: nothing to build.
std::shared_ptr<const hintAutomaton> imageAutomaton(const ruleImage& img) {
  auto a = std::make_shared<hintAutomaton>();
  a->count = static_cast<uint32_t>(img.literalCount());
  a->classes = img.classes;
  std::copy(img.cls.begin(), img.cls.end(), a->cls.begin());
  a->next = img.next;
  a->next16 = img.next16;
  a->outBegin = img.outBegin;
  a->outs = img.outs;
  a->dict = img.dict;
  a->firstOut = img.firstOut;
  a->image = &img;
  return a;
}

// Every hint of the process, each distinct (text, folding) once under one
// id, and the automaton that finds them all in one pass. The literals of
// the rule image come first, under the image's ids, and its automaton
// serves them; hints beyond them (rule files of the tests, say) follow.
// Never destroyed: rules held by static objects may still ask it during
// exit.
class hintRegistry {
 public:
  hintRegistry() : image_(builtinRuleImage()), base_(image_ ? static_cast<uint32_t>(image_->literalCount()) : 0) {}

  uint32_t add(const std::string& text, bool fold) {
    if (image_) {
      if (std::optional<uint32_t> id = image_->findLiteral(text, fold)) return *id;
    }
    std::lock_guard<std::mutex> lock(mu_);
    auto [it, added] = ids_[fold ? 1 : 0].try_emplace(text, base_ + static_cast<uint32_t>(entries_.size()));
    if (added) entries_.push_back(hintEntry{text, fold});
    return it->second;
  }

  // The text and folding of literal `id`.
  hintEntry entry(uint32_t id) {
    if (id < base_) return hintEntry{std::string(image_->text(id)), image_->folds[id] != 0};
    std::lock_guard<std::mutex> lock(mu_);
    return entries_[id - base_];
  }

  // The automaton over every hint registered so far.
  std::shared_ptr<const hintAutomaton> current() {
    std::lock_guard<std::mutex> lock(mu_);
    if (entries_.empty() && image_ && image_->cls.size() == 256) return prebuiltLocked();
    if (!built_ || built_->count != base_ + entries_.size()) {
      std::vector<hintEntry> all;
      all.reserve(base_ + entries_.size());
      for (uint32_t id = 0; id < base_; ++id) all.push_back({std::string(image_->text(id)), image_->folds[id] != 0});
      all.insert(all.end(), entries_.begin(), entries_.end());
      built_ = buildAutomaton(all);
    }
    return built_;
  }

  // The image's automaton, over the image's literals only; null without
  // an image.
  std::shared_ptr<const hintAutomaton> prebuilt() {
    std::lock_guard<std::mutex> lock(mu_);
    return image_ && image_->cls.size() == 256 ? prebuiltLocked() : nullptr;
  }

  // Every literal, by id.
  std::vector<hintEntry> all() {
    std::vector<hintEntry> out;
    for (uint32_t id = 0; id < base_; ++id) out.push_back(entry(id));
    std::lock_guard<std::mutex> lock(mu_);
    out.insert(out.end(), entries_.begin(), entries_.end());
    return out;
  }

 private:
  std::shared_ptr<const hintAutomaton> prebuiltLocked() {
    if (!image_built_) image_built_ = imageAutomaton(*image_);
    return image_built_;
  }

  const ruleImage* image_;
  const uint32_t base_;  // the image's literals: ids [0, base_)
  std::mutex mu_;
  std::unordered_map<std::string, uint32_t> ids_[2];
  std::vector<hintEntry> entries_;  // ids base_ on
  std::shared_ptr<const hintAutomaton> built_;
  std::shared_ptr<const hintAutomaton> image_built_;
};

hintRegistry& registry() {
  static hintRegistry* r = new hintRegistry;
  return *r;
}

uint32_t registerHint(const std::string& text, bool fold) { return registry().add(text, fold); }


// From this many patterns left to run over one text, one pass of their
// union decides first.
constexpr size_t kUnionOf = 2;

}  // namespace

// The hints found in one paragraph text of the chapter under way, by one
// pass of the automaton. Kept per thread for the run's duration.
class hintScan {
 public:
  // The scan of `text` when it is a paragraph text of the chapter of the
  // run under way on this thread and the automaton serves that run; null
  // otherwise (the hints then search the text themselves). Valid until the
  // next call.
  static const hintScan* of(std::string_view text);

  // The scans of every paragraph of `ch`, by paragraph index, when `ch`
  // is the chapter of the run under way and the automaton serves it; null
  // otherwise. Valid until the next call.
  static const std::vector<hintScan>* ofChapter(const chapter::Chapter& ch);

  // For the scans of ofChapter(ch): by hint id, the indices (ascending) of
  // the paragraphs that hold it, and the paragraphs whose text holds a
  // letter that folds to ASCII (hazard()). Built once per run, on first
  // need, so that a rule's paragraphs cost the hints it finds rather than
  // the paragraphs of the chapter. Null when ofChapter(ch) is.
  struct postings {
    std::vector<uint32_t> begin;  // by id: paragraphs[begin[id], begin[id + 1])
    std::vector<uint32_t> paragraphs;
    std::vector<uint32_t> hazards;
  };
  static const postings* postingsOf(const chapter::Chapter& ch);

  // Whether the run under way is over a chapter long enough for
  // sharesHintPass, where the unions of patterns pay for their compiling.
  static bool longRun();

  bool covers(uint32_t id) const { return id < count_; }
  bool has(uint32_t id) const {
    std::span<const uint32_t> found = ids();
    return std::binary_search(found.begin(), found.end(), id);
  }
  // The text holds the Kelvin sign or the long s, which fold to ASCII.
  bool hazard() const { return hazard_; }
  // The hints found, ascending.
  std::span<const uint32_t> ids() const { return {all_->data() + begin_, end_ - begin_}; }

 private:
  struct runState;
  static runState& state();
  void scan(const hintAutomaton& a, std::string_view text, runState& st);

  // The ids of every paragraph scanned stand in one vector of the run,
  // each paragraph's together.
  const std::vector<uint32_t>* all_ = nullptr;
  uint32_t begin_ = 0, end_ = 0;
  uint32_t count_ = 0;
  bool done_ = false;
  bool hazard_ = false;
};

struct hintScan::runState {
  uint64_t run = 0;
  bool active = false;
  bool longRun = false;  // the chapter holds enough text for sharesHintPass
  const chapter::Chapter* chapter = nullptr;
  std::shared_ptr<const hintAutomaton> automaton;
  std::unordered_map<const char*, uint32_t> slot;  // paragraph text bytes -> scans index, once needed
  std::vector<const std::string*> texts;
  std::vector<hintScan> scans;
  std::vector<uint32_t> ids;    // every scan's ids
  std::vector<uint32_t> stamp;  // by id: the pass that last found it
  uint32_t pass = 0;
  uint32_t last = UINT32_MAX;   // the scans index asked for last
  bool posted = false;
  postings post;
};

hintScan::runState& hintScan::state() {
  thread_local runState st;
  thread_local runState none;  // outside any run: never active
  const uint64_t run = CurrentRun();
  if (run == 0) return none;
  if (st.run != run) {
    st = runState();
    st.run = run;
    const chapter::Chapter* ch = currentChapter();
    // A long chapter's pass covers every hint, an automaton built for the
    // run's if need be; any other's the rule image's, which costs nothing
    // to ready (hints beyond it then search for themselves).
    st.longRun = ch && sharesHintPass(*ch);
    if (ch) st.automaton = st.longRun ? registry().current() : registry().prebuilt();
    st.active = st.automaton != nullptr;
    if (st.active) {
      st.chapter = ch;
      st.texts.reserve(ch->Paragraphs.size());
      for (const chapter::Paragraph& p : ch->Paragraphs) st.texts.push_back(&p.Text);
      st.scans.resize(st.texts.size());
      st.stamp.assign(st.automaton->count, 0);
    }
  }
  return st;
}

bool hintScan::longRun() { return state().longRun; }

const hintScan* hintScan::of(std::string_view text) {
  runState& st = state();
  if (!st.active || text.empty()) return nullptr;
  // Rules ask paragraph after paragraph, so the next paragraph is tried
  // before the table.
  uint32_t at = st.last + 1;
  if (at >= st.texts.size() || st.texts[at]->data() != text.data()) {
    if (st.slot.empty()) {
      // Built on the first question out of order: most runs ask in order.
      st.slot.reserve(st.texts.size());
      for (uint32_t i = 0; i < st.texts.size(); ++i) st.slot.try_emplace(st.texts[i]->data(), i);
    }
    auto it = st.slot.find(text.data());
    if (it == st.slot.end()) return nullptr;
    at = it->second;
  }
  if (st.texts[at]->size() != text.size()) return nullptr;
  st.last = at;
  hintScan& h = st.scans[at];
  if (!h.done_) h.scan(*st.automaton, text, st);
  return &h;
}

const std::vector<hintScan>* hintScan::ofChapter(const chapter::Chapter& ch) {
  runState& st = state();
  if (!st.active || st.chapter != &ch) return nullptr;
  for (size_t i = 0; i < st.scans.size(); ++i) {
    if (!st.scans[i].done_) st.scans[i].scan(*st.automaton, *st.texts[i], st);
  }
  return &st.scans;
}

const hintScan::postings* hintScan::postingsOf(const chapter::Chapter& ch) {
  const std::vector<hintScan>* scans = ofChapter(ch);
  if (!scans) return nullptr;
  runState& st = state();
  if (!st.posted) {
    st.posted = true;
    postings& p = st.post;
    const uint32_t count = st.automaton->count;
    p.begin.assign(static_cast<size_t>(count) + 1, 0);
    for (const hintScan& h : *scans) {
      for (uint32_t id : h.ids()) ++p.begin[id + 1];
    }
    for (uint32_t id = 0; id < count; ++id) p.begin[id + 1] += p.begin[id];
    p.paragraphs.resize(p.begin[count]);
    std::vector<uint32_t> fill(p.begin.begin(), p.begin.end() - 1);
    for (uint32_t i = 0; i < scans->size(); ++i) {
      const hintScan& h = (*scans)[i];
      if (h.hazard_) p.hazards.push_back(i);
      for (uint32_t id : h.ids()) p.paragraphs[fill[id]++] = i;
    }
  }
  return &st.post;
}

void hintScan::scan(const hintAutomaton& a, std::string_view text, runState& st) {
  done_ = true;
  count_ = a.count;
  all_ = &st.ids;
  hazard_ = text.find(kKelvin) != std::string_view::npos || text.find(kLongS) != std::string_view::npos;
  if (++st.pass == 0) {
    std::fill(st.stamp.begin(), st.stamp.end(), 0);
    st.pass = 1;
  }
  const size_t from = st.ids.size();
  const uint32_t k = a.classes;
  auto walk = [&](const auto* next) {
    uint32_t s = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      s = next[static_cast<size_t>(s) * k + a.cls[static_cast<unsigned char>(text[i])]];
      for (uint32_t o = a.firstOut[s]; o != 0; o = a.dict[o]) {
        for (uint32_t j = a.outBegin[o]; j < a.outBegin[o + 1]; ++j) {
          const uint32_t id = a.outs[j];
          if (st.stamp[id] == st.pass) continue;
          if (!a.holds(id, text, i + 1)) continue;
          st.stamp[id] = st.pass;
          st.ids.push_back(id);
        }
      }
    }
  };
  if (!a.next16.empty()) {
    walk(a.next16.data());
  } else {
    walk(a.next.data());
  }
  std::sort(st.ids.begin() + static_cast<std::ptrdiff_t>(from), st.ids.end());
  begin_ = static_cast<uint32_t>(from);
  end_ = static_cast<uint32_t>(st.ids.size());
}

bool sharesHintPass(const chapter::Chapter& ch) {
  // Below this much paragraph text, each hint searching for itself costs
  // less than building the automaton.
  constexpr size_t kScanAfter = 32 << 10;
  size_t total = 0;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    total += p.Text.size();
    if (total >= kScanAfter) return true;
  }
  return false;
}

literalHint literalHint::of(std::vector<std::string> texts, bool fold) {
  literalHint h;
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  for (const std::string& t : texts) {
    if (t.empty()) return {};  // every text holds the empty literal
  }
  h.fold_ = fold;
  h.texts_ = std::move(texts);
  for (const std::string& t : h.texts_) {
    h.foldHazard_ = h.foldHazard_ || (fold && t.find_first_of("ks") != std::string::npos);
    h.ids_.push_back(registerHint(t, fold));
  }
  std::sort(h.ids_.begin(), h.ids_.end());
  return h;
}

literalHint literalHint::ofIds(std::vector<uint32_t> ids, bool fold) {
  literalHint h;
  if (ids.empty()) return h;
  std::sort(ids.begin(), ids.end());
  h.fold_ = fold;
  for (uint32_t id : ids) {
    std::string t = registry().entry(id).text;
    h.foldHazard_ = h.foldHazard_ || (fold && t.find_first_of("ks") != std::string::npos);
    h.texts_.push_back(std::move(t));
  }
  std::sort(h.texts_.begin(), h.texts_.end());
  h.ids_ = std::move(ids);
  return h;
}

literalHint literalHint::ofLiteral(std::string_view literal, bool ignoreCase) {
  return of({hintText(literal, ignoreCase)}, ignoreCase);
}

literalHint literalHint::ofLiterals(const std::vector<std::string>& literals, bool ignoreCase) {
  std::vector<std::string> texts;
  texts.reserve(literals.size());
  for (const std::string& l : literals) texts.push_back(hintText(l, ignoreCase));
  if (texts.empty()) return {};
  return of(std::move(texts), ignoreCase);
}

literalHint literalHint::forEntry(std::string_view entry, bool ignoreCase) {
  return isLiteralWords(entry) ? ofEntry(entry, ignoreCase) : ofPattern(entry, ignoreCase);
}

literalHint literalHint::ofEntry(std::string_view entry, bool ignoreCase) {
  if (!isLiteralWords(entry)) return {};
  // The pattern lets either apostrophe stand at each apostrophe, so only
  // the stretches between them are literal.
  std::string plain;
  for (size_t i = 0; i < entry.size();) {
    base::utf8::Decoded d = base::utf8::DecodeAt(entry, i);
    plain += d.rune == U'\u2019' ? std::string_view("'") : entry.substr(i, static_cast<size_t>(d.size));
    i += static_cast<size_t>(d.size);
  }
  std::string_view best;
  std::string_view rest = plain;
  while (true) {
    size_t q = rest.find('\'');
    std::string_view piece = rest.substr(0, q);
    if (piece.size() > best.size()) best = piece;
    if (q == std::string_view::npos) break;
    rest.remove_prefix(q + 1);
  }
  return ofLiteral(best, ignoreCase);
}

namespace {

// Steps over one piece of a pattern from p[i]: an escape ("\x"), a whole
// class ("[...]", where a leading "^" and a leading "]" belong to it) or one
// character, and returns the index after it (at most the pattern's end);
// `structural` tells whether the piece was a single character outside any
// escape or class, such as "(", ")" or "|".
size_t patternStep(std::string_view p, size_t i, bool& structural) {
  const size_t n = p.size();
  structural = false;
  if (p[i] == '\\') return std::min(i + 2, n);
  if (p[i] != '[') {
    structural = true;
    return i + 1;
  }
  size_t j = i + 1;
  if (j < n && p[j] == '^') ++j;
  if (j < n && p[j] == ']') ++j;
  while (j < n) {
    if (p[j] == '\\') {
      j += 2;
    } else if (p[j] == ']') {
      return j + 1;
    } else {
      ++j;
    }
  }
  return n;
}

// Whether `body` has a "|" outside its groups and classes.
bool hasTopLevelBar(std::string_view body) {
  int depth = 0;
  for (size_t i = 0; i < body.size();) {
    const char c = body[i];
    bool structural = false;
    i = patternStep(body, i, structural);
    if (!structural) continue;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == '|' && depth == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// The longest run of plain characters that `pattern` requires (see
// ofPattern), and whether it compares folded; nullopt when the reading
// gives none.
std::optional<std::pair<std::string, bool>> longestRun(std::string_view pattern, bool ignoreCase);

}  // namespace

namespace {

std::function<void(std::string_view, bool, const literalHint&)>& patternReadings() {
  static std::function<void(std::string_view, bool, const literalHint&)> sink;
  return sink;
}

}  // namespace

void recordPatternReadings(std::function<void(std::string_view pattern, bool ignoreCase, const literalHint&)> sink) {
  patternReadings() = std::move(sink);
}

literalHint literalHint::ofPattern(std::string_view pattern, bool ignoreCase) {
  // The image holds the full reading of every pattern of the built-in
  // files, worked out by the build.
  if (const ruleImage* img = builtinRuleImage(); img && !imageBypass::active()) {
    if (std::optional<uint32_t> i = img->findReading(pattern, ignoreCase)) {
      std::span<const uint32_t> ids = img->readingIds.subspan(img->readingBegin[*i], img->readingBegin[*i + 1] - img->readingBegin[*i]);
      return ofIds(std::vector<uint32_t>(ids.begin(), ids.end()), img->readingFold[*i] != 0);
    }
  }
  literalHint h = read(pattern, ignoreCase);
  if (patternReadings() && !shallowHints::active()) patternReadings()(pattern, ignoreCase, h);
  return h;
}

literalHint literalHint::read(std::string_view pattern, bool ignoreCase) {
  std::vector<std::string> run;
  bool runFolds = false;
  if (std::optional<std::pair<std::string, bool>> r = longestRun(pattern, ignoreCase); r && !r->first.empty()) {
    runFolds = r->second;
    run.push_back(hintText(r->first, runFolds));
    if (run.back().empty()) run.clear();
  }
  if (shallowHints::active()) return run.empty() ? literalHint() : of(std::move(run), runFolds);
  requiredLiterals req = readRequiredLiterals(pattern, ignoreCase);
  const bool reqWorth = req.literals.size() == 1 || (!req.literals.empty() && literalOdds(req.literals) < 1);
  if (reqWorth && (run.empty() || literalOdds(req.literals) < literalOdds(run))) {
    return of(std::move(req.literals), req.fold);
  }
  if (run.empty()) return {};
  return of(std::move(run), runFolds);
}

namespace {

std::optional<std::pair<std::string, bool>> longestRun(std::string_view pattern, bool ignoreCase) {
  std::string work;  // the pattern with required groups opened up
  bool folded = false;
  std::string_view p = pattern;
  if (p.starts_with("(?i)")) {
    ignoreCase = true;
    p.remove_prefix(4);
  }
  std::string best, run;
  size_t lastChar = std::string::npos;  // where the last character of `run` starts
  auto endRun = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
    lastChar = std::string::npos;
  };
  // Skips a bracketed construct opening at p[i]: a group "(...)" with its
  // nesting or a class "[...]"; false when it does not close.
  auto skipGroup = [&](size_t& i) {
    int depth = 0;
    while (i < p.size()) {
      const char c = p[i];
      bool structural = false;
      i = patternStep(p, i, structural);
      if (!structural) continue;
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) return true;
    }
    return false;
  };
  size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    if (c == '|') return {};
    if (c == '(') {
      bool flagged = false;
      if (p.substr(i).starts_with("(?") && i + 2 < p.size() && p[i + 2] != ':' && p[i + 2] != 'P' &&
          p[i + 2] != '<') {
        // "(?flags)" or "(?flags:...)": a group with flags of its own is
        // skipped like any group; flags for the rest are not read.
        size_t j = i + 2;
        while (j < p.size() && p[j] != ')' && p[j] != ':') ++j;
        if (j >= p.size() || p[j] == ')') return {};
        flagged = true;
      }
      const size_t open = i;
      size_t end = i;
      if (!skipGroup(end)) return {};
      if (!flagged) {
        // A required group without alternatives of its own reads as its
        // contents: "(ab)c" holds "abc", and "(ab)+" still "ab" (the
        // repeat that follows then ends the run).
        size_t inner = open + 1;
        if (p.substr(open).starts_with("(?:")) {
          inner = open + 3;
        } else if (p.substr(open).starts_with("(?P<") || p.substr(open).starts_with("(?<")) {
          inner = p.find('>', open);
          if (inner == std::string_view::npos || inner >= end) return {};
          ++inner;
        }
        std::string_view body = p.substr(inner, end - 1 - inner);
        const bool optional = end < p.size() && (p[end] == '?' || p[end] == '*' ||
                                                 (p[end] == '{' && end + 1 < p.size() && p[end + 1] == '0'));
        if (!optional && !hasTopLevelBar(body)) {
          std::string rest = std::string(body) + std::string(p.substr(end));
          work = std::move(rest);
          p = work;
          i = 0;
          lastChar = std::string::npos;  // a quantifier after the group is not the last character's
          continue;
        }
      }
      endRun();
      i = end;
      continue;
    }
    if (c == '[') {
      size_t j = i;
      // A class of one ASCII letter in both cases reads as that letter,
      // and the hint then folds case.
      if (i + 3 < p.size() && p[i + 3] == ']' && lowerASCII(p[i + 1]) == lowerASCII(p[i + 2]) &&
          p[i + 1] != p[i + 2] && ((p[i + 1] | 0x20) >= 'a' && (p[i + 1] | 0x20) <= 'z')) {
        folded = true;
        lastChar = run.size();
        run.push_back(lowerASCII(p[i + 1]));
        i += 4;
        continue;
      }
      endRun();
      // A class alone: wrap it so that skipGroup's class reading applies.
      bool inClass = true;
      ++j;
      if (j < p.size() && p[j] == '^') ++j;
      if (j < p.size() && p[j] == ']') ++j;
      while (j < p.size() && inClass) {
        if (p[j] == '\\') {
          j += 2;
          continue;
        }
        if (p[j] == ']') inClass = false;
        ++j;
      }
      if (inClass) return {};
      i = j;
      continue;
    }
    if (c == '?' || c == '*' || c == '{') {
      // The character before is optional: out of the run.
      if (c == '{') {
        size_t j = i + 1;
        size_t digits = 0;
        bool zero = true;
        while (j < p.size() && p[j] >= '0' && p[j] <= '9') zero = zero && p[j] == '0', ++j, ++digits;
        while (j < p.size() && (p[j] == ',' || (p[j] >= '0' && p[j] <= '9'))) ++j;
        if (digits == 0 || j >= p.size() || p[j] != '}') return {};
        if (!zero) {
          // At least once: the character stays, and the run ends after it.
          endRun();
          i = j + 1;
          if (i < p.size() && p[i] == '?') ++i;
          continue;
        }
        i = j + 1;
      } else {
        ++i;
      }
      if (lastChar != std::string::npos) run.resize(lastChar);
      endRun();
      if (i < p.size() && p[i] == '?') ++i;  // a lazy form
      continue;
    }
    if (c == '+') {
      endRun();
      ++i;
      if (i < p.size() && p[i] == '?') ++i;
      continue;
    }
    if (c == '.' || c == '^' || c == '$' || c == ')' || c == ']' || c == '}') {
      endRun();
      ++i;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= p.size()) return {};
      const char e = p[i + 1];
      if (e == 'Q' || (e >= '0' && e <= '9')) return {};  // quoting, octal codes
      const bool punct = (e >= '!' && e <= '/') || (e >= ':' && e <= '@') || (e >= '[' && e <= '`') ||
                         (e >= '{' && e <= '~');
      if (punct) {
        lastChar = run.size();
        run.push_back(e);
        i += 2;
        continue;
      }
      // \b, \B, \A, \z are zero-width; \d, \s, \w, \pL, \x41, \n and the
      // rest are not read: each ends the run.
      endRun();
      if (e == 'p' || e == 'P') {
        i += 2;
        if (i < p.size() && p[i] == '{') {
          while (i < p.size() && p[i] != '}') ++i;
          if (i >= p.size()) return {};
          ++i;
        } else {
          ++i;
        }
        continue;
      }
      if (e == 'x') return {};  // hexadecimal forms of varying length
      i += 2;
      continue;
    }
    // A plain character (a whole code point).
    size_t size = 1;
    if (static_cast<unsigned char>(c) >= 0x80) {
      base::utf8::Decoded d = base::utf8::DecodeAt(p, i);
      if (!d.valid) return {};
      size = static_cast<size_t>(d.size);
    }
    lastChar = run.size();
    run.append(p.substr(i, size));
    i += size;
  }
  endRun();
  return std::make_pair(best, ignoreCase || folded);
}

}  // namespace

bool literalHint::mayMatch(std::string_view text) const {
  if (texts_.empty()) return true;
  if (const hintScan* scan = hintScan::of(text); scan && scan->covers(ids_.back())) {
    if (foldHazard_ && scan->hazard()) return true;
    // Both lists are ascending: the shorter side is looked up in the
    // other, among the found ids within this hint's range only.
    const std::span<const uint32_t> all = scan->ids();
    auto from = std::lower_bound(all.begin(), all.end(), ids_.front());
    auto to = std::upper_bound(from, all.end(), ids_.back());
    if (static_cast<size_t>(to - from) < ids_.size()) {
      for (auto it = from; it != to; ++it) {
        if (std::binary_search(ids_.begin(), ids_.end(), *it)) return true;
      }
      return false;
    }
    for (uint32_t id : ids_) {
      if (std::binary_search(from, to, id)) return true;
    }
    return false;
  }
  return searchIn(text);
}

namespace {

// Whether `text` holds `literal` (lower-cased ASCII) with ASCII letters
// compared case-folded. Sixteen starts at a time are screened by the
// literal's first and last bytes (a letter matches with its 0x20 bit set
// either way), so the byte-wise comparison runs only where both agree.
bool holdsFolded(std::string_view text, std::string_view literal) {
  const size_t m = literal.size();
  if (text.size() < m) return false;
  auto foldBit = [](char c) -> unsigned char { return c >= 'a' && c <= 'z' ? 0x20 : 0; };
  auto matchesAt = [&](size_t i) {
    size_t k = 0;
    while (k < m && lowerASCII(text[i + k]) == literal[k]) ++k;
    return k == m;
  };
  using bytes16 = unsigned char __attribute__((vector_size(16)));
  const unsigned char firstFold = foldBit(literal.front()), lastFold = foldBit(literal.back());
  const bytes16 first = bytes16{} + static_cast<unsigned char>(literal.front());
  const bytes16 last = bytes16{} + static_cast<unsigned char>(literal.back());
  const size_t starts = text.size() - m + 1;
  size_t i = 0;
  for (; i + 16 <= starts; i += 16) {
    bytes16 a, b;
    std::memcpy(&a, text.data() + i, 16);
    std::memcpy(&b, text.data() + i + m - 1, 16);
    const auto hit = ((a | firstFold) == first) & ((b | lastFold) == last);
    uint64_t halves[2];
    std::memcpy(halves, &hit, 16);
    if ((halves[0] | halves[1]) == 0) continue;
    for (size_t j = 0; j < 16; ++j) {
      if (hit[j] && matchesAt(i + j)) return true;
    }
  }
  for (; i < starts; ++i) {
    if (matchesAt(i)) return true;
  }
  return false;
}

// Past this many literals a hint searching on its own would cost more
// than the patterns it spares: it lets the text through.
constexpr size_t kSearchedLiterals = 4;

}  // namespace

bool literalHint::searchIn(std::string_view text) const {
  if (texts_.size() > kSearchedLiterals) return true;
  if (foldHazard_ && (text.find(kKelvin) != std::string_view::npos || text.find(kLongS) != std::string_view::npos)) {
    return true;
  }
  for (const std::string& t : texts_) {
    if (fold_ ? holdsFolded(text, t) : text.find(t) != std::string_view::npos) return true;
  }
  return false;
}

anyPattern::anyPattern(const std::vector<base::Regex>& patterns, std::vector<literalHint> hints) {
  if (patterns.empty()) return;
  s_ = std::make_shared<state>();
  s_->count = patterns.size();
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (i < hints.size() && hints[i].any()) {
      for (uint32_t id : hints[i].ids()) s_->byId.emplace_back(id, i);
    } else {
      s_->unhinted.push_back(i);
    }
  }
  std::sort(s_->byId.begin(), s_->byId.end());
  if (!s_->byId.empty()) {
    const uint32_t lo = s_->byId.front().first;
    s_->member.assign((s_->byId.back().first - lo) / 64 + 1, 0);
    for (const auto& [id, pattern] : s_->byId) s_->member[(id - lo) / 64] |= uint64_t{1} << ((id - lo) % 64);
  }
  s_->hints = std::move(hints);
  // Flags such as "(?i)" set inside a group end with it, so each pattern
  // keeps its own.
  auto join = [&](std::string& joined, size_t i) {
    if (!joined.empty()) joined.push_back('|');
    joined += "(?:";
    joined += patterns[i].pattern();
    joined += ")";
  };
  // The union of all is written only when first needed, as most rules of
  // most runs never need it.
  if (patterns.size() >= kUnionOf) s_->all = patterns;
  if (s_->unhinted.size() < 2) return;  // one pattern is its own filter
  for (size_t i : s_->unhinted) join(s_->joined, i);
}

bool anyPattern::unhintedMayMatch(std::string_view text) const {
  state& st = *s_;
  if (st.unhinted.empty()) return false;
  // Below this much text the patterns themselves cost less than compiling
  // the union.
  constexpr size_t kUnionAfter = 32 << 10;
  if (st.joined.empty() || st.seen.load(std::memory_order_relaxed) < kUnionAfter) {
    st.seen.fetch_add(text.size(), std::memory_order_relaxed);
    return true;
  }
  st.once.Call([&st] {
    base::Result<base::Regex> u = base::Regex::Compile(st.joined);
    if (!u.ok()) return;
    st.union_ = std::move(u).value();
    st.active = true;
  });
  return !st.active || st.union_.Match(text);
}

void anyPattern::candidates(std::string_view text, std::vector<size_t>& out) const {
  out.clear();
  if (!s_) return;
  const state& st = *s_;
  if (!st.byId.empty()) {
    const hintScan* scan = hintScan::of(text);
    if (scan && !scan->hazard() && scan->covers(st.byId.back().first)) {
      // Only the hints the paragraph holds, among this list's.
      const std::span<const uint32_t> ids = scan->ids();
      auto from = std::lower_bound(ids.begin(), ids.end(), st.byId.front().first);
      auto to = std::upper_bound(from, ids.end(), st.byId.back().first);
      for (auto it = from; it != to; ++it) {
        if (!st.holds(*it)) continue;
        auto at = std::lower_bound(st.byId.begin(), st.byId.end(), std::make_pair(*it, size_t{0}));
        for (; at != st.byId.end() && at->first == *it; ++at) out.push_back(at->second);
      }
    } else {
      for (size_t i = 0; i < st.hints.size(); ++i) {
        if (st.hints[i].any() && st.hints[i].mayMatch(text)) out.push_back(i);
      }
    }
  }
  if (unhintedMayMatch(text)) out.insert(out.end(), st.unhinted.begin(), st.unhinted.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());  // a pattern of several literals found twice
  // Several patterns to run over a paragraph of a long chapter: one pass
  // of their union first (the shared pass of the hints serves only long
  // chapters, so a short one compiles no union).
  if (out.size() >= kUnionOf && !st.all.empty() && hintScan::longRun() && hintScan::of(text) != nullptr) {
    state& mut = *s_;
    mut.onceAll.Call([&mut] {
      std::string joined;
      for (const base::Regex& re : mut.all) {
        if (!joined.empty()) joined.push_back('|');
        joined += "(?:";
        joined += re.pattern();
        joined += ")";
      }
      base::Result<base::Regex> u = base::Regex::Compile(joined);
      if (!u.ok()) return;
      mut.unionAll = std::move(u).value();
      mut.activeAll = true;
    });
    if (mut.activeAll && !mut.unionAll.Match(text)) out.clear();
  }
}

bool anyPattern::paragraphs(const chapter::Chapter& ch, std::vector<size_t>& out) const {
  out.clear();
  if (!s_ || !s_->unhinted.empty() || s_->byId.empty()) return false;
  const state& st = *s_;
  const std::vector<hintScan>* scans = hintScan::ofChapter(ch);
  if (!scans || scans->empty() || scans->size() != ch.Paragraphs.size() ||
      !(*scans)[0].covers(st.byId.back().first)) {
    return false;
  }
  const hintScan::postings* post = hintScan::postingsOf(ch);
  if (!post) return false;
  // The paragraphs that hold one of the hints, or a letter that folds to
  // ASCII, marked in a bitmap and read out in order (an empty text holds
  // neither, and no pattern matches it).
  std::vector<uint64_t> marked((scans->size() + 63) / 64, 0);
  auto mark = [&](uint32_t i) { marked[i / 64] |= uint64_t{1} << (i % 64); };
  size_t hits = 0;
  for (uint32_t i : post->hazards) mark(i);
  uint32_t prev = UINT32_MAX;
  for (const auto& [id, pattern] : st.byId) {
    if (id == prev) continue;
    prev = id;
    for (uint32_t k = post->begin[id]; k < post->begin[id + 1]; ++k) mark(post->paragraphs[k]);
    hits += post->begin[id + 1] - post->begin[id];
  }
  out.reserve(std::min(hits + post->hazards.size(), scans->size()));
  for (size_t w = 0; w < marked.size(); ++w) {
    for (uint64_t bits = marked[w]; bits != 0; bits &= bits - 1) {
      out.push_back(w * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
    }
  }
  return true;
}

paragraphRule::selectFunc anyPattern::selector() const {
  return [any = *this](const chapter::Chapter& ch, std::vector<size_t>& out) { return any.paragraphs(ch, out); };
}

bool anyPattern::mayMatch(std::string_view text) const {
  if (!s_) return true;
  std::vector<size_t> found;
  candidates(text, found);
  return !found.empty();
}

std::optional<paragraphRule::literals> anyPattern::gate() const {
  if (!s_ || !s_->unhinted.empty() || s_->byId.empty()) return std::nullopt;
  paragraphRule::literals g;
  for (const auto& [id, pattern] : s_->byId) {
    if (g.ids.empty() || g.ids.back() != id) g.ids.push_back(id);
  }
  for (const literalHint& h : s_->hints) g.foldHazard = g.foldHazard || h.foldHazard();
  return g;
}

bool literalsMayOccur(const chapter::Chapter& ch, const paragraphRule::literals& g) {
  if (g.ids.empty()) return true;
  const std::vector<hintScan>* scans = hintScan::ofChapter(ch);
  if (!scans || scans->empty() || scans->size() != ch.Paragraphs.size() || !(*scans)[0].covers(g.ids.back())) {
    return true;
  }
  const hintScan::postings* post = hintScan::postingsOf(ch);
  if (!post) return true;
  if (g.foldHazard && !post->hazards.empty()) return true;
  for (uint32_t id : g.ids) {
    if (post->begin[id + 1] > post->begin[id]) return true;
  }
  return false;
}

hintTables registeredHints() {
  std::vector<std::pair<std::string, bool>> literals;
  for (const hintEntry& e : registry().all()) literals.emplace_back(e.text, e.fold);
  return hintTablesOf(std::move(literals));
}

hintTables hintTablesOf(std::vector<std::pair<std::string, bool>> literals) {
  hintTables t;
  std::vector<hintEntry> all;
  for (const auto& [text, fold] : literals) all.push_back({text, fold});
  t.literals = std::move(literals);
  std::shared_ptr<const hintAutomaton> a = buildAutomaton(all);
  if (!a) return t;
  t.classes = a->classes;
  t.cls = a->cls;
  t.next16.assign(a->next16.begin(), a->next16.end());
  t.next.assign(a->next.begin(), a->next.end());
  t.outBegin.assign(a->outBegin.begin(), a->outBegin.end());
  t.outs.assign(a->outs.begin(), a->outs.end());
  t.dict.assign(a->dict.begin(), a->dict.end());
  t.firstOut.assign(a->firstOut.begin(), a->firstOut.end());
  return t;
}

}  // namespace rules
