// Fields, sentences and the verb tests of the advisory rules.
#include <string>
#include <string_view>
#include <vector>

#include "analysis/internal/sentence.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/sentence_end.h"

namespace analysis {

namespace {

bool asciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The field's word and its classes, filled in once at split time.
void fillWord(field& f) {
  std::string_view t = trimMarks(f.text, kWordMarks);
  f.word = lowerCase(t);
  f.classes = classesOf(f.word);
}

// The closing marks a sentence's last field may carry after its stop.
constexpr std::u32string_view kClosers = U"\"'\u201D\u2019)]";

}  // namespace

std::vector<field> splitKeepingOffsets(std::string_view text) {
  std::vector<field> out;
  out.reserve(text.size() / 6 + 1);  // about one field per six bytes of prose
  size_t i = 0;
  int64_t rune = 0;
  size_t begin = 0;
  int64_t beginRune = 0;
  bool inField = false;
  auto close = [&](size_t end) {
    field f;
    f.text = text.substr(begin, end - begin);
    f.start = beginRune;
    f.runes = rune - beginRune;
    fillWord(f);
    out.push_back(std::move(f));
    inField = false;
  };
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool space;
    size_t size = 1;
    if (c < 0x80) {
      space = asciiSpace(c);
    } else {
      base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
      space = d.valid && base::unicode::IsSpace(d.rune);
      size = static_cast<size_t>(d.size);
    }
    if (space) {
      if (inField) close(i);
    } else if (!inField) {
      inField = true;
      begin = i;
      beginRune = rune;
    }
    i += size;
    ++rune;
  }
  if (inField) close(text.size());
  return out;
}

bool endsSentence(std::string_view f, bool nextOpens) {
  std::string_view r = trimMarksRight(f, kClosers);
  if (r.empty()) return false;
  char last = r.back();
  if (last != '.' && last != '!' && last != '?') return false;
  return last != '.' || chapter::FullStopEndsSentence(r, nextOpens);
}

bool opensSentence(std::string_view f) { return chapter::OpensSentence(f); }

namespace {

// A field that ends on a full stop of a word that is no abbreviation: the
// stop ends the sentence whatever follows ("buffer.", not "e.g." or
// "etc.", whose sentence the next word decides).
bool endsWithPlainStop(std::string_view f) {
  std::string_view r = trimMarksRight(f, kClosers);
  return r.ends_with('.') && chapter::FullStopEndsSentence(r, false);
}

}  // namespace

splitText splitSentences(std::string_view text, std::span<const int64_t> codeStarts) {
  splitText out;
  out.fields = splitKeepingOffsets(text);
  const std::vector<field>& fs = out.fields;
  size_t begin = 0;
  auto close = [&](size_t end) {
    sentence s;
    s.fields = std::span<const field>(fs.data() + begin, end - begin);
    s.start = fs[begin].start;
    out.sentences.push_back(s);
    begin = end;
  };
  size_t code = 0;  // the first code start not before the next field
  // Whether field k opens on code, behind at most one opening mark.
  auto opensOnCode = [&](const field& f) {
    while (code < codeStarts.size() && codeStarts[code] < f.start) ++code;
    return code < codeStarts.size() && codeStarts[code] <= f.start + 1;
  };
  for (size_t i = 0; i < fs.size(); ++i) {
    // A sentence goes on where the next field opens none; "etc." and its
    // kind end one only where it does ("..., tag, etc. It is also possible").
    const bool nextOpens = i + 1 == fs.size() || opensSentence(fs[i + 1].text) ||
                           (!codeStarts.empty() && opensOnCode(fs[i + 1]) && endsWithPlainStop(fs[i].text));
    if (nextOpens && endsSentence(fs[i].text, true)) close(i + 1);
  }
  if (begin < fs.size()) close(fs.size());
  return out;
}

chapter::Span sentence::span(size_t k) const {
  if (k < fields.size()) return {fields[k].start, fields[k].start + fields[k].runes};
  int64_t runes = fields.empty() ? 0 : static_cast<int64_t>(fields.size()) - 1;
  for (const field& f : fields) runes += f.runes;
  return {start, start + runes};
}

chapter::Span sentence::span(size_t a, size_t b) const {
  return {fields[a].start, fields[b].start + fields[b].runes};
}

std::string sentence::text() const {
  std::string t;
  size_t n = 0;
  for (const field& f : fields) n += f.text.size() + 1;
  t.reserve(n);
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k) t += ' ';
    t += fields[k].text;
  }
  return t;
}

int64_t sentence::paragraphOffset(size_t textByte) const {
  size_t at = 0;  // where the current field begins in text()
  for (const field& f : fields) {
    if (textByte <= at + f.text.size()) {
      size_t into = textByte < at ? 0 : textByte - at;
      return f.start + static_cast<int64_t>(base::utf8::Count(f.text.substr(0, into)));
    }
    at += f.text.size() + 1;
  }
  if (fields.empty()) return start;
  return fields.back().start + fields.back().runes;
}

namespace {

bool wordRune(char32_t r) {
  return r == U'\'' || r == U'-' || r == U'\u2019' || base::unicode::IsLetter(r) ||
         base::unicode::IsDigit(r);
}

// Calls `emit(begin, end)` with the byte range of each word of `text`.
template <typename F>
void eachWord(std::string_view text, F emit) {
  size_t begin = 0;
  bool in = false;
  size_t i = 0;
  while (i < text.size()) {
    bool w;
    size_t size = 1;
    if (unsigned char c = static_cast<unsigned char>(text[i]); c < 0x80) {
      w = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'' || c == '-';
    } else {
      base::utf8::Decoded d = base::utf8::DecodeAt(text, i);
      w = d.valid && wordRune(d.rune);
      size = static_cast<size_t>(d.size);
    }
    if (w && !in) {
      in = true;
      begin = i;
    } else if (!w && in) {
      in = false;
      emit(begin, i);
    }
    i += size;
  }
  if (in) emit(begin, text.size());
}

}  // namespace

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  eachWord(text, [&](size_t b, size_t e) { out.push_back(lowerCase(text.substr(b, e - b))); });
  return out;
}

int64_t wordCount(std::string_view text) {
  int64_t n = 0;
  eachWord(text, [&](size_t, size_t) { ++n; });
  return n;
}

bool isFiniteVerb(std::string_view word, uint32_t classes) {
  if (isVerb(classes)) return true;
  return word.size() >= 5 && word.ends_with("ed") && word.find('-') == std::string_view::npos;
}

bool isParticiple(std::string_view word, uint32_t classes) {
  if (classes & kIrregularParticiple) return true;
  return word.size() >= 5 && word.ends_with("ed");
}

bool isParticipleOpener(std::string_view word) {
  return word.size() >= 5 && (word.ends_with("ing") || word.ends_with("ed"));
}

}  // namespace analysis
