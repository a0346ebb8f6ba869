// Unicode character classes and simple case mapping of code points.
//
// Classes follow the General Category of the Unicode database, except
// IsSpace, which is the White_Space property. Case mapping is the simple,
// one-to-one kind: a code point maps to exactly one code point, so "ß"
// stays "ß" under ToUpper and lengths in code points never change.
//
// Values that are not code points (surrogates, anything above U+10FFFF)
// belong to no class and map to themselves.
#pragma once

#include <string>
#include <string_view>

namespace base::unicode {

// Letters: categories Lu, Ll, Lt, Lm, Lo.
bool IsLetter(char32_t r);
// Upper-case letters: category Lu only (title-case U+01C5 is neither upper
// nor lower).
bool IsUpper(char32_t r);
// Lower-case letters: category Ll only.
bool IsLower(char32_t r);
// Decimal digits: category Nd (not U+2160 ROMAN NUMERAL ONE, which is Nl).
bool IsDigit(char32_t r);
// Numbers: categories Nd, Nl, No.
bool IsNumber(char32_t r);
// Marks: categories Mn, Mc, Me.
bool IsMark(char32_t r);
// Punctuation: categories Pc, Pd, Ps, Pe, Pi, Pf, Po.
bool IsPunct(char32_t r);
// Symbols: categories Sm, Sc, Sk, So.
bool IsSymbol(char32_t r);
// The White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000. Zero-width U+200B
// is not white space.
bool IsSpace(char32_t r);
// Printable: letters, marks, numbers, punctuation, symbols and the ASCII
// space U+0020. Other spaces, controls, format characters, unassigned and
// private-use code points are not printable.
bool IsPrint(char32_t r);
// Control characters: category Cc.
bool IsControl(char32_t r);
// A word character: a letter (IsLetter), a decimal digit (IsDigit), or one
// of the marks that hold identifiers, contractions and compounds together
// so each reads as one word ($PATH_2, don’t, re-run): "$", "'", "-", "_"
// and U+2019.
bool IsWordRune(char32_t r);

// Simple case mappings; a code point without a mapping maps to itself.
char32_t ToUpper(char32_t r);
char32_t ToLower(char32_t r);
char32_t ToTitle(char32_t r);

// `s` mapped code point by code point; each ill-formed byte becomes U+FFFD.
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);

// True when `a` and `b` have the same number of code points and each pair is
// equal as it stands, after ToLower, or after ToUpper: simple case folding,
// so "K" (U+212A KELVIN SIGN) matches "k" and "ſ" (U+017F) matches "s" and
// "S". An ill-formed byte matches only the same ill-formed byte.
bool EqualFold(std::string_view a, std::string_view b);

// `s` without the white space (IsSpace) at either end; an ill-formed byte
// counts as text. Only the ends are decoded.
std::string_view TrimSpace(std::string_view s);

}  // namespace base::unicode
