// Build-time generator of the built-in word table (spelling/CMakeLists.txt).
//
//   wordtable <words.txt.gz> <output .cc>
//
// Unpacks the committed list and writes a C++ source defining
// spelling::internal::kBuiltin (spelling/internal/table.h): the words as
// they stand in the list, and the hash table over them laid out exactly as
// WordList::FromText would build it. A run then looks words up in
// read-only data, with nothing to unpack or index.
//
// FromText trims each line of white space; the generator does not, and
// refuses instead a line that would need it (or is too long for a slot),
// so the two can never differ. The output depends only on the list.
//
// The file is not named *.cc: every such file under spelling/ belongs to
// the library, and this one is a separate host program.
#include <libdeflate.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "spelling/internal/table.h"

namespace {

bool readFile(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool gunzip(const std::string& gz, std::string& out) {
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(libdeflate_alloc_decompressor(),
                                                                                  libdeflate_free_decompressor);
  if (!d) return false;
  size_t cap = gz.size() * 4 + 1024;
  for (int tries = 0; tries < 8; ++tries, cap *= 2) {
    out.resize(cap);
    size_t in = 0, got = 0;
    libdeflate_result r = libdeflate_gzip_decompress_ex(d.get(), gz.data(), gz.size(), out.data(), cap, &in, &got);
    if (r == LIBDEFLATE_INSUFFICIENT_SPACE) continue;
    if (r != LIBDEFLATE_SUCCESS || in != gz.size()) return false;
    out.resize(got);
    return true;
  }
  return false;
}

// Whether `s` starts (or ends) with a byte or UTF-8 sequence that the
// run-time loader would trim: ASCII white space and control characters,
// and the encodings of the other white-space code points.
constexpr std::string_view kSpaces[] = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

bool plainAscii(char c) { return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) != 0x7F; }

bool needsTrim(std::string_view line) {
  if (!plainAscii(line.front()) || !plainAscii(line.back())) return true;
  for (std::string_view sp : kSpaces) {
    if (line.substr(0, sp.size()) == sp) return true;
    if (line.size() >= sp.size() && line.substr(line.size() - sp.size()) == sp) return true;
  }
  return false;
}

// Bytes as a string literal: printable ASCII as it is, line ends as \n,
// the rest as three-digit octal escapes, which cannot run into a following
// digit.
void literal(std::ostream& o, std::string_view s) {
  o << '"';
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      o << static_cast<char>(c);
    } else if (c == '\n') {
      o << "\\n";
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      o << buf;
    }
  }
  o << '"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: wordtable <words.txt.gz> <output .cc>\n";
    return 2;
  }
  std::string gz, text;
  if (!readFile(argv[1], gz)) {
    std::cerr << "wordtable: cannot read " << argv[1] << "\n";
    return 1;
  }
  if (!gunzip(gz, text)) {
    std::cerr << "wordtable: " << argv[1] << " does not unpack\n";
    return 1;
  }

  // Each line's place, then the table over them in the list's order, as
  // FromText builds it.
  struct span {
    size_t offset, length;
  };
  std::vector<span> lines;
  size_t lineNo = 0;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    ++lineNo;
    std::string_view line(text.data() + at, nl - at);
    if (!line.empty()) {
      if (needsTrim(line) || line.size() >= spelling::internal::kMaxSlotLength) {
        std::cerr << "wordtable: " << argv[1] << ": line " << lineNo
                  << " has white space at an end or is too long; make the list again with make-words.py\n";
        return 1;
      }
      lines.push_back({at, line.size()});
    }
    at = nl + 1;
  }
  size_t newlines = 0;
  for (char c : text) newlines += c == '\n';
  std::vector<uint64_t> slots(spelling::internal::SlotsFor(newlines));
  size_t words = 0;
  for (const span& l : lines) {
    words += spelling::internal::InsertWord(slots.data(), slots.size(), text.data(), l.offset, l.length);
  }

  std::ostringstream o;
  o << "// Generated by wordtable from the built-in word list; do not edit.\n"
       "#include \"spelling/internal/table.h\"\n\n"
       "namespace spelling::internal {\n\nnamespace {\n\n"
       "const char kText[] =\n";
  size_t from = 0;
  for (size_t i = 0; i < lines.size(); i += 12) {
    size_t to = i + 12 < lines.size() ? lines[i + 12].offset : text.size();
    o << "    ";
    literal(o, std::string_view(text).substr(from, to - from));
    o << "\n";
    from = to;
  }
  if (lines.empty()) {
    o << "    ";
    literal(o, text);
    o << "\n";
  }
  o << "    ;\n\nalignas(64) const uint64_t kSlots[] = {\n";
  for (size_t i = 0; i < slots.size(); i += 8) {
    o << "   ";
    for (size_t j = i; j < i + 8 && j < slots.size(); ++j) o << ' ' << slots[j] << "u,";
    o << "\n";
  }
  o << "};\n\n}  // namespace\n\n"
    << "extern const BuiltinTable kBuiltin = {kText, " << text.size() << "u, kSlots, " << slots.size() << "u, "
    << words << "u};\n\n}  // namespace spelling::internal\n";

  std::ofstream out(argv[2], std::ios::binary);
  out << o.str();
  out.close();
  if (!out) {
    std::cerr << "wordtable: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
