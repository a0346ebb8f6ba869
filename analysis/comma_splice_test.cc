/*
 * Pins the comma-splice check in two ways: by written-out sentences with the fields they should
 * report, and by comparison with a second, slower set of scans kept here. Those scans hold no
 * running state; each condition walks the fields afresh for the comma it judges, so it can be read
 * by itself. Random word strings and one very long sentence go through both sides, which must
 * return equal spans. A deliberate change to the forward walk therefore needs the same change in
 * the scans.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/internal/checktest.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace analysis {
namespace {

using checktest::found;
using checktest::row;
using checktest::spansOf;

// The span is half-open and takes in the comma: "tool," starts at 12 and its five characters end
// at 17.
TEST(CommaSplice, SpanOfTheFieldCarryingTheComma) {
  EXPECT_EQ(spansOf(checkCommaSplice, "Docker is a tool, it runs containers."), (spans{{12, 17}}));
}

TEST(CommaSplice, Sentences) {
  // Each row gives a sentence and the field texts to report. The check stops at its first splice,
  // so a row of one sentence wants one field at most.
  const row rows[] = {
      {"The server is down, we need a fix.", {"down,"}},
      {"Docker is a tool, it also runs containers.", {"tool,"}},  // the verb two fields on
      {"The job has failed, it retried.", {"failed,"}},
      {"The job failed, it retried.", {}},  // no verb before the comma's own field
      {"If the cache is full, it evicts the oldest key.", {}},    // fronted opener
      {"Running the job is slow, it needs a cache.", {}},         // participle opener
      {"This works, but in the end it returns the same value.", {}},
      {"The details are in Chapter 3, Building Models, we train the model there.", {}},
      {"The function returns a value, it also logs the call.", {}},  // no verb after "it"
      {"Docker is a tool, and it runs containers.", {}},
      {"Docker is a tool (fast, it runs) everywhere.", {}},
      {"Docker is a tool that works, it runs containers.", {}},    // subordinate clause
      {"Docker: a tool is here, it runs.", {}},                    // colon before
      {"Docker is a tool, it runs, and it stops.", {}},            // a series follows
      {"Our tool is fast, essentially, it runs.", {}},
      {"The tool \u2014 fast, it runs.", {}},                      // no verb since the dash
      {"A tool, it runs.", {}},
      {"We left, it.", {}},
      {"Yes, it.", {}},
      // A leading phrase without its own subject and verb is no clause;
      // a real splice after it is still one.
      {"Whichever path is chosen, the aim is the same.", {}},
      {"The path is chosen, the aim is the same.", {"chosen,"}},
      {"At the time of the freeze, there were three bugs.", {}},
      {"The freeze is over, there were three bugs.", {"over,"}},
      {"However little known he is, this truth is well fixed.", {}},
      {"Of course, developed under a free licence, these tools make use of it.", {}},
      {"Fully supported by the project, they can focus on work.", {}},
      {"apt being such a marvelous tool, it is tempting to mix.", {}},
      {"The term means the author of a work, those who write it.", {}},
      {"It was in fact, a change which must do both health and spirits good.", {}},
      {"It was in fact, a change is coming.", {"fact,"}},
      {"Some versions are no-ops on some filesystems, we are told.", {}},
      {"Some versions are no-ops on some filesystems, we are sure of it.", {"filesystems,"}},
      // So is the leading phrase of a clause that a semicolon opens; the
      // clause's own splice, or a later one, is still reported.
      {"A database-wide VACUUM is simplest; to reduce the time required, it is also possible to issue it.", {}},
      {"The job is slow; in most cases, it runs overnight.", {}},
      {"The job is slow; the cache is cold, it runs overnight.", {"cold,"}},
      {"The job is slow; in most cases, it runs, it is fine.", {"runs,"}},
  };
  for (const row& r : rows) EXPECT_EQ(found(checkCommaSplice, r.text), r.want) << r.text;
}

// The tests as first written, each scanning back from its comma. The
// forward walk with running facts must report exactly what they report.
namespace reference {

// Reads the first field without a guard, so the sentence must not be empty; both callers see to
// that.
bool startsWithFrontedClause(const sentence& s) {
  std::string v = lowerCase(trimMarks(s[0].text, kOpeningMarks));
  if ((classesOf(v) & kFrontedOpener) || isParticipleOpener(v)) return true;
  // This helper is shared with the check under test, as is nounPhraseOrTagAfter, so the random
  // comparison cannot notice a change in either. The table of sentences above is what pins them.
  return analysis::leadsWithPhrase(s, v);
}

// The clause after the last semicolon before k opens with a leading
// phrase, and k holds its first comma.
bool frontedClauseAfterSemicolon(const sentence& s, size_t k) {
  for (long m = static_cast<long>(k) - 1; m >= 0; --m) {
    const field& f = s[static_cast<size_t>(m)];
    // Meeting a comma before any semicolon means k is not the first comma of its clause. In "The
    // job is slow; in most cases, it runs, it is fine." the scan from "runs," stops at "cases,",
    // so "runs," can still be reported.
    if (f.endsWith(',')) return false;
    if (f.endsWith(';')) {
      sentence rest;
      rest.fields = s.fields.subspan(static_cast<size_t>(m) + 1);
      // Since m is less than k, the tail holds at least field k and has a first field to read.
      rest.start = rest.fields[0].start;
      return startsWithFrontedClause(rest);
    }
  }
  return false;
}

// Field k itself is counted, so "(fast," is already inside. The count may go below zero after a
// stray ")", and a later "(" then only brings it back to zero; the forward walk keeps its depth
// the same way.
bool insideParens(const sentence& s, size_t k) {
  long d = 0;
  for (size_t m = 0; m <= k; ++m) {
    for (char c : s[m].text) d += c == '(' ? 1 : c == ')' ? -1 : 0;
  }
  return d > 0;
}

bool subordinateClauseBefore(const sentence& s, size_t k) {
  for (long m = static_cast<long>(k); m >= 0; --m) {
    size_t u = static_cast<size_t>(m);
    // Tested before the comma below, so a subordinator that itself carries the previous comma
    // still counts. "that" as the first word of the sentence does not.
    if ((s.cls(u) & kSubordinator) || (s.w(u) == "that" && m > 0)) return true;
    if (u < k && s[u].endsWith(',')) return false;
  }
  return false;
}

long previousComma(const sentence& s, size_t k) {
  for (long m = static_cast<long>(k) - 1; m >= 0; --m) {
    if (s[static_cast<size_t>(m)].endsWith(',')) return m;
  }
  return -1;
}

bool chapterTitleAppositive(const sentence& s, size_t k) {
  long p = previousComma(s, k);
  // Covers both no earlier comma (-1) and a comma on the first field (0), which leaves no word
  // before the number to read.
  if (p <= 0) return false;
  std::string_view num = trimMarks(s[static_cast<size_t>(p)].text, kWordMarks);
  // Without this an empty string would pass the digit loop.
  if (num.empty()) return false;
  for (char c : num) {
    if (c < '0' || c > '9') return false;
  }
  std::string before = lowerCase(trimMarks(s[static_cast<size_t>(p - 1)].text, U"\"'\u201D\u2019()"));
  if (before != "chapter" && before != "appendix") return false;
  long count = 0, caps = 0;
  for (size_t m = static_cast<size_t>(p) + 1; m <= k; ++m) {
    std::string_view t = trimMarks(s[m].text, kWordMarks);
    if (t.empty()) continue;
    ++count;
    if (base::unicode::IsUpper(base::utf8::DecodeAt(t, 0).rune)) ++caps;
  }
  // At least two thirds of the words must be capitalized: "Building Models," gives 6 >= 4 and
  // passes, while one of two gives 3 >= 4 and fails. The count test keeps a title with no words
  // from passing as 0 >= 0.
  return count >= 1 && caps * 3 >= count * 2;
}

// A colon at any distance counts; later commas and semicolons do not cancel it.
bool colonBefore(const sentence& s, size_t k) {
  for (size_t m = 0; m < k; ++m) {
    if (s[m].endsWith(':')) return true;
  }
  return false;
}

bool serialListAfter(const sentence& s, size_t k) {
  for (size_t m = k + 1; m + 1 < s.size(); ++m) {
    if (s[m].endsWith(',') && (s.w(m + 1) == "and" || s.w(m + 1) == "or")) return true;
  }
  return false;
}

bool coordinatedPhraseBefore(const sentence& s, size_t k) {
  size_t b = 0;
  for (long m = static_cast<long>(k) - 1; m >= 0; --m) {
    if (s[static_cast<size_t>(m)].endsWith(',') || s[static_cast<size_t>(m)].endsWith(':')) {
      b = static_cast<size_t>(m) + 1;
      break;
    }
  }
  // The segment is the comma's field alone, so b + 1 would already lie beyond the comma.
  if (b == k) return false;
  std::string_view w = s.w(b);
  return (w == "but" || w == "and" || w == "or" || w == "yet") && (s.cls(b + 1) & kPreposition);
}

bool finite(const sentence& s, size_t m) { return isFiniteVerb(s.w(m), s.cls(m)); }

bool segmentHasVerb(const sentence& s, size_t k) {
  for (long m = static_cast<long>(k); m >= 0; --m) {
    const field& f = s[static_cast<size_t>(m)];
    // Field k's own comma must not end the search at once. An earlier break ends it before that
    // field's word is tested, so a verb carrying the previous comma belongs to the previous
    // segment. A semicolon is no break here.
    if (static_cast<size_t>(m) < k &&
        (f.endsWith(',') || f.endsWith(':') || f.endsWith("\u2014") || f.text == "\u2014" || f.text == "\u2013")) {
      return false;
    }
    if (finite(s, static_cast<size_t>(m))) return true;
  }
  return false;
}

// Stops short of field k, unlike segmentHasVerb. That is why "The job failed, it retried." is
// passed over, while "The job has failed, it retried." is reported: "has" stands before the
// comma's field.
bool hasFiniteVerbBefore(const sentence& s, size_t k) {
  for (size_t m = 0; m < k; ++m) {
    if (finite(s, m)) return true;
  }
  return false;
}

spans check(const sentence& s) {
  const size_t n = s.size();
  if (n == 0 || startsWithFrontedClause(s)) return {};
  for (size_t k = 0; k < n; ++k) {
    // Two fields must follow the comma, a subject and a verb. This also makes sentences of one or
    // two fields return nothing, matching the early return in checkCommaSplice.
    if (!s[k].endsWith(',') || k + 2 >= n) continue;
    if ((s.cls(k + 1) & kConjunction) || !(s.cls(k + 1) & kSubjectWord)) continue;
    if (s.cls(k) & kSentenceAdverb) continue;
    if (insideParens(s, k) || frontedClauseAfterSemicolon(s, k)) continue;
    // Each of these tests can only skip the comma and none keeps state, so their order does not
    // affect the answer.
    if (subordinateClauseBefore(s, k) || chapterTitleAppositive(s, k) ||
        colonBefore(s, k) || serialListAfter(s, k) || coordinatedPhraseBefore(s, k)) {
      continue;
    }
    if (!segmentHasVerb(s, k)) continue;
    // The verb may come one word later, as in "it also runs". Only k + 2 is known to exist at this
    // point, hence the bound on k + 3.
    if (!finite(s, k + 2) && !(k + 3 < n && finite(s, k + 3))) continue;
    if (analysis::nounPhraseOrTagAfter(s, k)) continue;
    if (!hasFiniteVerbBefore(s, k)) continue;
    return {s.span(k)};
  }
  return {};
}

}  // namespace reference

TEST(CommaSplice, AgreesWithTheBackwardScans) {
  // Words that move some test one way or the other.
  const std::vector<std::string> vocab = {
      "it",     "we",       "they",   "the",     "tool",     "tool,",   "runs",    "runs,",  "is",
      "failed", "failed,",  "and",    "or",      "but",      "in",      "if",      "that",   "when,",
      "(note",  "fast)",    "fast,",  "value:",  "\u2014",   "\u2013",  "work\u2014", "Chapter", "3,",
      "Building", "Models,", "also",  "essentially,", "appendix", "Cache", "slow,", "created", "yet",
      "with",   "this,",    "\u201CIt", "uses",  "12,",      "Big",     "it,",     "keeps",  "file",
      "slow;",  "to",       "Given",  "after",
  };
  // The fixed seed and plain remainders, rather than a library distribution, give the same
  // sentences on every run, so a mismatch can be reproduced.
  std::mt19937 rng(2024);
  size_t reported = 0;
  for (int i = 0; i < 30000; ++i) {
    std::string text = "Docker";
    // Two to nineteen words follow "Docker".
    const int len = 2 + static_cast<int>(rng() % 18);
    for (int j = 0; j < len; ++j) text += " " + vocab[rng() % vocab.size()];
    splitText st = splitSentences(text);
    for (const sentence& s : st.sentences) {
      spans got = checkCommaSplice(s);
      ASSERT_EQ(got, reference::check(s)) << s.text();
      reported += got.size();
    }
  }
  // The random sentences exercise both outcomes.
  EXPECT_GT(reported, 100u);
}

// A paragraph with no sentence end is one sentence however long: a
// pasted list of thousands of comma-separated entries is judged in one
// walk, with the same answer the backward scans give.
TEST(CommaSplice, LongSentenceWithoutAnEnd) {
  std::string text = "The list is long";
  for (int i = 0; i < 3000; ++i) text += ", entry " + std::to_string(i) + " is here";
  text += ", it ends here";
  splitText st = splitSentences(text);
  ASSERT_EQ(st.sentences.size(), 1u);
  // Every entry ends in "here,", so the text compared below cannot tell which comma was reported;
  // the spans compared here can.
  EXPECT_EQ(checkCommaSplice(st.sentences[0]), reference::check(st.sentences[0]));
  EXPECT_EQ(found(checkCommaSplice, text), std::vector<std::string>{"here,"});
}

}  // namespace
}  // namespace analysis
