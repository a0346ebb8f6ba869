// Test helpers for the rule-file kinds: a rule built from the YAML of its
// own keys through the loader's parser and compileRule, run over a chapter
// of editable "P" paragraphs, its findings described one per line.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/regex.h"
#include "chapter/chapter.h"
#include "chapter/testing.h"
#include "rules/internal/kinds.h"
#include "rules/internal/rulefile.h"
#include "rules/rule.h"

namespace kindtest {

// `head` holds the keys every test rule shares (id, type, message, ...).
inline base::Result<std::unique_ptr<rules::Rule>> build(const std::string& head,
                                                       const std::string& body) {
  base::Result<rules::ruleFile> f = rules::parseRuleFile(head + body);
  if (!f.ok()) return f.error();
  return rules::compileRule(*f);
}

// "pid [start,end) message", and " fix find=>replace" when there is a fix,
// " suggest find=>replace" when there is a suggestion.
inline std::string describe(const rules::Diagnostic& d) {
  std::string s = base::Sprintf("%d [%d,%d) %s", d.Pid, d.Span.Start, d.Span.End, d.Message);
  if (d.Fix) s += " fix " + d.Fix->Find + "=>" + d.Fix->Replace;
  if (d.Suggest) s += " suggest " + d.Suggest->Find + "=>" + d.Suggest->Replace;
  return s;
}

inline std::vector<std::string> run(const std::string& head, const std::string& body,
                                    const std::vector<std::string>& texts) {
  base::Result<std::unique_ptr<rules::Rule>> r = build(head, body);
  EXPECT_TRUE(r.ok()) << r.error().message();
  if (!r.ok()) return {"build failed"};
  std::vector<std::string> out;
  for (const rules::Diagnostic& d : (*r)->Check(chapter::testchapter::Prose(texts))) {
    out.push_back(describe(d));
  }
  return out;
}

// A kind's test rules: `head` holds the keys they all share.
struct Kind {
  std::string head;

  base::Result<std::unique_ptr<rules::Rule>> build(const std::string& body) const {
    return kindtest::build(head, body);
  }
  std::vector<std::string> run(const std::string& body, const std::vector<std::string>& texts) const {
    return kindtest::run(head, body, texts);
  }
};

// One row of a findings table: a rule body, the paragraph texts, and the
// findings described one per line.
struct Case {
  const char* name;
  std::string body;
  std::vector<std::string> texts;
  std::vector<std::string> want;
};

// One to six of `pieces` strung together, drawn by the fixed-seed
// generator `seed` advances.
template <size_t N>
inline std::string piecesText(unsigned& seed, const char* const (&pieces)[N]) {
  std::string text;
  seed = seed * 1103515245u + 12345u;
  const int n = 1 + static_cast<int>((seed >> 16) % 6);
  for (int k = 0; k < n; ++k) {
    seed = seed * 1103515245u + 12345u;
    text += pieces[(seed >> 16) % N];
  }
  return text;
}

// For each pattern, in both cases: the hint read from it never skips a
// text the pattern matches, over 4,000 texts of one to six `pieces` drawn
// from a fixed-seed generator.
template <size_t N>
inline void expectHintsNeverSkipAMatch(const std::vector<std::string>& patterns, const char* const (&pieces)[N],
                                       unsigned seed) {
  for (const std::string& pattern : patterns) {
    for (bool ignoreCase : {false, true}) {
      const rules::literalHint hint = rules::literalHint::ofPattern(pattern, ignoreCase);
      const base::Regex re = base::Regex::MustCompile(rules::withCase(ignoreCase, pattern));
      for (int round = 0; round < 4000; ++round) {
        const std::string text = piecesText(seed, pieces);
        if (hint.mayMatch(text)) continue;
        ASSERT_FALSE(re.Match(text)) << pattern << (ignoreCase ? " (?i)" : "") << " skipped " << text;
      }
    }
  }
}

}  // namespace kindtest
