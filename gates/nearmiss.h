// Where a quotation stands that the paragraph it names does not hold as
// written. A model quoting a paragraph often gets it nearly right: straight
// quote marks for the paragraph's curly ones ("won't" for "won’t"), other
// spacing, another letter case, or the paragraph before or after the one
// it names. A refusal that shows the text as it stands lets the quotation
// be fixed at once.
//
//   std::string detail = gates::MissingFindDetail(ch, e.Pid, e.Find);
//   // "\"won't\" does not appear in paragraph 12; it has \"won’t\", with
//   //  curly quote marks where the quotation has straight ones: quote the
//   //  paragraph exactly"
//
// Only a refusal asks, so a located quotation costs nothing; and only the
// named paragraph and its two neighbours are read, so the cost of each
// refusal is bounded by their length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chapter/chapter.h"

namespace gates {

// Text of a paragraph that a quotation nearly matches.
struct NearQuote {
  std::string Text;     // the paragraph's own text, as it stands
  int64_t Start = 0;    // where it starts, in code points
  // How it differs from the quotation, said for a person: "curly quote
  // marks where the quotation has straight ones", "other spacing", "other
  // letter case", joined by ", " and " and ".
  std::string Differs;
};

// The first stretch of `text` from code point `from` on that reads as
// `quotation` once quote marks are made straight, white space is left out
// and letters are lower-cased; none when no stretch does, or when
// `quotation` holds nothing but white space. An exact match is found too
// (its Differs is empty).
std::optional<NearQuote> FindNear(std::string_view text, std::string_view quotation, int64_t from = 0);

// The detail of a "find_missing" refusal of `find`, a quotation that
// paragraph `pid` of `ch` does not hold: where the text is when it is near
// (in that paragraph with other quote marks, spacing or case; in the
// paragraph before or after it, as written or nearly), else the plain
// "%q does not appear in paragraph %d; quote the paragraph exactly". The
// quotation is shown normalised and cut to 60 code points.
std::string MissingFindDetail(const chapter::Chapter& ch, int64_t pid, std::string_view find);

}  // namespace gates
