#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/locate.h"
#include "chapter/testing.h"
#include "gates/internal/context.h"
#include "gates/internal/facts.h"
#include "gates/gates.h"

// The cases name only the fields that matter; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace gates {
namespace {

// A chapter of editable prose paragraphs, pids 0, 1, 2, ...
const auto& chapterOf = chapter::testchapter::Prose;

// The context the driver builds for `e`, with the run's facts of `ch`
// unless others are given.
editContext contextFor(const chapter::Chapter& ch, const chapter::Edit& e,
                       std::shared_ptr<const runFacts> facts = nullptr) {
  return newContext(ch, e, facts ? facts : newRunFacts(ch));
}

// `kind` with the article its sound takes, as the details write it.
std::string withArticle(const std::string& kind) {
  return (kind == "identifier" || kind == "acronym" ? "an " : "a ") + kind;
}

std::string changes(const std::string& kind, const std::string& from, const std::string& to) {
  return "the replacement changes " + withArticle(kind) + ": " + from + " becomes " + to +
         ". A copyedit preserves every " + kind + "; if this one is wrong, raise it with the author";
}

TEST(EntityDrift, Table) {
  struct Case {
    const char* name;
    std::string find, replace;
    std::string detail;              // "" for a pass
    std::string para = "";           // the edited paragraph; the quotation when empty
    std::vector<std::string> others = {};  // further paragraphs of the chapter
  } cases[] = {
      {"empty replacement", "see https://a.example and 3 items", "", ""},
      {"blank replacement", "see https://a.example and 3 items", " \t ", ""},
      {"link loses its full stop", "read https://a.example/x.", "read https://a.example/x", ""},
      {"identifier renamed", "call getValue() here", "call get_value() here",
       changes("identifier", "\"getValue\"", "\"get_value\"")},
      {"digits spelled out", "3 steps", "three steps", ""},
      {"spelling turned into digits", "twelve items", "12 items", ""},
      {"thirteen has no spelling", "13 items", "thirteen items",
       "the replacement drops a number: \"13\""},
      {"spelling in a mix", "3 steps and one check", "three steps and 1 check", ""},
      {"spelled but different", "3 steps", "four steps", "the replacement drops a number: \"3\""},
      {"trailing decimal zero", "2.50 units", "2.5 units", ""},
      {"thousands comma", "1,000 rows", "1000 rows", ""},
      {"whole token shown", "an IPv4 address", "an IPv6 address",
       changes("number", "\"IPv4\"", "\"IPv6\"")},
      // A number is compared whole: neither its digits reordered around a
      // decimal point nor a change beyond the first seven digits slips past.
      {"decimal digits swapped", "1.5 GB", "5.1 GB", changes("number", "\"1.5\"", "\"5.1\"")},
      {"long number changed", "12345678 rows", "12345679 rows",
       changes("number", "\"12345678\"", "\"12345679\"")},
      {"decimal point dropped", "1.5 GB", "15 GB", changes("number", "\"1.5\"", "\"15\"")},
      {"undefined acronym gained", "use the kit", "use the SDK",
       "the replacement introduces an acronym that is not in the original: \"SDK\""},
      {"acronym defined elsewhere", "use the kit", "use the SDK", "", "",
       {"Get the software development kit (SDK) first."}},
      {"acronym in the paragraph", "Use the kit.", "Use the SDK.", "", "Use the kit. The SDK is free."},
      {"acronym defined by the replacement", "use the kit",
       "use the software development kit (SDK)", ""},
      {"acronym lost from the paragraph", "the SDK ships", "the kit ships", ""},
      {"sanctioned rename", "Install PostgreSql first", "Install PostgreSQL first", ""},
      {"rename with another change", "Install PostgreSql first", "Install PostgreSQL now",
       "the replacement introduces an acronym that is not in the original: \"SQL\""},
      {"one of two links kept", "see https://a.example and https://b.example",
       "see https://a.example", "the replacement drops a link: \"https://b.example\""},
      {"first drifting kind reported", "see https://a.example for 3 steps",
       "see https://b.example for 4 steps",
       changes("link", "\"https://a.example\"", "\"https://b.example\"")},
      {"digits inside a link are no number", "see https://a.example/v2 now",
       "see https://a.example/v2 today", ""},
      {"rephrasing keeps every entity", "call `run()` with 3 retries over I/O",
       "with 3 retries over I/O, call `run()`", ""},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    chapter::Chapter ch = chapterOf({tc.para.empty() ? tc.find : tc.para});
    for (const std::string& t : tc.others) {
      ch.Paragraphs.push_back(chapterOf({t}).Paragraphs[0]);
      ch.Paragraphs.back().Pid = static_cast<int64_t>(ch.Paragraphs.size()) - 1;
    }
    const CheckResult got =
        checkEntityDrift(contextFor(ch, {.Pid = 0, .Find = tc.find, .Replace = tc.replace}));
    EXPECT_EQ(got.Name, "entity_drift");
    EXPECT_EQ(got.Pass, tc.detail.empty());
    EXPECT_EQ(got.Detail, tc.detail);
  }
}

// Texts whose only entities are numbers are compared number for number:
// the same numbers in any order and form pass, any other change is
// reported as the entity tables report it, however many numbers there are.
TEST(EntityDrift, NumbersOnly) {
  struct Case {
    const char* name;
    std::string find, replace;
    std::string detail;  // "" for a pass
  } cases[] = {
      {"thousands comma added", "10001 rows", "10,001 rows", ""},
      {"same numbers reordered", "1.50 and 2", "2 and 1.5", ""},
      {"leading point", "0.50 litres", ".5 litres", ""},
      {"one of a repeated number dropped", "3 or 3", "3", "the replacement drops a number: \"3\""},
      {"one of two changed", "1 and 2", "1 and 3", changes("number", "\"2\"", "\"3\"")},
      {"a number gained", "1 and", "1 and 2", "the replacement introduces a number that is not in the original: \"2\""},
      {"numbers only on one side", "three items", "3 items", ""},
      {"many numbers reordered", "1 2 3 4 5 6", "6 5 4 3 2 1", ""},
      {"many numbers, one changed", "1 2 3 4 5 6", "1 2 3 4 5 7", changes("number", "\"6\"", "\"7\"")},
      {"many against few", "1 2 3 4 5", "1 2 3 4", "the replacement drops a number: \"5\""},
      {"few against many", "1 2 3 4", "1 2 3 4 5",
       "the replacement introduces a number that is not in the original: \"5\""},
      {"comma between numbers", "1, 2", "1,2", changes("number", "\"1\", \"2\"", "\"12\"")},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    const chapter::Chapter ch = chapterOf({tc.find});
    const CheckResult got = checkEntityDrift(contextFor(ch, {.Pid = 0, .Find = tc.find, .Replace = tc.replace}));
    EXPECT_EQ(got.Name, "entity_drift");
    EXPECT_EQ(got.Pass, tc.detail.empty());
    EXPECT_EQ(got.Detail, tc.detail);
  }
}

// Each kind's three sentences, written out: the article follows the
// kind's sound ("an identifier", "an acronym", "a number", "a link").
TEST(EntityDrift, EveryKindTakesItsArticle) {
  struct Case {
    std::string find, replace, detail;
    int64_t pid = 0;  // 9, a paragraph the chapter lacks: a lost acronym is then no longer the paragraph's
  } cases[] = {
      {"see https://a.example now", "see it now", "the replacement drops a link: \"https://a.example\""},
      {"see it now", "see https://a.example now",
       "the replacement introduces a link that is not in the original: \"https://a.example\""},
      {"see https://a.example now", "see https://b.example now",
       "the replacement changes a link: \"https://a.example\" becomes \"https://b.example\". A copyedit "
       "preserves every link; if this one is wrong, raise it with the author"},
      {"call getValue here", "call it here", "the replacement drops an identifier: \"getValue\""},
      {"call it here", "call getValue here",
       "the replacement introduces an identifier that is not in the original: \"getValue\""},
      {"call getValue here", "call setValue here",
       "the replacement changes an identifier: \"getValue\" becomes \"setValue\". A copyedit preserves every "
       "identifier; if this one is wrong, raise it with the author"},
      {"wait 5 minutes", "wait minutes", "the replacement drops a number: \"5\""},
      {"wait minutes", "wait 5 minutes", "the replacement introduces a number that is not in the original: \"5\""},
      {"wait 5 minutes", "wait 6 minutes",
       "the replacement changes a number: \"5\" becomes \"6\". A copyedit preserves every number; if this one "
       "is wrong, raise it with the author"},
      {"use the kit", "use the SDK", "the replacement introduces an acronym that is not in the original: \"SDK\""},
      {"use the kit", "use the SDK and CLI",
       "the replacement introduces an acronym that is not in the original: \"CLI\", \"SDK\""},
      {"use the SDK", "use the kit", "the replacement drops an acronym: \"SDK\"", 9},
      {"use the SDK", "use the CLI",
       "the replacement changes an acronym: \"SDK\" becomes \"CLI\". A copyedit preserves every acronym; if this "
       "one is wrong, raise it with the author",
       9},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.find + " -> " + tc.replace);
    const chapter::Chapter ch = chapterOf({tc.find});
    const CheckResult got = checkEntityDrift(contextFor(ch, {.Pid = tc.pid, .Find = tc.find, .Replace = tc.replace}));
    EXPECT_EQ(got.Detail, tc.detail);
  }
}

TEST(EntityDrift, MissingParagraphStillJudged) {
  const chapter::Chapter ch = chapterOf({"Nothing here."});
  const CheckResult got = checkEntityDrift(contextFor(ch, {.Pid = 9, .Find = "3 cats", .Replace = "4 cats"}));
  EXPECT_FALSE(got.Pass);
  EXPECT_EQ(got.Detail, changes("number", "\"3\"", "\"4\""));
}

TEST(SanctionedRename, Table) {
  struct Case {
    std::string quoted, replacement;
    bool want;
  } cases[] = {
      {"Install PostgreSql first", "Install PostgreSQL first", true},
      {"Github and Github", "GitHub and GitHub", true},   // every match renamed
      {"Github and Github", "GitHub and Github", false},  // only some
      {"on WiFi", "on Wi-Fi", true},
      {"NodeJS apps", "Node.js apps", true},
      {"github", "GitHub", false},  // case-sensitive
      {"Githubber", "GitHubber", false},  // whole words only
      {"GitHub", "GitHub", false},  // equal texts
      {"Use Github now", "Use GitHub today", false},
      {"Github with Javascript", "GitHub with JavaScript", false},  // one rename at a time
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(sanctionedRename(tc.quoted, tc.replacement), tc.want) << tc.quoted << " -> " << tc.replacement;
  }
}

TEST(NormalizeEntity, Table) {
  struct Case {
    std::string kind, match, want;
  } cases[] = {
      {"link", "https://a.example/x.", "https://a.example/x"},
      {"link", "https://a.example/x\";", "https://a.example/x"},
      {"link", "https://a.example/x).", "https://a.example/x"},
      {"link", "https://en.example/Foo_(bar)).", "https://en.example/Foo_(bar)"},
      {"identifier", "`x.y`", "x.y"},
      {"identifier", "$PATH", "$PATH"},
      {"number", "2.50", "2.5"},
      {"number", "3.0", "3"},
      {"number", "1,000", "1000"},
      {"number", "100", "100"},  // no decimal point: zeros are digits
      {"acronym", "I/O", "IO"},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(normalizeEntity(tc.kind, tc.match), tc.want) << tc.kind << " " << tc.match;
  }
}

// The scan finds exactly the spans the number pattern does.
TEST(NumberSpans, MatchTheNumberPattern) {
  const std::vector<std::string> texts = {
      "",           "no digits here", "7",          "paragraph 10001 of 12", "10,001 and 1,000.50",
      ".5 or 0.5",  "1.",             "1..2",       "..5",                   "1,2,3,",
      ",5",         "x.5y",           "3.14.15",    "12,a3",                 "a1b22c333",
      "v2.0.1-rc3", "1.,2",           "\u0661\u0662 4", "caf\u00e9 9.",       "..",
      "5.",         ".",              "1,,2",       "09:30",                 "$3,000,000.",
  };
  for (const std::string& t : texts) {
    EXPECT_EQ(numberSpans(t), entityKinds[kNumberKind].pattern.FindAll(t)) << t;
  }
}

TEST(ExtractEntities, LinksAreBlankedForOtherKinds) {
  const std::string text = "See https://x.example/API_v2/getThing?id=3 or API 3 and `cfg`.";
  EXPECT_EQ(extractEntities(text, entityKinds[kLinkKind]),
            (entityCounts{{"https://x.example/API_v2/getThing?id=3", 1}}));
  EXPECT_EQ(extractEntities(text, entityKinds[kIdentifierKind]), (entityCounts{{"cfg", 1}}));
  EXPECT_EQ(extractEntities(text, entityKinds[kNumberKind]), (entityCounts{{"3", 1}}));
  EXPECT_EQ(extractEntities(text, entityKinds[kAcronymKind]), (entityCounts{{"API", 1}}));
}

TEST(DefinedAcronymsIn, Table) {
  struct Case {
    std::string text;
    std::set<std::string> want;
  } cases[] = {
      {"an application programming interface (API)", {"API"}},
      {"a user-interface (UI)", {"UI"}},
      {"input/output (IO) and Amazon Web Services (AWS)", {"IO", "AWS"}},
      {"some random words (API)", {}},
      {"(API)", {}},
      {"programming interface (API)", {}},  // too few words
      {"the network layer 4 (NL4)", {"NL4"}},
      {"the network layer 5 (NL4)", {}},  // digits must match too
      {"application programming interfaces (APIs)", {"API"}},  // a plural definition
      {"all points in space (APIS)", {"APIS"}},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(definedAcronymsIn(tc.text), tc.want) << tc.text;
  }
}

TEST(NumberValues, WholeTokensAndSpellings) {
  EXPECT_EQ(numberValues("1.5 GB"), (entityCounts{{"1.5", 1}}));
  EXPECT_EQ(numberValues("three and 3.0 and Twelve"), (entityCounts{{"3", 2}, {"12", 1}}));
  EXPECT_EQ(numberValues("12345678"), (entityCounts{{"12345678", 1}}));
  EXPECT_NE(numberValues("12345678"), numberValues("12345679"));
  EXPECT_EQ(numberValues("threefold none"), entityCounts{});
}

TEST(FullToken, Table) {
  struct Case {
    std::string text, entity, want;
  } cases[] = {
      {"an IPv4 address", "4", "IPv4"},
      {"IPv4 or 4", "4", "4"},  // a standing-alone copy wins
      {"x2y then z2", "2", "x2y"},
      {"1,000 rows", "1000", "1000"},  // not written that way
      {"café2 menu", "2", "café2"},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(fullToken(tc.text, tc.entity), tc.want) << tc.text;
  }
}

TEST(StopWords, FunctionWordsOnly) {
  for (const char* w : {"the", "however", "neither", "i", "thus"}) EXPECT_TRUE(isStopWord(w)) << w;
  for (const char* w : {"The", "cat", "although", ""}) EXPECT_FALSE(isStopWord(w)) << w;
}

}  // namespace
}  // namespace gates
