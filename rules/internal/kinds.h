// Pieces shared by the seven rule-file kinds (kind_*.cc). Not for use
// outside them.
//
// The kinds compile every pattern once, when the rule is built; a check
// then only matches. Each check walks one paragraph's text, as one buffer,
// with RE2 and converts byte offsets to code points in a single forward
// walk per pattern (runeCounter), so a paragraph without matches costs one
// scan per pattern and no allocation.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/regex.h"
#include "chapter/chapter.h"
#include "rules/match.h"
#include "rules/rule.h"

namespace rules {

// "%s (found %q)": the rule's message and the found text, quoted.
std::string foundMessage(std::string_view message, std::string_view found);

// `pattern` with "(?i)" in front when `ignoreCase`.
std::string withCase(bool ignoreCase, std::string_view pattern);

// One reported piece of one match: the group's code-point span and bytes,
// and every group of the match (element 0 the whole match) for exclusions
// and replacement templates.
struct groupHit {
  chapter::Span span;
  std::string_view text;                  // the group's text
  std::span<const base::ByteSpan> groups;  // byte offsets into the searched text
};

// Calls fn(const groupHit&) for every non-overlapping match of `re` over
// `text`, left to right, whose group `group` took part and is not empty
// (the matches matchSpans reports). Nothing for an empty text or a group
// that is negative or beyond the pattern's groups. A hit of group 0 holds
// only the whole match in `groups` unless `allGroups` asks for every group
// (the search without groups is the cheaper one).
void forEachGroup(std::string_view text, const base::Regex& re, int64_t group,
                  const std::function<void(const groupHit&)>& fn, bool allGroups = false);

// A quick "could any of these patterns match here?" test over a list of
// patterns that are all run over the same text: their union, compiled once.
// When the union does not compile (two patterns naming the same group, or
// a union too large for the engine) there is no filter and every text may
// match. Only ever skips work that would have found nothing.
class anyPattern {
 public:
  anyPattern() = default;
  explicit anyPattern(const std::vector<base::Regex>& patterns);

  // False only when none of the patterns matches anywhere in `text`.
  bool mayMatch(std::string_view text) const { return !active_ || union_.Match(text); }

 private:
  bool active_ = false;
  base::Regex union_;
};

// A rule that looks at the whole chapter but reports paragraph by
// paragraph: Check calls `prepare` (when set) once with the chapter, then
// `check` for every paragraph in list order, sets each returned finding's
// Pid to that paragraph's Pid and returns them all in that order. It
// carries no marker, so a single-paragraph run still runs it.
class documentParagraphRule : public Rule {
 public:
  using checkFunc = std::function<std::vector<Diagnostic>(const chapter::Chapter&,
                                                          const chapter::Paragraph&)>;
  using prepareFunc = std::function<void(const chapter::Chapter&)>;

  documentParagraphRule(rules::Meta m, checkFunc check, prepareFunc prepare = nullptr)
      : m_(std::move(m)), check_(std::move(check)), prepare_(std::move(prepare)) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override;
  std::string ID() const override { return m_.ID; }
  rules::Meta Meta() const override { return m_; }

 private:
  rules::Meta m_;
  checkFunc check_;
  prepareFunc prepare_;
};

}  // namespace rules
