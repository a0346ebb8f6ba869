#include "chapter/locate.h"

#include <string>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"

namespace chapter {

namespace {

bool asciiSpace(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// The code point at byte `i` of `s` (i < s.size()): whether it is white
// space, and its length in bytes.
struct runeInfo {
  bool space;
  size_t size;
};
runeInfo readRune(std::string_view s, size_t i) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {asciiSpace(b), 1};
  const base::utf8::Decoded d = base::utf8::DecodeAt(s, i);
  return {d.valid && base::unicode::IsSpace(d.rune), static_cast<size_t>(d.size)};
}

bool spaceAt(std::string_view s, size_t i) { return i < s.size() && readRune(s, i).space; }

// The byte offset of the last code point of `s` (0 when empty).
size_t lastRuneAt(std::string_view s) {
  size_t i = s.empty() ? 0 : s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && s.size() - i < 4) --i;
  return i;
}

}  // namespace

std::string NormalizeQuery(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (size_t i = 0; i < text.size();) {
    const auto [space, size] = readRune(text, i);
    if (space) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out.push_back(' ');
      pending_space = false;
      // The bytes as they are, an ill-formed one included.
      out.append(text.substr(i, size));
    }
    i += size;
  }
  return out;
}

bool IsNormalASCII(std::string_view s) {
  if (s.empty() || s.front() == ' ' || s.back() == ' ') return false;
  char prev = 0;
  for (char c : s) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x80 || (b >= '\t' && b <= '\r') || (c == ' ' && prev == ' ')) return false;
    prev = c;
  }
  return true;
}

base::Result<Span> Chapter::Locate(const Edit& edit) const {
  const Paragraph* p = Para(edit.Pid);
  if (p == nullptr) return base::Errorf("pid %d: %w", edit.Pid, ErrNoSuchParagraph);
  // A valid quotation can only match on code-point boundaries, so the span
  // below is never empty or split inside a character.
  // Most quotations are plain ASCII already in normal form: those are
  // searched for as they stand.
  std::string normalized;
  std::string_view query = edit.Find;
  if (!IsNormalASCII(query)) {
    normalized = NormalizeQuery(edit.Find);
    if (!base::utf8::Valid(normalized)) normalized = base::utf8::Sanitize(normalized);
    query = normalized;
  }
  if (query.empty()) return ErrFindEmpty;
  // Non-overlapping matches, left to right: each search resumes right after
  // the previous match. All are counted, for the occurrence checks; only the
  // chosen one's offset is kept.
  const std::string_view text = p->Text;
  const int64_t wanted = edit.Occurrence > 0 ? edit.Occurrence : 1;
  int64_t count = 0;
  size_t chosen = 0;
  for (size_t pos = text.find(query); pos != std::string_view::npos; pos = text.find(query, pos + query.size())) {
    if (++count == wanted) chosen = pos;
  }
  if (count == 0) return ErrFindNotFound;
  if (edit.Occurrence == 0) {
    if (count > 1) return base::Errorf("%w (%d matches)", ErrFindAmbiguous, count);  // AmbiguousFindDetail reads it
  } else if (edit.Occurrence > count) {
    return base::Errorf("%w: occurrence %d of %d matches", ErrOccurrenceOutOfRange, edit.Occurrence, count);
  }
  int64_t start = static_cast<int64_t>(base::utf8::Count(text.substr(0, chosen)));
  int64_t end = start + static_cast<int64_t>(base::utf8::Count(query));
  // A quotation that opens or closes on white space quotes the space beside
  // its words too: where the text has one there, the span takes it in, so a
  // replacement written over the span leaves no doubled or stray space
  // ("with " -> "with care ", " wait" -> ", then wait"). The text's white
  // space is single U+0020 spaces.
  if (query.data() != edit.Find.data()) {
    const size_t after = chosen + query.size();
    if (chosen > 0 && text[chosen - 1] == ' ' && spaceAt(edit.Find, 0)) --start;
    if (after < text.size() && text[after] == ' ' && spaceAt(edit.Find, lastRuneAt(edit.Find))) ++end;
  }
  return Span{start, end};
}

base::Result<Span> Chapter::LocateComment(const Comment& comment) const {
  Edit e;
  e.Pid = comment.Pid;
  e.Find = comment.Find;
  e.Occurrence = comment.Occurrence;
  return Locate(e);
}

std::string AmbiguousFindDetail(const base::Error& err) {
  const std::string& m = err.message();
  long long count = 0;
  if (size_t open = m.rfind(" ("); open != std::string::npos) {
    for (size_t i = open + 2; i < m.size() && m[i] >= '0' && m[i] <= '9'; ++i) count = count * 10 + (m[i] - '0');
  }
  const std::string times = count > 1 ? base::Sprintf("%d times", count) : std::string("more than once");
  return base::Sprintf("the quotation appears %s in the paragraph; set \"occurrence\" to the match meant, 1 for the "
                       "first",
                       times);
}

}  // namespace chapter
