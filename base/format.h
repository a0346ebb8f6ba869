// Message formatting with the placeholders every user-facing text uses.
//
//   %d   an integer            %s   a text              %v   a value in plain form
//   %q   a text in double quotes with backslash escapes
//   %w   an error's message; in Errorf the error also becomes the cause
//   %U   a code point as "U+" and at least four upper-case hex digits
//   %f   a real, with precision (%.1f) and width (%10.2f)
//   %%   a percent sign
//
// Flags and widths: "-" pads on the right, a number or "*" (taken from the
// argument list, before the value) sets the width. Widths count code points,
// not bytes, so a column of accented words lines up.
//
// Plain forms (%v): integers in decimal, booleans as true/false, texts as
// they are, an error as its message ("<nil>" for no error), a real as the
// shortest digits that read back, in exponent form when its decimal exponent
// is below -4 or at least 6 ("0.25", "123456", "1e+06", "1e-05"). %f gives
// six decimals unless a precision is set; NaN and the infinities read "NaN",
// "+Inf", "-Inf". A precision on %s or %v of a text keeps that many code
// points.
//
// A mismatched verb or a missing argument is written into the output as
// "%!d(MISSING)"-style text rather than crashing: messages are built on error
// paths, where a second failure helps nobody. The forms are "%!d(MISSING)"
// (no argument left), "%!d(string=seven)" (wrong kind of argument, shown in
// plain form), "%!w(<nil>)" (%w of no error), "%!(BADWIDTH)" and
// "%!(BADPREC)" (a "*" argument that is not an integer, or a width or
// precision above 1000000), "%!(NOVERB)" (a "%" at the end) and, after the
// text, "%!(EXTRA int=1, string=x)" for arguments no verb consumed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace base {

// One formatting argument. Holds views: it only lives for one Format call.
class FmtArg {
 public:
  enum class Kind { kInt, kUint, kReal, kBool, kText, kError, kRune };

  FmtArg(int v) : kind_(Kind::kInt), i_(v) {}
  FmtArg(long v) : kind_(Kind::kInt), i_(v) {}
  FmtArg(long long v) : kind_(Kind::kInt), i_(v) {}
  FmtArg(unsigned v) : kind_(Kind::kUint), u_(v) {}
  FmtArg(unsigned long v) : kind_(Kind::kUint), u_(v) {}
  FmtArg(unsigned long long v) : kind_(Kind::kUint), u_(v) {}
  FmtArg(double v) : kind_(Kind::kReal), d_(v) {}
  FmtArg(bool v) : kind_(Kind::kBool), b_(v) {}
  FmtArg(char32_t v) : kind_(Kind::kRune), u_(v) {}
  FmtArg(const char* v) : kind_(Kind::kText), s_(v) {}
  FmtArg(std::string_view v) : kind_(Kind::kText), s_(v) {}
  FmtArg(const std::string& v) : kind_(Kind::kText), s_(v) {}
  FmtArg(const Error& v) : kind_(Kind::kError), s_(v.message()), err_(&v) {}

  Kind kind() const { return kind_; }
  int64_t int_value() const { return i_; }
  uint64_t uint_value() const { return u_; }
  double real_value() const { return d_; }
  bool bool_value() const { return b_; }
  std::string_view text() const { return s_; }
  const Error* error() const { return err_; }

 private:
  Kind kind_;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  bool b_ = false;
  std::string_view s_;
  const Error* err_ = nullptr;
};

// Fills `format` with `args`.
std::string Format(std::string_view format, std::initializer_list<FmtArg> args);

template <typename... A>
std::string Sprintf(std::string_view format, const A&... args) {
  return Format(format, {FmtArg(args)...});
}

// A new error with the formatted message; the first argument consumed by a
// "%w" becomes its cause, so Is() sees through it.
Error FormatError(std::string_view format, std::initializer_list<FmtArg> args);

template <typename... A>
Error Errorf(std::string_view format, const A&... args) {
  return FormatError(format, {FmtArg(args)...});
}

// The "%q" form of a text: double quotes; \a \b \f \n \r \t \v \\ \" escaped;
// printable code points as they are; other control characters and each
// ill-formed byte as \xNN; other code points as \uNNNN or \UNNNNNNNN.
std::string Quote(std::string_view text);

// A count and its noun, agreeing as a copyeditor writes them: "1 warning",
// "0 warnings", "7 warnings". The plural is `plural` when given (for
// "advice", "person"), else the noun's regular plural: "es" after s, x,
// z, ch and sh ("fixes"), "ies" for a y after a consonant ("entries"),
// "s" otherwise. Every message that prints a count before its noun
// builds the pair here.
std::string Counted(int64_t n, std::string_view singular, std::string_view plural = {});

// The noun alone in the form a count of `n` takes: "warning" for 1,
// "warnings" otherwise (the plural as Counted forms it).
std::string NounFor(int64_t n, std::string_view singular, std::string_view plural = {});

// Of two words, the one that agrees with a count of `n`: `one` for exactly
// 1, `other` otherwise ("was"/"were", "has"/"have", "it"/"them").
std::string_view Agree(int64_t n, std::string_view one, std::string_view other);

// The noun after the indefinite article its sound takes: "an acronym", "an
// identifier", "a number", "a link"; "a user" and "a one-off" (a consonant
// sound), "an hour" (a silent h). Decided by the first letters, lower case.
std::string WithArticle(std::string_view noun);

// Items joined as a sentence lists them, without a serial comma: "a",
// "a and b", "a, b and c"; empty for none.
std::string Series(const std::vector<std::string>& items);

}  // namespace base
