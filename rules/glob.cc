#include "rules/glob.h"

#include "base/format.h"
#include "base/utf8.h"

namespace rules {

namespace {

constexpr size_t npos = std::string_view::npos;

// Reads one possibly quoted class character at p[i]; false when the class
// is malformed there (the pattern ends, or an item starts with "-" or "]").
bool classChar(std::string_view p, size_t& i, char32_t& out) {
  if (i >= p.size() || p[i] == '-' || p[i] == ']') return false;
  if (p[i] == '\\') {
    ++i;
    if (i >= p.size()) return false;
  }
  base::utf8::Decoded d = base::utf8::DecodeAt(p, i);
  out = d.rune;
  i += static_cast<size_t>(d.size);
  return true;
}

// Reads the class whose body starts at p[i] (just after "["), leaving i
// just after its "]", and says whether `r` is one of its characters. False
// for a malformed class.
bool readClass(std::string_view p, size_t& i, char32_t r, bool& matches) {
  bool negated = false;
  if (i < p.size() && p[i] == '^') {
    negated = true;
    ++i;
  }
  bool in = false;
  bool any = false;
  while (true) {
    if (i < p.size() && p[i] == ']' && any) {
      ++i;
      matches = in != negated;
      return true;
    }
    char32_t lo, hi;
    if (!classChar(p, i, lo)) return false;
    hi = lo;
    if (i < p.size() && p[i] == '-') {
      ++i;
      if (!classChar(p, i, hi)) return false;
    }
    in = in || (lo <= r && r <= hi);
    any = true;
  }
}

// Where the piece of a well-formed pattern that starts at p[i] ends: at the
// next "/" or "\/" outside a class (`sep` its length) or at the end (`sep`
// 0).
size_t pieceEnd(std::string_view p, size_t i, size_t& sep) {
  while (i < p.size()) {
    const char c = p[i];
    if (c == '/') {
      sep = 1;
      return i;
    }
    if (c == '\\') {
      if (p[i + 1] == '/') {
        sep = 2;
        return i;
      }
      i += 1 + static_cast<size_t>(base::utf8::DecodeAt(p, i + 1).size);
    } else if (c == '[') {
      ++i;
      bool unused;
      readClass(p, i, 0, unused);
    } else {
      ++i;  // continuation bytes of a code point are never special
    }
  }
  sep = 0;
  return i;
}

// Whether pattern piece p[ps, pe) matches name piece t[ts, te), neither
// holding a separator. On a mismatch only the last star resumes, one code
// point further on: whatever an earlier star could take instead, the last
// one can take too, so going back further finds nothing new.
bool matchPiece(std::string_view p, size_t ps, size_t pe, std::string_view t, size_t ts, size_t te) {
  size_t pi = ps, ti = ts;
  size_t starP = npos, starT = 0;
  while (ti < te) {
    if (pi < pe) {
      const char c = p[pi];
      if (c == '*') {
        starP = ++pi;
        starT = ti;
        continue;
      }
      const base::utf8::Decoded r = base::utf8::DecodeAt(t, ti);
      bool same;
      size_t next;
      if (c == '?') {
        same = true;
        next = pi + 1;
      } else if (c == '[') {
        next = pi + 1;
        readClass(p, next, r.rune, same);
      } else {
        const size_t at = c == '\\' ? pi + 1 : pi;
        const base::utf8::Decoded q = base::utf8::DecodeAt(p, at);
        same = q.rune == r.rune;
        next = at + static_cast<size_t>(q.size);
      }
      if (same) {
        pi = next;
        ti += static_cast<size_t>(r.size);
        continue;
      }
    }
    if (starP == npos) return false;
    starT += static_cast<size_t>(base::utf8::DecodeAt(t, starT).size);
    ti = starT;
    pi = starP;
  }
  while (pi < pe && p[pi] == '*') ++pi;
  return pi == pe;
}

}  // namespace

bool globValid(std::string_view p) {
  for (size_t i = 0; i < p.size();) {
    if (p[i] == '[') {
      ++i;
      bool unused;
      if (!readClass(p, i, 0, unused)) return false;
    } else if (p[i] == '\\') {
      if (i + 1 >= p.size()) return false;
      i += 1 + static_cast<size_t>(base::utf8::DecodeAt(p, i + 1).size);
    } else {
      ++i;
    }
  }
  return true;
}

bool globMatch(std::string_view pattern, std::string_view name, bool& ok) {
  ok = globValid(pattern);
  if (!ok) return false;
  // Only a literal "/" matches a "/", so the pieces between separators
  // pair off in order and each is matched on its own.
  size_t pi = 0, ti = 0;
  while (true) {
    size_t sep = 0;
    const size_t pe = pieceEnd(pattern, pi, sep);
    size_t te = name.find('/', ti);
    if (te == npos) te = name.size();
    if (!matchPiece(pattern, pi, pe, name, ti, te)) return false;
    const bool moreP = sep != 0, moreT = te < name.size();
    if (moreP != moreT) return false;
    if (!moreP) return true;
    pi = pe + sep;
    ti = te + 1;
  }
}

base::Error checkPatternLength(std::string_view what, std::string_view pattern) {
  if (pattern.size() <= kMaxPatternLength) return {};
  const size_t n = base::utf8::Count(pattern);
  if (n <= kMaxPatternLength) return {};
  return base::Errorf("%s of %d characters is longer than the limit of %d characters", what,
                      static_cast<unsigned long long>(n), static_cast<unsigned long long>(kMaxPatternLength));
}

}  // namespace rules
