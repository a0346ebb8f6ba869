// The whole-chapter facts of one run: one pass over the chapter in place of
// a chapter scan per edit.

#include <memory>

#include "gates/internal/context.h"
#include "gates/internal/facts.h"

namespace gates {

std::shared_ptr<const runFacts> newRunFacts(const chapter::Chapter& ch) {
  auto f = std::make_shared<runFacts>();
  f->paragraphs.reserve(ch.Paragraphs.size());
  for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
    const chapter::Paragraph& p = ch.Paragraphs[i];
    runFacts::paragraphAcronyms acr;
    for (size_t k = 0; k < entityKinds.size(); ++k) {
      const entityCounts counts = extractEntities(p.Text, entityKinds[k]);
      for (const auto& [e, n] : counts) {
        f->chapterEntities[k][e] += n;
        if (k == kAcronymKind) acr.uses.insert(e);
      }
    }
    acr.defines = definedAcronymsIn(p.Text);
    for (const std::string& a : acr.defines) {
      f->definedAcronyms.insert(a);
      ++f->defineCount[a];
    }
    for (const std::string& a : acr.uses) ++f->useCount[a];
    f->paragraphs.push_back(std::move(acr));
    f->byPid[p.Pid].push_back(i);
  }
  return f;
}

const runFacts::paragraphAcronyms* runFacts::forPid(int64_t pid) const {
  const auto it = byPid.find(pid);
  if (it == byPid.end() || it->second.empty()) return nullptr;
  return &paragraphs[it->second.front()];
}

std::shared_ptr<const runFacts> factsFor(const editContext& c) {
  if (c.facts) return c.facts;
  static const chapter::Chapter kEmpty;
  return newRunFacts(c.ch ? *c.ch : kEmpty);
}

}  // namespace gates
