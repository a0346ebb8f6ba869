// The built-in rule files through the real loader: every file loads as the
// house style defines it, and every autofix rule changes the text it should
// and leaves ordinary prose alone.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/regex.h"
#include "base/utf8.h"
#include "chapter/testing.h"
#include "rules/internal/codedtest.h"
#include "rules/internal/registry.h"
#include "rules/internal/rulefile.h"
#include "rules/load.h"
#include "styles/styles.h"

namespace rules {
namespace {

#include "rules/builtin_table_test.inc"

// One rule compiled straight from its built-in file.
std::unique_ptr<Rule> builtinRule(const std::string& id) {
  std::string folder = id.substr(0, id.find('.'));
  std::optional<std::string_view> bytes = styles::FS().Read(folder + "/" + fileNameFor(id));
  if (!bytes) return nullptr;
  base::Result<ruleFile> f = parseRuleFile(*bytes);
  if (!f.ok()) return nullptr;
  base::Result<std::unique_ptr<Rule>> r = compileRule(*f);
  if (!r.ok()) return nullptr;
  return std::move(r).value();
}

TEST(BuiltinTest, EveryFileLoadsAsDefined) {
  Profile all;  // no keys: every rule on
  base::Result<Set> s = Load(all);
  ASSERT_TRUE(s.ok()) << s.error().message();
  std::set<std::string> coded;
  for (const codedRow& row : codedRows()) coded.insert(std::string(row.id));
  std::map<std::string, Meta> files;
  for (const auto& r : s->Rules()) {
    if (!coded.count(r->ID())) files.emplace(r->ID(), r->Meta());
  }
  EXPECT_EQ(files.size(), std::size(kBuiltinRules));
  for (const BuiltinRuleRow& row : kBuiltinRules) {
    auto it = files.find(row.id);
    ASSERT_NE(it, files.end()) << row.id;
    const Meta& m = it->second;
    EXPECT_EQ(m.Type, row.type) << row.id;
    EXPECT_EQ(m.Severity, row.severity) << row.id;
    EXPECT_EQ(m.Scope, row.scope) << row.id;
    EXPECT_EQ(m.Autofix, row.autofix) << row.id;
    EXPECT_FALSE(m.Message.empty()) << row.id;
    EXPECT_FALSE(m.Docs.empty()) << row.id;
  }
}

// Applies every fix of `ds` to `text`, right to left; each fix's Find must
// be the text under its span.
std::string applyFixes(const std::string& text, const std::vector<Diagnostic>& ds) {
  std::u32string runes = base::utf8::Decode(text);
  std::vector<const Diagnostic*> fixes;
  for (const Diagnostic& d : ds) {
    if (d.Fix) fixes.push_back(&d);
  }
  std::sort(fixes.begin(), fixes.end(),
            [](const Diagnostic* a, const Diagnostic* b) { return a->Span.Start > b->Span.Start; });
  int64_t limit = static_cast<int64_t>(runes.size());
  for (const Diagnostic* d : fixes) {
    EXPECT_LE(d->Span.End, limit) << "overlapping fixes in: " << text;
    std::u32string under = runes.substr(static_cast<size_t>(d->Span.Start), static_cast<size_t>(d->Span.Len()));
    EXPECT_EQ(base::utf8::Encode(under), d->Fix->Find) << d->RuleID;
    runes.replace(static_cast<size_t>(d->Span.Start), static_cast<size_t>(d->Span.Len()),
                  base::utf8::Decode(d->Fix->Replace));
    limit = d->Span.Start;
  }
  return base::utf8::Encode(runes);
}

TEST(BuiltinTest, AutofixRulesChangeWhatTheyShould) {
  std::map<std::string, std::pair<int, int>> seen;  // id -> (changing, unchanged) cases
  for (const AutofixCase& c : kAutofixCases) {
    std::unique_ptr<Rule> r = builtinRule(c.id);
    ASSERT_NE(r, nullptr) << c.id;
    EXPECT_TRUE(r->Meta().Autofix) << c.id;
    std::vector<std::unique_ptr<Rule>> one;
    one.push_back(std::move(r));
    Set s(std::move(one), DefaultProfile());
    chapter::Chapter ch = chapter::testchapter::Prose({c.text});
    std::string got = applyFixes(c.text, s.Run(ch));
    std::string want = c.want ? c.want : c.text;
    EXPECT_EQ(got, want) << c.id << " on: " << c.text;
    auto& counts = seen[c.id];
    (c.want ? counts.first : counts.second)++;
  }
  for (const BuiltinRuleRow& row : kBuiltinRules) {
    if (!row.autofix) continue;
    EXPECT_GT(seen[row.id].first, 0) << row.id << " has no case it changes";
    EXPECT_GT(seen[row.id].second, 0) << row.id << " has no case it leaves alone";
  }
}

// The quotation punctuation rule in whole chapters: where the chapter holds
// code a quoted phrase may be a value or a command, so its mark is only
// suggested; a quotation the extraction protects or reads as code keeps
// its mark outside in any chapter.
TEST(BuiltinTest, QuotationMarksAreMovedOnlyInChaptersOfProse) {
  const std::string moved = "We call these the \"crash tests\".";
  struct row {
    const char* name;
    chapter::Chapter ch;
    bool fixed;
  };
  chapter::Chapter codeShaped = chapter::testchapter::Prose({moved, "Run make_all first."});
  codeShaped.Paragraphs[1].CodeShaped.push_back({4, 12});
  chapter::Chapter protectedQuote = chapter::testchapter::Prose({moved});
  protectedQuote.Paragraphs[0].Protected.push_back({20, 29});
  chapter::Chapter shapedQuote = chapter::testchapter::Prose({moved});
  shapedQuote.Paragraphs[0].CodeShaped.push_back({20, 29});
  const std::vector<row> rows = {
      {"prose only", chapter::testchapter::Prose({moved, "They run at night."}), true},
      {"a code paragraph", chapter::testchapter::Tagged({{"P", moved}, {"CODE", "make check"}}), false},
      {"a code-shaped token elsewhere", codeShaped, false},
      {"the quotation protected", protectedQuote, false},
      {"the quotation code-shaped", shapedQuote, false},
  };
  for (const row& r : rows) {
    std::vector<std::unique_ptr<Rule>> one;
    one.push_back(builtinRule("tovrel.mech.quote-terminal-punct"));
    Set s(std::move(one), DefaultProfile());
    int fixes = 0;
    for (const Diagnostic& d : s.Run(r.ch)) fixes += d.Fix.has_value();
    EXPECT_EQ(fixes, r.fixed ? 1 : 0) << r.name;
  }
}

// A finding of a few characters around a mark quotes the words a reader
// looks for, not the window the pattern took.
TEST(BuiltinTest, MessagesQuoteTheWordsFound) {
  const struct {
    const char* id;
    const char* text;
    const char* quoted;
  } rows[] = {
      {"tovrel.mech.smart-quotes", "We don't stop.", "(found \"don't\")"},
      {"tovrel.mech.em-dash", "It is the first front end\u2014command-line based.",
       "(found \"end\u2014command-line\")"},
  };
  for (const auto& r : rows) {
    std::vector<std::unique_ptr<Rule>> one;
    one.push_back(builtinRule(r.id));
    Set s(std::move(one), DefaultProfile());
    std::vector<Diagnostic> got = s.Run(chapter::testchapter::Prose({r.text}));
    ASSERT_EQ(got.size(), 1u) << r.id;
    EXPECT_NE(got[0].Message.find(r.quoted), std::string::npos) << got[0].Message;
  }
}

// Each finding as the lint cases write it (codedtest::shown), joined by
// " | ".
std::string shownAll(const chapter::Chapter& ch, const std::vector<Diagnostic>& ds) {
  std::string out;
  for (const std::string& s : codedtest::shown(ch, ds)) out += (out.empty() ? "" : " | ") + s;
  return out;
}

TEST(BuiltinTest, LintCasesReportWhatTheyShould) {
  for (const LintCase& c : kLintCases) {
    std::unique_ptr<Rule> r = builtinRule(c.id);
    ASSERT_NE(r, nullptr) << c.id;
    std::vector<std::unique_ptr<Rule>> one;
    one.push_back(std::move(r));
    Set s(std::move(one), DefaultProfile());
    chapter::Chapter ch = chapter::testchapter::Prose({c.text});
    EXPECT_EQ(shownAll(ch, s.Run(ch)), c.want) << c.id << " on: " << c.text;
  }
}

// Every pattern of the built-in rule files finds the same in each case
// text whether it runs as the program runs it (compiled on first use, with
// its classes cut to Latin for Latin texts) or compiled in full at once.
TEST(BuiltinTest, PatternsFindTheSameCompiledEitherWay) {
  std::vector<std::string> texts;
  for (const AutofixCase& c : kAutofixCases) {
    texts.emplace_back(c.text);
    if (c.want) texts.emplace_back(c.want);
  }
  for (const LintCase& c : kLintCases) texts.emplace_back(c.text);
  texts.emplace_back("Ωmega, 日本語 and ẞ → ™");  // beyond Latin: the full program
  size_t patterns = 0;
  for (std::string_view folder : {std::string_view("tovrel"), std::string_view("cmos")}) {
    const std::optional<std::vector<base::EmbeddedEntry>> entries = styles::FS().List(folder);
    ASSERT_TRUE(entries.has_value()) << folder;
    for (const base::EmbeddedEntry& e : *entries) {
      if (e.is_dir || !e.name.ends_with(".yml")) continue;
      base::Result<ruleFile> f = parseRuleFile(*styles::FS().Read(std::string(folder) + "/" + std::string(e.name)));
      ASSERT_TRUE(f.ok()) << e.name;
      std::vector<std::string> all = {f->Pattern, f->First, f->Then};
      for (const rewriteFile& r : f->Rewrites) {
        all.push_back(r.Pattern);
        all.insert(all.end(), r.Evidence.begin(), r.Evidence.end());
      }
      all.insert(all.end(), f->Exclude.begin(), f->Exclude.end());
      all.insert(all.end(), f->Evidence.begin(), f->Evidence.end());
      for (const std::vector<std::string>& group : f->Either) all.insert(all.end(), group.begin(), group.end());
      for (const std::string& pattern : all) {
        base::Result<base::Regex> full = base::Regex::Compile(pattern);
        if (pattern.empty() || !full.ok()) continue;
        ++patterns;
        // The texts in order, so the Latin ones meet the cut program.
        const base::Regex deferred = base::Regex::Deferred(pattern);
        for (const std::string& text : texts) {
          EXPECT_EQ(deferred.FindAllSubmatch(text), full->FindAllSubmatch(text))
              << e.name << ": " << pattern << " on " << text;
        }
      }
    }
  }
  EXPECT_GT(patterns, 200u);
}

}  // namespace
}  // namespace rules
