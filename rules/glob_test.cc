#include "rules/glob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "rules/profile.h"

// Counts every allocation of this test program, so that a test can show a
// call allocates nothing.
static std::atomic<long> allocations{0};

// The whole family is replaced: the tests of this component share one
// program, and a form left to the runtime would free what another form of
// this family allocated (or the reverse).
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace rules {
namespace {

// The plain definition, by backtracking over decoded code points:
// exponential in the worst case, so only for short inputs.
struct reference {
  std::u32string p, t;

  bool classChar(size_t& i, char32_t& out) const {
    if (i >= p.size() || p[i] == U'-' || p[i] == U']') return false;
    if (p[i] == U'\\' && ++i >= p.size()) return false;
    out = p[i++];
    return true;
  }

  // The class after "[" at i: its end, and whether it holds r.
  bool parseClass(size_t& i, char32_t r, bool& holds) const {
    bool neg = false;
    if (i < p.size() && p[i] == U'^') {
      neg = true;
      ++i;
    }
    bool in = false;
    for (int items = 0;; ++items) {
      if (items > 0 && i < p.size() && p[i] == U']') {
        ++i;
        holds = in != neg;
        return true;
      }
      char32_t lo, hi;
      if (!classChar(i, lo)) return false;
      hi = lo;
      if (i < p.size() && p[i] == U'-') {
        ++i;
        if (!classChar(i, hi)) return false;
      }
      in = in || (lo <= r && r <= hi);
    }
  }

  bool valid() const {
    for (size_t i = 0; i < p.size();) {
      bool h;
      if (p[i] == U'[') {
        ++i;
        if (!parseClass(i, 0, h)) return false;
      } else if (p[i] == U'\\') {
        if (i + 1 >= p.size()) return false;
        i += 2;
      } else {
        ++i;
      }
    }
    return true;
  }

  bool match(size_t pi, size_t ti) const {
    if (pi == p.size()) return ti == t.size();
    if (p[pi] == U'*') return match(pi + 1, ti) || (ti < t.size() && t[ti] != U'/' && match(pi, ti + 1));
    if (ti == t.size()) return false;
    if (p[pi] == U'?') return t[ti] != U'/' && match(pi + 1, ti + 1);
    if (p[pi] == U'[') {
      size_t i = pi + 1;
      bool h = false;
      parseClass(i, t[ti], h);
      return t[ti] != U'/' && h && match(i, ti + 1);
    }
    if (p[pi] == U'\\') return p[pi + 1] == t[ti] && match(pi + 2, ti + 1);
    return p[pi] == t[ti] && match(pi + 1, ti + 1);
  }
};

bool referenceMatch(const std::string& pattern, const std::string& name, bool& ok) {
  reference r{base::utf8::Decode(pattern), base::utf8::Decode(name)};
  ok = r.valid();
  return ok && r.match(0, 0);
}

TEST(GlobMatchTest, Table) {
  struct row {
    std::string pattern, name;
    bool want, ok;
  };
  const row rows[] = {
      {"tovrel.caps.*", "tovrel.caps.x", true, true},
      {"tovrel.caps.*", "tovrel.caps", false, true},
      {"*", "", true, true},
      {"*", "a/b", false, true},
      {"*/*", "a/b", true, true},
      {"a\\/b", "a/b", true, true},  // a quoted "/" still separates
      {"a[/]b", "a/b", false, true},  // a class never takes "/"
      {"a?b", "a/b", false, true},
      {"?", "\u00e9", true, true},  // one code point, two bytes
      {"[\u00e0-\u00ff]", "\u00e9", true, true},
      {"[^\u00e0-\u00ff]", "\u00e9", false, true},
      {"[a-c-e]", "-", false, false},  // "-" may not start an item
      {"[\\-]", "-", true, true},
      {"[\\]]", "]", true, true},
      {"[a-]", "a", false, false},
      {"[^]", "^", false, false},
      {"[z-a]", "m", false, true},  // a reversed range holds nothing
      {"]^-", "]^-", true, true},   // outside a class these stand for themselves
      {"\\*", "*", true, true},
      {"\\*", "a", false, true},
      {"a\\", "a\\", false, false},
      {"a*b*c", "abxbyc", true, true},
      {"a*b*c", "abxbyd", false, true},
      {"*ab", "aab", true, true},  // the star must give back what it took
      {"x/*", "x/", true, true},
      {"x/", "x", false, true},
      {"x", "x/", false, true},
      {"\xff", "\xfe", true, true},  // ill-formed bytes read as U+FFFD
      {"[", "x", false, false},      // malformed after a would-be match
      {"x[", "x[", false, false},
  };
  for (const row& r : rows) {
    bool ok = !r.ok;
    EXPECT_EQ(globMatch(r.pattern, r.name, ok), r.want) << r.pattern << " " << r.name;
    EXPECT_EQ(ok, r.ok) << r.pattern;
    EXPECT_EQ(globValid(r.pattern), r.ok) << r.pattern;
  }
}

// Thousands of random short patterns and names, over an alphabet dense in
// the characters that mean something, agree with the reference.
TEST(GlobMatchTest, AgreesWithTheReference) {
  const std::vector<std::string> patternParts = {"a", "b", "/", "*", "*", "?", "[", "]", "^", "-",
                                                 "\\", "\u00e9", "\xff", "[a-b]", "[^a]", "\\*"};
  const std::vector<std::string> nameParts = {"a", "b", "/", "-", "]", "^", "*", "\u00e9", "\xff", "\\"};
  std::mt19937 rng(12);
  int matched = 0, malformed = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string p, t;
    for (int k = std::uniform_int_distribution<int>(0, 7)(rng); k > 0; --k) {
      p += patternParts[std::uniform_int_distribution<size_t>(0, patternParts.size() - 1)(rng)];
    }
    for (int k = std::uniform_int_distribution<int>(0, 6)(rng); k > 0; --k) {
      t += nameParts[std::uniform_int_distribution<size_t>(0, nameParts.size() - 1)(rng)];
    }
    bool ok = false, wantOK = false;
    const bool got = globMatch(p, t, ok);
    const bool want = referenceMatch(p, t, wantOK);
    ASSERT_EQ(got, want) << "pattern " << p << " name " << t;
    ASSERT_EQ(ok, wantOK) << "pattern " << p;
    matched += got;
    malformed += !ok;
  }
  // The alphabet is meant to give both answers often.
  EXPECT_GT(matched, 500);
  EXPECT_GT(malformed, 1000);
}

// Names made to match random patterns: the reference's random names rarely
// match a pattern with several literals, so here the name is built from
// the pattern and then perturbed.
TEST(GlobMatchTest, AgreesOnNamesBuiltFromThePattern) {
  const std::vector<std::string> parts = {"a", "b", ".", "/", "*", "?", "[ab]", "[^b]", "\\?"};
  std::mt19937 rng(7);
  for (int n = 0; n < 5000; ++n) {
    std::string p, t;
    for (int k = std::uniform_int_distribution<int>(1, 8)(rng); k > 0; --k) {
      const std::string& part = parts[std::uniform_int_distribution<size_t>(0, parts.size() - 1)(rng)];
      p += part;
      if (part == "*") {
        for (int s = std::uniform_int_distribution<int>(0, 3)(rng); s > 0; --s) t += "ab."[rng() % 3];
      } else if (part == "?" || part == "[ab]" || part == "[^b]") {
        t += "ab"[rng() % 2];
      } else if (part == "\\?") {
        t += "?";
      } else {
        t += part;
      }
    }
    if (rng() % 3 == 0 && !t.empty()) t[rng() % t.size()] = "ab./"[rng() % 4];
    bool ok = false, wantOK = false;
    ASSERT_EQ(globMatch(p, t, ok), referenceMatch(p, t, wantOK)) << "pattern " << p << " name " << t;
    ASSERT_EQ(ok, wantOK);
  }
}

// Inputs that once overflowed the stack or ran for minutes: each now
// answers (speed is measured in bench/, not here).
TEST(GlobMatchTest, HostilePatterns) {
  const std::string stars(130000, '*');
  bool ok = false;
  EXPECT_TRUE(globMatch(stars, "tovrel.caps.x", ok));
  EXPECT_TRUE(ok);
  EXPECT_FALSE(globMatch(stars + "y", "tovrel.caps.x", ok));
  EXPECT_FALSE(globMatch(stars, "tovrel/caps", ok));
  EXPECT_TRUE(globMatch(std::string(1000000, '*') + "x", std::string(5000, 'a') + "x", ok));

  std::string alternating;  // "a*a*...*b": each star may resume many times
  for (int i = 0; i < 50000; ++i) alternating += "a*";
  alternating += "b";
  EXPECT_FALSE(globMatch(alternating, std::string(200, 'a'), ok));
  EXPECT_TRUE(globMatch(alternating, std::string(60000, 'a') + "b", ok));

  std::string classes;  // a long pattern that is malformed only at its end
  for (int i = 0; i < 100000; ++i) classes += "[a-z]";
  classes += "[";
  EXPECT_FALSE(globMatch(classes, "x", ok));
  EXPECT_FALSE(ok);
}

TEST(GlobMatchTest, AllocatesNothing) {
  const std::string pattern = "tovrel.[a-z]*.*\u00e9?" + std::string(1000, '*') + "\\*";
  const std::string name = "tovrel.caps.consistency\u00e9x*";
  bool ok = false;
  const long before = allocations.load();
  const bool got = globMatch(pattern, name, ok);
  const long after = allocations.load();
  EXPECT_TRUE(got);
  EXPECT_EQ(after, before);
}

TEST(GlobMatchTest, ProfileWithManyKeys) {
  Profile p;
  for (int i = 0; i < 100000; ++i) p.Rules["tovrel.k" + std::to_string(i) + ".*"] = i % 2 == 0;
  p.Rules["cmos." + std::string(4000, '*')] = false;
  EXPECT_TRUE(p.Enabled("tovrel.k42.x"));
  EXPECT_FALSE(p.Enabled("tovrel.k43.x"));
  EXPECT_FALSE(p.Enabled("cmos.other"));  // only the key of stars matches
  EXPECT_TRUE(p.Enabled("other"));
}

TEST(CheckPatternLengthTest, RefusesOverTheLimit) {
  EXPECT_FALSE(checkPatternLength("--off entry", std::string(kMaxPatternLength, '*')));
  // Counted in code points: 4,096 two-byte characters are within it.
  std::string accents;
  for (size_t i = 0; i < kMaxPatternLength; ++i) accents += "\u00e9";
  EXPECT_FALSE(checkPatternLength("--off entry", accents));
  base::Error e = checkPatternLength("--off entry", std::string(130000, '*'));
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "--off entry of 130000 characters is longer than the limit of 4096 characters");
}

// Keys this long need YAML's explicit "? key" form.
TEST(CheckPatternLengthTest, ProfileKeyOverTheLimit) {
  base::Result<Profile> p = ParseProfile("name: x\nrules:\n  a: true\n  ? \"" + std::string(100000, '*') + "\"\n  : false\n");
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error().message(),
            "parsing profile: yaml: line 4: rule key of 100000 characters is longer than the limit of 4096 "
            "characters");
  base::Result<Profile> q = ParseProfile("rules:\n  ? \"" + std::string(4096, '*') + "\"\n  : false\n");
  ASSERT_TRUE(q.ok()) << q.error().message();
  EXPECT_FALSE(q->Enabled("tovrel.x"));
}

}  // namespace
}  // namespace rules
