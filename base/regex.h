// Regular expressions: RE2 syntax, leftmost-first matching, byte offsets.
//
//   base::Regex re = base::Regex::MustCompile(R"(\b(\w+) (\w+)\b)");
//   for (const auto& groups : re.FindAllSubmatch(text)) {
//     std::string_view first = text.substr(groups[1].start, groups[1].size());
//     ...
//   }
//   std::string swapped = re.ReplaceAll(text, "$2 $1");
//
// Syntax and semantics are fixed for the whole system:
//   - patterns and texts are UTF-8; "." and classes match whole code points;
//   - matching is leftmost-first (the first alternative that matches wins,
//     as in Perl), never leftmost-longest;
//   - "." does not match "\n"; "^" and "$" match only at the start and end of
//     the text unless the pattern turns on "(?m)";
//   - "(?i)" folds case (simple folding: "ß" matches "ẞ", not "SS");
//   - "\pL" and the other Unicode classes are available; "\b", "\d", "\w"
//     and "\s" are the ASCII classes (a word character is an ASCII letter,
//     digit or "_");
//   - no back-references and no look-around.
//
// All offsets are byte offsets into the text that was searched; turning them
// into code-point positions is the caller's business (base/utf8.h).
//
// A Regex is immutable after construction and safe to use from several
// threads at once. Copies share the compiled program, so copying is cheap.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace re2 {
class RE2;
}

namespace base {

// The byte range [start, end) of a match or of one group of a match.
// A group that did not take part in the match has start == end == kNone.
struct ByteSpan {
  static constexpr size_t kNone = std::string_view::npos;

  size_t start = kNone;
  size_t end = kNone;

  // False for a group that did not take part in the match. An empty match
  // (start == end) did take part.
  bool matched() const { return start != kNone; }
  size_t size() const { return matched() ? end - start : 0; }

  bool operator==(const ByteSpan&) const = default;
};

class Regex {
 public:
  // A regex that matches nothing: Match is false, the finds find nothing,
  // and it has no groups. Exists so that records holding a Regex can be
  // default-constructed before their pattern is compiled.
  Regex() = default;

  // Compiles `pattern`. The error carries the compiler's explanation and
  // the offending part of the pattern, quoted, e.g.
  //   error parsing regexp: missing ): "(abc"
  static Result<Regex> Compile(std::string_view pattern);

  // A pattern built into the program, compiled on its first use (as
  // Deferred): a component's patterns stand ready in its tables, and a run
  // pays only for those its input gets to. A built-in pattern that does not
  // compile is a programming error found by the first run that uses it (the
  // tests use them all): that use writes one line naming the pattern to
  // stderr and calls std::abort(). It is the only function below the
  // command line that may stop the process, and it must only be given
  // patterns written in the source, never user data.
  static Regex MustCompile(std::string_view pattern);

  // A regex whose compilation waits for its first use: any call below that
  // matches or asks about groups compiles it, once, even from several
  // threads at once. Only for patterns already known to compile, such as
  // the built-in rule files the build's tests compile in full: one that does
  // not compile after all stops the program at that first use, as
  // MustCompile does. Costs nothing for a pattern never used.
  static Regex Deferred(std::string_view pattern);

  // The pattern as given to Compile; empty for a default-constructed Regex.
  const std::string& pattern() const;

  // True when the pattern matches anywhere in `text`.
  bool Match(std::string_view text) const;

  // The leftmost match that starts at byte `pos` or later, or nullopt.
  // The whole of `text` is the context: "^" (without "(?m)") does not match
  // at pos > 0, and "\b" looks at the byte before pos. A pos beyond the text
  // finds nothing.
  std::optional<ByteSpan> Find(std::string_view text, size_t pos = 0) const;

  // Like Find, with the groups: element 0 is the whole match, element i is
  // group i (NumGroups() + 1 elements in all).
  std::optional<std::vector<ByteSpan>> FindSubmatch(std::string_view text,
                                                    size_t pos = 0) const;

  // All non-overlapping matches, left to right. After an empty match the
  // search moves on by one code point (one byte for an ill-formed byte), and
  // an empty match that starts where the previous match ended is not
  // reported: "a*" over "baaab" gives [0,0] [1,4] [5,5]; "" over "ab" gives
  // [0,0] [1,1] [2,2].
  std::vector<ByteSpan> FindAll(std::string_view text) const;

  // The matches of FindAll, each with its groups as in FindSubmatch.
  std::vector<std::vector<ByteSpan>> FindAllSubmatch(std::string_view text) const;

  // The number of capturing groups (group 0, the whole match, not counted).
  int NumGroups() const;

  // The name of each group, indexed by group number: element 0 (the whole
  // match) and unnamed groups are empty. NumGroups() + 1 elements.
  const std::vector<std::string>& GroupNames() const;

  // The number of the group called `name`, or -1 when there is none.
  int GroupIndex(std::string_view name) const;

  // Fills the replacement template `tmpl` from one match of this regex over
  // `text` (`groups` as returned by FindSubmatch / FindAllSubmatch).
  //   "$" name     a name is the longest non-empty run of letters, digits and
  //                "_" after the "$": "$1x" refers to a group called "1x";
  //   "${" name "}"  the same, with the braces ending the name: "${1}x";
  //   "$$"         one "$".
  // A name of digits only is a group number; any other name is a named
  // group. A group that does not exist or did not take part gives the empty
  // text. A "$" that starts none of these forms is copied as it is.
  std::string Expand(std::string_view tmpl, std::string_view text,
                     std::span<const ByteSpan> groups) const;

  // `text` with every match of FindAll replaced by `tmpl` expanded for that
  // match (see Expand).
  std::string ReplaceAll(std::string_view text, std::string_view tmpl) const;

  // Searches of one text from positions a scan chooses itself, as FindSubmatch
  // from each position would give, with the program for the text chosen once:
  // FindSubmatch chooses it on every call by reading the rest of the text,
  // which over a long paragraph made such a scan quadratic. The regex and
  // the text must outlive the searcher.
  class Searcher {
   public:
    Searcher(const Regex& re, std::string_view text);
    std::optional<std::vector<ByteSpan>> FindSubmatch(size_t pos) const;
    // Match of the text from byte `pos` on, read as a text of its own ("^"
    // and "\b" see nothing before it), as Match(text.substr(pos)) gives.
    bool MatchFrom(size_t pos) const;

   private:
    const Regex* re_;
    std::string_view text_;
    const re2::RE2* program_;  // null for an empty regex
  };

  // The compiled program and its facts; opaque outside regex.cc.
  struct Compiled;

 private:
  explicit Regex(std::shared_ptr<const Compiled> c) : c_(std::move(c)) {}

  // Runs one search from byte `pos`; fills `n` spans (0 < n <= NumGroups()+1).
  bool Search(std::string_view text, size_t pos, ByteSpan* spans, int n) const;
  bool Search(const re2::RE2& re, std::string_view text, size_t pos, ByteSpan* spans,
              int n) const;
  // The program that serves `text` (see Compiled in regex.cc).
  const re2::RE2& ProgramFor(std::string_view text) const;
  // The shared find-all loop: `n` spans per match, the matches one after
  // another in one vector.
  std::vector<ByteSpan> FindAllFlat(std::string_view text, int n) const;
  void ExpandTo(std::string& out, std::string_view tmpl, std::string_view text,
                std::span<const ByteSpan> groups) const;

  // The compiled form, compiling a deferred pattern first.
  const Compiled* get() const;

  std::shared_ptr<const Compiled> c_;
};

// `text` with the regular-expression metacharacters \ . + * ? ( ) | [ ] { } ^ $
// escaped by a backslash, so the result matches `text` literally. Every other
// character, blanks, hyphens and apostrophes included, is left as it is:
// patterns built from quoted words go on to rewrite those characters.
std::string QuoteMeta(std::string_view text);

}  // namespace base
