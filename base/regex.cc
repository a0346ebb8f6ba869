#include "base/regex.h"

#include <re2/re2.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace base {

struct Regex::Compiled {
  std::string pattern;
  std::unique_ptr<re2::RE2> re;
  int groups = 0;
  std::vector<std::string> names;                  // by group number
  std::map<std::string, int, std::less<>> by_name;
  // A deferred pattern: the fields above but `pattern` are filled under
  // `once`, on first use.
  bool deferred = false;
  mutable std::once_flag once;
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

// Compiles c.pattern into c; the error message when it does not compile.
std::optional<std::string> Build(Regex::Compiled& c) {
  c.re = std::make_unique<re2::RE2>(re2::StringPiece(c.pattern.data(), c.pattern.size()), Options());
  if (!c.re->ok()) return CompileMessage(*c.re);
  c.groups = c.re->NumberOfCapturingGroups();
  c.names.assign(c.groups + 1, std::string());
  for (const auto& [name, index] : c.re->NamedCapturingGroups()) {
    c.names[index] = name;
    c.by_name.emplace(name, index);
  }
  return std::nullopt;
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

const Regex::Compiled* Regex::get() const {
  if (c_ && c_->deferred) {
    std::call_once(c_->once, [c = const_cast<Compiled*>(c_.get())] {
      if (std::optional<std::string> err = Build(*c)) StopOnBuiltIn(c->pattern, *err);
    });
  }
  return c_.get();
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
  get();
  text = Stored(text);
  // Most patterns have a few groups; find-all calls this once per match.
  re2::StringPiece small[8];
  std::vector<re2::StringPiece> large;
  re2::StringPiece* sub = small;
  if (n > 8) {
    large.resize(n);
    sub = large.data();
  }
  if (!c_->re->Match(re2::StringPiece(text.data(), text.size()), pos, text.size(),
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
  get();
  text = Stored(text);
  return c_->re->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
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

std::vector<ByteSpan> Regex::FindAllFlat(std::string_view text, int n) const {
  std::vector<ByteSpan> out;
  if (!c_) return out;
  std::vector<ByteSpan> m(n);
  size_t pos = 0;
  size_t prev_end = ByteSpan::kNone;
  while (pos <= text.size()) {
    if (!Search(text, pos, m.data(), n)) break;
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
