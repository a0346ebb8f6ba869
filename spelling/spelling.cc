#include "spelling/spelling.h"

#include <utility>

#include "base/gzip.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "spelling/internal/table.h"

namespace spelling {

namespace {

bool isApostrophe(char32_t r) { return r == U'\'' || r == U'\u2019'; }

bool inApostropheSet(char32_t r) { return isApostrophe(r) || r == U'-'; }

bool inPunctuationSet(char32_t r) {
  switch (r) {
    case U'\'': case U'\u2019': case U'-': case U'\u201C': case U'\u201D': case U'"':
    case U'(': case U')': case U'.': case U',': case U';': case U':': case U'!': case U'?':
      return true;
    default:
      return false;
  }
}

template <typename Pred>
std::u32string_view trim(std::u32string_view w, Pred in) {
  while (!w.empty() && in(w.front())) w.remove_prefix(1);
  while (!w.empty() && in(w.back())) w.remove_suffix(1);
  return w;
}

bool endsWith(std::u32string_view w, std::u32string_view end) {
  return w.size() >= end.size() && w.substr(w.size() - end.size()) == end;
}

}  // namespace

WordList::WordList(WordList&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)),
      slots_(std::exchange(other.slots_, nullptr)),
      slotCount_(std::exchange(other.slotCount_, 0)),
      ownText_(std::move(other.ownText_)),
      ownSlots_(std::move(other.ownSlots_)),
      long_(std::move(other.long_)),
      size_(std::exchange(other.size_, 0)) {
  other.long_.clear();
}

WordList& WordList::operator=(WordList&& other) noexcept {
  WordList taken(std::move(other));
  std::swap(text_, taken.text_);
  std::swap(slots_, taken.slots_);
  std::swap(slotCount_, taken.slotCount_);
  std::swap(ownText_, taken.ownText_);
  std::swap(ownSlots_, taken.ownSlots_);
  std::swap(long_, taken.long_);
  std::swap(size_, taken.size_);
  return *this;
}

WordList WordList::FromText(std::string text) {
  WordList l;
  auto buf = std::make_unique<std::string>(std::move(text));
  std::string_view all(*buf);
  size_t lines = 0;
  for (char c : all) lines += c == '\n';
  l.ownSlots_.assign(internal::SlotsFor(lines), 0);
  while (!all.empty()) {
    size_t nl = all.find('\n');
    std::string_view line = all.substr(0, nl);
    all.remove_prefix(nl == std::string_view::npos ? all.size() : nl + 1);
    // A line that begins and ends in an ASCII character other than white
    // space (most lines of a word list) has nothing to trim.
    auto plain = [](char c) { return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F; };
    if (line.empty() || !plain(line.front()) || !plain(line.back())) line = base::unicode::TrimSpace(line);
    if (line.empty()) continue;
    if (line.size() >= internal::kMaxSlotLength) {
      if (l.long_.insert(line).second) ++l.size_;
      continue;
    }
    l.size_ += internal::InsertWord(l.ownSlots_.data(), l.ownSlots_.size(), buf->data(),
                                    static_cast<size_t>(line.data() - buf->data()), line.size());
  }
  l.ownText_ = std::move(buf);
  l.text_ = l.ownText_->data();
  l.slots_ = l.ownSlots_.data();
  l.slotCount_ = l.ownSlots_.size();
  return l;
}

bool WordList::Has(std::string_view w) const {
  if (w.size() >= internal::kMaxSlotLength) return long_.count(w) != 0;
  return internal::FindWord(slots_, slotCount_, text_, w);
}

base::Result<WordList> WordList::FromGzip(std::string_view compressed) {
  base::Result<std::string> text = base::Gunzip(compressed);
  if (!text.ok()) return text.error();
  return FromText(std::move(text).value());
}

const WordList& WordList::Builtin() {
  static const WordList list = [] {
    WordList l;
    l.text_ = internal::kBuiltin.text;
    l.slots_ = internal::kBuiltin.slots;
    l.slotCount_ = internal::kBuiltin.slotCount;
    l.size_ = internal::kBuiltin.words;
    return l;
  }();
  return list;
}

bool WordList::listed(std::u32string_view w) const {
  if (w.empty()) return false;
  // Asked dozens of times a word: encoded in place, without an allocation,
  // for any word the table can hold. The encoding is utf8::Encode's.
  char buf[internal::kMaxSlotLength];
  size_t n = 0;
  for (char32_t r : w) {
    if (r >= 0xD800 && r <= 0xDFFF) r = 0xFFFD;
    if (r > 0x10FFFF) r = 0xFFFD;
    if (n + 4 > sizeof buf) return Has(base::utf8::Encode(w));
    if (r < 0x80) {
      buf[n++] = static_cast<char>(r);
    } else if (r < 0x800) {
      buf[n++] = static_cast<char>(0xC0 | (r >> 6));
      buf[n++] = static_cast<char>(0x80 | (r & 0x3F));
    } else if (r < 0x10000) {
      buf[n++] = static_cast<char>(0xE0 | (r >> 12));
      buf[n++] = static_cast<char>(0x80 | ((r >> 6) & 0x3F));
      buf[n++] = static_cast<char>(0x80 | (r & 0x3F));
    } else {
      buf[n++] = static_cast<char>(0xF0 | (r >> 18));
      buf[n++] = static_cast<char>(0x80 | ((r >> 12) & 0x3F));
      buf[n++] = static_cast<char>(0x80 | ((r >> 6) & 0x3F));
      buf[n++] = static_cast<char>(0x80 | (r & 0x3F));
    }
  }
  return Has(std::string_view(buf, n));
}

bool WordList::Known(std::string_view word) const {
  std::u32string w(trim(base::utf8::Decode(word), inApostropheSet));
  for (char32_t& r : w) {
    r = base::unicode::ToLower(r);
    if (r == U'\u2019') r = U'\'';
  }
  return knownForm(w, true);
}

bool WordList::knownForm(const std::u32string& w, bool variants) const {
  if (w.size() <= 1) return true;
  for (char32_t r : w) {
    if (base::unicode::IsDigit(r)) return true;
  }
  if (listed(w)) return true;
  for (std::u32string_view end : {U"'s", U"s'"}) {
    if (endsWith(w, end) && listed(std::u32string_view(w).substr(0, w.size() - end.size()))) return true;
  }
  if (w.find(U'\'') != std::u32string::npos) {
    std::u32string bare;
    for (char32_t r : w) {
      if (r != U'\'') bare.push_back(r);
    }
    if (listed(bare)) return true;
  }
  if (w.find(U'-') != std::u32string::npos || w.find(U'\u2013') != std::u32string::npos) {
    std::vector<std::u32string> parts;
    std::u32string cur;
    for (char32_t r : w) {
      if (r == U'-' || r == U'\u2013') {
        if (!cur.empty()) parts.push_back(std::move(cur));
        cur.clear();
      } else {
        cur.push_back(r);
      }
    }
    if (!cur.empty()) parts.push_back(std::move(cur));
    if (parts.size() > 1) {
      for (const std::u32string& part : parts) {
        if (part.size() <= 2) continue;
        // A part is judged as a word of its own, possessive included
        // ("meta-package's").
        if (!knownForm(part, variants)) {
          return inflectionKnown(w) || (variants && variantKnown(w));
        }
      }
      return true;
    }
  }
  return inflectionKnown(w) || (variants && variantKnown(w));
}

namespace {

bool isConsonant(char32_t r) {
  return r >= U'a' && r <= U'z' && r != U'a' && r != U'e' && r != U'i' && r != U'o' && r != U'u';
}

// Prefixes English joins to a whole word without a hyphen ("subqueries",
// "unvacuumed", "redeploy").
constexpr std::u32string_view kPrefixes[] = {
    U"un",    U"re",    U"sub",  U"non",   U"pre",   U"post",  U"over",   U"under", U"super",
    U"inter", U"multi", U"semi", U"anti",  U"dis",   U"mis",   U"co",     U"counter", U"auto",
    U"micro", U"pseudo", U"hyper", U"out", U"de",
};

// Words that English does not close up with another: joined to one, they
// are a missing space ("eachother", "infact", "aswell").
bool functionWord(std::u32string_view w) {
  static constexpr std::u32string_view kWords[] = {
      U"all",  U"also", U"and",  U"any",   U"are",   U"but",   U"each",  U"even",  U"every", U"for",
      U"her",  U"here", U"his",  U"how",   U"into",  U"its",   U"just",  U"more",  U"most",  U"much",
      U"not",  U"off",  U"one",  U"onto",  U"other", U"our",   U"some",  U"such",  U"than",  U"that",
      U"the",  U"their", U"then", U"there", U"these", U"this",  U"those", U"too",   U"two",   U"upon",
      U"very", U"was",  U"well", U"what",  U"when",  U"where", U"which", U"who",   U"with",  U"your",
  };
  for (std::u32string_view f : kWords) {
    if (w == f) return true;
  }
  return false;
}

// Combining forms that English joins to any word to coin one, set off by
// a hyphen when the join is new ("do-ocracy", "emoji-esque"): a typist's
// slip makes neither the hyphen nor the ending.
constexpr std::u32string_view kCombiningForms[] = {
    U"ocracy", U"ology", U"ologist", U"esque", U"ism", U"phobia", U"phile",
};

// What is left after a prefix must be a word in its own right, long
// enough that a slip rarely makes one ("untill" is no "un" and "till").
constexpr size_t kShortestPrefixedWord = 5;

}  // namespace

// The British spelling of a word the list holds in its American form:
// "our" for "or" after a consonant ("humour", "neighbourhood") and "xion"
// for "ction" ("connexion").
bool WordList::britishKnown(const std::u32string& w) const {
  bool any = false;
  std::u32string us;
  us.reserve(w.size() + 1);
  for (size_t i = 0; i < w.size(); ++i) {
    if (i >= 2 && isConsonant(w[i - 1]) && w.compare(i, 3, U"our") == 0) {
      us += U"or";
      i += 2;
      any = true;
    } else if (i >= 3 && w.compare(i, 4, U"xion") == 0) {
      us += U"ction";
      i += 3;
      any = true;
    } else {
      us.push_back(w[i]);
    }
  }
  return any && knownForm(us, false);
}

bool WordList::variantKnown(const std::u32string& w) const {
  // A hyphenated word the list writes closed ("co-optation", "cooptation").
  if (w.find(U'-') != std::u32string::npos) {
    std::u32string closed;
    for (char32_t r : w) {
      if (r != U'-') closed.push_back(r);
    }
    if (knownForm(closed, false)) return true;
    // A listed word and a combining form ("do-ocracy").
    const size_t h = w.rfind(U'-');
    const std::u32string_view tail = std::u32string_view(w).substr(h + 1);
    for (std::u32string_view f : kCombiningForms) {
      if (tail == f && h > 0 && knownForm(w.substr(0, h), false)) return true;
    }
  }
  if (britishKnown(w)) return true;
  for (std::u32string_view p : kPrefixes) {
    if (w.size() < p.size() + kShortestPrefixedWord || w.compare(0, p.size(), p) != 0) continue;
    const std::u32string rest = w.substr(p.size());
    if (rest.front() == U'-') continue;  // the hyphen step judges the parts
    // "comands" reads as "co" and "mands", but a listed word is one slip
    // away: the slip is the likelier story.
    if ((knownForm(rest, false) || britishKnown(rest)) && !slipOfListed(w)) return true;
  }
  // A closed compound of two listed words of three letters or more
  // ("datacenter", "listmasters"), unless one is a function word or the
  // whole is one slip from a listed word.
  if (w.size() >= 7) {
    const std::u32string_view all(w);
    for (size_t cut = 3; cut + 3 <= w.size(); ++cut) {
      const std::u32string_view head = all.substr(0, cut), tail = all.substr(cut);
      if (functionWord(head) || functionWord(tail) || !listed(head)) continue;
      if (knownForm(std::u32string(tail), false) && tail.find(U'-') == std::u32string_view::npos && !slipOfListed(w)) {
        return true;
      }
    }
  }
  return false;
}

namespace {

bool isVowel(char32_t r) { return r == U'a' || r == U'e' || r == U'i' || r == U'o' || r == U'u'; }

// A consonant that English doubles before a vowel ending ("stop",
// "stopped"); w, x and y never double.
bool doubling(char32_t r) { return r >= U'b' && r <= U'z' && !isVowel(r) && r != U'w' && r != U'x' && r != U'y'; }

// Whether w[at - 1] and w[at] are a doubling consonant doubled after a
// vowel, as an ending doubles it ("stopped", "quizzing"); not "fixxed",
// whose x never doubles, nor "misssing", whose third s no ending makes.
bool doubledAfterVowel(std::u32string_view w, size_t at) {
  return at >= 2 && at < w.size() && w[at] == w[at - 1] && doubling(w[at]) && isVowel(w[at - 2]);
}

// The stem ends in a single vowel and a doubling consonant ("occur",
// "quit"): the spelling whose last consonant may double.
bool endsShort(std::u32string_view b) {
  const size_t k = b.size();
  if (k < 2 || !doubling(b[k - 1]) || !isVowel(b[k - 2])) return false;
  if (k < 3 || !isVowel(b[k - 3])) return true;
  return b[k - 3] == U'u' && k >= 4 && b[k - 4] == U'q';
}

// A stem whose plural takes "es": one ending in s, x, z, ch or sh, or in
// o, which takes either ("heroes", "pianos").
bool takesEs(std::u32string_view b) {
  const size_t k = b.size();
  if (k < 2) return false;
  const char32_t last = b[k - 1];
  if (last == U's' || last == U'x' || last == U'z' || last == U'o') return true;
  return last == U'h' && (b[k - 2] == U'c' || b[k - 2] == U's');
}

// Whether "ly" may join the stem: it makes adverbs of adjectives, so a
// stem of two letters, a plural ("valuesly"), one in "ic" (whose adverb
// is "-ically") and one in a double "l" ("fully", not "fullly") take none.
bool adverbStem(std::u32string_view b) {
  const size_t k = b.size();
  if (k < 3) return false;
  if (endsWith(b, U"ic") || endsWith(b, U"ll")) return false;
  return !(b[k - 1] == U's' && b[k - 2] != U's' && b[k - 2] != U'u' && b[k - 2] != U'i');
}

}  // namespace

std::u32string WordList::standardSpelling(std::u32string_view w, std::u32string_view ending) const {
  const std::u32string_view b = w.substr(0, w.size() - ending.size());
  const size_t k = b.size();
  if (k < 2) return {};
  const bool vowelEnding = isVowel(ending.front());
  std::u32string other;
  auto holds = [&](std::u32string s) {
    if (s == w || !listed(s)) return false;
    other = std::move(s);
    return true;
  };
  const std::u32string end(ending);
  // A consonant and y take i before these endings ("copied", "happier",
  // "copies", "easily"); "copying" and "copyable" keep it.
  const bool yStem = b[k - 1] == U'y' && !isVowel(b[k - 2]) && b[k - 2] != U'y';
  if (ending == U"s" || ending == U"es") {
    if (yStem && holds(std::u32string(b.substr(0, k - 1)) + U"ies")) return other;
    // s, x, z, ch and sh take es ("boxes", "matches").
    const bool sibilant = b[k - 1] == U's' || b[k - 1] == U'x' || b[k - 1] == U'z' ||
                          ((b[k - 1] == U'h') && (b[k - 2] == U'c' || b[k - 2] == U's'));
    if (ending == U"s" && sibilant && holds(std::u32string(b) + U"es")) return other;
    return {};
  }
  const bool iEnding = ending == U"ed" || ending == U"er" || ending == U"est" || ending == U"ly" || ending == U"ness";
  if (yStem && iEnding && holds(std::u32string(b.substr(0, k - 1)) + U"i" + end)) {
    return other;
  }
  if (vowelEnding) {
    // The consonant before the ending, doubled or single.
    if (k >= 3 && b[k - 1] == b[k - 2] && doubling(b[k - 1]) && isVowel(b[k - 3]) &&
        holds(std::u32string(b.substr(0, k - 1)) + end)) {
      return other;
    }
    if (endsShort(b) && holds(std::u32string(b) + b[k - 1] + end)) return other;
    // A silent e dropped before a vowel ("writing"), or kept where the
    // list keeps it ("noticeable", "ageing").
    if (k >= 3 && b[k - 1] == U'e' && holds(std::u32string(b.substr(0, k - 1)) + end)) return other;
    if (b[k - 1] != U'e' && (ending == U"ing" || ending == U"able") && holds(std::u32string(b) + U"e" + end)) {
      return other;
    }
    return {};
  }
  // A silent e kept before a consonant ending ("definitely"), or dropped
  // where the list drops it ("argument").
  if (b[k - 1] == U'e') {
    if (k >= 3 && holds(std::u32string(b.substr(0, k - 1)) + end)) return other;
  } else if (holds(std::u32string(b) + U"e" + end)) {
    return other;
  }
  return {};
}

WordList::derivation WordList::derive(const std::u32string& w) const {
  derivation out;
  const size_t n = w.size();
  if (n <= 3) return out;
  std::u32string_view v(w);
  auto first = [&](size_t k) { return std::u32string(v.substr(0, k)); };
  auto stem = [&](size_t k) { return k >= 2 ? first(k) : std::u32string(); };
  // One ending's verdict: some candidate is listed, and the list does not
  // spell the same stem and ending another way (`ending` empty: endings
  // with no other spelling to check).
  // `english`: whether the stem may take the ending at all.
  auto derives = [&](std::initializer_list<std::u32string> candidates, std::u32string_view ending,
                     bool english = true) {
    bool any = false;
    for (const std::u32string& c : candidates) {
      if (c.size() > 1 && listed(c)) {
        any = true;
        break;
      }
    }
    if (!any) return false;
    if (!ending.empty()) {
      std::u32string standard = standardSpelling(v, ending);
      if (!standard.empty()) {
        if (out.standard.empty()) out.standard = std::move(standard);
        return false;
      }
    }
    if (!english) return false;
    out.known = true;
    return true;
  };
  if (endsWith(v, U"ies")) {
    if (derives({stem(n - 3) + U"y", first(n - 2)}, U"")) return out;
  } else if (endsWith(v, U"es")) {
    // "es" follows s, x, z, ch, sh and o ("boxes", "heroes"); after any
    // other ending the stem takes a bare "s" ("proces" is no plural of
    // "proc"), which a stem in e gives as "es" too ("horses").
    const std::u32string bare = first(n - 2);
    if (takesEs(bare) ? derives({bare, first(n - 1)}, U"es") : derives({first(n - 1)}, U"es")) return out;
  } else if (endsWith(v, U"s")) {
    // A stem in s, x, z or sh takes no bare "s" ("parameterss", "boxs");
    // one in ch may ("stomachs").
    const std::u32string bare = first(n - 1);
    const bool hisses = takesEs(bare) && !endsWith(bare, U"o") && !endsWith(bare, U"ch");
    if (derives({bare}, U"s", !hisses)) return out;
  }
  if (endsWith(v, U"ied")) {
    if (derives({stem(n - 3) + U"y"}, U"")) return out;
  } else if (endsWith(v, U"ed")) {
    std::u32string undoubled = doubledAfterVowel(v, n - 3) ? first(n - 3) : std::u32string();
    if (derives({first(n - 1), first(n - 2), undoubled}, U"ed")) return out;
  } else if (endsWith(v, U"ing")) {
    std::u32string undoubled = doubledAfterVowel(v, n - 4) ? first(n - 4) : std::u32string();
    if (derives({stem(n - 3), stem(n - 3) + U"e", undoubled}, U"ing")) return out;
  }
  for (std::u32string_view end : {U"ly", U"er", U"est", U"ness", U"ment", U"able", U"ish"}) {
    if (!endsWith(v, end)) continue;
    const size_t m = n - end.size();
    // A verb in "ate" names its doer in "ator" where the list has that
    // noun ("allocator", "creator"): "allocater" is a slip for it, not a
    // derivation ("updater", with no "updator", stays known).
    if (end == U"er" && endsWith(v, U"ater") && listed(first(m) + U"or")) {
      if (out.standard.empty()) out.standard = first(m) + U"or";
      continue;
    }
    if (derives({stem(m), stem(m) + U"e"}, end, end != U"ly" || adverbStem(v.substr(0, m)))) return out;
  }
  return out;
}

std::u32string WordList::consonantSlip(const std::u32string& w) const {
  std::u32string found;
  int listings = 0;
  std::u32string c;
  auto tryOne = [&](std::u32string s) {
    if (s == found || !listed(s)) return;
    found = std::move(s);
    ++listings;
  };
  for (size_t i = 0; i < w.size() && listings < 2; ++i) {
    if (!doubling(w[i])) continue;
    if (i + 1 < w.size() && w[i + 1] == w[i]) {
      c = w;
      c.erase(i, 1);
      tryOne(std::move(c));
    } else if (i == 0 || w[i - 1] != w[i]) {
      c = w;
      c.insert(i, 1, w[i]);
      tryOne(std::move(c));
    }
  }
  // Two listed words one slip away: which was meant is the writer's call.
  return listings == 1 ? found : std::u32string();
}

bool WordList::inflectionKnown(const std::u32string& w) const { return derive(w).known; }

bool WordList::Suspect(std::string_view word) const {
  std::u32string runes = base::utf8::Decode(word);
  std::u32string_view w = trim(std::u32string_view(runes), inPunctuationSet);
  if (w.size() <= 3) return false;
  if (base::unicode::IsUpper(w.front())) return false;
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t r = w[i];
    if (r == U'.' || r == U'/' || r == U'\\' || r == U'_') return false;
    if (i > 0 && base::unicode::IsUpper(r)) return false;
    if (!base::unicode::IsLetter(r) && !inApostropheSet(r)) return false;
  }
  return !Known(base::utf8::Encode(w));
}

std::string WordList::Respelling(std::string_view word) const {
  if (!Suspect(word)) return {};
  const std::u32string runes = base::utf8::Decode(word);
  const std::u32string_view all(runes);
  const std::u32string_view core = trim(all, inPunctuationSet);
  // Suspect leaves words of lower-case letters, apostrophes and hyphens; a
  // word with an apostrophe is left to the person.
  for (char32_t r : core) {
    if (isApostrophe(r) || base::unicode::ToLower(r) != r) return {};
  }
  std::u32string spelled;
  size_t at = 0;
  while (true) {
    const size_t hyphen = core.find(U'-', at);
    const std::u32string part(core.substr(at, hyphen == std::u32string_view::npos ? hyphen : hyphen - at));
    if (part.size() <= 2 || listed(part)) {
      spelled += part;
    } else {
      derivation d = derive(part);
      if (d.known) {
        spelled += part;
      } else if (!d.standard.empty()) {
        spelled += d.standard;
      } else if (std::u32string slipped = consonantSlip(part); !slipped.empty()) {
        spelled += slipped;
      } else {
        return {};
      }
    }
    if (hyphen == std::u32string_view::npos) break;
    spelled += U'-';
    at = hyphen + 1;
  }
  const std::string out = base::utf8::Encode(spelled);
  if (spelled == core || !Known(out)) return {};
  const size_t lead = static_cast<size_t>(core.data() - all.data());
  return base::utf8::Encode(all.substr(0, lead)) + out + base::utf8::Encode(all.substr(lead + core.size()));
}

std::u32string_view WordList::trimmed(std::u32string_view w) { return trim(w, inPunctuationSet); }

bool Known(std::string_view word) { return WordList::Builtin().Known(word); }

bool Suspect(std::string_view word) { return WordList::Builtin().Suspect(word); }

}  // namespace spelling
