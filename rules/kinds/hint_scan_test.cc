// Over a long chapter a run answers every hint from one pass per paragraph;
// a rule must find there exactly what it finds searching on its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/regex.h"
#include "chapter/testing.h"
#include "rules/internal/kinds.h"
#include "rules/internal/kindtest.h"
#include "rules/set.h"

namespace rules {
namespace {

// Hands on the findings of the rule it wraps, keeping a copy of what the
// rule found inside the run.
class recording : public Rule {
 public:
  explicit recording(std::unique_ptr<Rule> r) : r_(std::move(r)) {}
  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override {
    seen = r_->Check(ch);
    return seen;
  }
  std::string ID() const override { return r_->ID(); }
  rules::Meta Meta() const override { return r_->Meta(); }

  const Rule& inner() const { return *r_; }
  mutable std::vector<Diagnostic> seen;

 private:
  std::unique_ptr<Rule> r_;
};

// Paragraphs made of pieces that the entries below hold, miss by one
// letter, or hold only in another case or with a look-alike letter, until
// the chapter is long enough for the shared pass.
chapter::Chapter longChapter() {
  const char* const pieces[] = {
      "such as", "Such As", "SUCH AS", "such  as", "can't", "can\u2019t", "cant", "Kubernetes",
      "\u212Aubernetes", "kubernetes", "a\u017Fk", "ask", "ASK", "e.g.", "e.g.,", "eg", "We", "we",
      "us", "Us", "our", "Our", "ours", "OUR", "json", "Json", "JSON", ".json", "data.json",
      "caf\u00e9", "CAF\u00c9", "na\u00efve", "the data is", "The data is", "click on", "Click on",
      "in order to", "due to the fact that", "KISS", "kiss", "abab", "ababc", "x", " ", ", ", ".",
      "\u201cquoted\u201d", "(ab)", "keys", "Keys", "Stra\u00dfe", "1 thing", "3 items"};
  std::vector<std::string> texts;
  unsigned seed = 7;
  size_t total = 0;
  while (total < (64 << 10)) {
    std::string t;
    seed = seed * 1103515245u + 12345u;
    const int n = 1 + static_cast<int>((seed >> 16) % 12);
    for (int k = 0; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      if (k) t += ' ';
      t += pieces[(seed >> 16) % std::size(pieces)];
    }
    total += t.size();
    texts.push_back(std::move(t));
  }
  return chapter::testchapter::Prose(texts);
}

const std::string kHead =
    "id: tovrel.test.hints\nmessage: Look.\nstyleRef: \"house 1\"\ndocs: Test.\nseverity: warning\n";

TEST(HintScan, ARunFindsWhatEachRuleFindsAlone) {
  struct row {
    const char* name;
    std::string body;
  };
  const std::vector<row> rows = {
      {"existence, folded", "type: existence\nignorecase: true\ntokens:\n  - such as\n  - can't\n  - kubernetes\n"
                            "  - ask\n  - kiss\n  - caf\u00e9\n  - e\\.g\\.,?\n"},
      {"existence, exact", "type: existence\ntokens:\n  - Such As\n  - can't\n  - Kubernetes\n  - ASK\n"
                           "  - na\u00efve\n  - Stra\u00dfe\n  - e\\.g\\.\n"},
      {"substitution", "type: substitution\nignorecase: true\nswap:\n  such as: like\n  ask: query\n"
                       "  \"in order to\": to\n  \"\\\\bdue to the fact that\\\\b\": because\n"},
      {"consistency", "type: consistency\neither:\n  - [Kubernetes, kubernetes]\n  - [KISS, kiss]\n"},
      {"rewrite", "type: rewrite\nrewrites:\n  - pattern: \\b([Ww]e|[Uu]s)\\b\n    replacement: you\n"
                  "  - pattern: \\b([Oo]ur)\\b\n    replacement: your\n"
                  "  - pattern: ([./\\\\-])?\\b([Jj]son)\\b(\\.\\w|/)?\n    replacement: JSON\n    group: 2\n"
                  "  - pattern: (?:ab)+c\n    replacement: c\n"
                  "  - pattern: (?P<k>[Kk]ey)s\n    replacement: $k\n"
                  "  - pattern: \\b(click on)\\b\n    replacement: select\n"
                  "  - pattern: ([1-9])\\s+([a-z]+)\n    replacement: n\n"},
      {"regex", "type: regex\npattern: \\b[Tt]he (?:data|datum) is\\b\n"},
  };
  const chapter::Chapter ch = longChapter();
  for (const row& r : rows) {
    base::Result<std::unique_ptr<Rule>> built = kindtest::build(kHead, r.body);
    ASSERT_TRUE(built.ok()) << r.name << ": " << built.error().message();
    auto rec = std::make_unique<recording>(std::move(built).value());
    recording* seen = rec.get();
    std::vector<std::unique_ptr<Rule>> rs;
    rs.push_back(std::move(rec));
    Set set(std::move(rs), Profile{});
    set.Run(ch);
    const std::vector<Diagnostic> alone = seen->inner().Check(ch);  // outside any run
    EXPECT_FALSE(alone.empty()) << r.name;
    ASSERT_EQ(seen->seen.size(), alone.size()) << r.name;
    for (size_t i = 0; i < alone.size(); ++i) {
      ASSERT_EQ(kindtest::describe(seen->seen[i]), kindtest::describe(alone[i])) << r.name;
    }
  }
}

// The pieces of a regular expression that its hint reads: required groups
// opened up and one-letter classes in both cases, never skipping a text
// the pattern matches.
TEST(HintScan, GroupAndLetterClassHintsNeverSkipAMatch) {
  const std::vector<std::string> patterns = {
      "\\b([Oo]ur)\\b", "([./\\\\-])?\\b([Jj]son)\\b(\\.\\w|/)?", "(?:ab)+c", "(?:ab){2}c", "(ab)?cd",
      "(?P<k>[Kk]ey)s", "\\b([Ww]e|[Uu]s)\\b", "x(ab)*y", "(a(b)c)d", "[Ss]tra\u00dfe", "(?:ab){0,2}cd",
      "\\be\\.g\\.,?", "([Kk])iss", "[Aa]?sk", "ab|cd", "x(ab|cd)y", "(ab|cd)?ef", "(?:our|we)s",
      "\\b(?:key|ask)s?\\b|kiss", "(ab|c)d", "ab|(?i)cd|ef", "(?P<x>ab|cd)+", "j(?:son|pg){0,2}x",
      // Classes of a whole alphabet read as their letters.
      "\\b([A-Z])\\.([A-Z])\\. ([A-Z][a-z]{2,})", "[A-Z]\\.[a-z]", "(?i)[a-z]\\.[a-z]s", "[a-z][A-Z]{2}",
  };
  const char* const pieces[] = {"our", "Our", "OUR", "json", "Json", "JSON", ".", "/", "-", "ab", "abab", "ef",
                                "EF", "cd", "CD", "jpg", "son", "j", "ws", "we", "WE", "s", "keys", "KISS",
                                "c", "cd", "key", "Key", "\u212Aey", "s", "we", "We", "us", "x", "y", "abc",
                                "d", "Stra\u00dfe", "stra\u00dfe", "e.g.", ",", "kiss", "Kiss", "\u212Aiss",
                                "a\u017Fk", "ask", "Ask", " ", "R.P.", "R", "P.", "Feynman", "r.p.", "e.s",
                                "E.S"};
  kindtest::expectHintsNeverSkipAMatch(patterns, pieces, 5u);
  // What each reads.
  EXPECT_TRUE(literalHint::ofPattern("\\b([Oo]ur)\\b", false).mayMatch("OUR"));
  EXPECT_FALSE(literalHint::ofPattern("\\b([Oo]ur)\\b", false).mayMatch("out"));
  EXPECT_FALSE(literalHint::ofPattern("([./\\\\-])?\\b([Jj]son)\\b(\\.\\w|/)?", false).mayMatch("a yaml file"));
  EXPECT_FALSE(literalHint::ofPattern("(?:ab)+c", false).mayMatch("a b c"));
  EXPECT_FALSE(literalHint::ofPattern("\\b([Ww]e|[Uu]s)\\b", false).any());  // alternatives: none
  EXPECT_FALSE(literalHint::forEntry("e\\.g\\.,?", false).mayMatch("eg"));
  EXPECT_TRUE(literalHint::forEntry("such as", true).mayMatch("SUCH AS"));
  // Initials need a capital before a full stop, not just the stop.
  const requiredLiterals initials = readRequiredLiterals("\\b([A-Z])\\.([A-Z])\\. ([A-Z][a-z]{2,})", false);
  EXPECT_FALSE(initials.literals.empty());
  for (const std::string& l : initials.literals) {
    const size_t dot = l.find('.');
    EXPECT_TRUE(dot != std::string::npos && dot > 0 && l[dot - 1] >= 'A' && l[dot - 1] <= 'Z') << l;
  }
}

// A folded hint searching a text on its own screens many starts at once;
// it must agree with a plain search of the lower-cased text wherever the
// literal falls, across every length of text and block boundary.
TEST(HintScan, AFoldedSearchFindsTheLiteralAnywhere) {
  const std::vector<std::string> literals = {"a", "ab", "b a", "e.g.", "abba", "[x]", "aaaaaaaaaaaaaaaaab"};
  const std::string alphabet = "aAbB .eEgG[]xX";
  unsigned seed = 7;
  auto lower = [](std::string t) {
    for (char& c : t) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return t;
  };
  for (const std::string& lit : literals) {
    const literalHint hint = literalHint::ofLiteral(lit, true);
    for (size_t n = 0; n < 70; ++n) {
      for (int round = 0; round < 20; ++round) {
        std::string text;
        for (size_t i = 0; i < n; ++i) {
          seed = seed * 1103515245u + 12345u;
          text += alphabet[(seed >> 16) % alphabet.size()];
        }
        if (round % 2 == 1 && n >= lit.size()) {  // plant it, in mixed case
          seed = seed * 1103515245u + 12345u;
          const size_t at = (seed >> 16) % (n - lit.size() + 1);
          for (size_t k = 0; k < lit.size(); ++k) {
            const char c = lit[k];
            text[at + k] = (k % 2 && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
          }
        }
        const bool want = lower(text).find(lit) != std::string::npos;
        ASSERT_EQ(hint.mayMatch(text), want) << "literal \"" << lit << "\" in \"" << text << "\"";
      }
    }
  }
}

}  // namespace
}  // namespace rules
