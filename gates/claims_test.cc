// The claims a sentence makes: the claim words (modality, quantity and
// frequency, comparison and order, conditions, strength, opposites,
// pronouns, the items of a series) kept, and the same claim in other words
// passed, in technical, narrative and legal prose alike. Each edit is judged
// whole, as check-edit judges it: a harmful edit must be refused (by the
// check named), a good one must pass every check.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/testing.h"
#include "gates/gates.h"

namespace gates {
namespace {

// `refusedBy` empty: the edit passes every check. Otherwise its first
// failed check, whose detail holds `detail`.
struct Case {
  // The strings run in the order the rows give them. A row with `refusedBy` filled and `detail`
  // empty pins which check refuses but leaves its message open; a row with both empty is an edit
  // that must pass.
  std::string text, find, replace, refusedBy, detail;
};

// Reads the results in the order the verdict holds them and stops at the first failure, so a row
// also pins precedence: an edit that fails two checks must name the earlier one. `detail` is
// written only on a failure and otherwise keeps what the caller put there.
std::string firstFailure(const Verdict& v, std::string* detail) {
  for (const CheckResult& r : v.Checks) {
    if (!r.Pass) {
      *detail = r.Detail;
      return r.Name;
    }
  }
  // No failure gives the same empty string that a passing row has in `refusedBy`, so one
  // comparison in judge serves both kinds of row.
  return "";
}

// Uses EXPECT rather than ASSERT, so a row that fails is reported and the rows after it still run.
void judge(const std::vector<Case>& cases) {
  for (const Case& tc : cases) {
    // The rows of a table all fail at the same two lines below, so without this trace a failure
    // would not say which edit it belongs to. It lasts for one turn of the loop.
    SCOPED_TRACE(tc.find + " -> " + tc.replace);
    // The chapter is built from this row's text alone. Some allowances look beyond the quotation,
    // such as a name the paragraph still holds or an acronym the chapter defines, so whatever a
    // row relies on has to stand in its own `text`.
    const chapter::Chapter ch = chapter::testchapter::Prose({tc.text});
    // `Find` must be quoted exactly from the text. nameDrift reads the paragraph around a
    // quotation only when the quotation was located in it; with no place found, a name that the
    // paragraph still holds would count as lost.
    const Verdict v = Run(ch, {.Pid = 0, .Find = tc.find, .Replace = tc.replace});
    std::string detail;
    // The detail is streamed so that a good edit wrongly refused shows the reason the check gave,
    // not just its name.
    EXPECT_EQ(firstFailure(v, &detail), tc.refusedBy) << detail;
    // Matches a part of the message, so its wording may change around the pinned words. A row that
    // pins just a quoted word, such as "\"should\"", does not say whether the word was lost or
    // gained.
    if (!tc.detail.empty()) EXPECT_NE(detail.find(tc.detail), std::string::npos) << detail;
  }
}

// Shared by rows in several tests, which quote it word for word, so a change here has to be
// carried into each row that quotes the changed words. The space that ends the first literal
// matters: "larger buffers are usually faster" runs across the join.
const char kTech[] =
    "You must call init() before the first read. The loader may cache every page, and larger buffers are "
    "usually faster. If the stream is valid, the reader continues until the last block.";
// "Anne" is the one person named, which the pronoun rows rely on. The quotation "and they rarely
// went there" runs across the join of the two literals, so the space before the join must stay.
const char kStory[] =
    "Anne had scarcely any hope, but she would always walk before breakfast. He disliked the town, and "
    "they rarely went there unless the weather was fine.";
// Holds "shall", "may not", "any", "except" and "only if" for the legal rows. "except as permitted
// in writing" is quoted across the join of the literals.
const char kLegal[] =
    "Each party shall deliver the notice within the period, and may not assign any rights, except as "
    "permitted in writing. Distribution is allowed only if the recipient accepts these terms.";

// Modal words pass within a group of equal force and are refused across groups: "must" may become
// "have to", and "may" may become "can" or "is able to", but "must" may not become "should".
// Dropping the word is refused as well, since "caches every page" states as fact what "may cache"
// leaves open. The last row changes just the verb, "deliver" to "send", to show that the words
// around a claim word stay free.
TEST(ClaimDrift, ModalWordsKeepTheirValue) {
  judge({
      {kTech, "You must call init()", "You may call init()", "claim_drift", "puts \"may\" where the quotation says \"must\""},
      {kTech, "You must call init()", "You should call init()", "claim_drift", "\"should\""},
      {kTech, "You must call init()", "You have to call init()", "", ""},
      {kTech, "You must call init()", "You call init()", "claim_drift", "drops the claim word \"must\""},
      {kTech, "The loader may cache every page", "The loader can cache every page", "", ""},
      {kTech, "The loader may cache every page", "The loader caches every page", "claim_drift", "\"may\""},
      {kTech, "The loader may cache every page", "The loader is able to cache every page", "", ""},
      {kStory, "she would always walk", "she might always walk", "claim_drift", "\"might\""},
      {kLegal, "Each party shall deliver the notice", "Each party may deliver the notice", "claim_drift",
       "keep the claim word and quote only the words that change, or raise it with the author in a comment"},
      {kLegal, "Each party shall deliver the notice", "Each party shall send the notice", "", ""},
  });
}

// Synonyms of equal reach pass ("every" and "each", "usually" and "generally", "rarely" and
// "seldom"). The "any" row turns on the negation before it: "may not assign any rights" forbids
// the transfer of even one right, while "may not assign all rights" could be read to forbid just
// the transfer of the whole.
TEST(ClaimDrift, QuantitiesAndFrequenciesKeepTheirValue) {
  judge({
      {kTech, "may cache every page", "may cache some pages", "claim_drift", "\"some\""},
      {kTech, "may cache every page", "may cache each page", "", ""},
      {kTech, "larger buffers are usually faster", "larger buffers are always faster", "claim_drift", "\"always\""},
      {kTech, "larger buffers are usually faster", "larger buffers are generally faster", "", ""},
      {kStory, "she would always walk", "she would often walk", "claim_drift", "\"often\""},
      {kStory, "they rarely went there", "they seldom went there", "", ""},
      {kStory, "they rarely went there", "they often went there", "claim_drift", "\"often\""},
      {kLegal, "is allowed only if the recipient", "is allowed if the recipient", "claim_drift",
       "drops the claim word \"only\""},
      {kLegal, "and may not assign any rights", "and may not assign all rights", "claim_drift", "\"all\""},
  });
}

// Turning either end of a comparison is refused, "larger" to "smaller" or "faster" to "slower",
// while replacing both words with synonyms passes. "first" to "last" is expected from entity_drift
// instead, because the ordinal is compared there as a quantity. The final row drops a comma and no
// order word, so it passes.
TEST(ClaimDrift, ComparisonsAndOrderKeepTheirSense) {
  judge({
      {kTech, "before the first read", "after the first read", "claim_drift", "\"after\""},
      {kTech, "before the first read", "prior to the first read", "", ""},
      {kTech, "before the first read", "before the last read", "entity_drift", ""},  // an ordinal is a number
      {kTech, "larger buffers are usually faster", "smaller buffers are usually faster", "claim_drift",
       "\"smaller\""},
      {kTech, "larger buffers are usually faster", "larger buffers are usually slower", "claim_drift", "\"slower\""},
      {kTech, "larger buffers are usually faster", "bigger buffers are usually quicker", "", ""},
      {kStory, "walk before breakfast", "walk after breakfast", "claim_drift", "\"after\""},
      {kLegal, "within the period, and may", "within the period and may", "", ""},
  });
}

// "unless X" and "if not X" are one condition, so the "not" that arrives with "if" must not be
// taken for a new negation; "if" without it reverses the condition and is refused. "until" names
// an end and "while" a duration, so they are not exchangeable, though "until" and "till" are.
// "only if" to "unless" is refused because it turns what is required into what prevents.
TEST(ClaimDrift, ConditionsKeepTheirKind) {
  judge({
      {kTech, "If the stream is valid", "Unless the stream is valid", "claim_drift", "\"unless\""},
      {kTech, "the reader continues until the last block", "the reader continues while the last block",
       "claim_drift", "\"while\""},
      {kTech, "the reader continues until the last block", "the reader continues till the last block", "", ""},
      {kStory, "unless the weather was fine", "if the weather was not fine", "", ""},
      {kStory, "unless the weather was fine", "if the weather was fine", "claim_drift", "\"if\""},
      {kLegal, "only if the recipient accepts", "unless the recipient accepts", "claim_drift", ""},
  });
}

// An opposite is refused when it stands alone but passes when a negation beside it cancels it:
// "valid" to "invalid" fails, "valid" to "not invalid" passes. The pair may differ by a prefix
// ("disliked", "liked") or be unrelated words ("continues", "stops"). "accepts" to "agrees to"
// shows that a new verb with the same sense is no opposite.
TEST(ClaimDrift, OppositesAreRefusedAndANegationBesideOneIsKept) {
  judge({
      {kTech, "If the stream is valid", "If the stream is invalid", "claim_drift",
       "turns \"valid\" into its opposite \"invalid\""},
      {kTech, "If the stream is valid", "If the stream is not invalid", "", ""},
      {kTech, "the reader continues until", "the reader stops until", "claim_drift", "opposite"},
      {kStory, "He disliked the town", "He liked the town", "claim_drift", "\"liked\""},
      {kLegal, "Distribution is allowed only if", "Distribution is denied only if", "claim_drift", "\"denied\""},
      {kLegal, "if the recipient accepts these terms", "if the recipient rejects these terms", "claim_drift", ""},
      {kLegal, "if the recipient accepts these terms", "if the recipient agrees to these terms", "", ""},
  });
}

// "He" to "Anne" brings in a name, which nameDrift lets through when no name is lost and the
// paragraph already holds the new one, as kStory does. "they" to "we" changes who is meant and is
// refused, yet "You" to "We" passes as a change in how the reader is addressed.
TEST(ClaimDrift, PronounsKeepTheirPersonAndNumber) {
  judge({
      {kStory, "but she would always walk", "but he would always walk", "claim_drift",
       "puts the pronoun \"he\" where the quotation has \"she\""},
      {kStory, "and they rarely went there", "and we rarely went there", "claim_drift", "\"they\""},
      {kStory, "He disliked the town", "Anne disliked the town", "", ""},
      {kTech, "You must call init()", "We must call init()", "", ""},  // the house's reader is "you"
  });
}

// A lost item is refused; a change to the commas or the "and" that join the items is not. In the
// "taxes" row the series starts before the quotation, so the loss of "terms" has to be noticed
// from the part quoted. "however" between commas has the shape of an item but is an aside, and may
// go.
TEST(ClaimDrift, ASeriesKeepsEveryItem) {
  const std::string t = "The archive holds logs, traces, and dumps; it keeps them for a week.";
  judge({
      {t, "holds logs, traces, and dumps", "holds logs and dumps", "claim_drift", "drops \"traces\" from a series"},
      {t, "holds logs, traces, and dumps", "holds logs, traces and dumps", "", ""},
      {"It asked about the house, and terms, and taxes, than he did.", "and terms, and taxes, than",
       "and taxes, than", "claim_drift", "\"terms\""},
      {"She was tired and cold, and hungry.", "tired and cold, and hungry", "tired and cold, hungry", "", ""},
      {"It is, however, true.", "It is, however, true", "It is true", "", ""},
  });
}

// The quantity is compared with its unit, so "2 square miles" to "2 miles" is entity drift
// although the 2 stays, and the same holds with "two" spelled out. In the fee rows the number 40
// is unchanged, and the currency or the period is what claim_drift must catch. A dollar sign
// before a digit does not match the identifier pattern, so "$40" is not read as code.
TEST(ClaimDrift, TimeWordsAndFractionsAreQuantities) {
  judge({
      {"The batch runs every night and takes half a day.", "takes half a day", "takes a day", "claim_drift",
       "\"half\""},
      {"The batch runs every night and takes half a day.", "takes half a day", "takes a quarter of a day",
       "claim_drift", ""},
      {"The batch runs every night and takes half a day.", "runs every night", "runs every week", "claim_drift",
       "\"week\""},
      {"The fee is $40 a year.", "The fee is $40", "The fee is €40", "claim_drift", "\"€\""},
      {"The fee is $40 a year.", "$40 a year", "$40 a month", "claim_drift", "\"month\""},
      {"The fee is $40 a year.", "$40 a year", "$40 per year", "", ""},
      {"The lot is 2 square miles.", "2 square miles", "2 miles", "entity_drift", ""},
      {"The lot is two square miles.", "is two square miles", "is two miles", "entity_drift", ""},
  });
}

// The rule depends on direction. "!" may be toned down to "." and "." may become a ":" that leads
// in, but ":" to "." is refused, as is any exchange here between "." and "?". A mark inside
// quotation marks counts even in mid-sentence, as in "Indeed!". A comma to a semicolon ends no
// sentence and passes.
TEST(SentenceEnds, AnEndTurnedIntoAnotherKindIsRefused) {
  judge({
      {kTech, "until the last block.", "until the last block?", "punctuation_dropped", "turns the sentence's \".\""},
      {"Is the stream valid? Check it first.", "Is the stream valid?", "Is the stream valid.", "punctuation_dropped",
       "keep \"?\""},
      {"“Indeed!” was the reply.", "“Indeed!” was the reply", "“Indeed?” was the reply", "punctuation_dropped", ""},
      {"Keep at it! It works.", "Keep at it!", "Keep at it.", "", ""},  // toned down
      {"The terms are as follows. Each party signs.", "as follows.", "as follows:", "", ""},  // a lead-in
      {"The terms are these: each party signs.", "are these:", "are these.", "punctuation_dropped", ""},
      {kLegal, "the period, and may", "the period; and may", "", ""},
  });
}

TEST(NamesKept, NamesExchangedOrPutInAnotherPlaceAreRefused) {
  // "Mary" stands twice and "Anne" once on purpose. Replacing the first "Mary" with "her" leaves
  // "for Mary" in the edited paragraph, so the loss is forgiven. Putting "Mary" for "Anne" is
  // refused although the paragraph holds both, because nameDrift returns before that allowance
  // when one name is lost and another gained.
  const std::string story = "“It is late,” said Anne to Mary, for Mary was tired.";
  // In "said Mary to Anne" the names have equal counts on both sides, so nameDrift compares their
  // order and reports the first pair that differs: "Anne" against "Mary". "Anne said to Mary"
  // keeps the order and passes. "Win" to "Windows" passes because the longer name starts with the
  // lost one, and the two are paired off.
  judge({
      {story, "said Anne to Mary", "said Mary to Anne", "entity_drift", "\"Anne\" becomes \"Mary\""},
      {story, "“It is late,” said Anne", "“It is late,” said Mary", "entity_drift", ""},
      {story, "said Anne to Mary", "said Anne to her", "", ""},  // the paragraph still names her
      {story, "said Anne to Mary", "Anne said to Mary", "", ""},
      {"Install the Plug-In from the menu.", "the Plug-In", "the Plug-Ins", "", ""},
      {"Open the Win 10 settings.", "the Win 10 settings", "the Windows 10 settings", "", ""},
  });
}

// Swapped references such as "(i) and (ii)" have equal counts, so the first position that differs
// is reported. References are compared only when both sides hold one, so the "Exhibit B" put into
// kLegal is caught by the name comparison that follows. "stdin" and "stdout" match no entity
// pattern, which leaves their exchange to claim_drift. "I/O" is normalised to "IO" and forgiven
// because the quotation, set in capitals, yields "IO" too.
TEST(ReferencesKept, LettersAndNumeralsOfReferencesAreFacts) {
  judge({
      {kLegal, "except as permitted in writing", "except as permitted in Exhibit B", "entity_drift", ""},
      {"The notice in Exhibit A applies.", "in Exhibit A applies", "in Exhibit B applies", "entity_drift",
       "\"A\" becomes \"B\""},
      {"See items (i) and (ii) below.", "items (i) and (ii)", "items (ii) and (i)", "entity_drift", ""},
      {"See items (i) and (ii) below.", "See items (i) and (ii) below.", "See items (i) and (ii), below.", "", ""},
      {"Appendices A and B list them.", "Appendices A and B", "Appendices B and A", "entity_drift", ""},
      {"It reads stdin and writes stdout.", "writes stdout", "writes stderr", "claim_drift", "\"stderr\""},
      {"It reads stdin and writes stdout.", "reads stdin and writes stdout", "reads stdout and writes stdin",
       "claim_drift", "exchanges"},
      {"Most time goes on file i/o here.", "file i/o here", "file I/O here", "", ""},  // capitals only
  });
}

// The wrong word in each refused row is a correct word elsewhere, so a word list alone would not
// find it; the words around it decide. The "operating system’s disk" row guards the other way: an
// apostrophe that mends a missing possessive must pass.
TEST(RealWordSlips, ConfusablesAndPossessivesAreRefused) {
  judge({
      {kStory, "they rarely went there", "they rarely went their", "misspelling_introduced", "\"their\""},
      {"The change will affect every user.", "will affect every user", "will effect every user",
       "misspelling_introduced", "keep \"affect\""},
      {"The users' files stay.", "The users' files", "The user's files", "misspelling_introduced", ""},
      {"The operating systems disk cache.", "operating systems disk", "operating system’s disk", "", ""},
      {"The licence and its terms apply.", "and its terms", "and it's terms", "misspelling_introduced", ""},
  });
}

// A plural and a possessive are different words: the apostrophe moves only
// where a possessive owns the word after it, or where a plural had a stray
// one.
TEST(RealWordSlips, APluralAndAPossessiveAreNotExchanged) {
  // The word after the apostrophe decides: "disk", "hand" and "grant" can be owned, while "when",
  // "are" or the end of the sentence cannot. The detail pins "contributors" in small letters
  // although the text has a capital, so the message gives the word in lower case.
  judge({
      // A plural made a possessive that owns nothing.
      {"It was hard to see it in the hands of others.", "in the hands of others", "in the hands of other’s",
       "misspelling_introduced", "owns no word after it"},
      {"The rights pass to the Contributors.", "pass to the Contributors", "pass to the Contributor's",
       "misspelling_introduced", "keep \"contributors\""},
      {"Free the buffers when done.", "Free the buffers when", "Free the buffer's when", "misspelling_introduced",
       ""},
      // The same shape, a possessive that owns the next word: an apostrophe
      // a possessive wants.
      {"The operating systems disk cache.", "operating systems disk", "operating system’s disk", "", ""},
      {"She took the others hand in hers.", "the others hand", "the other's hand", "", ""},
      {"Each Contributors grant is separate.", "Each Contributors grant", "Each Contributor's grant", "", ""},
      // A possessive that owned a word made a plural.
      {"They held each other’s hands.", "each other’s hands", "each others hands", "misspelling_introduced", "without its owner"},
      {"The Licensor's rights are reserved.", "The Licensor's rights", "The Licensors rights",
       "misspelling_introduced", ""},
      // A plural's stray apostrophe taken out, and a decade's.
      {"The user's are asked twice.", "The user's are asked", "The users are asked", "", ""},
      {"It was built in the 1990's by hand.", "in the 1990's by hand", "in the 1990s by hand", "", ""},
  });
}

// Two possessives that exchange what they own change who owns or said it;
// a phrase moved whole keeps each owner with its word.
TEST(RealWordSlips, PossessivesKeepWhatTheyOwn) {
  // The refused swaps keep the same words in the same numbers, so counting words cannot reveal
  // them; the pairing does. "user's key" and "admin's token" become "admin's key" and "user's
  // token", and both owners change. "The dog's bed and the cat's toy" also reorders the words, but
  // "dog's" still stands before "bed", so it passes.
  judge({
      {"“Certainly,” was Mr Shepherd’s rejoinder, and “Oh! certainly,” was his daughter’s.",
       "was Mr Shepherd’s rejoinder, and “Oh! certainly,” was his daughter’s",
       "was his daughter’s rejoinder, and “Oh! certainly,” was Mr Shepherd’s", "claim_drift", "\"shepherd’s\""},
      {"The user's key signs the admin's token.", "The user's key signs the admin's token",
       "The admin's key signs the user's token", "claim_drift", "keep each possessive with the word it had"},
      {"The licensee's rights and the licensor's duties survive.", "The licensee's rights and the licensor's duties",
       "The licensor's rights and the licensee's duties", "claim_drift", ""},
      // The same words, each owner still with its word.
      {"The cat's toy and the dog's bed stay.", "The cat's toy and the dog's bed",
       "The dog's bed and the cat's toy", "", ""},
      {"“Certainly,” was Mr Shepherd’s rejoinder, and “Oh! certainly,” was his daughter’s.",
       "was Mr Shepherd’s rejoinder, and “Oh! certainly,” was his daughter’s",
       "was Mr Shepherd’s rejoinder; and “Oh! certainly,” was his daughter’s", "", ""},
      {"The licensee's rights and the licensor's duties survive.", "The licensee's rights and the licensor's duties",
       "The licensor's duties and the licensee's rights", "", ""},
  });
}

// The same quantity, negation or claim in other words passes, in the three
// kinds of prose.
TEST(SameClaimInOtherWords, Passes) {
  // These rows guard against refusing too much. Several change the count of negations or numerals
  // on the page while the sense stays: "not set" under "if" becomes "set" under "unless", "no
  // fewer than three" becomes "at least three", and "a dozen" becomes "twelve". "Feb" to
  // "February" passes nameDrift as a short form written out, since the longer name starts with the
  // shorter.
  judge({
      {"The job takes a dozen steps.", "a dozen steps", "twelve steps", "", ""},
      {"It retries twice before failing.", "retries twice", "retries two times", "", ""},
      {"Follow a 3-step process to install it.", "a 3-step process", "a three-step process", "", ""},
      {"Do not call it twice.", "Do not call it", "Avoid calling it", "", ""},
      {"It fails if the key is not set.", "if the key is not set", "unless the key is set", "", ""},
      {"It runs not unless it is asked.", "not unless it is asked", "only if it is asked", "", ""},
      {"Keep no fewer than three copies.", "no fewer than three copies", "at least three copies", "", ""},
      {"She cannot help but smile.", "cannot help but smile", "cannot fail to smile", "", ""},
      {"None but the owner may sign.", "None but the owner", "Only the owner", "", ""},
      {kTech, "You must call init()", "You have to call init()", "", ""},
      {"The reader can skip a block.", "can skip a block", "is able to skip a block", "", ""},
      {"It is possible to skip a block.", "It is possible to skip", "You can skip", "", ""},
      {"Call it in order to flush the cache.", "in order to flush", "to flush", "", ""},
      {"The archive was sent in Feb 2024.", "in Feb 2024", "in February 2024", "", ""},
  });
}

// A negation in other words is a negation: dropped or turned round it is
// refused, said another way it passes.
TEST(NegationInOtherWords, IsKept) {
  // The rows also fix which check answers. Losing a negation is negation_drift even when no "not"
  // was written, as with "scarcely", "far from", "Absent" and "fails to". Turning a contrast or an
  // exclusion round, "Unlike" to "Like" or "except" to "including", is claim_drift. The passing
  // rows replace one such phrase with another, so "fails to flush" may become "does not flush".
  judge({
      {kStory, "Anne had scarcely any hope", "Anne had some hope", "negation_drift", "\"scarcely\""},
      {kStory, "Anne had scarcely any hope", "Anne had hardly any hope", "", ""},
      {"The cache is far from full.", "is far from full", "is full", "negation_drift", "\"far from\""},
      {"The cache is far from full.", "is far from full", "is by no means full", "", ""},
      {"Unlike arrays, sets keep no order.", "Unlike arrays, sets", "Like arrays, sets", "claim_drift",
       "\"like\""},
      {"Unlike arrays, sets keep no order.", "Unlike arrays, sets", "In contrast to arrays, sets", "", ""},
      {"Every field except the key is copied.", "except the key", "including the key", "claim_drift", ""},
      {"Every field except the key is copied.", "except the key", "other than the key", "", ""},
      {"Use a list rather than a set here.", "rather than a set", "as well as a set", "claim_drift", ""},
      {"Use a list rather than a set here.", "rather than a set", "instead of a set", "", ""},
      {kLegal, "and may not assign any rights", "and may assign any rights", "negation_drift", ""},
      {"Absent a notice, the term ends.", "Absent a notice", "With a notice", "negation_drift", ""},
      {"Absent a notice, the term ends.", "Absent a notice", "Without a notice", "", ""},
      {"The writer fails to flush the buffer.", "fails to flush", "manages to flush", "negation_drift", ""},
      {"The writer fails to flush the buffer.", "fails to flush", "does not flush", "", ""},
      {"There is no point in checking it.", "There is no point in checking it", "It is pointless to check it", "", ""},
  });
}

}  // namespace
}  // namespace gates
