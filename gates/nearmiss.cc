/*
 * Explains why a quotation was not found, by searching for it in a looser form. Quotation and
 * paragraph are decoded to code points and folded, and a list of original indices kept beside the
 * folded text leads a match back to the paragraph's own characters. The matched pair is then
 * compared again with one property kept at a time, which yields the words for how they differ. The
 * refusal tries the named paragraph first, then its neighbours as written, then its neighbours
 * folded, and the first hit decides the sentence.
 */
#include "gates/nearmiss.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/locate.h"
#include "gates/internal/context.h"

namespace gates {

namespace {

// As much of a quotation, or of the text it nearly matches, as a detail
// repeats (the find_missing detail's own limit).
constexpr size_t kShown = 60;

// The straight mark a curly quote mark, prime or modifier apostrophe stands
// for; any other code point unchanged.
char32_t straightQuote(char32_t r) {
  switch (r) {
    case U'\u2018':
    case U'\u2019':
    case U'\u201A':
    case U'\u201B':
    case U'\u2032':
    case U'\u02BC':
      return U'\'';
    case U'\u201C':
    case U'\u201D':
    case U'\u201E':
    case U'\u201F':
    case U'\u2033':
      return U'"';
    default:
      return r;
  }
}

// Primes and low quotes count as curly too, so "5′" quoted as "5'" is reported as a curly mark.
bool curly(char32_t r) { return straightQuote(r) != r; }

// What a fold leaves aside.
enum : unsigned { kQuotes = 1, kSpace = 2, kCase = 4, kAll = kQuotes | kSpace | kCase };

// `s` from code point `from` folded as `how` says, and, when `origin` is
// given, the code-point index in `s` of each folded code point.
std::u32string fold(std::u32string_view s, unsigned how, size_t from = 0, std::vector<int64_t>* origin = nullptr) {
  std::u32string out;
  // The std::min keeps the unsigned subtraction from wrapping when `from` lies past the end; the
  // loop then does nothing and the result is empty.
  out.reserve(s.size() - std::min(from, s.size()));
  for (size_t i = from; i < s.size(); ++i) {
    char32_t r = s[i];
    // Skips before anything is pushed, so `out` and `origin` stay equally long and an index into
    // one is valid in the other.
    if ((how & kSpace) && base::unicode::IsSpace(r)) continue;
    if (how & kQuotes) r = straightQuote(r);
    if (how & kCase) r = base::unicode::ToLower(r);
    out.push_back(r);
    if (origin != nullptr) origin->push_back(static_cast<int64_t>(i));
  }
  return out;
}

// How `found`, the paragraph's text, differs from the quotation `q`.
std::string differences(std::u32string_view q, std::u32string_view found) {
  std::vector<std::string> parts;
  // Folds away all but one property, so any inequality left is due to that one. This holds only
  // because the caller passes texts that are equal under kAll.
  auto sameWithout = [&](unsigned kept) { return fold(q, kAll & ~kept) == fold(found, kAll & ~kept); };
  if (!sameWithout(kQuotes)) {
    const bool qCurly = std::any_of(q.begin(), q.end(), curly);
    const bool foundCurly = std::any_of(found.begin(), found.end(), curly);
    if (foundCurly && !qCurly) {
      parts.push_back("curly quote marks where the quotation has straight ones");
    } else if (qCurly && !foundCurly) {
      parts.push_back("straight quote marks where the quotation has curly ones");
    } else {
      // Reached only when both sides have a curly mark, as with “x" against "x”. With none on
      // either side the quote marks would already have compared equal.
      parts.push_back("other quote marks");
    }
  }
  if (!sameWithout(kSpace)) parts.push_back("other spacing");
  if (!sameWithout(kCase)) parts.push_back("other letter case");
  return base::Series(parts);
}

}  // namespace

std::optional<NearQuote> FindNear(std::string_view text, std::string_view quotation, int64_t from) {
  const std::u32string q = base::utf8::Decode(chapter::NormalizeQuery(quotation));
  const std::u32string wanted = fold(q, kAll);
  // An empty needle would match at once, and `at + wanted.size() - 1` below would then point
  // before the match.
  if (wanted.empty()) return std::nullopt;
  const std::u32string runes = base::utf8::Decode(text);
  std::vector<int64_t> origin;
  const std::u32string folded = fold(runes, kAll, static_cast<size_t>(std::max<int64_t>(from, 0)), &origin);
  const size_t at = folded.find(wanted);
  if (at == std::u32string::npos) return std::nullopt;
  // For "(below)" in "see ( below ) now" the folded text is "see(below)now" and `at` is 3.
  // origin[3] is 4 and origin[9] is 12, so the stretch runs from 4 up to 13 and gives "( below )".
  // Taking the last matched code point plus one leaves out any white space after it.
  const int64_t start = origin[at];
  const int64_t end = origin[at + wanted.size() - 1] + 1;
  const std::u32string_view found = std::u32string_view(runes).substr(size_t(start), size_t(end - start));
  return NearQuote{base::utf8::Encode(found), start, differences(q, found)};
}

std::string MissingFindDetail(const chapter::Chapter& ch, int64_t pid, std::string_view find) {
  const std::string norm = chapter::NormalizeQuery(find);
  const std::string shown = cutRunes(norm, kShown);
  if (const chapter::Paragraph* p = ch.Para(pid)) {
    // An exact hit has an empty Differs and would leave nothing to say after "with", so it falls
    // through.
    if (std::optional<NearQuote> near = FindNear(p->Text, norm); near && !near->Differs.empty()) {
      return base::Sprintf("%q does not appear in paragraph %d; it has %q, with %s: quote the paragraph exactly",
                           shown, pid, cutRunes(near->Text, kShown), near->Differs);
    }
  }
  // The paragraph before or after, as written first, then nearly.
  constexpr int64_t kLeast = std::numeric_limits<int64_t>::min(), kMost = std::numeric_limits<int64_t>::max();
  // The limits are tested first because pid - 1 or pid + 1 would overflow at them. Null means no
  // such neighbour.
  const chapter::Paragraph* neighbours[] = {pid > kLeast ? ch.Para(pid - 1) : nullptr,
                                            pid < kMost ? ch.Para(pid + 1) : nullptr};
  // An empty string is found in any text, which would wrongly name a neighbour as its holder.
  if (!norm.empty()) {
    for (const chapter::Paragraph* o : neighbours) {
      if (o != nullptr && o->Text.find(norm) != std::string::npos) {
        return base::Sprintf("%q does not appear in paragraph %d; paragraph %d holds it: set \"pid\" to %d", shown,
                             pid, o->Pid, o->Pid);
      }
    }
  }
  // A loop of its own, so that an exact match in the paragraph after wins over a near one in the
  // paragraph before.
  for (const chapter::Paragraph* o : neighbours) {
    if (o == nullptr) continue;
    if (std::optional<NearQuote> near = FindNear(o->Text, norm)) {
      return base::Sprintf("%q does not appear in paragraph %d; paragraph %d has %q, with %s: set \"pid\" to %d and "
                           "quote it exactly",
                           shown, pid, o->Pid, cutRunes(near->Text, kShown), near->Differs, o->Pid);
    }
  }
  return base::Sprintf("%q does not appear in paragraph %d; quote the paragraph exactly", shown, pid);
}

}  // namespace gates
