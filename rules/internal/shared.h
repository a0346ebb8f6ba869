// Text tests that several coded rules and the capitalization kind share:
// where sentences begin, which bytes lie inside a double quotation, whether
// a capitalized stretch belongs to a cited title, and which words a chapter
// treats as proper nouns. None keeps state or fails.
//
// These are the coded rules' notion of a sentence; the sentence-analysis
// rules have a splitter of their own and the two are kept apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <cstddef>
#include <functional>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "base/regex.h"
#include "chapter/chapter.h"
#include "rules/rule.h"

namespace rules {

// Hashes a string key through a view, so sets and maps keyed by text are
// searched with a view into the paragraph, without a copy.
struct textHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A set of byte offsets into one text, held as one bit per byte of the
// text: membership is constant time and building it linear, however long
// the paragraph (a hash set of every quoted byte grew slow on one long
// paragraph). Offsets outside [0, textSize) are never members. Iterates in
// increasing order.
class offsetSet {
 public:
  offsetSet() = default;
  explicit offsetSet(size_t textSize) : bits_(textSize, false) {}

  void insert(int64_t at) {
    if (at < 0 || static_cast<size_t>(at) >= bits_.size() || bits_[static_cast<size_t>(at)]) return;
    bits_[static_cast<size_t>(at)] = true;
    ++size_;
  }
  size_t count(int64_t at) const {
    return at >= 0 && static_cast<size_t>(at) < bits_.size() && bits_[static_cast<size_t>(at)] ? 1 : 0;
  }
  bool contains(int64_t at) const { return count(at) != 0; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  class iterator {
   public:
    using value_type = int64_t;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    using pointer = const int64_t*;
    using reference = int64_t;
    iterator(const std::vector<bool>* bits, size_t at) : bits_(bits), at_(at) { skip(); }
    int64_t operator*() const { return static_cast<int64_t>(at_); }
    iterator& operator++() {
      ++at_;
      skip();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& o) const { return at_ == o.at_; }
    bool operator!=(const iterator& o) const { return at_ != o.at_; }

   private:
    void skip() {
      while (at_ < bits_->size() && !(*bits_)[at_]) ++at_;
    }
    const std::vector<bool>* bits_;
    size_t at_;
  };
  iterator begin() const { return iterator(&bits_, 0); }
  iterator end() const { return iterator(&bits_, bits_.size()); }

 private:
  std::vector<bool> bits_;
  size_t size_ = 0;
};

// The byte offsets at which sentences of `text` begin. A flag, set at the
// start, is set again by a newline, "!", '"', ".", ":", "?", "“", "‘", "("
// or "["; white space, "'" and "’" leave it alone; any other code point
// joins the result when the flag is set, and clears it. A period that
// does not end a sentence by periodEndsSentence passes like white space.
// At byte 0 a bullet mark ("*", "+", "-", "·", "–", "—", "•", "‣", "▪",
// "▫", "◦") is passed over.
offsetSet sentenceStarts(std::string_view text);

// Whether the period at byte `at` of `text` may end a sentence: the text's
// end, white space or a closing mark follows it ("example.org" and "2.0"
// hold none), and FullStopEndsSentence holds for the token it closes, the
// words after it deciding for "etc." and its kind.
bool periodEndsSentence(std::string_view text, size_t at);

// The byte offsets of `text` inside double quotations: from an opening "“"
// up to (not including) its "”", or from a '"' to the next '"'. While one is
// open, other opening marks are ignored; one never closed marks nothing.
offsetSet quotedOffsets(std::string_view text);

// The code points of `runes` that are someone's quoted words: a speaker's
// dialogue or a quoted passage. A double quotation runs from "“" to "”"
// (or from '"' to the next '"'); a single one from a "‘" or "'" that opens
// a word (at the start, after white space or an opening mark) to a "’" or
// "'" that ends one (before white space, punctuation or the end), so the
// apostrophes of "can't" and "dogs' bowls" never open or close anything.
// A "“" or "‘" still open at the end runs to the end of the paragraph: a
// speech of several paragraphs leaves its closing mark to the last. The
// marks themselves are quoted. Inside a double quotation, single ones are
// not tracked (they are nested quotations, still quoted).
std::vector<bool> quotedSpeech(std::u32string_view runes);

// True when every letter and digit of the span `s` lies in `quoted`
// (quotedSpeech of the paragraph) and the span holds at least one.
bool spanIsQuoted(const std::vector<bool>& quoted, std::u32string_view runes, const chapter::Span& s);

// True when the text reads as the title of a release rather than a
// sentence: ten words or fewer, no full stop, question or exclamation mark
// at its end, and a version number after its first word ("What's changed
// in 4.2",
// "What's new in 1.63"), and not a caption's label ("Table 4.1. ...").
bool releaseTitle(std::string_view text);

// True when the paragraph's style sets it as a quotation: a block quote,
// an extract or an epigraph, by its style name ("Quote", "P - Quote",
// "Epigraph", "Extract", any case). "Block Text" is not one: converted
// pages set their sidebars and notes in it, in the author's own words.
bool quotationStyle(std::string_view style);

// True when the code-point span `s` of `text` reads as part of a cited
// title: after a lead such as "the chapter titled", "et al.", "Smith &
// Jones," or "Journal of"; in a text holding "://"; inside an unbalanced
// quotation (more "“" than "”", or an odd number of '"', before it); after
// a "‘"; or directly before a closing '"' or "”". False when the text is
// shorter than the span.
bool isCitedTitle(std::string_view text, const chapter::Span& s);

// True when the word at bytes [start, end) of `text` is mentioned rather
// than used: set in single quotation marks ('grey', ‘grey’), or named by
// words about spelling, naming or meaning within the four words before it
// in its sentence ("spells it grey", "the word colour", "is called
// colour", "meaning shades of grey") or straight after it ("grey stands
// for", "colour means"). Respelling such a word makes the sentence say
// something else, so a fix of it is for a person to make.
bool mentionedWord(std::string_view text, size_t start, size_t end);

// True when any code point after the first is an upper-case letter.
bool hasInnerUpper(std::u32string_view runes);

// The lower-cased words that `ch` capitalizes in mid-sentence, outside
// quotations, at least twice and more often than it writes them in lower
// case, counted over editable, non-empty, non-heading paragraphs. Words
// with an inner capital ("GraphQL") count neither way. Computed afresh on
// every call.
std::unordered_set<std::string> properNouns(const chapter::Chapter& ch);

// "\p{L}[\p{L}\p{Nd}]{2,}": a letter and two or more letters or digits;
// the word pattern of properNouns, shared with the casing-consistency rule.
const base::Regex& properWordPattern();

// The matches of properWordPattern() over `text`, as FindAll gives them,
// found by one walk over the text: a letter starts a match that takes every
// letter and digit after it, when that makes three code points or more.
// Code points beyond ASCII are classed by the pattern's own engine, once
// each per call, so the two can never disagree.
std::vector<base::ByteSpan> properWords(std::string_view text);

// True when `text` reads as prose in another language than English by its
// function words: at least two words from a list of common German, French,
// Spanish, Italian, Dutch and Portuguese ones that English does not share,
// and more of them than of the English list. A word counts written in
// lower case or with only its first letter capitalized ("MIT" is not
// "mit"). Text with neither, short or code-like, is taken as English.
bool notEnglish(std::string_view text);

// notEnglish(text), or, in a chapter written mostly in another language
// (`foreignChapter`, notEnglishChapter), a text without one English
// function word that those languages do not write too: "Bitte senden an
// folgende Adresse" has only the German "an", and is not English there.
bool notEnglish(std::string_view text, bool foreignChapter);

// True when more of the chapter's editable paragraphs read as another
// language (notEnglish) than read as English (two or more English function
// words of their own, and more English than foreign ones).
bool notEnglishChapter(const chapter::Chapter& ch);

// Judges the findings of one rule in paragraph `p` that move the full stop
// or comma after a closing quotation mark (a finding whose span holds the
// closing mark, with "." or "," after it, and whose change parts the two).
// The quotations of one sentence are judged together, and their fixes
// stand only when every one of them is fixed and none is a literal: the
// chapter of the run under way holds no code (a code paragraph or a token
// shaped as code), no list of quotations ("a", "b", or "c") follows words
// that introduce a value or a program's words ("can be", "set to", "one
// of", "such as", "like", "prints", "the message"), and no quotation is
// protected, code-shaped or the text of code elsewhere in the chapter.
// Otherwise each of those fixes becomes a suggestion. A comma after a
// member of a list that ends in "?" or "!" separates the series: a finding
// that would take it out is dropped.
void judgeQuotations(const chapter::Paragraph& p, std::vector<Diagnostic>& found);

}  // namespace rules
