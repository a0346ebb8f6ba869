// The whole-chapter facts of one run: each filled on first need, with every
// paragraph scanned at most once for it, in place of a chapter scan per
// edit.

#include <memory>

#include "gates/internal/context.h"
#include "gates/internal/facts.h"

namespace gates {

runFacts::runFacts(const chapter::Chapter& ch) : ch_(&ch), count_(ch.Paragraphs.size()) {}

void runFacts::makeRecords() const {
  // Made on first need, so a run that never asks costs no allocation per
  // paragraph.
  if (paragraphs.size() == count_) return;
  paragraphs.resize(count_);
  definesDone_.assign(count_, 0);
  usesDone_.assign(count_, 0);
}

void runFacts::fillDefines(size_t i) const {
  makeRecords();
  if (definesDone_[i]) return;
  paragraphs[i].defines = definedAcronymsIn(ch_->Paragraphs[i].Text);
  definesDone_[i] = 1;
}

void runFacts::fillUses(size_t i) const {
  makeRecords();
  if (usesDone_[i]) return;
  for (const auto& [e, n] : extractEntities(ch_->Paragraphs[i].Text, entityKinds[kAcronymKind])) {
    paragraphs[i].uses.insert(e);
  }
  usesDone_[i] = 1;
}

const std::set<std::string>& runFacts::acronymsDefined() const {
  if (!definitionsDone_) {
    for (size_t i = 0; i < count_; ++i) {
      fillDefines(i);
      for (const std::string& a : paragraphs[i].defines) {
        definedAcronyms.insert(a);
        ++defineCount[a];
      }
    }
    definitionsDone_ = true;
  }
  return definedAcronyms;
}

const std::map<std::string, int64_t>& runFacts::defineCounts() const {
  acronymsDefined();
  return defineCount;
}

const std::map<std::string, int64_t>& runFacts::useCounts() const {
  if (!usesCounted_) {
    for (size_t i = 0; i < count_; ++i) {
      fillUses(i);
      for (const std::string& a : paragraphs[i].uses) ++useCount[a];
    }
    usesCounted_ = true;
  }
  return useCount;
}

const std::array<entityCounts, kEntityKindCount>& runFacts::entities() const {
  if (!entitiesDone_) {
    makeRecords();
    for (size_t i = 0; i < count_; ++i) {
      const std::array<entityCounts, kEntityKindCount> counts = entitiesOf(ch_->Paragraphs[i].Text);
      for (size_t k = 0; k < kEntityKindCount; ++k) {
        for (const auto& [e, n] : counts[k]) chapterEntities[k][e] += n;
      }
      // The acronym entities are the paragraph's uses: kept, so the
      // paragraph is not scanned for them again.
      if (!usesDone_[i]) {
        for (const auto& [e, n] : counts[kAcronymKind]) paragraphs[i].uses.insert(e);
        usesDone_[i] = 1;
      }
    }
    entitiesDone_ = true;
  }
  return chapterEntities;
}

const runFacts::paragraphAcronyms& runFacts::at(size_t i) const {
  fillDefines(i);
  fillUses(i);
  return paragraphs[i];
}

const std::vector<size_t>* runFacts::positionsOf(int64_t pid) const {
  if (!pidsDone_) {
    for (size_t i = 0; i < count_; ++i) byPid[ch_->Paragraphs[i].Pid].push_back(i);
    pidsDone_ = true;
  }
  const auto it = byPid.find(pid);
  return it == byPid.end() || it->second.empty() ? nullptr : &it->second;
}

const runFacts::paragraphAcronyms* runFacts::forPid(int64_t pid) const {
  size_t i = 0;
  if (pidsDone_) {
    const std::vector<size_t>* at = positionsOf(pid);
    if (at == nullptr) return nullptr;
    i = at->front();
  } else {
    // The chapter's own look-up finds the first paragraph with the pid, as
    // the positions would, without building them.
    const chapter::Paragraph* p = ch_->Para(pid);
    if (p == nullptr) return nullptr;
    i = static_cast<size_t>(p - ch_->Paragraphs.data());
  }
  return &at(i);
}

void runFacts::fillAll() const {
  entities();
  acronymsDefined();
  useCounts();
  positionsOf(0);
}

std::shared_ptr<const runFacts> lazyRunFacts(const chapter::Chapter& ch) {
  return std::make_shared<const runFacts>(ch);
}

std::shared_ptr<const runFacts> newRunFacts(const chapter::Chapter& ch) {
  auto f = std::make_shared<const runFacts>(ch);
  f->fillAll();
  return f;
}

std::shared_ptr<const runFacts> factsFor(const editContext& c) {
  if (c.facts) return c.facts;
  static const chapter::Chapter kEmpty;
  return lazyRunFacts(c.ch ? *c.ch : kEmpty);
}

}  // namespace gates
