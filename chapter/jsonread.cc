#include "base/jsonparse.h"
#include "chapter/jsonread.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>

#include "base/unicode.h"
#include "base/utf8.h"

namespace chapter::jsonread {

bool KeyIs(std::string_view have, std::string_view want) {
  if (have == want) return true;
  // Most keys are ASCII: those match only at the same length, byte by byte
  // without case. Others may fold to an ASCII letter from another length
  // (U+017F is two bytes, the Kelvin sign three) and take the full test.
  bool ascii = true;
  for (char c : have) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (!ascii) return base::unicode::EqualFold(have, want);
  if (have.size() != want.size()) return false;
  for (size_t i = 0; i < have.size(); ++i) {
    char a = have[i], b = want[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

base::Error WrongType(const Json& v, std::string_view want) {
  return base::Errorf("cannot read %s as %s", base::json::Describe(v), want);
}

namespace {

// The first number literal outside strings in `bytes` that reads as
// `value`, or empty.
std::string_view LiteralOf(std::string_view bytes, double value) {
  bool in_string = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) continue;
    size_t end = i + 1;
    while (end < bytes.size() && std::string_view("0123456789.eE+-").find(bytes[end]) != std::string_view::npos) ++end;
    const std::string literal(bytes.substr(i, end - i));
    char* stop = nullptr;
    if (std::strtod(literal.c_str(), &stop) == value && stop == literal.c_str() + literal.size()) {
      return bytes.substr(i, end - i);
    }
    i = end - 1;
  }
  return {};
}

}  // namespace

base::Error NumberAsWritten(const base::Error& err, std::string_view bytes) {
  // The reader keeps a number beyond 64 bits as a real and names it by the
  // real's shortest form; the literal is found again by its value.
  static constexpr std::string_view kHead = "cannot read the number ";
  static constexpr std::string_view kTail = " as an integer: out of range";
  const std::string message = err.message();
  const size_t head = message.find(kHead);
  if (head == std::string::npos) return err;
  const size_t from = head + kHead.size();
  const size_t tail = message.find(kTail, from);
  if (tail == std::string::npos) return err;
  const std::string shown = message.substr(from, tail - from);
  char* stop = nullptr;
  const double value = std::strtod(shown.c_str(), &stop);
  if (stop != shown.c_str() + shown.size() || !std::isfinite(value)) return err;
  const std::string_view literal = LiteralOf(bytes, value);
  if (literal.empty() || literal == shown) return err;
  return base::Error::New(message.substr(0, from) + std::string(literal) + message.substr(tail));
}

namespace {

// The line and column, from 1, of byte `offset` of `text`, the column in
// code points.
std::pair<int64_t, int64_t> lineColumn(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  int64_t line = 1, column = 1;
  for (size_t i = 0; i < offset; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  return {line, column};
}

// A small walker over JSON text the parser has already accepted, to find
// where a value stands: the tree keeps no places, and keeping them for
// every value of a long list would cost memory on every run for the sake
// of the rare message.
struct walker {
  std::string_view t;

  size_t space(size_t i) const {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
    return i;
  }
  // The end of the string that opens at `i`.
  size_t string(size_t i) const {
    for (++i; i < t.size(); ++i) {
      if (t[i] == '\\') {
        ++i;
      } else if (t[i] == '"') {
        return i + 1;
      }
    }
    return t.size();
  }
  // The end of the value that opens at `i`.
  size_t value(size_t i) const {
    if (i >= t.size()) return i;
    if (t[i] == '"') return string(i);
    if (t[i] == '{' || t[i] == '[') {
      int depth = 0;
      for (; i < t.size(); ++i) {
        if (t[i] == '"') {
          i = string(i) - 1;
        } else if (t[i] == '{' || t[i] == '[') {
          ++depth;
        } else if ((t[i] == '}' || t[i] == ']') && --depth == 0) {
          return i + 1;
        }
      }
      return i;
    }
    while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && t[i] != ' ' && t[i] != '\n' &&
           t[i] != '\r' && t[i] != '\t') {
      ++i;
    }
    return i;
  }
  // The offset of the value that `steps` from `at` lead to in the value at
  // `i`, or npos. Of repeated keys the last counts, as the reader takes it.
  size_t find(size_t i, const std::vector<std::pair<std::string, int64_t>>& steps, size_t at) const {
    i = space(i);
    if (at == steps.size()) return i;
    if (i >= t.size()) return std::string_view::npos;
    const auto& [key, number] = steps[at];
    size_t found = std::string_view::npos;
    if (t[i] == '{' && !key.empty()) {
      for (i = space(i + 1); i < t.size() && t[i] == '"';) {
        const size_t keyEnd = string(i);
        const std::string_view name = t.substr(i + 1, keyEnd - i - 2);
        i = space(keyEnd);
        if (i >= t.size() || t[i] != ':') break;
        const size_t start = space(i + 1);
        if (KeyIs(name, key)) found = find(start, steps, at + 1);
        i = space(value(start));
        if (i < t.size() && t[i] == ',') i = space(i + 1);
      }
    } else if (t[i] == '[' && key.empty()) {
      int64_t n = 0;
      for (i = space(i + 1); i < t.size() && t[i] != ']';) {
        if (++n == number) return find(i, steps, at + 1);
        i = space(value(i));
        if (i < t.size() && t[i] == ',') i = space(i + 1);
      }
    }
    return found;
  }
};

}  // namespace

FieldError PlaceFieldError(const base::Error& err, std::string_view bytes) {
  FieldError out;
  std::string_view m = err.message();
  for (;;) {
    if (m.starts_with("field \"")) {
      const size_t close = m.find("\": ", 7);
      if (close == std::string_view::npos) break;
      out.steps.push_back({std::string(m.substr(7, close - 7)), 0});
      m.remove_prefix(close + 3);
    } else if (m.starts_with("element ")) {
      size_t i = 8;
      int64_t n = 0;
      while (i < m.size() && m[i] >= '0' && m[i] <= '9') n = n * 10 + (m[i++] - '0');
      if (i == 8 || !m.substr(i).starts_with(": ")) break;
      out.steps.push_back({"", n});
      m.remove_prefix(i + 2);
    } else {
      break;
    }
  }
  out.cause = std::string(m);
  const std::string text = base::utf8::Sanitize(bytes);
  const size_t at = walker{text}.find(0, out.steps, 0);
  if (at != std::string_view::npos) std::tie(out.line, out.column) = lineColumn(text, at);
  return out;
}

base::Error PositionedParseError(const base::Error& err, std::string_view bytes) {
  // The reader names a byte offset, counted in the text after its UTF-8
  // repair, and not always the line: a person finds the place by line and
  // column.
  static constexpr std::string_view kHead = "invalid JSON at offset ";
  const std::string message = err.message();
  if (!message.starts_with(kHead)) return err;
  size_t end = kHead.size();
  size_t offset = 0;
  while (end < message.size() && message[end] >= '0' && message[end] <= '9') {
    offset = offset * 10 + static_cast<size_t>(message[end] - '0');
    ++end;
  }
  if (end == kHead.size()) return err;
  std::string_view words = std::string_view(message).substr(end);
  if (words.starts_with(" (")) {
    const size_t close = words.find(')');
    if (close == std::string_view::npos) return err;
    words.remove_prefix(close + 1);
  }
  if (!words.starts_with(": ")) return err;
  words.remove_prefix(2);
  const auto [line, column] = lineColumn(base::utf8::Sanitize(bytes), offset);
  return base::Errorf("invalid JSON at line %d, column %d: %s", line, column, words);
}

}  // namespace chapter::jsonread
