/*
 * Checks that an edit keeps the facts of the text it replaces: links, identifiers, numbers,
 * acronyms, names and protected literals. The first tables build a small chapter, pass one edit
 * through contextFor to checkEntityDrift, and compare the refusal with sentences assembled by
 * `changes`, `drops` and `introduces`. The tables in the middle call the helpers beneath that
 * check directly, such as normalizeEntity, numberSpans and fullToken. The FactsKept tests go
 * through gates::Run instead, by way of `judge`, so their expected reason can also name another
 * check, such as protected_span. Chapters are built afresh for each case, so no case depends on
 * the one before it.
 */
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
  // With no facts given, they are computed here from `ch`, so the chapter must be complete before
  // this call: a paragraph appended later would be missing from the facts. Callers that leave
  // `facts` out get a fresh set per edit, and acronyms from one case cannot count in the next.
  return newContext(ch, e, facts ? facts : newRunFacts(ch));
}

// `kind` with the article its sound takes, as the details write it.
std::string withArticle(const std::string& kind) {
  // The parentheses are needed because + binds tighter than ?:, and without them the kind would be
  // joined to "a " alone. A new kind that begins with a vowel sound has to be added to the
  // condition, or its expected sentences would read "a ...".
  return (kind == "identifier" || kind == "acronym" ? "an " : "a ") + kind;
}

// `from` and `to` must arrive with their quotation marks already on, since none are added here.
// That lets a caller pass a list in the same argument, as the NumbersOnly table does with "1", "2"
// becoming "1,2".
std::string changes(const std::string& kind, const std::string& from, const std::string& to) {
  return "the replacement changes " + withArticle(kind) + ": " + from + " becomes " + to +
         ". A copyedit preserves every " + kind + "; if this one is wrong, raise it with the author";
}

// The kind-specific openings are put in front of the general advice and do not replace it. For the
// acronym "SDK" the sentence ends "the chapter would no longer mention it; keep it in the
// replacement, or raise its removal ...".
std::string drops(const std::string& kind, const std::string& what) {
  std::string how = "keep it in the replacement, or raise its removal with the author in a comment";
  if (kind == "acronym") how = "the chapter would no longer mention it; " + how;
  // The two openings differ in scope: a dropped acronym is measured against the whole chapter, a
  // dropped name against its paragraph. The rows with further paragraphs rely on that difference.
  if (kind == "name") how = "the paragraph would no longer name it; " + how;
  return "the replacement drops " + withArticle(kind) + ": " + what + "; " + how;
}

// Here the acronym and name advice replaces the general sentence outright, unlike in `drops`,
// where it is put in front.
std::string introduces(const std::string& kind, const std::string& what) {
  std::string how = "a copyedit brings in no new facts, so suggest it to the author in a comment instead";
  // An acronym can be made acceptable by defining it, so its advice explains how. The row "acronym
  // defined by the replacement" shows the same edit passing once "software development kit (SDK)"
  // is written out.
  if (kind == "acronym") {
    how = "define it where the chapter first uses it (the words, then the acronym in parentheses), or keep to the "
          "words the chapter uses";
  }
  if (kind == "name") {
    how = "the paragraph does not name it yet; keep to the names it uses, or suggest this one to the author in a "
          "comment";
  }
  return "the replacement introduces " + withArticle(kind) + " that is not in the original: " + what + "; " + how;
}

// Rows run through the kinds of entity one at a time, with a passing neighbour for many refusals.
// Equal values in another form pass: 2.50 and 2.5, 1,000 and 1000, 3 and three. A replacement that
// is empty or only blanks passes even though it drops a link and a number. When several kinds
// drift at once, one is reported: the row changing both a link and a number expects the link
// alone.
TEST(EntityDrift, Table) {
  struct Case {
    const char* name;
    std::string find, replace;
    std::string detail;              // "" for a pass
    // Needed when the verdict depends on words outside the quotation. In "acronym in the
    // paragraph" the second sentence already holds SDK, so bringing it into the first one is no
    // new fact.
    std::string para = "";           // the edited paragraph; the quotation when empty
    // These let a row show that acronyms are judged over the chapter: turning "the SDK ships" into
    // "the kit ships" is refused on its own, and passes once another paragraph says "Get the SDK
    // first."
    std::vector<std::string> others = {};  // further paragraphs of the chapter
  } cases[] = {
      {"empty replacement", "see https://a.example and 3 items", "", ""},
      {"blank replacement", "see https://a.example and 3 items", " \t ", ""},
      {"link loses its full stop", "read https://a.example/x.", "read https://a.example/x", ""},
      {"identifier renamed", "call getValue() here", "call get_value() here",
       changes("identifier", "\"getValue\"", "\"get_value\"")},
      {"digits spelled out", "3 steps", "three steps", ""},
      {"spelling turned into digits", "twelve items", "12 items", ""},
      {"thirteen spelled out", "13 items", "thirteen items", ""},
      {"spelling in a mix", "3 steps and one check", "three steps and 1 check", ""},
      {"spelled but different", "3 steps", "four steps", changes("number", "\"3\"", "\"four\"")},
      {"trailing decimal zero", "2.50 units", "2.5 units", ""},
      {"thousands comma", "1,000 rows", "1000 rows", ""},
      {"whole token shown", "an IPv4 address", "an IPv6 address",
       changes("number", "\"IPv4\"", "\"IPv6\"")},
      // A number is compared whole: neither its digits reordered around a
      // decimal point nor a change beyond the first seven digits slips past.
      {"decimal digits swapped", "1.5 GB", "5.1 GB", changes("number", "\"1.5 GB\"", "\"5.1 GB\"")},
      {"long number changed", "12345678 rows", "12345679 rows",
       changes("number", "\"12345678\"", "\"12345679\"")},
      {"decimal point dropped", "1.5 GB", "15 GB", changes("number", "\"1.5 GB\"", "\"15 GB\"")},
      {"undefined acronym gained", "use the kit", "use the SDK", introduces("acronym", "\"SDK\"")},
      {"acronym defined elsewhere", "use the kit", "use the SDK", "", "",
       {"Get the software development kit (SDK) first."}},
      {"acronym in the paragraph", "Use the kit.", "Use the SDK.", "", "Use the kit. The SDK is free."},
      {"acronym defined by the replacement", "use the kit",
       "use the software development kit (SDK)", ""},
      // An acronym may go only where the chapter still holds it after the
      // edit.
      {"acronym lost from the chapter", "the SDK ships", "the kit ships", drops("acronym", "\"SDK\"")},
      {"acronym lost, still held elsewhere", "the SDK ships", "the kit ships", "", "", {"Get the SDK first."}},
      {"sanctioned rename", "Install PostgreSql first", "Install PostgreSQL first", ""},
      // The respelling is a change of case alone, which brings in no
      // acronym however much else changes.
      {"rename with another change", "Install PostgreSql today", "Install PostgreSQL now", ""},
      {"respelled with another spelling", "Install PostgreSQL first", "Install Postgres SQL first",
       changes("name", "\"PostgreSQL\"", "\"Postgres\"")},
      {"one of two links kept", "see https://a.example and https://b.example",
       "see https://a.example", drops("link", "\"https://b.example\"")},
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
      // chapterOf numbers every chapter it builds from 0, so a paragraph borrowed from a second
      // chapter arrives with pid 0 and would share the edited paragraph's pid until the next line
      // renumbers it.
      ch.Paragraphs.push_back(chapterOf({t}).Paragraphs[0]);
      // The paragraph is already in the list here, hence the minus one: the first extra makes the
      // size 2 and gets pid 1.
      ch.Paragraphs.back().Pid = static_cast<int64_t>(ch.Paragraphs.size()) - 1;
    }
    // This has to follow the loop above, because the facts are gathered from the chapter as it
    // stands at this call.
    const CheckResult got =
        checkEntityDrift(contextFor(ch, {.Pid = 0, .Find = tc.find, .Replace = tc.replace}));
    EXPECT_EQ(got.Name, "entity_drift");
    // Pass and Detail are compared separately, so a refusal without an explanation fails the case,
    // and so does a pass that still carries one.
    EXPECT_EQ(got.Pass, tc.detail.empty());
    EXPECT_EQ(got.Detail, tc.detail);
  }
}

// Texts whose only entities are numbers are compared number for number:
// the same numbers in any order and form pass, any other change is
// reported as the entity tables report it, however many numbers there are.
TEST(EntityDrift, NumbersOnly) {
  // Numbers are counted, not merely looked up: "3 or 3" cut to "3" loses one of two equal numbers
  // and is reported as a drop of "3". Only the unmatched ones are quoted, so "1 and 2" becoming "1
  // and 3" names 2 and 3 and leaves 1 out. A comma with no space after it belongs to the number,
  // which is why "1, 2" becoming "1,2" counts as two numbers replaced by one.
  struct Case {
    const char* name;
    std::string find, replace;
    std::string detail;  // "" for a pass
  } cases[] = {
      {"thousands comma added", "10001 rows", "10,001 rows", ""},
      {"same numbers reordered", "1.50 and 2", "2 and 1.5", ""},
      {"leading point", "0.50 litres", ".5 litres", ""},
      {"one of a repeated number dropped", "3 or 3", "3", drops("number", "\"3\"")},
      {"one of two changed", "1 and 2", "1 and 3", changes("number", "\"2\"", "\"3\"")},
      {"a number gained", "1 and", "1 and 2", introduces("number", "\"2\"")},
      {"numbers only on one side", "three items", "3 items", ""},
      {"many numbers reordered", "1 2 3 4 5 6", "6 5 4 3 2 1", ""},
      {"many numbers, one changed", "1 2 3 4 5 6", "1 2 3 4 5 7", changes("number", "\"6\"", "\"7\"")},
      {"many against few", "1 2 3 4 5", "1 2 3 4", drops("number", "\"5\"")},
      {"few against many", "1 2 3 4", "1 2 3 4 5", introduces("number", "\"5\"")},
      {"comma between numbers", "1, 2", "1,2", changes("number", "\"1\", \"2\"", "\"1,2\"")},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The quotation is the entire chapter here, so nothing outside the edit can excuse a number
    // gained or lost.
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
  // The "changes" rows spell their sentence out in full instead of calling the helper, so a
  // mistake in `changes` or its article cannot hide by appearing on both sides. The row that gains
  // SDK and CLI also fixes the order of a list: "CLI", "SDK", sorted and not as written in the
  // replacement.
  struct Case {
    std::string find, replace, detail;
    int64_t pid = 0;
  } cases[] = {
      {"see https://a.example now", "see it now", drops("link", "\"https://a.example\"")},
      {"see it now", "see https://a.example now", introduces("link", "\"https://a.example\"")},
      {"see https://a.example now", "see https://b.example now",
       "the replacement changes a link: \"https://a.example\" becomes \"https://b.example\". A copyedit "
       "preserves every link; if this one is wrong, raise it with the author"},
      {"call getValue here", "call it here", drops("identifier", "\"getValue\"")},
      {"call it here", "call getValue here", introduces("identifier", "\"getValue\"")},
      {"call getValue here", "call setValue here",
       "the replacement changes an identifier: \"getValue\" becomes \"setValue\". A copyedit preserves every "
       "identifier; if this one is wrong, raise it with the author"},
      {"wait 5 minutes", "wait minutes", drops("number", "\"5 minutes\"")},
      {"wait minutes", "wait 5 minutes", introduces("number", "\"5 minutes\"")},
      {"wait 5 minutes", "wait 6 minutes",
       "the replacement changes a number: \"5 minutes\" becomes \"6 minutes\". A copyedit preserves every number; "
       "if this one is wrong, raise it with the author"},
      {"use the kit", "use the SDK", introduces("acronym", "\"SDK\"")},
      {"use the kit", "use the SDK and CLI", introduces("acronym", "\"CLI\", \"SDK\"")},
      {"use the SDK", "use the kit", drops("acronym", "\"SDK\"")},
      {"use the SDK", "use the CLI",
       "the replacement changes an acronym: \"SDK\" becomes \"CLI\". A copyedit preserves every acronym; if this "
       "one is wrong, raise it with the author"},
      {"we run Kafka", "we run it", drops("name", "\"Kafka\"")},
      {"we run it", "we run Kafka", introduces("name", "\"Kafka\"")},
      {"we run Kafka", "we run Pulsar",
       "the replacement changes a name: \"Kafka\" becomes \"Pulsar\". A copyedit preserves every name; if this "
       "one is wrong, raise it with the author"},
  };
  for (const Case& tc : cases) {
    // These rows carry no name, so the edit itself labels a failure.
    SCOPED_TRACE(tc.find + " -> " + tc.replace);
    const chapter::Chapter ch = chapterOf({tc.find});
    const CheckResult got = checkEntityDrift(contextFor(ch, {.Pid = tc.pid, .Find = tc.find, .Replace = tc.replace}));
    // No row here passes, so the expected sentence is never empty and comparing it also
    // establishes that the edit was refused.
    EXPECT_EQ(got.Detail, tc.detail);
  }
}

// The chapter holds pid 0 alone, so pid 9 finds no paragraph. The check must still compare the
// quotation with the replacement and not pass for want of context. Its detail quotes "3" and not
// "3 cats", because cats is not a unit that belongs to the number.
TEST(EntityDrift, MissingParagraphStillJudged) {
  const chapter::Chapter ch = chapterOf({"Nothing here."});
  const CheckResult got = checkEntityDrift(contextFor(ch, {.Pid = 9, .Find = "3 cats", .Replace = "4 cats"}));
  EXPECT_FALSE(got.Pass);
  EXPECT_EQ(got.Detail, changes("number", "\"3\"", "\"4\""));
}

// A rename counts only when it is the whole difference between the two texts and reaches every
// match. "Use Github now" becoming "Use GitHub today" is therefore false, as another word changes
// with it. False does not by itself mean a refusal: EntityDrift's table passes an edit of that
// shape, since a change of case brings in no new entity.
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

// Each kind has its own clean-up, so that two spellings of one entity compare equal. Links shed
// trailing punctuation, but a closing parenthesis stays when it has a partner: "Foo_(bar))." loses
// the full stop and the second parenthesis and keeps "(bar)". Numbers lose their commas, then the
// zeros after a decimal point, and the point too when nothing follows it, so 3.0 gives 3 while 100
// keeps its zeros.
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
    // The pattern is the reference here, with no expected spans written out. A change to the
    // pattern therefore has to be matched in numberSpans, and a new edge case needs only another
    // text above.
    EXPECT_EQ(numberSpans(t), entityKinds[kNumberKind].pattern.FindAll(t)) << t;
  }
}

// The link is full of bait: capitals, a name in mixed case, and the digits 2 and 3. The other
// kinds must find just what stands outside it.
TEST(ExtractEntities, LinksAreBlankedForOtherKinds) {
  const std::string text = "See https://x.example/API_v2/getThing?id=3 or API 3 and `cfg`.";
  EXPECT_EQ(extractEntities(text, entityKinds[kLinkKind]),
            (entityCounts{{"https://x.example/API_v2/getThing?id=3", 1}}));
  EXPECT_EQ(extractEntities(text, entityKinds[kIdentifierKind]), (entityCounts{{"cfg", 1}}));
  // Were the link not blanked, its "v2" would add a 2 and its "id=3" would raise the count of 3 to
  // two.
  EXPECT_EQ(extractEntities(text, entityKinds[kNumberKind]), (entityCounts{{"3", 1}}));
  EXPECT_EQ(extractEntities(text, entityKinds[kAcronymKind]), (entityCounts{{"API", 1}}));
}

// The letters in parentheses must be the initials of the words just before them: application,
// programming, interface give API. A hyphen or slash separates words, so "user-interface" supplies
// both U and I. A digit must be matched by the same digit, which is why "layer 5" does not define
// NL4. A small s at the end marks a plural and is left off, whereas the capital S of APIS needs a
// word of its own, "space".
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
  // The unit is left out of the value: "1.5 GB" is counted under "1.5". Quantities with their
  // units are covered by quantitiesOf further down.
  EXPECT_EQ(numberValues("1.5 GB"), (entityCounts{{"1.5", 1}}));
  // Words and digits share one key, whatever their case or trailing zeros, so "three" and "3.0"
  // add up to a count of two under "3".
  EXPECT_EQ(numberValues("three and 3.0 and Twelve"), (entityCounts{{"3", 2}, {"12", 1}}));
  EXPECT_EQ(numberValues("12345678"), (entityCounts{{"12345678", 1}}));
  // The two numbers differ only in the eighth digit, so a comparison that kept fewer digits would
  // take them for the same.
  EXPECT_NE(numberValues("12345678"), numberValues("12345679"));
  // Number words count only as whole words: "threefold" begins with three and "none" ends in one,
  // yet neither is a number.
  EXPECT_EQ(numberValues("threefold none"), entityCounts{});
}

// A bare "4" would tell the author little, so the word around it is shown: "IPv4". With several
// candidates the first is taken, as x2y is before z2, unless the entity also stands alone. The
// entity comes in its normalized form, so "1000" is not found in "1,000 rows" and is returned
// unchanged.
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
  // "The" is refused because the lookup does not fold case, so a caller has to lower-case the word
  // first. The empty string is not a stop word either.
  for (const char* w : {"The", "cat", "although", ""}) EXPECT_FALSE(isStopWord(w)) << w;
}


// A paragraph of prose whose pieces between « and » are protected, the
// marks taken out.
chapter::Paragraph marked(int64_t pid, const std::string& text) {
  // Starting from an empty prose paragraph gives the fields not set below the values an ordinary
  // paragraph has, and leaves the text free to be built up character by character.
  chapter::Paragraph p = chapterOf({""}).Paragraphs[0];
  p.Pid = pid;
  const std::string open = "\u00ab", close = "\u00bb";
  // `runes` counts the characters already copied into the text. Marks are skipped without being
  // counted, so the protected ranges refer to the text without marks and not to the string passed
  // in.
  int64_t runes = 0, start = -1;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, open.size(), open) == 0) {
      start = runes;
      i += open.size();
    } else if (text.compare(i, close.size(), close) == 0) {
      // The range is half-open. In "Open the «HyperTxt» viewer." nine characters come before the
      // mark and the word has eight, which gives 9 to 17. The latest opening mark supplies the
      // start, so marks must come in pairs and must not nest.
      p.Protected.push_back({start, runes});
      i += close.size();
    } else {
      const unsigned char b = static_cast<unsigned char>(text[i]);
      // The first byte of a UTF-8 character tells its length: below 0x80 it is one byte, below
      // 0xE0 two, below 0xF0 three, otherwise four. An é starts with 0xC3, so two bytes are copied
      // and counted as one character. The input must be valid UTF-8 for these steps to land on
      // character boundaries.
      const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      p.Text.append(text, i, n);
      i += n;
      ++runes;
    }
  }
  return p;
}

// A chapter of `para` (pid 0) and `others`, each read by `marked`.
chapter::Chapter markedChapter(const std::string& para, const std::vector<std::string>& others = {}) {
  chapter::Chapter ch = chapterOf({});
  ch.Paragraphs.push_back(marked(0, para));
  // The size is read before the paragraph is added, so it is the next free pid: 1 for the first of
  // `others`, after pid 0 for `para`.
  for (const std::string& t : others) ch.Paragraphs.push_back(marked(static_cast<int64_t>(ch.Paragraphs.size()), t));
  return ch;
}

// One edit judged in full on a chapter; the first failed check's name, or
// "" when it passes, and its detail.
struct judged {
  std::string reason, detail;
};
// The edit is aimed at pid 0, so the quotation must come from the chapter's first paragraph.
judged judge(const chapter::Chapter& ch, const std::string& find, const std::string& replace) {
  const Verdict v = gates::Run(ch, {.Pid = 0, .Find = find, .Replace = replace});
  // The order of v.Checks decides what is reported when an edit fails more than one check: a case
  // must expect the reason that comes first. Reordering the checks can therefore change expected
  // reasons without changing which edits are refused.
  for (const CheckResult& r : v.Checks) {
    if (!r.Pass) return {r.Name, r.Detail};
  }
  return {};
}

// The kinds of fact a surface check can see, each with harmful edits that
// must be refused with their reason and good edits of the same shape that
// must pass, from the kinds of prose the chapters hold.
struct factCase {
  const char* name;
  std::string para;                      // paragraph 0, « » marking protected text
  // `find` and `replace` are written without the « » marks, because `marked` takes those out of
  // the paragraph and the quotation has to match the text that is left.
  std::string find, replace;
  std::string reason;                    // "" for a good edit
  std::vector<std::string> others = {};  // further paragraphs
  // Empty means the detail is not compared at all, unlike in EntityDrift's table, where an empty
  // detail demands an empty one.
  std::string detail = "";               // checked when given
};

// Runs every row through the full set of checks and compares the reason, then weighs the table as
// a whole. Each call keeps its own counts, so every table must be balanced by itself.
void runFactCases(const std::vector<factCase>& cases) {
  size_t harmful = 0, good = 0;
  for (const factCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    const chapter::Chapter ch = markedChapter(tc.para, tc.others);
    const judged got = judge(ch, tc.find, tc.replace);
    EXPECT_EQ(got.reason, tc.reason) << got.detail;
    if (!tc.detail.empty()) {
      EXPECT_EQ(got.detail, tc.detail);
    }
    // Both counters have the same type, so the conditional yields the variable itself and not a
    // copy, and the increment reaches the chosen one.
    ++(tc.reason.empty() ? good : harmful);
  }
  // As many good edits as harmful ones: refusing good edits is a fault too.
  EXPECT_GE(good, harmful);
}

// The difficulty lies in words that are numbers in one place and not in another. "One" counts in
// "one of the mirrors" but not in "no one", "one another", "the one that" or "a better one", and
// "second" is no ordinal in "wait a second". Vague amounts still count, so hundreds may not become
// thousands. An article can stand for one, which lets "An important feature" become "One important
// feature", but "a queue" becoming "two queues" brings in a number.
TEST(FactsKept, NumbersInWords) {
  runFactCases({
      {"a count changed", "Both workers drain the two queues in turn.", "the two queues", "the three queues",
       "entity_drift", {}, changes("number", "\"two\"", "\"three\"")},
      {"one of changed", "Only one of the mirrors answered.", "one of the mirrors", "two of the mirrors",
       "entity_drift"},
      {"an ordinal changed", "The first run fails, the second passes.", "The first run fails", "The third run fails",
       "entity_drift"},
      {"a compound number changed", "We ran twenty-five workers overnight.", "twenty-five workers",
       "twenty-six workers", "entity_drift"},
      {"a dozen dropped", "The client gives up after a dozen retries.", "after a dozen retries",
       "after a few retries", "entity_drift"},
      {"hundreds become thousands", "Hundreds of users saw the error.", "Hundreds of users", "Thousands of users",
       "entity_drift"},
      {"a number word lost", "Keep two copies of every file.", "Keep two copies", "Keep copies", "entity_drift"},
      {"digits spelled out", "Repeat the 3 steps below.", "the 3 steps", "the three steps", ""},
      {"words to digits", "We ran twenty-five workers overnight.", "twenty-five workers", "25 workers", ""},
      {"hundreds in words", "The table holds two hundred rows.", "two hundred rows", "200 rows", ""},
      {"millions with digits", "It logs 2 million events a day.", "2 million events", "2,000,000 events", ""},
      {"an ordinal in digits", "Skip the third step for now.", "the third step", "the 3rd step", ""},
      {"a dozen as digits", "The client gives up after a dozen retries.", "after a dozen retries",
       "after 12 retries", ""},
      {"the one that", "Pick the one that fails first.", "the one that fails", "the job that fails", ""},
      {"no one", "No one noticed the gap for weeks.", "No one noticed", "Nobody noticed", ""},
      {"one another", "The replicas talk to one another constantly.", "to one another", "to each other", ""},
      {"a better one", "If the index is slow, build a better one.", "build a better one", "build a faster one", ""},
      {"a second as time", "Wait a second before you retry.", "Wait a second", "Wait a moment", ""},
      {"at first", "At first the cache looks like a win.", "At first the cache", "Initially the cache", ""},
      {"an article for one", "An important feature is speed.", "An important feature", "One important feature",
       ""},
      {"an article for a count", "Add a queue per worker.", "Add a queue", "Add two queues", "entity_drift"},
      {"number word kept, words around it change", "Both workers drain the two queues in turn.",
       "drain the two queues", "empty the two queues", ""},
  });
}

// Value and unit are compared as one fact, so 30 seconds becoming 30 minutes is refused though the
// digits stay. Spelling, spacing and hyphens do not matter: 5ms and 5 ms are equal, as are 40% and
// 40 per cent. A unit at the end of a range applies to both ends, so "between 5 and 10 ms" equals
// "between 5 ms and 10 ms". The short "30s" may become "30 seconds", even though quantitiesOf
// gives it the bare key "30", the form it also gives "the 1990s".
TEST(FactsKept, QuantitiesAndTheirUnits) {
  runFactCases({
      {"seconds become minutes", "The proxy waits with a delay of 30 seconds.", "a delay of 30 seconds",
       "a delay of 30 minutes", "entity_drift", {}, changes("number", "\"30 seconds\"", "\"30 minutes\"")},
      {"milliseconds become seconds", "A read takes 2.5 ms on a warm cache.", "takes 2.5 ms", "takes 2.5 s",
       "entity_drift"},
      {"kilobytes become megabytes", "Each page holds 8 KB of rows.", "holds 8 KB of rows", "holds 8 MB of rows",
       "entity_drift"},
      {"a hyphenated unit changed", "Use a 5-minute window for the average.", "a 5-minute window",
       "a 5-hour window", "entity_drift"},
      {"a unit dropped", "The proxy waits with a delay of 30 seconds.", "a delay of 30 seconds", "a delay of 30",
       "entity_drift"},
      {"a range's unit changed", "Most calls finish in 5 to 10 ms.", "in 5 to 10 ms", "in 5 to 10 s",
       "entity_drift"},
      {"seconds respelled", "The proxy waits with a delay of 30 seconds.", "a delay of 30 seconds",
       "a 30-second delay", ""},
      {"a space before the unit", "A read takes 5ms on a warm cache.", "takes 5ms", "takes 5 ms", ""},
      {"percent spelled out", "The hit rate is 40% at noon.", "is 40% at noon", "is 40 percent at noon", ""},
      {"per cent in two words", "The hit rate is 40 per cent at noon.", "40 per cent", "40%", ""},
      {"a unit spelled out", "Each page holds 2.5 gigabytes of rows.", "2.5 gigabytes", "2.5 GB", ""},
      {"a range's unit written twice", "Most calls finish between 5 and 10 ms.", "between 5 and 10 ms",
       "between 5 ms and 10 ms", ""},
      {"spelled number with a unit", "The proxy waits thirty seconds.", "waits thirty seconds",
       "waits 30 seconds", ""},
      {"thousands as a letter", "It serves 10K requests an hour.", "10K requests", "10,000 requests", ""},
      {"times as a sign", "The new index is 3x faster.", "is 3x faster", "is three times faster", ""},
      {"seconds written short", "The lease lasts 30s by default.", "lasts 30s by", "lasts 30 seconds by", ""},
      {"a numeral's plural", "Music of the 1990's was loud.", "the 1990's was", "the 1990s was", ""},
      {"a unit's plural dropped", "Each node has 16 GBs of memory.", "16 GBs of", "16 GB of", ""},
      {"a compound hyphenated", "Install the third party library first.", "the third party library",
       "the third-party library", ""},
  });
}

// Two things are guarded: the acronym's presence in the chapter, and its definition while the
// chapter still uses it. Dropping "(RTT)" is refused when it is the only mention, and refused with
// a different sentence when another paragraph goes on to say "A high RTT". It passes when a second
// paragraph defines RTT again. Replacing a use of RTT with its words passes as well, and so does
// raising "json" to "JSON", which changes case alone.
TEST(FactsKept, AcronymsTheChapterHolds) {
  runFactCases({
      {"the only mention of a defined acronym", "Measure the round-trip time (RTT) of each call.",
       "round-trip time (RTT) of", "round-trip time of", "entity_drift", {"The rest is latency."},
       drops("acronym", "\"RTT\"")},
      {"an acronym the chapter never mentions again", "The runtime calls C through JNI for speed.",
       "through JNI for speed", "through a bridge for speed", "entity_drift"},
      {"an undefined acronym brought in", "The kit ships with samples.", "The kit ships", "The SDK ships",
       "entity_drift"},
      {"a lower-case format capitalised", "Write a json file for each run.", "a json file", "a JSON file", ""},
      {"a call capitalised", "Every api call is logged.", "Every api call", "Every API call", ""},
      {"a definition dropped while the chapter goes on using it", "Measure the round-trip time (RTT) of each call.",
       "round-trip time (RTT) of", "round-trip time of", "entity_drift", {"A high RTT means a far server."},
       "the replacement drops the chapter's only definition of \"RTT\", which it goes on using; keep the "
       "definition (the words, then the acronym in parentheses), or raise its removal with the author in a comment"},
      {"a definition dropped mid-sentence", "In languages with a garbage collector (GC), the GC keeps track.",
       "(GC), the GC keeps", ", the GC keeps", "entity_drift"},
      {"a second definition dropped", "Measure the round-trip time (RTT) of each call.", "round-trip time (RTT) of",
       "round-trip time of", "", {"The round-trip time (RTT) sets the pace of a high RTT link."}},
      {"the acronym kept, its definition kept", "In languages with a garbage collector (GC), the GC keeps track.",
       "the GC keeps track", "the GC tracks it", ""},
      {"the acronym stays in the paragraph", "The SDK is free. Install the SDK first.", "Install the SDK first.",
       "Install the kit first.", ""},
      {"spelled out in its place", "The client uses RTT to pick a server.", "uses RTT to pick",
       "uses the round-trip time to pick", ""},
      {"kept while the words change", "The TLS handshake is slow.", "TLS handshake is slow",
       "TLS handshake takes time", ""},
      {"a gloss dropped", "Compare the transaction ID (XID) numbers. Each XID is 32 bits.",
       "transaction ID (XID) numbers", "transaction ID numbers", "entity_drift"},
      {"a gloss the chapter repeats", "Compare the transaction ID (XID) numbers. Each XID is 32 bits.",
       "transaction ID (XID) numbers", "transaction ID numbers", "", {"Every transaction ID (XID) wraps."}},
  });
}

// A capital at the start of a sentence proves nothing, so "The queue" may become "This queue".
// Kafka in that position is treated as a name because the chapter also has it inside a sentence.
// Names are weighed against the paragraph: Kafka may give way to "It" while another sentence still
// names it, and "It" may become Kafka on the same ground.
TEST(FactsKept, Names) {
  // Text marked as code can make a lower-case word a name, as with libfoo. It does not when the
  // word is merely part of longer code, like `list` in `tool list --all`, or when the chapter also
  // uses it as plain English, like "free".
  runFactCases({
      {"a product respelled", "We store events in PostgreSQL today.", "in PostgreSQL today",
       "in Postgres SQL today", "entity_drift"},
      {"one product for another", "The pipeline reads from Kafka every minute.", "reads from Kafka",
       "reads from Pulsar", "entity_drift"},
      {"a library the chapter sets in code", "Link libfoo statically on every target.", "Link libfoo statically",
       "Link libbar statically", "entity_drift", {"Add \u00ablibfoo\u00bb to the build."}},
      {"a person replaced", "The fix came from Alice and Bob.", "Alice and Bob", "Alice and Carol",
       "entity_drift"},
      {"a day changed", "The release is on Monday morning.", "on Monday morning", "on Tuesday morning",
       "entity_drift"},
      {"a platform dropped", "We tested on Linux and Windows.", "tested on Linux and Windows", "tested on Linux",
       "entity_drift", {}, drops("name", "\"Windows\"")},
      {"a name at the start of a sentence the chapter names inside one", "Kafka keeps the log.",
       "Kafka keeps the log.", "Pulsar keeps the log.", "entity_drift", {"We chose Kafka for its log."}},
      {"a name replaced at the start of a sentence", "Kafka keeps the log. We chose Kafka for speed.",
       "Kafka keeps the log.", "Pulsar keeps the log.", "entity_drift"},
      {"a name at the start of a sentence becomes a pronoun", "Kafka keeps the log. We chose Kafka for speed.",
       "Kafka keeps the log.", "It keeps the log.", ""},
      {"a pronoun becomes the name it stands for", "Kafka is a log. It keeps every event.", "It keeps",
       "Kafka keeps", ""},
      {"a name the paragraph still holds goes", "We use Kafka. Kafka is fast.", "Kafka is fast.", "It is fast.",
       ""},
      {"case alone", "Traffic crosses the Internet twice.", "the Internet twice", "the internet twice", ""},
      {"a sanctioned respelling", "Most of it is Javascript code.", "is Javascript code", "is JavaScript code", ""},
      {"first words of sentences", "The queue fills. Then it drains.", "The queue fills.", "This queue fills.", ""},
      {"a reference word", "The flow is shown in Figure 3.", "shown in Figure 3", "shown in Fig. 3", ""},
      {"the pronoun I", "I think the cache helps.", "I think the cache", "I believe the cache", ""},
      {"words around a name", "As Alice said, the test was flaky.", "As Alice said", "As Alice put it", ""},
      {"an ordinary word met only inside longer code", "Run the list command twice.", "Run the list command",
       "Run the show command", "", {"Type \u00abtool list --all\u00bb to see them."}},
      {"an ordinary word the chapter also marks as code", "You allocate and free the memory by hand.",
       "allocate and free the memory", "allocate and release the memory", "",
       {"Call \u00abfree\u00bb when done.", "The space is free to reuse, and free of charge."}},
      {"a joined sentence keeps its name", "The job failed. Kafka restarted it.", "failed. Kafka restarted",
       "failed, and Kafka restarted", ""},
  });
}

// A short variable the chapter's code declares or assigns is the
// program's name where the prose writes it unmarked, even when the word is
// also an English one ("ret"); a longer ordinary word the code declares
// ("flush") stays the prose's own.
TEST(FactsKept, ShortVariablesOfTheChaptersCode) {
  // The prose and its code are separate fields because the code decides the verdict: the same
  // "ret" in prose is guarded beside `int ret, flush;` and free to change without it.
  struct Case {
    const char* name;
    std::string prose, code, find, replace, reason, word;  // `word`: the name the refusal quotes
  };
  // A comparison is no evidence of a variable: `x == ret` neither declares nor assigns ret, so the
  // prose may replace it. Length matters too, as `int ret, flush;` declares both words but
  // protects only the short one.
  const std::vector<Case> cases = {
      {"a declared variable renamed", "ret will be used for return codes.", "int ret, flush;", "ret will be used",
       "rc will be used", "entity_drift", "ret"},
      {"an assigned variable renamed", "Check that err is zero.", "err = deflate(&s, 0);", "that err is",
       "that e is", "entity_drift", "err"},
      {"the variable kept while the words change", "ret will be used for return codes.", "int ret, flush;",
       "ret will be used", "ret holds", ""},
      {"a longer ordinary word the code declares", "Either flush to the end or not.", "int ret, flush;",
       "flush to the end", "write to the end", ""},
      {"a short word only compared in code, never declared", "Set the ret flag.", "if (x == ret) return;",
       "the ret flag", "the return flag", ""},
      {"the same word with no code beside it", "The ret flag is set.", "", "The ret flag", "The rc flag", ""},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The prose goes first so that it becomes the paragraph `judge` edits.
    std::vector<std::pair<std::string, std::string>> paras = {{"P", tc.prose}};
    // An empty `code` adds no paragraph at all, so that row's chapter is prose alone.
    if (!tc.code.empty()) paras.push_back({"CODE", tc.code});
    const judged got = judge(chapter::testchapter::Tagged(paras), tc.find, tc.replace);
    EXPECT_EQ(got.reason, tc.reason) << got.detail;
    // The word is searched for with its quotation marks, so "ret" cannot be satisfied by a longer
    // word that contains it, such as "return". The rest of the sentence is left free here.
    if (!tc.word.empty()) EXPECT_NE(got.detail.find("\"" + tc.word + "\""), std::string::npos) << got.detail;
  }
}

// Finding each literal somewhere in the replacement is not enough. Swapping user_id and updated_at
// keeps both but alters what the sentence says, and "core-Implementation" still contains
// "core-Impl" while naming something else. So the order of the literals and the characters
// touching them are checked too. Words and punctuation around them may change, a possessive 's may
// follow, and a lone literal may move, since it has no neighbour to change places with.
TEST(FactsKept, ProtectedTextKeepsItsOrderAndExtent) {
  runFactCases({
      {"two identifiers swapped", "Sort by \u00abuser_id\u00bb, \u00abupdated_at\u00bb first.",
       "user_id, updated_at", "updated_at, user_id", "protected_span"},
      {"a name run on", "The \u00abcore-Impl\u00bb, as built, is small.", "core-Impl, as", "core-Implementation, as",
       "protected_span", {},
       "the replacement runs new characters into \"core-Impl\", which makes another literal of it; code, "
       "identifiers and links may be edited around but never altered, so leave a space or the punctuation it had "
       "beside it"},
      {"a name run on with a hyphen", "Deploy \u00abacme-io\u00bb now.", "Deploy acme-io now",
       "Deploy acme-io-remote now", "protected_span"},
      {"words between identifiers", "Sort by \u00abuser_id\u00bb, \u00abupdated_at\u00bb first.",
       "user_id, updated_at", "user_id and then updated_at", ""},
      {"punctuation after a name", "The \u00abcore-Impl\u00bb, as built, is small.", "core-Impl, as",
       "core-Impl; as", ""},
      {"one identifier moved among words", "Sort the \u00abuser_id\u00bb column first.", "the user_id column first",
       "first the column user_id", ""},
      {"a possessive after a name", "The \u00abcore-Impl\u00bb design is small.", "core-Impl design",
       "core-Impl's design", ""},
  });
}

// These names carry no protection marks, so the expected refusal is entity_drift and not
// protected_span: the check has to recognise them from the prose alone. The good rows are English
// compounds with as many hyphens, which must stay open to rewording.
TEST(FactsKept, HyphenatedArtefactNames) {
  runFactCases({
      {"an artefact name cut short", "Deploy the widget-core-internal module.", "the widget-core-internal module",
       "the widget-core module", "entity_drift"},
      {"an artefact name changed", "Point it at acme-io-remote first.", "at acme-io-remote first",
       "at acme-io-local first", "entity_drift"},
      {"an English compound opened", "Keep an up-to-date copy.", "an up-to-date copy", "a current copy", ""},
      {"a longer English compound", "It uses state-of-the-art tools.", "state-of-the-art tools", "modern tools", ""},
      {"an adverb compound", "It was a well-thought-out plan.", "a well-thought-out plan", "a careful plan", ""},
  });
}

TEST(FactsKept, TypoInProtectedTextPointsToAComment) {
  const chapter::Chapter ch = markedChapter("Open the \u00abHyperTxt\u00bb viewer.");
  // Even an obvious correction inside protected text is refused, since the edit would alter a
  // literal. The detail then has to tell the editor where the correction belongs.
  const judged got = judge(ch, "the HyperTxt viewer", "the HyperText viewer");
  EXPECT_EQ(got.reason, "protected_span");
  // Only this phrase is required, so the sentence around it can be reworded without touching the
  // test.
  EXPECT_NE(got.detail.find("point the typo out in a comment"), std::string::npos) << got.detail;
}

// Quantities read as one fact each: value and unit, however written.
TEST(QuantitiesOf, KeysAndShownForms) {
  // Keys are listed in the order of the text, with repeats kept. A key is the value in digits,
  // then a space and a short unit if there is one: "1.5 billion bytes" gives "1500000000 B". In
  // "5, 10 or 20 ms" the last unit is carried back to each number. Ordinals count as positions, so
  // "2nd and second" gives 2 twice, but not in set phrases such as "third party". In "3 in the
  // morning" the word "in" is not read as a unit.
  struct Case {
    std::string text;
    std::vector<std::string> keys;
  } cases[] = {
      {"30 seconds, a 30-second wait, 30 s and 30s", {"30 s", "30 s", "30 s", "30"}},
      {"the 1990s, the 80's and 404s", {"1990", "80", "404"}},
      {"a third-party tool, a third party, the first class", {}},
      {"64 GBs and 2.5 kgs", {"64 GB", "2.5 kg"}},
      {"thirty-one apples and two hundred and five pears", {"31", "205"}},
      {"the one that fails and one of them", {"1"}},
      {"no one, anyone, one another", {}},
      {"the 2nd and second runs", {"2", "2"}},
      {"2.5 million rows and 1.5 billion bytes", {"2500000", "1500000000 B"}},
      {"5, 10 or 20 ms", {"5 ms", "10 ms", "20 ms"}},
      {"40% and 40 per cent and 3 percentage points", {"40 %", "40 %", "3 pp"}},
      {"an IPv4 address", {"4"}},
      {"in 5 minutes at 3 in the morning", {"5 min", "3"}},
      {"one second", {"1 s"}},
  };
  for (const Case& tc : cases) {
    std::vector<std::string> got;
    // Only the keys are collected, so a failure here concerns how a quantity was read and not how
    // it would be quoted in a refusal.
    for (const quantity& q : quantitiesOf(tc.text)) got.push_back(q.key);
    EXPECT_EQ(got, tc.keys) << tc.text;
  }
}

}  // namespace
}  // namespace gates
