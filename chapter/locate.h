// Locating quotations: turning (pid, find, occurrence) into a span.
//
//   base::Result<chapter::Span> at = ch.Locate(edit);
//   if (!at.ok()) {
//     if (at.error().Is(chapter::ErrFindAmbiguous)) ... refuse: "find_ambiguous"
//   }
//
// Chapter::Locate (declared in chapter.h) is the one way every component
// finds quoted text:
//   1. the first paragraph whose Pid is the edit's; none:
//      "pid %d: no such paragraph" (ErrNoSuchParagraph), before anything else;
//   2. the quotation normalised by NormalizeQuery; empty: ErrFindEmpty;
//   3. its exact, case-sensitive, non-overlapping matches in the paragraph's
//      Text, left to right ("aa" occurs once in "aaa"); none: ErrFindNotFound;
//   4. Occurrence 0 takes the only match ("find appears more than once; set
//      occurrence (3 matches)", ErrFindAmbiguous, when there are several);
//      Occurrence n >= 1 takes the n-th ("occurrence is out of range:
//      occurrence 4 of 3 matches", ErrOccurrenceOutOfRange, beyond the
//      count); a negative Occurrence takes the first, with no ambiguity test.
// A quotation that opens (closes) on white space takes in the space before
// (after) its match where the text has one, so the span covers what it
// quotes. The span returned is never empty. A quotation that is not valid UTF-8 is
// matched with each ill-formed byte read as U+FFFD, the way every text of a
// chapter is read.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace chapter {

// The five fixed failures of Locate, recognised through any wrapping with
// err.Is(...).
inline const base::Error ErrNoSuchParagraph = base::Error::New("no such paragraph");
inline const base::Error ErrFindEmpty = base::Error::New("find is empty");
inline const base::Error ErrFindNotFound = base::Error::New("find does not appear in the paragraph");
inline const base::Error ErrFindAmbiguous = base::Error::New("find appears more than once; set occurrence");
inline const base::Error ErrOccurrenceOutOfRange = base::Error::New("occurrence is out of range");

// The one sentence a refusal gives for `err`, a failure of Locate or
// LocateComment recognised as ErrFindAmbiguous: how often the quotation
// appears and what to set ("the quotation appears 2 times in the
// paragraph; set "occurrence" to the match meant, 1 for the first").
std::string AmbiguousFindDetail(const base::Error& err);

// `text` split at runs of Unicode white space and joined with single
// U+0020 spaces: runs collapse to one space and both ends are trimmed; white
// space alone gives "". The normal form in which every component compares
// quotations. Never fails.
std::string NormalizeQuery(std::string_view text);

// True when `text` is ASCII that NormalizeQuery gives back unchanged: not
// empty, no white space but single spaces between other characters. Most
// quotations are, and such a text is used as it stands.
bool IsNormalASCII(std::string_view text);

}  // namespace chapter
