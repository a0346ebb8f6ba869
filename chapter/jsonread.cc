#include "chapter/jsonread.h"

#include "base/unicode.h"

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

}  // namespace chapter::jsonread
