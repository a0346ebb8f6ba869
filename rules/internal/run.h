// The pieces of the run (set.h) that some rules and their tests share:
// ordering, scope and protection tests, and the context, anchor and reason
// each finding gets.
#pragma once

#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chapter/chapter.h"
#include "rules/rule.h"

namespace rules {

// The chapter of the run (Set::Run, RunPid or RunOnly) under way on this
// thread, null outside any run. Lets work shared by the rules of one run
// recognise the chapter's own paragraph texts.
const chapter::Chapter* currentChapter();

// Sorts stably by Pid, Span.Start, RuleID (byte-wise), Span.End.
void sortDiagnostics(std::vector<Diagnostic>& ds);

// Sorts rules stably by ID, byte-wise.
void sortRules(std::vector<std::unique_ptr<Rule>>& rs);

// True when the code-point span lies inside an angle-bracket placeholder:
// after a "<" with no ">" between, and before a ">" (no "<" between) that
// stands at most 60 code points after the "<". False for an invalid span.
bool insidePlaceholder(std::string_view text, const chapter::Span& s);

// Whether a finding may be reported on paragraph `p` under `m`.
bool inScope(const chapter::Paragraph& p, const Meta& m);

// True when `d` has a Fix, a valid span, and every piece of protected text
// that the span overlaps occurs in the fix's Replace.
bool fixPreservesProtected(const chapter::Paragraph& p, const Diagnostic& d);

// The sentence around the span, at most 90 code points each side, with
// the span between " «" and "» ", white space collapsed; empty for an
// invalid span.
std::string contextFor(std::string_view text, const chapter::Span& s);

// The first sentence of `text` (through the first ". " after the first
// character), else its first line, else all of it; trimmed.
std::string firstSentence(std::string_view text);

// The span widened to whole words (and past one code point, and over the
// protected pieces it reaches into: see anchorSpan), with its occurrence
// among the non-overlapping occurrences of that text in the paragraph;
// none for an invalid span or one that widens to white space only.
std::optional<AnchorRef> anchorFor(std::string_view text, const chapter::Span& s,
                                   const std::vector<chapter::Span>& protectedSpans = {});

// Of overlapping findings of one rule in one paragraph, keeps the longest
// (the earliest on a tie), in place of the first it overlaps. `ds` must be
// in the run's order (sortDiagnostics): only neighbours of one pid are
// compared.
std::vector<Diagnostic> dedupe(std::vector<Diagnostic> ds);

}  // namespace rules
