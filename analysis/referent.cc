// tovrel.advice.referent: a sentence that opens with a bare referent.
#include "analysis/internal/checks.h"

namespace analysis {

namespace {

// Whether sentence `s` opens on a subject that a following "It" plainly
// takes up: a singular noun phrase opened by "the", "a", "an", "each",
// "every" or a possessive ("The cache fills. It drops ..."), or a name in
// capitals of its own ("SQLite is small. It ..."), followed within four
// fields by a verb, with a singular head right before it.
bool opensOnSubject(const sentence& s) {
  if (s.size() < 2) return false;
  const std::string first = lowerCase(trimMarks(s[0].text, U"\"'\u201C\u2018("));
  static const std::string_view kOpeners[] = {"the", "a", "an", "each", "every", "its", "your", "our", "their",
                                              "his", "her", "my"};
  bool opener = false;
  for (std::string_view o : kOpeners) opener = opener || first == o;
  const std::string_view raw = s[0].text;
  const bool name = !opener && !raw.empty() && raw[0] >= 'A' && raw[0] <= 'Z' && !(classesOf(first) & kPronoun) &&
                    !(classesOf(first) & (kFrontedOpener | kSubordinator | kConjunction | kPreposition));
  if (!opener && !name) return false;
  // A name's expansion or gloss in parentheses right after it ("Perl
  // (Practical Extraction and Report Language) is ...") is passed over.
  size_t from = 1;
  if (from < s.size() && s[from].text.starts_with('(')) {
    size_t k = from;
    while (k < s.size() && k < from + 8 && !trimMarksRight(s[k].text, U",").ends_with(')')) ++k;
    if (k < s.size() && k < from + 8) from = k + 1;
  }
  for (size_t k = from; k < s.size() && k <= from + 3; ++k) {
    // A comma before the verb is an opening phrase, not the subject.
    if (s[k - 1].text.ends_with(',')) return false;
    if (!isVerb(s.cls(k))) continue;
    // The head before the verb must be singular for "It" to take it up:
    // "The examples use the file. It holds ..." means the file.
    const std::string_view head = s.w(k - 1);
    const bool plural = head.size() > 2 && head.back() == 's' && !head.ends_with("ss") && !head.ends_with("us") &&
                        !head.ends_with("is");
    return !plural;
  }
  return false;
}

}  // namespace

spans checkReferent(const sentence& s, const sentence* before) {
  if (s.size() < 2) return {};
  std::string first = lowerCase(trimMarks(s[0].text, U"\"'\u201C\u2018("));
  if (!(classesOf(first) & kReferentOpener)) return {};
  std::string second = lowerCase(trimMarks(s[1].text, U",.;:\"'\u201D\u2019)"));
  uint32_t cls = classesOf(second);
  if (!isVerb(cls)) return {};
  // "That is, ..." restates what came before ("that is to say"); "That is
  // wrong." keeps its referent.
  if (first == "that" && (cls & kBeVerb) && second == "is" &&
      (s[1].text.ends_with(',') || s[1].text.ends_with(':') ||
       (s.size() > 3 && lowerCase(s[2].text) == "to" && lowerCase(trimMarks(s[3].text, U",.;:")) == "say"))) {
    return {};
  }
  // "It is ..." is the language's own dummy subject, not a referent.
  if (first == "it" && (cls & kBeVerb)) return {};
  // An "It" that takes up the subject of the sentence before is clear.
  if (first == "it" && before && opensOnSubject(*before)) return {};
  return {s.span(0, 1)};
}

}  // namespace analysis
