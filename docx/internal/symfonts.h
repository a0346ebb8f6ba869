// Internal to the Word layer: the characters of the symbol fonts Word
// inserts through w:sym.
#pragma once

#include <cstdint>
#include <string_view>

namespace docx {

// The Unicode character that the code `code` of the font `font` draws, as
// a w:sym names them (w:font, and w:char read as hexadecimal); 0 when the
// code is not one this program can name. Codes F020 to F0FF are the
// private-use form of the font's own codes 20 to FF. A face that is not a
// symbol font draws its code as the Unicode character of that number.
char32_t SymbolCharacter(std::string_view font, uint32_t code);

}  // namespace docx
