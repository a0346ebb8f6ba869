// The whole-chapter facts: each filled on first need, with every
// paragraph scanned at most once for it, in place of a chapter scan per
// edit, and kept for the chapter from one batch to the next.

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/chapter.h"
#include "gates/internal/context.h"
#include "gates/internal/facts.h"
#include "spelling/spelling.h"

namespace gates {

runFacts::runFacts(const chapter::Chapter& ch) : ch_(&ch), count_(ch.Paragraphs.size()) {}

void runFacts::readFrom(const chapter::Chapter& ch) const { ch_ = &ch; }

void runFacts::makeRecords() const {
  // Made on first need, so a run that never asks costs no allocation per
  // paragraph.
  if (paragraphs.size() == count_) return;
  paragraphs.resize(count_);
  definesDone_.assign(count_, 0);
  usesDone_.assign(count_, 0);
}

void runFacts::fillDefines(size_t i) const {
  makeRecords();
  if (definesDone_[i]) return;
  paragraphs[i].defines = definedAcronymsIn(ch_->Paragraphs[i].Text);
  definesDone_[i] = 1;
}

void runFacts::fillUses(size_t i) const {
  makeRecords();
  if (usesDone_[i]) return;
  for (const auto& [e, n] : extractEntities(ch_->Paragraphs[i].Text, entityKinds[kAcronymKind])) {
    paragraphs[i].uses.insert(e);
  }
  usesDone_[i] = 1;
}

const std::set<std::string>& runFacts::acronymsDefined() const {
  if (!definitionsDone_) {
    for (size_t i = 0; i < count_; ++i) {
      fillDefines(i);
      for (const std::string& a : paragraphs[i].defines) {
        definedAcronyms.insert(a);
        ++defineCount[a];
      }
    }
    definitionsDone_ = true;
  }
  return definedAcronyms;
}

const std::map<std::string, int64_t>& runFacts::defineCounts() const {
  acronymsDefined();
  return defineCount;
}

const std::map<std::string, int64_t>& runFacts::useCounts() const {
  if (!usesCounted_) {
    for (size_t i = 0; i < count_; ++i) {
      fillUses(i);
      for (const std::string& a : paragraphs[i].uses) ++useCount[a];
    }
    usesCounted_ = true;
  }
  return useCount;
}

const std::array<entityCounts, kEntityKindCount>& runFacts::entities() const {
  if (!entitiesDone_) {
    makeRecords();
    for (size_t i = 0; i < count_; ++i) {
      const std::array<entityCounts, kEntityKindCount> counts = entitiesOf(ch_->Paragraphs[i].Text);
      for (size_t k = 0; k < kEntityKindCount; ++k) {
        for (const auto& [e, n] : counts[k]) chapterEntities[k][e] += n;
      }
      // The acronym entities are the paragraph's uses: kept, so the
      // paragraph is not scanned for them again.
      if (!usesDone_[i]) {
        for (const auto& [e, n] : counts[kAcronymKind]) paragraphs[i].uses.insert(e);
        usesDone_[i] = 1;
      }
    }
    entitiesDone_ = true;
  }
  return chapterEntities;
}

const runFacts::paragraphAcronyms& runFacts::at(size_t i) const {
  fillDefines(i);
  fillUses(i);
  return paragraphs[i];
}

const std::vector<size_t>* runFacts::positionsOf(int64_t pid) const {
  if (!pidsDone_) {
    for (size_t i = 0; i < count_; ++i) byPid[ch_->Paragraphs[i].Pid].push_back(i);
    pidsDone_ = true;
  }
  const auto it = byPid.find(pid);
  return it == byPid.end() || it->second.empty() ? nullptr : &it->second;
}

const runFacts::paragraphAcronyms* runFacts::forPid(int64_t pid) const {
  size_t i = 0;
  if (pidsDone_) {
    const std::vector<size_t>* at = positionsOf(pid);
    if (at == nullptr) return nullptr;
    i = at->front();
  } else {
    // The chapter's own look-up finds the first paragraph with the pid, as
    // the positions would, without building them.
    const chapter::Paragraph* p = ch_->Para(pid);
    if (p == nullptr) return nullptr;
    i = static_cast<size_t>(p - ch_->Paragraphs.data());
  }
  return &at(i);
}

const std::set<std::string, std::less<>>& runFacts::midSentenceNames() const {
  if (!namesDone_) {
    // A word the chapter also writes in lower case is an ordinary word
    // capitalised where it starts a sentence or a title ("Prior to ...").
    std::set<std::string, std::less<>> lowerCase;
    for (size_t i = 0; i < count_; ++i) {
      const chapter::Paragraph& p = ch_->Paragraphs[i];
      if (!p.Editable || chapter::IsHeading(p.Tag) || p.Text.empty()) continue;
      const std::vector<nameToken> tokens = nameTokens(p.Text, true);
      size_t capitals = 0;
      for (const nameToken& t : tokens) {
        if (t.capitalised) {
          ++capitals;
        } else if (!t.mixed) {
          lowerCase.insert(t.text);
        }
      }
      // Title case (a list of titles, a caption set like a heading) says
      // nothing of names.
      if (capitals * 2 >= tokens.size()) continue;
      for (const nameToken& t : tokens) {
        if (t.capitalised && !t.mixed && !t.sentenceFirst && isName(t, false, nullptr)) midNames.insert(t.text);
      }
    }
    std::erase_if(midNames, [&](const std::string& n) { return lowerCase.contains(base::unicode::ToLower(n)); });
    namesDone_ = true;
  }
  return midNames;
}

namespace {

// True when a protected piece of prose is an address rather than code.
bool isAddress(std::string_view t) {
  return t.find("://") != std::string_view::npos || t.starts_with("www.") || t.find('@') != std::string_view::npos;
}

}  // namespace

namespace {

// The short lower-case names a piece of code declares or assigns ("int
// ret, flush;", "ret = deflate(...)"): such a name is the program's even
// where the spelling list knows the word ("ret"). Longer words the list
// knows ("flush") stay ordinary words, which the prose may well use as
// such.
std::vector<std::string> shortVariables(std::string_view code) {
  static const std::set<std::string_view> kTypes = {"int",    "unsigned", "signed", "char", "long", "short",
                                                    "float",  "double",   "bool",   "auto", "size_t", "let",
                                                    "var",    "const"};
  auto identChar = [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
  };
  std::vector<std::string> out;
  bool declaring = false;  // inside "int a, b" up to its ";" or "="
  for (size_t i = 0; i < code.size();) {
    if (!identChar(code[i])) {
      if (code[i] == ';' || code[i] == '=' || code[i] == '(' || code[i] == ')' || code[i] == '{' || code[i] == '}') {
        declaring = false;
      }
      ++i;
      continue;
    }
    size_t j = i;
    while (j < code.size() && identChar(code[j])) ++j;
    const std::string_view w = code.substr(i, j - i);
    size_t k = j;
    while (k < code.size() && code[k] == ' ') ++k;
    const bool assigned = k < code.size() && code[k] == '=' && (k + 1 >= code.size() || code[k + 1] != '=');
    if (kTypes.contains(w)) {
      declaring = true;
    } else {
      const bool lower = std::all_of(w.begin(), w.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
      const bool ends = k >= code.size() || code[k] == ',' || code[k] == ';' || code[k] == '=' || code[k] == ')';
      if (lower && w.size() >= 2 && w.size() <= 4 && ((declaring && ends) || assigned)) out.emplace_back(w);
    }
    i = j;
  }
  return out;
}

}  // namespace

const std::set<std::string, std::less<>>& runFacts::codeWords() const {
  if (!codeDone_) {
    // `alone`: the text is one piece of code by itself ("libfoo" set as
    // code), which marks even a word the spelling list knows; a word met
    // inside a longer piece of code counts only when the list lacks it.
    auto add = [&](std::string_view text, bool alone) {
      const std::vector<nameToken> tokens = nameTokens(text, false);
      const bool single = alone && tokens.size() == 1;
      for (const nameToken& t : tokens) {
        if (t.capitalised || t.mixed || base::utf8::Count(t.text) < 3) continue;
        if (isStopWord(t.lower) || code.contains(t.text)) continue;
        // Digits alone are numbers, judged as such.
        if (t.text.find_first_not_of("0123456789.") == std::string::npos) continue;
        if (!single && spelling::Known(t.text)) continue;
        code.insert(t.text);
      }
    };
    // Words marked as code by themselves, with how often: such a word the
    // prose writes unmarked more often than marked is an ordinary word
    // that is also a name in code ("free" beside `free`).
    std::map<std::string, int64_t, std::less<>> marked;
    for (size_t i = 0; i < count_; ++i) {
      const chapter::Paragraph& p = ch_->Paragraphs[i];
      if (p.Tag == "CODE") {
        add(p.Text, false);
        for (std::string& w : shortVariables(p.Text)) {
          if (!isStopWord(w)) code.insert(std::move(w));
        }
        continue;
      }
      if (!p.Editable) continue;
      std::vector<chapter::Span> spans = p.Protected;
      spans.insert(spans.end(), p.CodeShaped.begin(), p.CodeShaped.end());
      for (const chapter::Span& s : spans) {
        const bool field = std::any_of(p.FieldResults.begin(), p.FieldResults.end(),
                                       [&](const chapter::Span& f) { return f.Overlaps(s); });
        if (field) continue;
        const std::string piece = p.Slice(s);
        if (isAddress(piece)) continue;
        const std::vector<nameToken> tokens = nameTokens(piece, false);
        if (tokens.size() == 1 && !tokens[0].capitalised && !tokens[0].mixed && spelling::Known(tokens[0].text)) {
          ++marked[tokens[0].text];
        } else {
          add(piece, true);
        }
      }
    }
    if (!marked.empty()) {
      std::map<std::string, int64_t, std::less<>> written;  // every prose occurrence, marked or not
      for (size_t i = 0; i < count_; ++i) {
        const chapter::Paragraph& p = ch_->Paragraphs[i];
        if (!p.Editable || p.Tag == "CODE") continue;
        for (const nameToken& t : nameTokens(p.Text, false)) {
          if (marked.contains(t.text)) ++written[t.text];
        }
      }
      for (const auto& [w, n] : marked) {
        const auto it = written.find(w);
        const int64_t unmarked = (it == written.end() ? 0 : it->second) - n;
        if (unmarked <= n && !isStopWord(w)) code.insert(w);
      }
    }
    codeDone_ = true;
  }
  return code;
}

void runFacts::fillAll() const {
  entities();
  acronymsDefined();
  useCounts();
  positionsOf(0);
  midSentenceNames();
  codeWords();
}

std::shared_ptr<const runFacts> lazyRunFacts(const chapter::Chapter& ch) {
  return std::make_shared<const runFacts>(ch);
}

bool runFacts::filled() const {
  return !paragraphs.empty() || definitionsDone_ || usesCounted_ || entitiesDone_ || pidsDone_ || namesDone_ ||
         codeDone_;
}

namespace {

// Facts kept from one batch to the next, with the copy of the chapter they
// read from then on, so that they outlive the chapter the caller judged.
struct keptFacts {
  std::unique_ptr<const chapter::Chapter> ch;
  std::shared_ptr<const runFacts> facts;
};

// The facts of the chapters last judged, the last first. Two, since a
// command judges its chapter, then the chapter as its batch leaves it (the
// fixes still owed), then its chapter again. Kept and read only on the
// thread that kept the first, since a runFacts serves one thread.
struct factsCache {
  std::mutex mu;
  std::optional<std::thread::id> owner;
  std::array<keptFacts, 2> entries;
};

factsCache& cache() {
  static factsCache* const c = new factsCache;  // never destroyed: a run may end after statics do
  return *c;
}

// True on the thread the cache serves, which is the first to ask.
bool cacheServes(factsCache& c) {
  if (!c.owner) c.owner = std::this_thread::get_id();
  return *c.owner == std::this_thread::get_id();
}

}  // namespace

std::shared_ptr<const runFacts> chapterRunFacts(const chapter::Chapter& ch) {
  factsCache& c = cache();
  const std::lock_guard<std::mutex> lock(c.mu);
  if (cacheServes(c)) {
    for (size_t i = 0; i < c.entries.size(); ++i) {
      // The facts read nothing but the paragraphs: equal paragraphs, equal
      // facts, whichever chapter object holds them.
      if (c.entries[i].ch == nullptr || c.entries[i].ch->Paragraphs != ch.Paragraphs) continue;
      std::rotate(c.entries.begin(), c.entries.begin() + static_cast<std::ptrdiff_t>(i),
                  c.entries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return c.entries[0].facts;
    }
  }
  return lazyRunFacts(ch);
}

void keepRunFacts(const std::shared_ptr<const runFacts>& facts, const chapter::Chapter& ch) {
  // Nothing was built: nothing to share, and no copy to make.
  if (facts == nullptr || !facts->filled()) return;
  factsCache& c = cache();
  const std::lock_guard<std::mutex> lock(c.mu);
  if (!cacheServes(c)) return;
  for (const keptFacts& e : c.entries) {
    if (e.facts == facts) return;
  }
  keptFacts kept{std::make_unique<const chapter::Chapter>(ch), facts};
  // The copy holds the same paragraphs as `ch`, from which the facts so far
  // were built; they read it from now on.
  facts->readFrom(*kept.ch);
  std::rotate(c.entries.rbegin(), c.entries.rbegin() + 1, c.entries.rend());
  c.entries[0] = std::move(kept);
}

std::shared_ptr<const runFacts> newRunFacts(const chapter::Chapter& ch) {
  auto f = std::make_shared<const runFacts>(ch);
  f->fillAll();
  return f;
}

std::shared_ptr<const runFacts> factsFor(const editContext& c) {
  if (c.facts) return c.facts;
  static const chapter::Chapter kEmpty;
  return lazyRunFacts(c.ch ? *c.ch : kEmpty);
}

}  // namespace gates
