// Rule sets, the run, and the lint report.
//
//   base::Result<rules::Set> set = rules::Load(profile);   // load.h
//   for (auto& r : analysis::Rules()) set->Add(std::move(r));
//   std::vector<rules::Diagnostic> ds = set->Run(ch);
//   rules::Report rep = rules::NewReport(profile.Name, ds);
//
// The run applies every rule, in ascending id order, to the chapter and
// turns raw findings into what every caller sees:
//   - findings on a paragraph the chapter lacks, out of the rule's scope
//     (Meta Scope, ExemptTags, ExemptCells; never a non-editable or empty
//     paragraph), or overlapping protected text are dropped; protected text
//     may be touched only by a protected-aware rule (whose findings then
//     carry neither fix nor suggestion) or by a Fix whose replacement keeps
//     every overlapped protected piece;
//   - empty Severity, Message, StyleRef and RuleID come from the Meta;
//     Context, Anchor and Why are added;
//   - the Fix of a rule whose Meta is not autofix becomes its Suggest, and
//     so does every Fix in a paragraph that is not English (notEnglish in
//     internal/shared.h): the mechanical fixes are English ones;
//   - findings are sorted stably by pid, span start, rule id, span end,
//     and of overlapping findings of one rule in one paragraph only the
//     longest survives (the earlier on a tie).
// The run never fails and never changes the chapter or the set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "chapter/chapter.h"
#include "rules/profile.h"
#include "rules/rule.h"

namespace rules {

class Set {
 public:
  Set() = default;
  // A set of `rules` (sorted here by id) built for `profile`.
  Set(std::vector<std::unique_ptr<Rule>> rules, Profile profile);

  // Sets own their rules: movable, not copyable.
  Set(Set&&) noexcept = default;
  Set& operator=(Set&&) noexcept = default;
  Set(const Set&) = delete;
  Set& operator=(const Set&) = delete;

  // Every rule over the whole chapter.
  std::vector<Diagnostic> Run(const chapter::Chapter& ch) const;

  // The run for one paragraph: document-scoped rules are skipped (neither
  // Meta nor Check is called) and only findings on `pid` remain. The
  // caller checks that the chapter has that paragraph.
  std::vector<Diagnostic> RunPid(const chapter::Chapter& ch, int64_t pid) const;

  // The run of only the rules whose Meta `keep` accepts, over the whole
  // chapter: each of them gives exactly the findings a full Run gives it
  // (rules do not see one another's findings), in the same order. For
  // callers that need a few rules' findings, such as the fixes alone.
  std::vector<Diagnostic> RunOnly(const chapter::Chapter& ch, const std::function<bool(const Meta&)>& keep) const;

  // RunOnly with each finding's context and anchor left as its rule made
  // them (mostly empty), which costs a pass over every paragraph with
  // findings: for callers that act on the fixes alone.
  std::vector<Diagnostic> RunOnlyBare(const chapter::Chapter& ch,
                                      const std::function<bool(const Meta&)>& keep) const;

  // The rules in ascending id order.
  const std::vector<std::unique_ptr<Rule>>& Rules() const { return rules_; }

  // Appends `r` and re-sorts stably by id.
  void Add(std::unique_ptr<Rule> r);

  // The profile the set was built for; the run never reads it.
  const Profile& profile() const { return profile_; }

 private:
  std::vector<Diagnostic> run(const chapter::Chapter& ch, int64_t pid,
                              const std::function<bool(const Meta&)>* keep, bool locate = true) const;

  std::vector<std::unique_ptr<Rule>> rules_;
  Profile profile_;
};

// The number of the run (Set::Run or Set::RunPid) under way on this
// thread, which no other run of the process shares; 0 outside any run.
// Rules that share work between their checks key it by this number and the
// chapter, so nothing learned in one run can reach another.
uint64_t CurrentRun();

// Finding counts by severity. JSON "error", "warning", "advice".
struct Counts {
  int64_t Error = 0;
  int64_t Warning = 0;
  int64_t Advice = 0;  // every severity but "error" and "warning"
  bool operator==(const Counts&) const = default;
};

// The lint report. JSON "schema", "profile", "counts", "diagnostics" (an
// empty array when there are none).
struct Report {
  std::string Schema;  // always kDiagnosticsSchema
  std::string Profile;
  rules::Counts Counts;
  std::vector<Diagnostic> Diagnostics;
};

inline constexpr std::string_view kDiagnosticsSchema = "tovrel-zoror/diagnostics@1";

Report NewReport(std::string_view profile, std::vector<Diagnostic> ds);
Counts Count(const std::vector<Diagnostic>& ds);

base::json::Value ToJSON(const Counts& c);
base::json::Value ToJSON(const Report& r);

}  // namespace rules
