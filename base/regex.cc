#include "base/regex.h"

#include <re2/re2.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "base/format.h"
#include "base/once.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace base {

// A deferred pattern can hold two programs. Compiling a Unicode class such
// as \p{L} costs milliseconds (the class has hundreds of ranges, each
// turned into UTF-8 byte sequences), while almost every text a chapter
// holds is Latin script and common punctuation. So a deferred pattern
// whose classes can be cut down to that repertoire (see Narrowed) is first
// compiled with the cut classes, and that program serves every text made
// only of the repertoire: on such a text the two programs agree byte for
// byte. A text with any other character is searched with the full program,
// compiled on its first such text, which then serves every later text.
struct Regex::Compiled {
  std::string pattern;
  std::unique_ptr<re2::RE2> re;      // the full program
  std::unique_ptr<re2::RE2> narrow;  // null: the pattern is not narrowed
  int groups = 0;
  std::vector<std::string> names;                  // by group number
  std::map<std::string, int, std::less<>> by_name;
  // A deferred pattern: the programs and the group facts are filled under
  // their flags, on first use; `full_ready` tells that `re` is built.
  bool deferred = false;
  mutable Once full_once, narrow_once, info_once;
  mutable std::atomic<bool> full_ready{false};
};

namespace {

re2::RE2::Options Options() {
  re2::RE2::Options o;  // UTF-8, leftmost-first, "." excludes "\n"
  o.set_log_errors(false);
  return o;
}

// RE2 never reports a view into a null text as a participating group, so an
// empty text without storage is searched as "" instead.
std::string_view Stored(std::string_view text) {
  return text.data() != nullptr ? text : std::string_view("");
}

// RE2's message is "<what went wrong>" or "<what went wrong>: <part of the
// pattern>"; the part is quoted here so blanks and control characters in it
// stay visible.
std::string CompileMessage(const re2::RE2& re) {
  std::string what = re.error();
  const std::string& arg = re.error_arg();
  if (!arg.empty()) {
    std::string suffix = ": " + arg;
    if (what.size() >= suffix.size() &&
        what.compare(what.size() - suffix.size(), suffix.size(), suffix) == 0) {
      what.resize(what.size() - suffix.size());
    }
    return "error parsing regexp: " + what + ": " + Quote(arg);
  }
  return "error parsing regexp: " + what;
}

bool IsNameRune(const utf8::Decoded& d) {
  return d.valid && (d.rune == '_' || unicode::IsLetter(d.rune) || unicode::IsDigit(d.rune));
}

// The group number of an all-ASCII-digit name, or -1 for any other name.
// A number too large for any pattern is no group either.
int GroupNumber(std::string_view name) {
  long n = 0;
  for (char ch : name) {
    if (ch < '0' || ch > '9') return -1;
    n = n * 10 + (ch - '0');
    if (n > 100000000) return -2;
  }
  return static_cast<int>(n);
}

const std::vector<std::string>& NoNames() {
  static const std::vector<std::string> names(1);
  return names;
}

}  // namespace

namespace {

// Fills the group facts of c from one of its programs (both have the same
// groups: narrowing rewrites classes only).
void TakeGroups(Regex::Compiled& c, const re2::RE2& re) {
  c.groups = re.NumberOfCapturingGroups();
  c.names.assign(c.groups + 1, std::string());
  for (const auto& [name, index] : re.NamedCapturingGroups()) {
    c.names[index] = name;
    c.by_name.emplace(name, index);
  }
}

// Compiles c.pattern into c.re; the error message when it does not compile.
std::optional<std::string> Build(Regex::Compiled& c) {
  c.re = std::make_unique<re2::RE2>(re2::StringPiece(c.pattern.data(), c.pattern.size()), Options());
  if (!c.re->ok()) return CompileMessage(*c.re);
  return std::nullopt;
}

// The repertoire a narrowed program is exact for: Basic Latin, Latin-1,
// Latin Extended-A and -B (U+0000..U+024F), and General Punctuation with
// the superscripts (U+2000..U+207F: dashes, quotation marks, ellipsis).
constexpr std::pair<char32_t, char32_t> kRepertoire[] = {{0x0, 0x24F}, {0x2000, 0x207F}};

bool InRepertoire(char32_t r) {
  for (const auto& [lo, hi] : kRepertoire) {
    if (r >= lo && r <= hi) return true;
  }
  return false;
}

// True when every well-formed UTF-8 sequence in `text` encodes a code
// point of the repertoire. Ill-formed bytes can stay: no class, cut or
// full, matches them. A sequence of a code point beyond the repertoire
// starts with a byte of 0xC9 or more, so only those bytes are looked at.
bool WithinRepertoire(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time: most texts are mostly ASCII.
    if (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if ((w & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = p[i];
    if (c < 0xC9) {
      ++i;
      continue;
    }
    // The two lead bytes the repertoire has above 0xC8: U+0240..U+024F and
    // U+2000..U+207F.
    if (c == 0xC9 && i + 1 < n && p[i + 1] >= 0x80 && p[i + 1] <= 0x8F) {
      i += 2;
      continue;
    }
    if (c == 0xE2 && i + 2 < n && (p[i + 1] == 0x80 || p[i + 1] == 0x81) && p[i + 2] >= 0x80 &&
        p[i + 2] <= 0xBF) {
      i += 3;
      continue;
    }
    const utf8::Decoded d = utf8::DecodeAt(text, i);
    if (d.valid && !InRepertoire(d.rune)) return false;
    i += d.valid ? static_cast<size_t>(d.size) : 1;
  }
  return true;
}

// The code points of the repertoire in one class, as class items
// ("\x{41}-\x{5A}..."), ready to stand inside brackets.
std::string RepertoireRanges(bool (*in)(char32_t)) {
  std::string out;
  auto add = [&](char32_t lo, char32_t hi) {
    char item[32];
    if (hi == lo) {
      std::snprintf(item, sizeof item, "\\x{%X}", static_cast<unsigned>(lo));
    } else {
      std::snprintf(item, sizeof item, "\\x{%X}-\\x{%X}", static_cast<unsigned>(lo),
                    static_cast<unsigned>(hi));
    }
    out += item;
  };
  auto scan = [&](char32_t from, char32_t to) {
    char32_t start = 0;
    bool open = false;
    for (char32_t r = from; r <= to; ++r) {
      bool member = in(r);
      if (member && !open) start = r, open = true;
      if (!member && open) add(start, r - 1), open = false;
    }
    if (open) add(start, to);
  };
  for (const auto& [lo, hi] : kRepertoire) scan(lo, hi);
  return out;
}

// The Unicode classes a narrowed pattern may hold, each with its items cut
// to the repertoire; any other \p or \P class keeps the pattern whole.
const std::string* RepertoireClass(std::string_view name) {
  static const std::string letter = RepertoireRanges(unicode::IsLetter);
  static const std::string upper = RepertoireRanges(unicode::IsUpper);
  static const std::string lower = RepertoireRanges(unicode::IsLower);
  static const std::string number = RepertoireRanges(unicode::IsNumber);
  static const std::string digit = RepertoireRanges(unicode::IsDigit);
  if (name == "L") return &letter;
  if (name == "Lu") return &upper;
  if (name == "Ll") return &lower;
  if (name == "N") return &number;
  if (name == "Nd") return &digit;
  return nullptr;
}

// Class items for every code point beyond the repertoire. Added to a
// negated class they change nothing on a text of the repertoire, and leave
// the class a few short ranges instead of the rest of Unicode.
constexpr std::string_view kBeyondRepertoire = "\\x{250}-\\x{1FFF}\\x{2080}-\\x{10FFFF}";

// `pattern` with its classes cut to the repertoire: each \pX and \p{X} of
// RepertoireClass replaced by its cut items, and each negated class
// ("[^...]", and \S, \D, \W outside brackets) made to exclude what lies
// beyond the repertoire. "" when there is nothing to cut, or when the
// pattern cannot be narrowed soundly: case folding anywhere (a folded class
// reaches letters beyond the repertoire), a quoted span \Q...\E, or another
// Unicode class.
std::string Narrowed(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() * 2);
  bool in_class = false;
  bool changed = false;
  size_t i = 0;
  // A "-" after a class escape or a range is a member; after the cut items
  // it would start a range, so it is escaped.
  auto literalDash = [&] {
    if (i < pattern.size() && pattern[i] == '-') {
      out += "\\-";
      ++i;
    }
  };
  while (i < pattern.size()) {
    const char ch = pattern[i];
    if (ch == '\\' && i + 1 < pattern.size()) {
      const char e = pattern[i + 1];
      if (e == 'Q' || e == 'P') return "";
      if (e == 'p') {
        std::string_view name;
        size_t next = i + 2;
        if (next < pattern.size() && pattern[next] == '{') {
          size_t close = pattern.find('}', next);
          if (close == std::string_view::npos) return "";
          name = pattern.substr(next + 1, close - next - 1);
          next = close + 1;
        } else if (next < pattern.size()) {
          name = pattern.substr(next, 1);
          ++next;
        }
        const std::string* items = RepertoireClass(name);
        if (items == nullptr) return "";
        out += in_class ? *items : "[" + *items + "]";
        changed = true;
        i = next;
        if (in_class) literalDash();
        continue;
      }
      if (!in_class && (e == 'S' || e == 'D' || e == 'W')) {
        // \S is [^\s], and so on.
        out += "[^\\";
        out.push_back(static_cast<char>(e - 'A' + 'a'));
        out += kBeyondRepertoire;
        out.push_back(']');
        changed = true;
        i += 2;
        continue;
      }
      // Any other escape stands for itself, whatever its second character.
      size_t size = static_cast<size_t>(utf8::DecodeAt(pattern, i + 1).size);
      out.append(pattern.substr(i, 1 + size));
      i += 1 + size;
      continue;
    }
    if (!in_class) {
      if (pattern.substr(i, 2) == "(?") {
        // A flag group: "(?i)", "(?ms-i:" ... The flags end at ")" or ":".
        for (size_t j = i + 2; j < pattern.size() && pattern[j] != ')' && pattern[j] != ':'; ++j) {
          if (pattern[j] == 'i') return "";
        }
      }
      if (ch == '[') {
        in_class = true;
        out.push_back(ch);
        ++i;
        if (i < pattern.size() && pattern[i] == '^') {
          // The items go first: at the end they could turn a literal "-"
          // into a range. A "]" that was first is escaped, as it no
          // longer is.
          out.push_back(pattern[i++]);
          out += kBeyondRepertoire;
          changed = true;
          if (i < pattern.size() && pattern[i] == ']') {
            out += "\\]";  // a range from it stays one: "[^]-a]"
            ++i;
          } else {
            literalDash();
          }
          continue;
        }
        // A "]" right after "[" is a member, not the end.
        if (i < pattern.size() && pattern[i] == ']') out.push_back(pattern[i++]);
        continue;
      }
    } else if (pattern.substr(i, 2) == "[:") {
      // A POSIX class inside brackets ("[[:alpha:]]", "[[:^digit:]]") holds
      // its own "]". Anything else after "[:" is not narrowed: reading it
      // wrong could put items outside a class.
      size_t j = i + 2;
      if (j < pattern.size() && pattern[j] == '^') ++j;
      const size_t name = j;
      while (j < pattern.size() && pattern[j] >= 'a' && pattern[j] <= 'z') ++j;
      if (j == name || pattern.substr(j, 2) != ":]") return "";
      out.append(pattern.substr(i, j + 2 - i));
      i = j + 2;
      continue;
    } else if (ch == ']') {
      in_class = false;
    }
    out.push_back(ch);
    ++i;
  }
  return changed ? out : std::string();
}

[[noreturn]] void StopOnBuiltIn(std::string_view pattern, std::string_view message) {
  std::string line = "built-in pattern " + Quote(pattern) + " does not compile: " + std::string(message) + "\n";
  std::fputs(line.c_str(), stderr);
  std::abort();
}

}  // namespace

Result<Regex> Regex::Compile(std::string_view pattern) {
  auto c = std::make_shared<Compiled>();
  c->pattern = std::string(pattern);
  if (std::optional<std::string> err = Build(*c)) return Error::New(*err);
  TakeGroups(*c, *c->re);
  c->full_ready.store(true);
  return Regex(std::move(c));
}

// Most built-in patterns sit in tables that a run only partly uses, and
// compiling is the larger part of what a pattern costs a short run.
Regex Regex::MustCompile(std::string_view pattern) { return Deferred(pattern); }

Regex Regex::Deferred(std::string_view pattern) {
  auto c = std::make_shared<Compiled>();
  c->pattern = std::string(pattern);
  c->deferred = true;
  return Regex(std::move(c));
}

namespace {

const re2::RE2& FullProgram(const Regex::Compiled& cc) {
  cc.full_once.Call([c = const_cast<Regex::Compiled*>(&cc)] {
    if (std::optional<std::string> err = Build(*c)) StopOnBuiltIn(c->pattern, *err);
    c->full_ready.store(true, std::memory_order_release);
  });
  return *cc.re;
}

// The narrowed program, or null when the pattern has none.
const re2::RE2* NarrowProgram(const Regex::Compiled& cc) {
  cc.narrow_once.Call([c = const_cast<Regex::Compiled*>(&cc)] {
    const std::string narrowed = Narrowed(c->pattern);
    if (narrowed.empty()) return;
    auto re = std::make_unique<re2::RE2>(re2::StringPiece(narrowed.data(), narrowed.size()), Options());
    // A narrowed form that does not compile is a fault of the rewriting,
    // not of the pattern: the full program stands in.
    if (re->ok()) c->narrow = std::move(re);
  });
  return cc.narrow.get();
}

}  // namespace

const Regex::Compiled* Regex::get() const {
  if (c_ && c_->deferred) {
    c_->info_once.Call([c = const_cast<Compiled*>(c_.get())] {
      const re2::RE2* narrow = NarrowProgram(*c);
      TakeGroups(*c, narrow ? *narrow : FullProgram(*c));
    });
  }
  return c_.get();
}

const re2::RE2& Regex::ProgramFor(std::string_view text) const {
  const Compiled& c = *get();
  if (c.full_ready.load(std::memory_order_acquire)) return *c.re;
  const re2::RE2* narrow = NarrowProgram(c);
  return narrow && WithinRepertoire(text) ? *narrow : FullProgram(c);
}

const std::string& Regex::pattern() const {
  static const std::string empty;
  return c_ ? c_->pattern : empty;
}

int Regex::NumGroups() const { return c_ ? get()->groups : 0; }

const std::vector<std::string>& Regex::GroupNames() const {
  return c_ ? get()->names : NoNames();
}

int Regex::GroupIndex(std::string_view name) const {
  if (!c_) return -1;
  const Compiled* c = get();
  auto it = c->by_name.find(name);
  return it == c->by_name.end() ? -1 : it->second;
}

bool Regex::Search(std::string_view text, size_t pos, ByteSpan* spans, int n) const {
  if (!c_ || pos > text.size()) return false;
  text = Stored(text);
  return Search(ProgramFor(text.substr(pos)), text, pos, spans, n);
}

bool Regex::Search(const re2::RE2& re, std::string_view text, size_t pos, ByteSpan* spans,
                   int n) const {
  // Most patterns have a few groups; find-all calls this once per match.
  re2::StringPiece small[8];
  std::vector<re2::StringPiece> large;
  re2::StringPiece* sub = small;
  if (n > 8) {
    large.resize(n);
    sub = large.data();
  }
  if (!re.Match(re2::StringPiece(text.data(), text.size()), pos, text.size(),
                re2::RE2::UNANCHORED, sub, n)) {
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (sub[i].data() == nullptr) {
      spans[i] = ByteSpan{};
    } else {
      size_t start = static_cast<size_t>(sub[i].data() - text.data());
      spans[i] = ByteSpan{start, start + sub[i].size()};
    }
  }
  return true;
}

bool Regex::Match(std::string_view text) const {
  if (!c_) return false;
  text = Stored(text);
  return ProgramFor(text).Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
                       re2::RE2::UNANCHORED, nullptr, 0);
}

std::optional<ByteSpan> Regex::Find(std::string_view text, size_t pos) const {
  ByteSpan m;
  if (!Search(text, pos, &m, 1)) return std::nullopt;
  return m;
}

std::optional<std::vector<ByteSpan>> Regex::FindSubmatch(std::string_view text,
                                                         size_t pos) const {
  std::vector<ByteSpan> m(NumGroups() + 1);
  if (!Search(text, pos, m.data(), static_cast<int>(m.size()))) return std::nullopt;
  return m;
}

Regex::Searcher::Searcher(const Regex& re, std::string_view text)
    : re_(&re), text_(Stored(text)), program_(re.c_ ? &re.ProgramFor(text_) : nullptr) {}

std::optional<std::vector<ByteSpan>> Regex::Searcher::FindSubmatch(size_t pos) const {
  if (program_ == nullptr || pos > text_.size()) return std::nullopt;
  std::vector<ByteSpan> m(re_->NumGroups() + 1);
  if (!re_->Search(*program_, text_, pos, m.data(), static_cast<int>(m.size()))) return std::nullopt;
  return m;
}

bool Regex::Searcher::MatchFrom(size_t pos) const {
  if (program_ == nullptr || pos > text_.size()) return false;
  // The program serves the whole text, so it serves any part of it.
  const std::string_view from = text_.substr(pos);
  return program_->Match(re2::StringPiece(from.data(), from.size()), 0, from.size(), re2::RE2::UNANCHORED,
                         nullptr, 0);
}

std::vector<ByteSpan> Regex::FindAllFlat(std::string_view text, int n) const {
  std::vector<ByteSpan> out;
  if (!c_) return out;
  text = Stored(text);
  // The program is chosen once for the whole text, not per match.
  const re2::RE2& re = ProgramFor(text);
  std::vector<ByteSpan> m(n);
  size_t pos = 0;
  size_t prev_end = ByteSpan::kNone;
  while (pos <= text.size()) {
    if (!Search(re, text, pos, m.data(), n)) break;
    bool accept = true;
    if (m[0].end == pos) {
      // An empty match at pos. Right after a previous match it would only
      // repeat that match's end, so it is dropped.
      if (m[0].start == prev_end) accept = false;
      pos += pos < text.size() ? utf8::DecodeAt(text, pos).size : 1;
    } else {
      pos = m[0].end;
    }
    prev_end = m[0].end;
    if (accept) out.insert(out.end(), m.begin(), m.end());
  }
  return out;
}

std::vector<ByteSpan> Regex::FindAll(std::string_view text) const {
  return FindAllFlat(text, 1);
}

std::vector<std::vector<ByteSpan>> Regex::FindAllSubmatch(std::string_view text) const {
  size_t n = NumGroups() + 1;
  std::vector<ByteSpan> flat = FindAllFlat(text, static_cast<int>(n));
  std::vector<std::vector<ByteSpan>> out;
  out.reserve(flat.size() / n);
  for (size_t i = 0; i < flat.size(); i += n) {
    out.emplace_back(flat.begin() + i, flat.begin() + i + n);
  }
  return out;
}

void Regex::ExpandTo(std::string& out, std::string_view tmpl, std::string_view text,
                     std::span<const ByteSpan> groups) const {
  size_t i = 0;
  while (i < tmpl.size()) {
    size_t dollar = tmpl.find('$', i);
    if (dollar == std::string_view::npos) {
      out.append(tmpl.substr(i));
      return;
    }
    out.append(tmpl.substr(i, dollar - i));
    i = dollar + 1;
    if (i < tmpl.size() && tmpl[i] == '$') {
      out.push_back('$');
      ++i;
      continue;
    }
    bool brace = i < tmpl.size() && tmpl[i] == '{';
    size_t name_start = brace ? i + 1 : i;
    size_t name_end = name_start;
    while (name_end < tmpl.size()) {
      utf8::Decoded d = utf8::DecodeAt(tmpl, name_end);
      if (!IsNameRune(d)) break;
      name_end += d.size;
    }
    size_t next = name_end;
    bool ok = name_end > name_start;
    if (ok && brace) {
      ok = name_end < tmpl.size() && tmpl[name_end] == '}';
      next = name_end + 1;
    }
    if (!ok) {
      // Not a reference: the "$" stands for itself and what follows it is
      // copied as ordinary template text.
      out.push_back('$');
      continue;
    }
    std::string_view name = tmpl.substr(name_start, name_end - name_start);
    int index = GroupNumber(name);
    if (index == -1) index = GroupIndex(name);
    if (index >= 0 && static_cast<size_t>(index) < groups.size() &&
        groups[index].matched() && groups[index].end <= text.size()) {
      out.append(text.substr(groups[index].start, groups[index].size()));
    }
    i = next;
  }
}

std::string Regex::Expand(std::string_view tmpl, std::string_view text,
                          std::span<const ByteSpan> groups) const {
  std::string out;
  ExpandTo(out, tmpl, text, groups);
  return out;
}

std::string Regex::ReplaceAll(std::string_view text, std::string_view tmpl) const {
  size_t n = NumGroups() + 1;
  std::vector<ByteSpan> flat = FindAllFlat(text, static_cast<int>(n));
  std::string out;
  out.reserve(text.size());
  size_t last = 0;
  for (size_t i = 0; i < flat.size(); i += n) {
    out.append(text.substr(last, flat[i].start - last));
    ExpandTo(out, tmpl, text, std::span<const ByteSpan>(flat.data() + i, n));
    last = flat[i].end;
  }
  out.append(text.substr(last));
  return out;
}

std::string QuoteMeta(std::string_view text) {
  static constexpr std::string_view kMeta = "\\.+*?()|[]{}^$";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    if (kMeta.find(ch) != std::string_view::npos) out.push_back('\\');
    out.push_back(ch);
  }
  return out;
}

}  // namespace base
