// The two generic rule shapes that rule-file kinds and coded rules build
// on: one that checks paragraph by paragraph, and one that first looks at
// the whole chapter and then reports paragraph by paragraph.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chapter/chapter.h"
#include "rules/rule.h"

namespace rules {

// The generic per-paragraph rule: Check calls `check` on every paragraph of
// the chapter (or only those `select` names) in order (whatever its tag, editability or text: scope is the
// run's business), sets each returned finding's Pid to that paragraph's Pid,
// and returns them all in that order. Neither document-scoped nor
// protected-aware.
class paragraphRule : public Rule {
 public:
  using checkFunc = std::function<std::vector<Diagnostic>(const chapter::Paragraph&)>;
  // Which paragraphs of a chapter `check` could find anything in: true
  // with their indices, ascending, in `out`; false when it cannot tell
  // (every paragraph is then checked). Only ever leaves out paragraphs
  // where `check` finds nothing, so the findings stay the same.
  using selectFunc = std::function<bool(const chapter::Chapter&, std::vector<size_t>& out)>;

  // The literal hints (kinds.h) of a rule that finds something only where
  // one of its patterns matches, every pattern hinted: their ids,
  // ascending, and whether one of them folds "k" or "s" (which the Kelvin
  // sign and the long s fold to). A chapter where none occurs gives the
  // rule nothing to find.
  struct literals {
    std::vector<uint32_t> ids;
    bool foldHazard = false;
  };

  paragraphRule(rules::Meta m, checkFunc check, selectFunc select = nullptr,
                std::optional<literals> gate = std::nullopt)
      : m_(std::move(m)), check_(std::move(check)), select_(std::move(select)), gate_(std::move(gate)) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override;
  std::string ID() const override { return m_.ID; }
  rules::Meta Meta() const override { return m_; }

  // The rule's literals, when it has them.
  const std::optional<literals>& gate() const { return gate_; }

 private:
  rules::Meta m_;
  checkFunc check_;
  selectFunc select_;
  std::optional<literals> gate_;
};

// A rule that looks at the whole chapter but reports paragraph by
// paragraph: Check calls `prepare` (when set) once with the chapter, then
// `check` for every paragraph in list order, sets each returned finding's
// Pid to that paragraph's Pid and returns them all in that order. It
// carries no marker, so a single-paragraph run still runs it.
class documentParagraphRule : public Rule {
 public:
  using checkFunc = std::function<std::vector<Diagnostic>(const chapter::Chapter&,
                                                          const chapter::Paragraph&)>;
  using prepareFunc = std::function<void(const chapter::Chapter&)>;

  documentParagraphRule(rules::Meta m, checkFunc check, prepareFunc prepare = nullptr)
      : m_(std::move(m)), check_(std::move(check)), prepare_(std::move(prepare)) {}

  std::vector<Diagnostic> Check(const chapter::Chapter& ch) const override;
  std::string ID() const override { return m_.ID; }
  rules::Meta Meta() const override { return m_; }

 private:
  rules::Meta m_;
  checkFunc check_;
  prepareFunc prepare_;
};

}  // namespace rules
