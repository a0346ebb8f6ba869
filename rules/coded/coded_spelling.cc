// tovrel.mech.spelling: words that neither the built-in word list nor the
// chapter itself accounts for. The chapter accounts for the words it sets
// in code (code paragraphs, uneditable ones, protected text) and the words
// of its acronym expansions. Each questioned word is reported once, at its
// first place, with the count and paragraphs of the rest; advice, no fix,
// and a suggestion where the list holds a word the writer likely meant: an
// inflection the list spells another way ("occuring", "occurring") or a
// word a typist's slip or two away ("recieve", "receive"). Paragraphs in another language, words
// glued to digits (identifiers such as "x86-64") and the cells of a table
// of names are not checked.
#include "rules/coded/coded_spelling.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "rules/internal/learned.h"
#include "rules/internal/registry.h"
#include "rules/internal/shared.h"
#include "rules/rule.h"

namespace rules {

namespace {

bool tokenRune(char32_t r) { return base::unicode::IsLetter(r) || r == U'\'' || r == U'\u2019' || r == U'-'; }

// Calls fn(byte start, byte end) for every word token of `text`: a letter,
// then letters, apostrophes and hyphens.
template <typename Fn>
void forEachToken(std::string_view text, Fn fn) {
  size_t i = 0;
  while (i < text.size()) {
    base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    size_t size = d.size > 0 ? size_t(d.size) : 1;
    if (!d.valid || !base::unicode::IsLetter(d.rune)) {
      i += size;
      continue;
    }
    size_t j = i + size;
    while (j < text.size()) {
      base::utf8::Decoded e = base::utf8::DecodeAt(text, j);
      if (!e.valid || !tokenRune(e.rune)) break;
      j += e.size > 0 ? size_t(e.size) : 1;
    }
    fn(i, j);
    i = j;
  }
}

// forEachToken over the words that are checked: a stretch of letters,
// digits, apostrophes and hyphens holding a digit ("libfoo4j-samples",
// "x86-64") is an identifier, and none of its pieces is a word. Elsewhere a
// stretch holds one token, from its first letter to its end, as
// forEachToken finds it. One pass, ASCII without decoding.
template <typename Fn>
void forEachCheckedToken(std::string_view text, Fn fn) {
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i, word = std::string_view::npos;
    bool digit = false;
    while (j < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[j]);
      bool letter, number;
      size_t size = 1;
      if (c < 0x80) {
        letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        number = c >= '0' && c <= '9';
        if (!letter && !number && c != '\'' && c != '-') break;
      } else {
        const base::utf8::Decoded d = base::utf8::DecodeAt(text, j);
        if (!d.valid) break;
        letter = base::unicode::IsLetter(d.rune);
        number = base::unicode::IsDigit(d.rune);
        if (!letter && !number && d.rune != U'\u2019') break;
        size = d.size > 0 ? size_t(d.size) : 1;
      }
      if (letter && word == std::string_view::npos) word = j;
      digit = digit || number;
      j += size;
    }
    if (j == i) {
      const base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
      i += d.size > 0 ? size_t(d.size) : 1;
      continue;
    }
    // A stretch joined to "=" is a setting's name or value ("fullfsync=ON").
    const bool assigned = (i > 0 && text[i - 1] == '=') || (j < text.size() && text[j] == '=');
    if (!digit && !assigned && word != std::string_view::npos) fn(word, j);
    i = j;
  }
}

// The token trimmed of apostrophes and hyphens at both ends, lower-cased:
// the form the chapter's vocabulary holds.
std::string vocabularyForm(std::string_view tok) {
  std::u32string r = base::utf8::Decode(tok);
  size_t a = 0, b = r.size();
  auto trim = [](char32_t c) { return c == U'\'' || c == U'\u2019' || c == U'-'; };
  while (a < b && trim(r[a])) ++a;
  while (b > a && trim(r[b - 1])) --b;
  return base::utf8::Encode(lowerRunes(std::u32string_view(r).substr(a, b - a)));
}

// A cell that holds one word and nothing else, or one word and another in
// brackets ("ssmtp (smtps)"): a label or a name, not running prose.
bool loneWordCell(std::string_view text) {
  text = base::unicode::TrimSpace(text);
  const size_t sp = text.find(' ');
  const std::string_view word = text.substr(0, sp);
  if (word.empty() || word.find_first_of("()") != std::string_view::npos) return false;
  bool letter = false;
  forEachToken(word, [&](size_t, size_t) { letter = true; });
  if (!letter) return false;
  if (sp == std::string_view::npos) return true;
  const std::string_view rest = text.substr(sp + 1);
  return rest.size() > 2 && rest.front() == '(' && rest.back() == ')' &&
         rest.find_first_of(" ()", 1) == rest.size() - 1;
}

// The pids of the cells of a table of names: a lone-word cell with another
// lone-word cell in its row or its column (the header row "package |
// popcon | size", the column "https | ssmtp (smtps) | ftps"). A table is a
// run of paragraphs in cells.
std::unordered_set<int64_t> nameCells(const chapter::Chapter& ch) {
  std::unordered_set<int64_t> out;
  const std::vector<chapter::Paragraph>& ps = ch.Paragraphs;
  for (size_t i = 0; i < ps.size();) {
    if (!ps[i].InTable()) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < ps.size() && ps[j].InTable()) ++j;
    std::unordered_map<int64_t, int> rows, cols;
    for (size_t k = i; k < j; ++k) {
      if (!loneWordCell(ps[k].Text)) continue;
      ++rows[ps[k].Cell->Row];
      ++cols[ps[k].Cell->Col];
    }
    for (size_t k = i; k < j; ++k) {
      if (!loneWordCell(ps[k].Text)) continue;
      if (rows[ps[k].Cell->Row] > 1 || cols[ps[k].Cell->Col] > 1) out.insert(ps[k].Pid);
    }
    i = j;
  }
  return out;
}

std::string paragraphList(const std::vector<int64_t>& pids) {
  std::string s = "paragraphs ";
  for (size_t i = 0; i < pids.size() && i < 8; ++i) {
    if (i) s += ", ";
    s += std::to_string(pids[i]);
  }
  if (pids.size() > 8) s += " and " + std::to_string(pids.size() - 8) + " more";
  return s;
}

// A word of consonants alone ("mpms") is a word with its vowels dropped
// ("frst", "first") or an abbreviation in lower case: only a suggestion
// that puts vowels back keeps the writer's letters; any other ("moms")
// replaces it with an unrelated word. Other words take any suggestion.
bool soundForConsonants(std::string_view tok, std::string_view offered) {
  auto vowel = [](char c) {
    c = char(c | 0x20);
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
  };
  std::string consonants;
  for (char c : tok) {
    if (vowel(c)) return true;
    consonants += char(c | 0x20);
  }
  std::string rest;
  for (char c : offered) {
    if (!vowel(c)) rest += char(c | 0x20);
  }
  return rest == consonants;
}

class spellingRule : public Rule, public DocumentScoped {
 public:
  // No list: the built-in one, unpacked on the first check rather than
  // when the set is built, so commands that never lint do not pay for it.
  explicit spellingRule(const spelling::WordList* words) : words_(words) {}

  std::string ID() const override { return "tovrel.mech.spelling"; }

  rules::Meta Meta() const override {
    rules::Meta m = documentMeta(ID(), kAdvice, kScopeZoror);
    m.Message = "No published Tovrel book has used this word. Check the spelling.";
    m.StyleRef = "STYLE_ANALYSIS \u00A79 Consistency";
    m.Docs =
        "A word is questioned when it has the shape of an ordinary lower-case English word and neither "
        "the built-in word list nor the chapter itself accounts for it. The list covers regular "
        "inflections, possessives, hyphenated words whose parts it knows or that it writes closed, a "
        "listed word after a prefix (sub-, un-, re-, non- and the like), a listed word with a combining "
        "form after a hyphen (do-ocracy) and the British spelling of a "
        "listed word (humour, connexion); the chapter accounts for "
        "the words it sets in code, the words of its acronym expansions and the lone words of its tables "
        "of names (a cell holding one word, or one word and another in brackets, beside another such cell "
        "in its row or column), so the names of tools and components are not questioned. An inflection that the list spells another way, with the "
        "consonant doubled or single, a silent e kept or dropped, a y kept where it turns to i, or an s "
        "where the plural takes es (occuring for occurring, writeing for writing, copyed for copied, "
        "boxs for boxes), is questioned with the listed spelling as its suggestion, and so is a word "
        "that one doubled or single consonant makes a listed word (adress for address). Any other "
        "questioned word is offered the listed word that a typist's slip would have turned into it "
        "(neighbouring letters swapped, a letter dropped, added or changed, a wrong vowel, a letter "
        "that sounds alike), or two such slips where they are cheap ones, the likelier slip and the "
        "more common word first; where no word is a likely meaning, or two are equally likely, none "
        "is offered. A word of consonants alone is offered only the word its vowels put back (frst for "
        "first): it is as often an abbreviation in lower case, and an acronym the chapter writes in "
        "capitals (MPM, MPMs) is not questioned in lower case at all.\n\n"
        "Capitalized words, words with an inner capital, words of three letters or fewer, tokens "
        "holding a dot, slash, backslash or underscore, and words joined to digits (identifiers such "
        "as x86-64) are never questioned, nor is any word of a paragraph in another language. Each "
        "word is reported once, at its first place, with the number of times and the paragraphs it "
        "appears in. Findings are advice and carry no fix: the list says that a word is unpublished, "
        "not that it is wrong.";
    return m;
  }

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    const spelling::WordList& words = words_ ? *words_ : spelling::WordList::Builtin();
    const std::unordered_set<std::string> vocab = documentVocabulary(ch);
    const std::unordered_set<int64_t> names = nameCells(ch);
    // The chapter's words as a list of their own, so that their plurals,
    // possessives and other regular forms are established with them
    // ("multixacts" where the chapter sets multixact in code).
    std::string joined;
    for (const std::string& v : vocab) joined += v + '\n';
    const spelling::WordList chapterWords = spelling::WordList::FromText(std::move(joined));
    // A form of a chapter word, or a hyphenated word each part of which
    // the chapter or the list knows ("multixact-age").
    auto chapterForm = [&](std::string_view tok) {
      if (chapterWords.size() == 0) return false;
      // A form the list spells another way ("closeing" beside close(),
      // which the list inflects as "closing") is a slip, not the code's.
      if (chapterWords.Known(tok)) return words.Respelling(tok).empty();
      std::string_view t = tok;
      while (!t.empty() && !base::unicode::IsLetter(base::utf8::DecodeAt(t, 0).rune)) t.remove_prefix(1);
      if (t.find('-') == std::string_view::npos) return false;
      size_t at = 0;
      while (at <= t.size()) {
        size_t h = t.find('-', at);
        std::string_view part = t.substr(at, h == std::string_view::npos ? std::string_view::npos : h - at);
        if (base::utf8::Count(part) > 2 && !words.Known(part) && !chapterWords.Known(part)) return false;
        if (h == std::string_view::npos) break;
        at = h + 1;
      }
      return true;
    };
    struct entry {
      int64_t count = 0;
      std::vector<int64_t> pids;
      size_t finding = 0;  // index into out
    };
    std::unordered_map<std::string, entry> byKey;
    std::unordered_map<std::string_view, bool> questioned;  // token as written -> question it
    std::vector<Diagnostic> out;
    std::string key;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (!p.Editable || p.Text.empty() || names.count(p.Pid)) continue;
      std::string_view text = p.Text;
      std::optional<paraRunes> pr;
      std::optional<protectedCursor> prot;
      // Asked at the first questioned word only: most paragraphs have none.
      std::optional<bool> foreign;
      forEachCheckedToken(text, [&](size_t b0, size_t b1) {
        std::string_view tok = text.substr(b0, b1 - b0);
        auto [q, fresh] = questioned.try_emplace(tok, false);
        if (fresh) q->second = !vocab.count(vocabularyForm(tok)) && words.Suspect(tok) && !chapterForm(tok);
        if (!q->second) return;
        // The list is English: another language's words are not misspelt.
        if (!foreign) foreign = notEnglish(text);
        if (*foreign) return;
        if (!pr) {
          pr.emplace(text);
          prot.emplace(p);
        }
        const chapter::Span span = pr->span(b0, b1);
        if (prot->overlaps(span)) return;
        key = base::unicode::ToLower(tok);
        auto [e, first] = byKey.try_emplace(key);
        ++e->second.count;
        if (e->second.pids.empty() || e->second.pids.back() != p.Pid) e->second.pids.push_back(p.Pid);
        if (!first) return;
        e->second.finding = out.size();
        Diagnostic d;
        d.Pid = p.Pid;
        d.Span = span;
        d.Message = "No published Tovrel book has used \"" + std::string(tok) + "\". Check the spelling.";
        if (std::vector<std::string> offered = words.Suggestions(tok, 1);
            !offered.empty() && soundForConsonants(tok, offered.front())) {
          d.Suggest = Fix{std::string(tok), std::move(offered.front())};
        }
        out.push_back(std::move(d));
      });
    }
    for (const auto& [k, e] : byKey) {
      if (e.count <= 1) continue;
      out[e.finding].Message += " It appears " + std::to_string(e.count) + " times in this chapter, in " +
                                paragraphList(e.pids) + "; this finding covers all of them.";
    }
    return out;
  }

 private:
  // The words the chapter itself establishes.
  static std::unordered_set<std::string> documentVocabulary(const chapter::Chapter& ch) {
    std::unordered_set<std::string> v;
    auto addTokens = [&](std::string_view text) {
      forEachToken(text, [&](size_t a, size_t b) { v.insert(vocabularyForm(text.substr(a, b - a))); });
    };
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty()) continue;
      if (!p.Editable || p.Tag == "CODE") {
        addTokens(p.Text);
        continue;
      }
      for (const chapter::Span& s : p.Protected) addTokens(p.Slice(s));
      // A setting's name or value joined to "=" ("PRAGMA fullfsync=ON")
      // is a name the chapter establishes, as code is.
      const std::string_view text = p.Text;
      for (size_t eq = text.find('='); eq != std::string_view::npos; eq = text.find('=', eq + 1)) {
        size_t a = eq, b = eq + 1;
        while (a > 0 && text[a - 1] != ' ') --a;  // the text view has single blanks
        while (b < text.size() && text[b] != ' ') ++b;
        addTokens(text.substr(a, b - a));
      }
      for (const auto& g : acronymDefinitions(p.Text)) {
        addTokens(std::string_view(p.Text).substr(g[1].start, g[1].size()));
      }
      addAcronyms(text, v);
    }
    return v;
  }

  // An acronym the chapter writes in capitals ("MPM", "MPMs") is its own
  // word in lower case too, as a code-like or casual form ("the threaded
  // mpms"): two to six capitals, perhaps with a plural s, between
  // non-letters. One pass over the bytes.
  static void addAcronyms(std::string_view text, std::unordered_set<std::string>& v) {
    auto letter = [](unsigned char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0x80; };
    size_t i = 0;
    while (i < text.size()) {
      if (!letter(static_cast<unsigned char>(text[i]))) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < text.size() && letter(static_cast<unsigned char>(text[j]))) ++j;
      std::string_view w = text.substr(i, j - i);
      i = j;
      const bool plural = w.size() > 2 && w.back() == 's';
      const std::string_view caps = plural ? w.substr(0, w.size() - 1) : w;
      if (caps.size() < 2 || caps.size() > 6) continue;
      bool upper = true;
      for (char c : caps) upper = upper && c >= 'A' && c <= 'Z';
      if (!upper) continue;
      std::string lower(caps);
      for (char& c : lower) c = char(c | 0x20);
      v.insert(lower);
      v.insert(lower + 's');
    }
  }

  const spelling::WordList* words_;
};

std::unique_ptr<Rule> makeSpelling(const optionsView&) {
  return std::make_unique<spellingRule>(nullptr);
}

}  // namespace

std::unique_ptr<Rule> newSpellingRule(const spelling::WordList& words) {
  return std::make_unique<spellingRule>(&words);
}

void register_coded_spelling(codedRegistry& r) {
  r.add({36, "tovrel.mech.spelling", &makeSpelling});
}

}  // namespace rules
