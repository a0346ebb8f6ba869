#include "chapter/locate.h"

#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"

namespace chapter {

namespace {

// The byte offsets of the non-overlapping matches of `query` in `text`,
// left to right: each search resumes right after the previous match.
std::vector<size_t> allIndexes(std::string_view text, std::string_view query) {
  std::vector<size_t> at;
  for (size_t pos = text.find(query); pos != std::string_view::npos; pos = text.find(query, pos + query.size())) {
    at.push_back(pos);
  }
  return at;
}

}  // namespace

std::string NormalizeQuery(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
    if (d.valid && base::unicode::IsSpace(d.rune)) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out.push_back(' ');
      pending_space = false;
      // The bytes as they are, an ill-formed one included.
      out.append(text.substr(i, d.size));
    }
    i += d.size;
  }
  return out;
}

base::Result<Span> Chapter::Locate(const Edit& edit) const {
  const Paragraph* p = Para(edit.Pid);
  if (p == nullptr) return base::Errorf("pid %d: %w", edit.Pid, ErrNoSuchParagraph);
  // A valid quotation can only match on code-point boundaries, so the span
  // below is never empty or split inside a character.
  const std::string query = base::utf8::Sanitize(NormalizeQuery(edit.Find));
  if (query.empty()) return ErrFindEmpty;
  const std::vector<size_t> matches = allIndexes(p->Text, query);
  if (matches.empty()) return ErrFindNotFound;
  const int64_t count = static_cast<int64_t>(matches.size());
  size_t chosen = 0;
  if (edit.Occurrence == 0) {
    if (count > 1) return base::Errorf("%w (%d matches)", ErrFindAmbiguous, count);
  } else if (edit.Occurrence > 0) {
    if (edit.Occurrence > count) {
      return base::Errorf("%w: occurrence %d of %d matches", ErrOccurrenceOutOfRange, edit.Occurrence, count);
    }
    chosen = static_cast<size_t>(edit.Occurrence - 1);
  }
  const std::string_view text = p->Text;
  const size_t b = matches[chosen];
  const int64_t start = static_cast<int64_t>(base::utf8::Count(text.substr(0, b)));
  const int64_t end = start + static_cast<int64_t>(base::utf8::Count(query));
  return Span{start, end};
}

base::Result<Span> Chapter::LocateComment(const Comment& comment) const {
  Edit e;
  e.Pid = comment.Pid;
  e.Find = comment.Find;
  e.Occurrence = comment.Occurrence;
  return Locate(e);
}

}  // namespace chapter
