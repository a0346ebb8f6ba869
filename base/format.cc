/*
 * Turns typed arguments into text by a printf-like format, builds errors the same way, quotes
 * text, and words counts, articles and lists in English. Format and FormatError both hand their
 * format to Run, which walks it once, takes the arguments in order, turns each into a piece of
 * text and pads it. A format that does not fit its arguments does not fail the call: a marker
 * starting with "%!" is left in the output. Numbers are written with std::to_chars, so the locale
 * does not change them.
 */
#include "base/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "base/unicode.h"
#include "base/utf8.h"

namespace base {

namespace {

// Widths and precisions beyond this are refused rather than allocated: a
// bad argument on an error path must not exhaust memory.
constexpr int64_t kMaxWidth = 1000000;

constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

// Digits come out lowest first, so they are buffered and then copied backwards; 16 places hold any
// 64-bit value. The do-while gives zero one digit. 0xE9 with min_digits 4 becomes 00e9.
void AppendHex(std::string& out, uint64_t v, int min_digits, const char* digits) {
  char buf[16];
  int n = 0;
  do {
    buf[n++] = digits[v & 0xF];
    v >>= 4;
  } while (v != 0);
  for (int k = n; k < min_digits; ++k) out.push_back('0');
  while (n > 0) out.push_back(buf[--n]);
}

// The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
// of room and its error code is not looked at.
std::string IntText(int64_t v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string UintText(uint64_t v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Not-a-number and the infinities read the same in every verb.
bool NonFinite(double v, std::string& out) {
  // `out` is written only when the result is true, and callers then return it as it stands,
  // whatever precision was asked for.
  if (std::isnan(v)) {
    out = "NaN";
  } else if (std::isinf(v)) {
    out = v > 0 ? "+Inf" : "-Inf";
  } else {
    return false;
  }
  return true;
}

// The shortest digits that read back as `v`; in exponent form when the
// decimal exponent is below -4 or at least 6 (1e+06, 1.5e-05), otherwise
// plain (123456, 0.0001).
std::string RealText(double v) {
  std::string out;
  if (NonFinite(v, out)) return out;
  char buf[64];
  // The exponent is read back from the scientific form rather than computed. 1000000 gives 1e+06,
  // whose 6 keeps that form; 123456 gives 1.23456e+05, whose 5 leads to the plain form.
  auto sci = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, sci.ptr - buf);
  const size_t e = s.find('e');
  const int exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  if (exp < -4 || exp >= 6) return std::string(s);
  // The exponent is now between -4 and 5, so the plain form is short and fits the same buffer.
  auto fix = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, fix.ptr);
}

// `prec` must not be negative, since it sizes the buffer; Run passes 0 to kMaxWidth, or 6 when the
// format gives none.
std::string FixedText(double v, int prec) {
  std::string out;
  if (NonFinite(v, out)) return out;
  // Up to 1e308 before the point plus the precision digits.
  std::string buf(330 + static_cast<size_t>(prec), '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v,
                           std::chars_format::fixed, prec);
  if (res.ec != std::errc()) return RealText(v);
  buf.resize(res.ptr - buf.data());
  return buf;
}

const char* TypeName(const FmtArg& a) {
  switch (a.kind()) {
    case FmtArg::Kind::kInt: return "int";
    case FmtArg::Kind::kUint: return "uint";
    case FmtArg::Kind::kReal: return "float64";
    case FmtArg::Kind::kBool: return "bool";
    case FmtArg::Kind::kText: return "string";
    case FmtArg::Kind::kError: return "error";
    case FmtArg::Kind::kRune: return "rune";
  }
  return "?";
}

// The plain form of any argument, as %v writes it.
std::string PlainText(const FmtArg& a) {
  switch (a.kind()) {
    case FmtArg::Kind::kInt: return IntText(a.int_value());
    case FmtArg::Kind::kUint:
    case FmtArg::Kind::kRune: return UintText(a.uint_value());
    case FmtArg::Kind::kReal: return RealText(a.real_value());
    case FmtArg::Kind::kBool: return a.bool_value() ? "true" : "false";
    case FmtArg::Kind::kText: return std::string(a.text());
    // A missing error and one that holds no failure both read as <nil>.
    case FmtArg::Kind::kError:
      return a.error() && *a.error() ? std::string(a.text()) : "<nil>";
  }
  return {};
}

// Shows the refused verb with the argument's type and value, so nothing is lost from the message:
// %d given the text abc writes %!d(string=abc).
void BadVerb(std::string& out, char32_t verb, const FmtArg& a) {
  out += "%!";
  utf8::Append(out, verb);
  out += '(';
  out += TypeName(a);
  out += '=';
  out += PlainText(a);
  out += ')';
}

// The width is measured with utf8::Count, not in bytes, so that non-ASCII text lines up. A width
// of -1, meaning none, is below every count and adds no fill.
void Pad(std::string& out, std::string_view piece, int64_t width, bool left) {
  const int64_t n = static_cast<int64_t>(utf8::Count(piece));
  const size_t fill = width > n ? static_cast<size_t>(width - n) : 0;
  if (!left) out.append(fill, ' ');
  out.append(piece);
  if (left) out.append(fill, ' ');
}

// Reads a width or precision from a '*' argument; false when it is not a
// usable integer.
bool StarValue(const FmtArg& a, int64_t& v) {
  if (a.kind() == FmtArg::Kind::kInt) {
    v = a.int_value();
  } else if (a.kind() == FmtArg::Kind::kUint) {
    // Checked before the cast, because a huge unsigned value could turn negative and pass for a
    // left-aligned width.
    if (a.uint_value() > static_cast<uint64_t>(kMaxWidth)) return false;
    v = static_cast<int64_t>(a.uint_value());
  } else {
    return false;
  }
  // `v` may already hold an out-of-range number when this is false, so callers must reset it.
  return v >= -kMaxWidth && v <= kMaxWidth;
}

// Parses a run of decimal digits at `i`; false when the value is too large.
bool Digits(std::string_view f, size_t& i, int64_t& v) {
  v = 0;
  bool ok = true;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    v = v * 10 + (f[i] - '0');
    // Holding the value at the limit keeps the multiplication from overflowing, while the loop
    // still steps over the remaining digits so that they are not taken for the verb.
    if (v > kMaxWidth) {
      ok = false;
      v = kMaxWidth;
    }
    ++i;
  }
  return ok;
}

// The formatter behind Format and FormatError; records the first error that
// a %w consumed.
std::string Run(std::string_view f, std::initializer_list<FmtArg> args,
                const Error** wrapped) {
  // `wrapped` may be null when the caller does not want the error; otherwise *wrapped must start
  // out null, or no %w will be recorded.
  std::string out;
  out.reserve(f.size() + 16 * args.size());
  const FmtArg* next = args.begin();
  const FmtArg* const end = args.end();
  size_t i = 0;
  while (i < f.size()) {
    const size_t pct = f.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(f.substr(i));
      break;
    }
    out.append(f.substr(i, pct - i));
    i = pct + 1;

    // The parts after '%' are read in a fixed order: dashes, width, point and precision, verb. A
    // leading zero is just a digit of the width; the fill is spaces.
    bool left = false;
    while (i < f.size() && f[i] == '-') {
      left = true;
      ++i;
    }
    int64_t width = -1;
    if (i < f.size() && f[i] == '*') {
      ++i;
      if (next == end) {
        out += "%!(BADWIDTH)";
      } else if (!StarValue(*next, width)) {
        out += "%!(BADWIDTH)";
        width = -1;
        // The unusable argument is still consumed, so the verb gets the one meant for it.
        ++next;
      } else {
        // As in printf, a negative width means left-aligned: -8 acts like "%-8". StarValue's limit
        // makes the negation safe from overflow.
        if (width < 0) {
          left = true;
          width = -width;
        }
        ++next;
      }
    } else {
      const size_t at = i;
      if (!Digits(f, i, width)) {
        out += "%!(BADWIDTH)";
        width = -1;
      } else if (i == at) {
        // Digits also succeeds with 0 when there are no digits; only the unmoved index tells that
        // apart from a written 0.
        width = -1;  // no width given
      }
    }
    int64_t prec = -1;
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (i < f.size() && f[i] == '*') {
        ++i;
        if (next == end || !StarValue(*next, prec)) {
          out += "%!(BADPREC)";
          prec = -1;
          if (next != end) ++next;
        } else {
          // A negative precision from an argument counts as none given. A bare point differs:
          // Digits yields 0, so "%.f" prints no decimals.
          if (prec < 0) prec = -1;
          ++next;
        }
      } else if (!Digits(f, i, prec)) {
        out += "%!(BADPREC)";
        prec = -1;
      }
    }

    if (i >= f.size()) {
      out += "%!(NOVERB)";
      break;
    }
    // The verb is decoded as a whole character so that a non-ASCII one appears intact in the
    // marker.
    const utf8::Decoded vd = utf8::DecodeAt(f, i);
    const char32_t verb = vd.rune;
    i += vd.size;
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (next == end) {
      out += "%!";
      utf8::Append(out, verb);
      out += "(MISSING)";
      continue;
    }
    // Taken before the verb is checked, so a refused verb uses up its argument and later verbs
    // keep theirs.
    const FmtArg& a = *next++;
    const FmtArg::Kind k = a.kind();
    const bool is_err = k == FmtArg::Kind::kError;
    const bool err_set = is_err && a.error() && *a.error();
    std::string piece;
    bool ok = true;
    switch (verb) {
      case 'd':
        if (k == FmtArg::Kind::kInt) {
          piece = IntText(a.int_value());
        } else if (k == FmtArg::Kind::kUint || k == FmtArg::Kind::kRune) {
          piece = UintText(a.uint_value());
        } else {
          ok = false;
        }
        break;
      case 's':
      case 'v':
        // %s accepts only text and errors, an unset error included, while %v takes every kind.
        // Precision cuts text and errors but leaves numbers alone: "%.3s" with chapter gives cha.
        if (verb == 's' && k != FmtArg::Kind::kText && !is_err) {
          ok = false;
          break;
        }
        piece = PlainText(a);
        if (prec >= 0 && (k == FmtArg::Kind::kText || is_err)) {
          piece = std::string(utf8::Slice(piece, 0, static_cast<size_t>(prec)));
        }
        break;
      case 'w':
        if (!err_set) {
          ok = false;
          break;
        }
        piece = std::string(a.text());
        // The first %w wins; later ones still write their text but are not recorded.
        if (wrapped && !*wrapped) *wrapped = a.error();
        break;
      case 'q':
        if (k == FmtArg::Kind::kText || err_set) {
          piece = Quote(a.text());
        } else {
          ok = false;
        }
        break;
      case 'U':
        // Negative integers are refused, since the cast below would turn them into huge code
        // points. 233 gives U+00E9.
        if (k == FmtArg::Kind::kRune || k == FmtArg::Kind::kUint ||
            (k == FmtArg::Kind::kInt && a.int_value() >= 0)) {
          piece = "U+";
          const uint64_t v = k == FmtArg::Kind::kInt
                                 ? static_cast<uint64_t>(a.int_value())
                                 : a.uint_value();
          AppendHex(piece, v, 4, kHexUpper);
        } else {
          ok = false;
        }
        break;
      case 'f':
        if (k == FmtArg::Kind::kReal) {
          piece = FixedText(a.real_value(), prec >= 0 ? static_cast<int>(prec) : 6);
        } else {
          ok = false;
        }
        break;
      default:
        ok = false;
        break;
    }
    if (!ok) {
      // A %w without a set error has its own marker, with no type name. Markers skip Pad, so width
      // does not apply to them.
      if (verb == 'w' && is_err && !err_set) {
        out += "%!w(<nil>)";
      } else {
        BadVerb(out, verb, a);
      }
      continue;
    }
    Pad(out, piece, width, left);
  }
  // Leftover arguments are listed rather than dropped: a spare integer 7 adds %!(EXTRA int=7).
  if (next != end) {
    out += "%!(EXTRA ";
    for (const FmtArg* a = next; a != end; ++a) {
      if (a != next) out += ", ";
      out += TypeName(*a);
      out += '=';
      out += PlainText(*a);
    }
    out += ')';
  }
  return out;
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<FmtArg> args) {
  return Run(format, args, nullptr);
}

Error FormatError(std::string_view format, std::initializer_list<FmtArg> args) {
  const Error* cause = nullptr;
  std::string msg = Run(format, args, &cause);
  // The message already contains the cause's text, written by %w.
  if (cause) return Error::Wrap(std::move(msg), *cause);
  return Error::New(std::move(msg));
}

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (size_t i = 0; i < text.size();) {
    const utf8::Decoded d = utf8::DecodeAt(text, i);
    if (!d.valid) {
      out += "\\x";
      // The cast matters where char is signed: without it byte 0xFF would widen to a 64-bit value
      // and print sixteen digits instead of ff.
      AppendHex(out, static_cast<unsigned char>(text[i]), 2, kHexLower);
      i += d.size;
      continue;
    }
    const char32_t r = d.rune;
    switch (r) {
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        // Printable characters keep their own bytes. For the rest the escape's letter fixes the
        // digit count, two, four or eight, so digits that follow in the text are not read as part
        // of it.
        if (unicode::IsPrint(r)) {
          out.append(text.substr(i, d.size));
        } else if (r < 0x20 || r == 0x7F) {
          out += "\\x";
          AppendHex(out, r, 2, kHexLower);
        } else if (r < 0x10000) {
          out += "\\u";
          AppendHex(out, r, 4, kHexLower);
        } else {
          out += "\\U";
          AppendHex(out, r, 8, kHexLower);
        }
        break;
    }
    i += d.size;
  }
  out.push_back('"');
  return out;
}

// Only exactly 1 is singular; 0 and negative numbers take the plural. A given `plural` overrides
// the spelling rules, which suits irregular nouns.
std::string NounFor(int64_t n, std::string_view singular, std::string_view plural) {
  if (n == 1) return std::string(singular);
  if (!plural.empty()) return std::string(plural);
  std::string out(singular);
  auto endsWith = [&](std::string_view tail) { return singular.ends_with(tail); };
  if (endsWith("s") || endsWith("x") || endsWith("z") || endsWith("ch") || endsWith("sh")) {
    out += "es";
  } else if (singular.size() >= 2 && singular.back() == 'y' &&
             std::string_view("aeiou").find(singular[singular.size() - 2]) == std::string_view::npos) {
    // Entry becomes entries, while day, with a vowel before its y, falls through to days.
    out.back() = 'i';
    out += "es";
  } else {
    out += 's';
  }
  return out;
}

std::string Counted(int64_t n, std::string_view singular, std::string_view plural) {
  return IntText(n) + " " + NounFor(n, singular, plural);
}

// Returns one of the two views passed in, so the text behind them must outlive the result.
std::string_view Agree(int64_t n, std::string_view one, std::string_view other) {
  return n == 1 ? one : other;
}

std::string WithArticle(std::string_view noun) {
  // The spellings whose first letter misleads: a vowel read as "you" or
  // "won", and an h that is not sounded.
  static constexpr std::string_view kConsonantSound[] = {"uni", "use", "usu", "ure", "uti", "one", "once", "eu"};
  static constexpr std::string_view kSilentH[] = {"hour", "honest", "honor", "honour", "heir"};
  // The order decides: unit starts with a vowel, but "uni" clears it, giving "a unit"; hour starts
  // without one, but the silent-h list sets it, giving "an hour".
  bool vowel = !noun.empty() && std::string_view("aeiou").find(noun.front()) != std::string_view::npos;
  for (std::string_view p : kConsonantSound) vowel = vowel && !noun.starts_with(p);
  for (std::string_view p : kSilentH) vowel = vowel || noun.starts_with(p);
  return std::string(vowel ? "an " : "a ") + std::string(noun);
}

std::string Series(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    // Two items give "a and b", three give "a, b and c" with no comma before "and"; an empty list
    // gives empty text.
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

}  // namespace base
