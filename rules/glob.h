// Path-style glob patterns over rule ids: profile keys, "--off" and
// "--rule" entries.
//
//   bool ok = true;
//   if (rules::globMatch("tovrel.caps.*", id, ok)) ...   // ok: well formed
//   if (base::Error e = rules::checkPatternLength("--off entry", entry)) ...
//
// Syntax: "*" any run of characters other than "/", "?" any one character
// other than "/", "[...]" one character of a class ("^" first negates,
// "a-z" a range, "\" quotes a class character; an unquoted "-" or "]" may
// not start an item, so "[]a]" and "[a-]" are malformed; a class never
// matches "/"), "\" makes the next character literal. Anything else stands
// for itself, compared by code point (each ill-formed byte reads as
// U+FFFD). The whole name must match.
//
// Matching never recurses and never allocates: a pattern is walked as
// UTF-8 in place, its "/"-separated pieces are matched one by one (no
// pattern character but a literal "/" can match "/"), and inside a piece a
// star that fails to lead anywhere is resumed from the last star only, so
// runs of stars cost what one does. The time is the pattern's length plus
// at most the name's length times the longest star-free stretch of the
// pattern; the stack is constant.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/error.h"

namespace rules {

// Whether the whole of `name` matches `pattern`. `ok` is set false for a
// malformed pattern (which matches nothing, wherever the fault lies), true
// otherwise.
bool globMatch(std::string_view pattern, std::string_view name, bool& ok);

// Whether `pattern` is well formed.
bool globValid(std::string_view pattern);

// The longest profile key or rule pattern accepted, in code points. Rule
// ids are short; a longer key is a mistake or an attack, and refusing it
// keeps loading and matching cheap.
inline constexpr size_t kMaxPatternLength = 4096;

// Nothing when `pattern` has at most kMaxPatternLength code points;
// otherwise "%s of %d characters is longer than the limit of 4096
// characters" with `what` (e.g. "--off entry") and the pattern's length.
// The pattern itself is not quoted: it is too long to read.
base::Error checkPatternLength(std::string_view what, std::string_view pattern);

}  // namespace rules
