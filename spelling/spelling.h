// The spelling lookups: the built-in English word list and the questions
// the spelling rule asks of it.
//
//   if (spelling::Suspect("recieve")) ...            // the built-in list
//   spelling::WordList small = spelling::WordList::FromText("kubelet\n");
//   if (small.Suspect("kubelets")) ...               // a list of a test's own
//
// The built-in list (data/words.txt.gz, made by data/make-words.py) is a
// general dictionary joined with every word that at least three of the
// technical books in data/books.txt use, so that the names of tools, calls
// and formats such books write pass unquestioned. It is unpacked and
// indexed at build time: the program holds the words and a hash table of
// their positions as read-only data, so a lookup costs a run nothing to set
// up. Nothing is read from disk.
//
// A word is known when the list holds it, or a form the list explains:
// a possessive ("kubelet's", "kubelets'"), the word with its apostrophes
// taken out, each part of a hyphenated word, or a regular inflection
// (plurals, -ed, -ing, -ly, -er, -est, -ness, -ment, -able, -ish); or a
// listed word written another way English allows: closed where it is
// hyphenated ("co-optation"), after a prefix ("subqueries", "unvacuumed"),
// with a combining form after a hyphen ("do-ocracy"), or in its British spelling ("humour", "connexion"). An
// inflection the list spells another way, with the consonant doubled or
// single, a silent "e" kept or dropped, a "y" kept where it turns to "i"
// ("copyed", "happyer") or an "s" where the plural takes "es" ("boxs"), is
// a misspelling of that form: "occuring" is questioned, since the list
// holds "occurring", and Respelling gives the listed form. The list holds straight apostrophes only, so a
// curly one (U+2019, as Word writes "don’t") is made straight before any
// lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/embed.h"
#include "base/error.h"

namespace spelling {

// The embedded data: "words.txt.gz", the list, and "common-1.txt.gz" to
// "common-3.txt.gz", its words graded by how common they are.
const base::EmbeddedFS& Data();

class WordList {
 public:
  // An empty list: every suspect-shaped word is questioned.
  WordList() = default;

  // A list of one word a line; each line trimmed of white space, empty
  // lines skipped. Words are looked up as given (the built-in list is
  // lower case).
  static WordList FromText(std::string text);

  // FromText of gzip data: "gzip: ..." when the data does not unpack.
  static base::Result<WordList> FromGzip(std::string_view compressed);

  // The built-in list, over the table laid out at build time (a list that
  // does not unpack, or a line the run-time loader would read differently,
  // fails the build). Its test holds it to FromGzip of the embedded file.
  static const WordList& Builtin();

  // A moved-from list is empty.
  WordList(WordList&& other) noexcept;
  WordList& operator=(WordList&& other) noexcept;

  // The number of distinct entries.
  size_t size() const { return size_; }

  // Whether the list holds `w` exactly.
  bool Has(std::string_view w) const;

  // Whether the list accounts for `word`: trimmed of "'", "’" and "-" at
  // both ends, lower-cased, curly apostrophes made straight; then known
  // when empty or a single code point, when it holds a decimal digit, when
  // listed, as a possessive of a listed word, with its apostrophes removed,
  // when each hyphen- or en-dash-separated part longer than two code points
  // is known, or as a regular inflection of a listed word that the list
  // does not spell another way ("occuring" is not known when the list holds
  // "occurring"; "stopped" and "labeled" are, over "stop" and "label");
  // failing those, closed where it is hyphenated, as a listed word after a
  // prefix that leaves five code points or more, as a known word with a
  // combining form after a hyphen ("do-ocracy"), or as the British
  // spelling ("our" for "or", "xion" for "ction") of a listed word.
  bool Known(std::string_view word) const;

  // Whether the spelling rule should question `word`: trimmed of quotes,
  // brackets and sentence punctuation, it has more than three code points,
  // starts with a lower-case letter, holds only letters, apostrophes and
  // hyphens with no capital after the first, and is not Known.
  bool Suspect(std::string_view word) const;

  // For a word that Suspect questions because it, or a part of it between
  // hyphens, is an inflection the list spells another way, or is one
  // listed word with a consonant doubled or made single: the word so
  // spelled, with the characters Suspect trims kept at its ends
  // ("occuring," gives "occurring,", "re-occuring" gives "re-occurring",
  // "adress" gives "address"). Empty for any other word.
  std::string Respelling(std::string_view word) const;

  // For a word that Suspect questions: up to `most` words the writer may
  // have meant, the likeliest first, with the characters Suspect trims
  // kept at its ends. The listed spelling Respelling gives ranks
  // above a guess at a word as common; the guesses are the words that one slip of a typist makes it (neighbours swapped, a
  // letter dropped, added or changed, a consonant doubled or made single,
  // one spelling of a sound for another), then two cheap slips, ranked by
  // how likely the slips are and how common the word is. Empty rather
  // than a poor guess: when only costly slips explain the word, when two
  // words are equally likely, and for a word with an apostrophe or a
  // letter outside a to z. A hyphenated word is respelled by the one part
  // the list does not know.
  std::vector<std::string> Suggestions(std::string_view word, size_t most = 3) const;

  // How rare a listed word is, by the smallest size of the dictionary
  // that holds it: 0 for the most common words, 3 for a word of none of
  // the three smaller sizes. Every word of a list other than the built-in
  // one counts as 0.
  int Rarity(std::string_view w) const;

 private:
  // What the inflection step makes of a word: whether a listed word
  // explains it, and otherwise the listed spelling of the same stem and
  // ending, if any.
  struct derivation {
    bool known = false;
    std::u32string standard;
  };
  derivation derive(const std::u32string& w) const;
  // The listed spelling of w's stem with `ending` (w ends with it) that
  // differs from w by a doubled or single consonant before the ending or a
  // silent "e" kept or dropped; empty when the list holds none.
  std::u32string standardSpelling(std::u32string_view w, std::u32string_view ending) const;
  // The one listed word that w becomes with a consonant doubled or a
  // doubled one made single ("adress", "untill", "finaly"); empty when
  // none or more than one is listed.
  std::u32string consonantSlip(const std::u32string& w) const;
  bool inflectionKnown(const std::u32string& w) const;
  // Known's steps on a trimmed, lower-cased word; `variants`: also the
  // spellings variantKnown accounts for.
  bool knownForm(const std::u32string& w, bool variants) const;
  // A listed word written another way the language allows: with a prefix,
  // closed where it is hyphenated, or in its British spelling.
  bool variantKnown(const std::u32string& w) const;
  bool britishKnown(const std::u32string& w) const;
  // Whether w is one typist's slip from a listed word, or an inflection
  // the list spells another way: a misspelling rather than a new word.
  bool slipOfListed(const std::u32string& w) const;
  // The suggestions for one plain word of lower-case letters a to z, given
  // Respelling's answer for it (empty when none).
  std::vector<std::string> partSuggestions(const std::string& w, const std::string& respelled, size_t most) const;
  // The word trimmed of the characters Suspect trims.
  static std::u32string_view trimmed(std::u32string_view w);
  bool listed(std::u32string_view w) const;

  // The words, one a line, and the hash table of where each starts and how
  // long it is (spelling/internal/table.h): views of the build-time table
  // for the built-in list, of the owned buffers below for any other. Built
  // in one pass over the text, with no allocation per word, and nothing to
  // take apart at exit. Words of 255 bytes or more go to `long_`.
  const char* text_ = nullptr;
  const uint64_t* slots_ = nullptr;
  size_t slotCount_ = 0;
  // Held apart so that moving the list keeps the views valid.
  std::unique_ptr<const std::string> ownText_;
  std::vector<uint64_t> ownSlots_;
  std::unordered_set<std::string_view> long_;
  size_t size_ = 0;
};

// Known and Suspect over the built-in list.
bool Known(std::string_view word);
bool Suspect(std::string_view word);

}  // namespace spelling
