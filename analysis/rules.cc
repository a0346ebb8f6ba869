// The nine sentence rules: one record type, a table of their metadata, and
// the list that analysis.h gives out.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/internal/checks.h"
#include "analysis/internal/rules.h"
#include "analysis/internal/sentence.h"
#include "rules/set.h"

namespace analysis {

namespace {

using sentenceCheck = spans (*)(const sentence&);
// A check that reads the sentence before in the paragraph too (null for
// the first).
using pairCheck = spans (*)(const sentence&, const sentence* before);
using paragraphCheck = spans (*)(const std::vector<field>&);

// A rule checks each sentence (`check`) or each paragraph's fields
// (`paragraph`), as one paragraph split serves both.
struct sentenceRow {
  std::string_view id;
  std::string_view severity;
  std::string_view message;
  std::string_view styleRef;
  std::string_view docs;   // its first sentence is every finding's reason
  // A row sets one of the three function pointers and checkAll skips the null ones. The defaults
  // let a row with a plain sentence check end there, while a row using a later pointer must write
  // nullptr for those before it.
  sentenceCheck check;
  paragraphCheck paragraph = nullptr;
  pairCheck pair = nullptr;
};

// The order here is the order in which Rules() gives the rules out. Rules and their group refer to
// rows by address, so the table has to outlive them, which its static storage ensures.
const sentenceRow kRows[] = {
    {"tovrel.advice.referent", rules::kWarning,
     "Name what this refers to. A sentence should survive being read on its own.",
     "STYLE_ANALYSIS \u00a75 Sentence construction",
     "A sentence opening with a bare This, That, It or These makes the reader look backwards. The "
     "copyedit names the thing instead: \"This uses CPU\u2026\" became \"This inefficient querying uses "
     "CPU\u2026\". An \"It\" that takes up the subject of the sentence before is clear.",
     nullptr, nullptr, checkReferent},
    {"tovrel.advice.which-that", rules::kWarning,
     "If this clause defines which one, house style uses \"that\", not \"which\".",
     "STYLE_ANALYSIS \u00a74 Word-level substitutions; CMOS 17 \u00a76.27, \u00a75.250",
     "A restrictive clause \u2014 one that says which thing is meant rather than adding an aside \u2014 "
     "takes \"that\" and no comma. The corpus edit made this change 21 times. A \"which\" after a comma "
     "or a preposition is left alone.",
     checkWhichThat},
    {"tovrel.advice.comma-splice", rules::kWarning,
     "This looks like two sentences joined by a comma. Split it, or use a semicolon or a conjunction.",
     "STYLE_ANALYSIS \u00a74 Punctuation; CMOS 17 \u00a76.22, \u00a76.56",
     "Comma splices are repaired by splitting or subordinating. In the corpus, \"The cache is full, it "
     "drops the oldest entry\" became two sentences: \"The cache is full. It drops the oldest entry.\"",
     checkCommaSplice},
    {"tovrel.advice.serial-comma", rules::kWarning, "Add the serial comma before the final \"and\" or \"or\".",
     "STYLE_ANALYSIS \u00a74 Punctuation; CMOS 17 \u00a76.19",
     "House style always uses the serial comma; the count of \", and\" nearly doubled across the corpus "
     "edit. Read each finding as advice all the same: a list of three items cannot be recognised from "
     "punctuation with certainty.",
     checkSerialComma},
    {"tovrel.advice.inline-list", rules::kAdvice, "This sentence announces a list; set the items as bullets.",
     "Copyedited corpus, structure",
     "\"The following recipes: X, Y, and Z\" run into one sentence is a list refusing its bullets. Human "
     "copyeditors turned such sentences into bulleted lists. Splitting a paragraph is a structural change "
     "that an edit cannot express, so a person acts on it, with a comment carrying the proposed items.",
     checkInlineList},
    {"tovrel.advice.clause-count", rules::kAdvice, "This sentence carries several ideas. Consider splitting it.",
     "STYLE_ANALYSIS \u00a75 Sentence construction",
     "One idea per sentence: chains of three or more clauses are split. The corpus's mean sentence length "
     "rose slightly in the edit, so length alone is no fault.",
     checkClauseCount},
    {"tovrel.advice.passive", rules::kAdvice, "This reads as passive. Naming who or what acts is usually clearer.",
     "STYLE_ANALYSIS \u00a75 Sentence construction",
     "Passive constructions are reported, never rewritten: in technical writing the passive is often the "
     "right choice, because the actor is the system and saying so adds nothing. The finding takes in the "
     "modal or auxiliary that leads the verb (\"will be replaced\", \"has been modified\"); idioms that "
     "name no action done to the subject (\"is supposed to\", \"is made up of\", \"is interested in\") "
     "are not reported.",
     checkPassive},
    {"tovrel.advice.missing-article", rules::kAdvice, "This noun may be missing \"the\" or \"a\".",
     "STYLE_ANALYSIS \u00a75 Sentence construction",
     "Restoring a dropped article was the most frequent single fix in the reference corpus: the with 78 "
     "insertions, a with 21, an with 6. The check knows a list of nouns that often appear without one and "
     "finds candidates, not every instance.",
     checkMissingArticle},
    {"tovrel.advice.fillers", rules::kAdvice, "These words carry no information here.", "STYLE_ANALYSIS \u00a73 Tone",
     "basically, actually, of course, simply \u2014 trimmed where they carry nothing. Reported only when a "
     "paragraph has several, since one is usually voice.",
     nullptr, checkFillersIn},
};

// The sentence rules made together share one split of each paragraph
// within a run: the first of them the run checks splits every paragraph
// once and runs every live one's check on it, keeping the others' findings
// for them until they are checked in the same run over the same chapter.
// Outside a run (rules::CurrentRun() is 0) each rule checks alone.
class sentenceGroup {
 public:
  void join(const sentenceRow* row) {
    std::lock_guard<std::mutex> lock(mu_);
    live_.push_back(row);
  }
  // The kept findings go with the row, since nobody is left to collect them. Later splits no
  // longer run this row's check.
  void leave(const sentenceRow* row) {
    std::lock_guard<std::mutex> lock(mu_);
    std::erase(live_, row);
    kept_.erase(row);
  }

  // Say passive and fillers are live and passive is asked first in run 7. It splits the chapter,
  // runs both checks, returns its own findings and keeps those of fillers, which fillers then
  // collects without a split. The lock is held during the checks, so a rule asking at the same
  // time waits for the kept findings instead of splitting again.
  std::vector<rules::Diagnostic> findingsOf(const sentenceRow* row, const chapter::Chapter& ch) {
    const uint64_t run = rules::CurrentRun();
    // With no run number, kept findings could not be told from those of an earlier call on the
    // same chapter object, so nothing is kept and no lock is needed.
    if (run == 0) return checkAll(ch, {row}).front();
    std::lock_guard<std::mutex> lock(mu_);
    // Both parts of the key count: the same address in a later run may hold other text, and one
    // run may go over several chapters.
    if (run_ == run && ch_ == &ch) {
      auto it = kept_.find(row);
      if (it != kept_.end()) {
        std::vector<rules::Diagnostic> out = std::move(it->second);
        // Erasing the entry matters: a moved-from list left in the map would make a second request
        // in this run look like a check with no findings.
        kept_.erase(it);
        return out;
      }
      // This also serves the row that made the split, whose findings were returned and not kept,
      // and a row that joined after it.
      return checkAll(ch, {row}).front();  // checked twice in one run
    }
    // Only one run and chapter is remembered, so findings nobody collected are dropped here. Going
    // from chapter A to B and back to A in one run would split A twice.
    run_ = run;
    ch_ = &ch;
    kept_.clear();
    // The asking row goes first so that its findings are found[0]. It is in live_ as well, so the
    // loop passes over it to avoid checking it twice.
    std::vector<const sentenceRow*> rows = {row};
    for (const sentenceRow* r : live_) {
      if (r != row) rows.push_back(r);
    }
    std::vector<std::vector<rules::Diagnostic>> found = checkAll(ch, rows);
    // Empty lists are kept too: an entry without findings says that the row was checked, and
    // spares it a check of its own.
    for (size_t i = 1; i < rows.size(); ++i) kept_[rows[i]] = std::move(found[i]);
    return std::move(found[0]);
  }

 private:
  // Paragraph by paragraph, sentence by sentence, each row's findings in
  // that order. Tags and editability are left to the run, which keeps only
  // findings in the rule's scope.
  static std::vector<std::vector<rules::Diagnostic>> checkAll(const chapter::Chapter& ch,
                                                              const std::vector<const sentenceRow*>& rows) {
    // One list per row, at the same index as in `rows`, even for a chapter without paragraphs.
    // That is why front() is valid for a call with a single row.
    std::vector<std::vector<rules::Diagnostic>> out(rows.size());
    std::vector<int64_t> codeStarts;
    for (const chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Text.empty()) continue;
      // Code starts, in order, so that a full stop before a code word in
      // lower case ends its sentence.
      codeStarts.clear();
      for (const chapter::Span& sp : p.Protected) codeStarts.push_back(sp.Start);
      for (const chapter::Span& sp : p.CodeShaped) codeStarts.push_back(sp.Start);
      // The two lists are merged and then sorted because splitSentences walks them with one index
      // that only moves forward; a start out of order could be passed over.
      std::sort(codeStarts.begin(), codeStarts.end());
      splitText st = splitSentences(p.Text, codeStarts);
      // Only the paragraph and the span are set here. The rule's ID, message and severity stay
      // empty in what Check returns.
      auto add = [&](size_t i, const spans& found) {
        for (const chapter::Span& sp : found) {
          rules::Diagnostic d;
          d.Pid = p.Pid;
          d.Span = sp;
          out[i].push_back(std::move(d));
        }
      };
      for (size_t k = 0; k < st.sentences.size(); ++k) {
        const sentence& s = st.sentences[k];
        for (size_t i = 0; i < rows.size(); ++i) {
          if (rows[i]->check) add(i, rows[i]->check(s));
          // `st` is new for each paragraph, so the sentence before never comes from another
          // paragraph: the first sentence gets null even when text precedes it in the chapter.
          if (rows[i]->pair) add(i, rows[i]->pair(s, k > 0 ? &st.sentences[k - 1] : nullptr));
        }
      }
      // Paragraph checks get the fields of all sentences at once, so they can count across
      // sentence ends. They run once per paragraph, after the sentence loop.
      for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->paragraph) add(i, rows[i]->paragraph(st.fields));
      }
    }
    return out;
  }

  // Guards all the members below.
  std::mutex mu_;
  std::vector<const sentenceRow*> live_;
  uint64_t run_ = 0;
  // Compared by address only and never read through, so it may outlast the chapter it points to.
  const chapter::Chapter* ch_ = nullptr;
  std::map<const sentenceRow*, std::vector<rules::Diagnostic>> kept_;
};

// A rule is a thin handle on one row; the work is done in the group, which the rules share and
// which goes with the last of them. Check is const yet changes the group's kept findings, under
// the group's lock.
class sentenceRule : public rules::Rule {
 public:
  sentenceRule(const sentenceRow& row, std::shared_ptr<sentenceGroup> group) : row_(row), group_(std::move(group)) {
    group_->join(&row_);
  }
  ~sentenceRule() override { group_->leave(&row_); }

  std::vector<rules::Diagnostic> Check(const chapter::Chapter& ch) const override {
    return group_->findingsOf(&row_, ch);
  }

  std::string ID() const override { return std::string(row_.id); }

  // `Why` is left unset, as the run derives each finding's reason from `Docs`.
  rules::Meta Meta() const override {
    rules::Meta m;
    m.ID = std::string(row_.id);
    m.Type = "advisory";
    m.Severity = std::string(row_.severity);
    m.Scope = std::string(rules::kScopeZoror);
    m.Message = std::string(row_.message);
    m.StyleRef = std::string(row_.styleRef);
    m.Docs = std::string(row_.docs);
    return m;
  }

 private:
  const sentenceRow& row_;
  std::shared_ptr<sentenceGroup> group_;
};

}  // namespace

// Each call makes its own group, so rules from two calls never collect each other's findings. The
// heading rule comes last and has no part in the group.
std::vector<std::unique_ptr<rules::Rule>> Rules() {
  std::vector<std::unique_ptr<rules::Rule>> out;
  auto group = std::make_shared<sentenceGroup>();
  // `row` must be a reference into kRows: the rule stores a reference to it, and one to a loop
  // copy would dangle.
  for (const sentenceRow& row : kRows) out.push_back(std::make_unique<sentenceRule>(row, group));
  out.push_back(newHeadingSiblingsRule());
  return out;
}

}  // namespace analysis
