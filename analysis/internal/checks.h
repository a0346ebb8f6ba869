// The advisory checks: each a pure function from one sentence (fillers:
// one paragraph text) to the spans to report, in paragraph offsets. The
// rules of analysis.h turn the spans into findings.
//
// A check at most once per sentence: referent, comma splice, serial comma,
// inline list, clause count, passive. Any number: which-that, missing
// article, fillers. Every check stays inside the sentence's fields however
// short it is: a one-field sentence simply gives nothing.
#pragma once

#include <string_view>
#include <vector>

#include "analysis/internal/sentence.h"
#include "chapter/chapter.h"

namespace analysis {

using spans = std::vector<chapter::Span>;

// A bare "This", "That", "It", "These" or "Those" opening, followed by a
// verb ("It is" aside). An "It" after a sentence of the same paragraph
// (`before`, null for the first) that opens on its subject, a singular
// noun phrase or a name and then a verb, takes that subject up and is
// clear; a plural head ("The examples use ...") is not taken up.
spans checkReferent(const sentence& s, const sentence* before);

// A "which" that opens a restrictive clause: not after a comma, an
// ellipsis or a dash, a preposition, a conjunction or "(", not in a
// question, not within three fields of a verb that asks one ("Choose the
// file which ..."), not asking which one ("cannot change which partition
// is", "which extra functionality they activate") and not after a name,
// which no clause restricts ("APT which overcomes").
spans checkWhichThat(const sentence& s);

// A comma joining two clauses that each have a finite verb, the second
// opened by a subject. Each candidate comma is judged from running facts
// about the fields before it, so a sentence costs time linear in its
// fields even when it is a whole paragraph without a full stop.
spans checkCommaSplice(const sentence& s);
// The comma-splice check's tests of a leading phrase and of what follows a
// comma, shared with its test's reference scan.
bool leadsWithPhrase(const sentence& s, const std::string& firstWord);
bool nounPhraseOrTagAfter(const sentence& s, size_t k);

// A list of three or more items whose final "and" or "or" has no comma
// before it.
spans checkSerialComma(const sentence& s);

// "the following X:" announcing a list run into the sentence.
spans checkInlineList(const sentence& s);

// A sentence of 45 words or more, or of 30 or more with four clause
// markers or more.
spans checkClauseCount(const sentence& s);

// A form of "be" followed within two fields by a participle.
spans checkPassive(const sentence& s);

// A listed noun after a modifier with no determiner before it ("Create
// new file").
spans checkMissingArticle(const sentence& s);

// Every filler word of a paragraph, when it holds three or more.
spans checkFillers(std::string_view paragraphText);
// checkFillers over the paragraph's fields as splitSentences gives them.
spans checkFillersIn(const std::vector<field>& fields);

// True when the heading text opens with an imperative of the heading list,
// after trimming , . : ; " and ' from its first word.
bool opensWithImperative(std::string_view text);

// The sibling-heading groups of a chapter: lists of positions in its
// paragraph list, in the order the groups close.
std::vector<std::vector<size_t>> headingGroups(const std::vector<chapter::Paragraph>& paras);

// 1 for "H1" to 6 for "H6"; 0 for any other tag.
int headingLevel(std::string_view tag);

}  // namespace analysis
