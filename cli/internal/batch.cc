/*
 * Prepares a batch of edits before it is written and works out afterwards which of them took
 * effect. The functions share no state: each takes the chapter and the lists it needs by const
 * reference and returns its result. planMechanical appends the retained fixes to the user's edits,
 * and that joined batch, with the refusals of the write, is what appliedVoice takes to compare the
 * text before and after. judgeStyleOverrides reduces the style overrides to a map from pid to
 * style id, the form in which restyledChapter takes them.
 */
#include "cli/internal/batch.h"

#include <iterator>
#include <utility>

#include "autofix/autofix.h"
#include "autofix/owed.h"
#include "base/file.h"
#include "chapter/extract.h"
#include "chapter/styleplan.h"
#include "cli/load.h"
#include "docx/classify.h"
#include "edit/prose.h"

namespace cli {

int verifyChapterMatches(const IO& io, const std::string& chapterPath, const std::string& sha,
                         const std::string& input) {
  // "-" names a file here: the edit list may be the one on standard input.
  auto bytes = base::ReadTextFile(chapterPath);
  if (!bytes.ok()) return fail(io, "reading %s: %v", chapterPath, bytes.error());
  auto ch = chapter::Load(*bytes);
  if (!ch.ok()) return fail(io, "%s: %v", chapterPath, ch.error());
  // An empty checksum is tested before the comparison below, since it would differ from any real
  // one and turn this note into a refusal.
  if (ch->SourceSHA256.empty()) {
    note(io, "%s records no source checksum, so it cannot be checked against %s", chapterPath, input);
    return 0;
  }
  if (ch->SourceSHA256 != sha) {
    return usage(io,
                 "%s was extracted from a different file (%s), not from %s. Paragraph numbers are positions in one "
                 "specific document, so applying these edits could change the wrong text. Re-extract from %s and "
                 "rebuild the edit list.",
                 chapterPath, ch->SourceSHA256.substr(0, 12), input, input);
  }
  return 0;
}

std::string documentPathOf(const chapter::Chapter& ch, const std::string& given) {
  return sourceDocumentPath(ch, given);
}

mechanicalBatch planMechanical(const chapter::Chapter& ch, const rules::Set& set,
                               const std::vector<chapter::Edit>& edits, int64_t budget, bool mechanical) {
  mechanicalBatch m;
  m.batch = edits;
  // Set before the early return, so with `mechanical` off it equals the batch size and marks an
  // empty run of fixes. With 5 user edits and 2 retained fixes it is 5, and the fixes sit at 5 and
  // 6.
  m.fixesFrom = edits.size();
  if (!mechanical) return m;
  autofix::Division div;
  {
    // The plan is done with once divided: freed before the owed-fix run.
    const std::vector<chapter::Edit> planned = autofix::PlanSet(ch, set);
    div = autofix::NewMechanical(ch, edits, planned, budget);
  }
  m.batch.reserve(m.batch.size() + div.Retained.size());
  m.batch.insert(m.batch.end(), std::make_move_iterator(div.Retained.begin()),
                 std::make_move_iterator(div.Retained.end()));
  div.Retained = {};
  // Has to follow the append, because what is still owed is judged against user edits and retained
  // fixes together. It also reads div.Superseded, so that list is moved out afterwards.
  m.owed = autofix::UnresolvedSupersessions(ch, set, m.batch, div.Superseded, budget);
  m.superseded = std::move(div.Superseded);
  return m;
}

base::json::Value toJSON(const styleRejection& r) {
  base::json::Value v = base::json::Value::Object();
  v.Set("style", chapter::ToJSON(r.Style));
  v.Set("reason", r.Reason);
  v.Set("detail", r.Detail);
  return v;
}

base::json::Value toJSON(const styleResolution& r) {
  base::json::Value v = base::json::Value::Object();
  v.Set("pid", static_cast<long long>(r.Pid));
  v.Set("style", r.Style);
  v.Set("resolvesTo", r.ResolvesTo);
  return v;
}

styleJudgement judgeStyleOverrides(const chapter::Chapter& ch, const std::vector<chapter::StyleOverride>& overrides,
                                   const wordstyle::Catalog* cat, const std::string& catalogError) {
  styleJudgement j;
  // A list without overrides needs no catalog, so this test comes first and a catalog that failed
  // to load is then not reported.
  if (overrides.empty()) return j;
  if (cat == nullptr) {
    j.rejected.push_back({chapter::StyleOverride{}, "catalog", catalogError});
    return j;
  }
  const int64_t count = static_cast<int64_t>(ch.Paragraphs.size());
  for (const chapter::StyleOverride& o : overrides) {
    std::optional<std::string> id = cat->Resolve(o.Style);
    if (!id) {
      j.rejected.push_back({o, "unknown_style",
                            "not a house style, its display name, or an alias the catalog knows; `tovrel-prose "
                            "styles catalog` lists the catalog"});
      continue;
    }
    // Pids are taken as 0 to count-1: with 3 paragraphs 2 passes, while -1 and 3 are refused.
    if (o.Pid < 0 || o.Pid >= count) {
      j.rejected.push_back({o, "pid_range", "this chapter has no such paragraph"});
      continue;
    }
    if (!cat->SameName(o.Style, *id)) j.resolved.push_back({o.Pid, o.Style, *id});
    j.targets[o.Pid] = *id;
  }
  return j;
}

chapter::Chapter restyledChapter(const chapter::Chapter& ch, const std::map<int64_t, std::string>& targets) {
  chapter::Chapter out = ch;
  const wordstyle::Catalog* cat = chapter::HouseCatalog();
  for (chapter::Paragraph& p : out.Paragraphs) {
    auto it = targets.find(p.Pid);
    if (it == targets.end()) continue;
    const docx::Classified k = docx::ClassifyStyle(it->second);
    const bool wasCode = p.Tag == "CODE";
    // The old tag and list are read before SetKind sets the new kind; the two tests after it need
    // to know what the paragraph was.
    const std::optional<chapter::ListInfo> was = p.List;
    p.Style = it->second;
    // The level Word draws an item at is not known before the restyle; the
    // gates and the split locator read only whether it is a list and
    // whether it is numbered.
    chapter::SetKind(p, k.kind, k.level);
    // Word numbers or bullets what a house list style lists, whatever its
    // name reads as, and a restyle to any other style keeps an item listed.
    if (p.Tag == "P" && !p.List) {
      const wordstyle::Style* s = cat ? cat->ByID(it->second) : nullptr;
      if (s && (s->Kind == "bullet" || s->Kind == "numbered")) {
        p.List = chapter::ListInfo{0, s->Kind == "numbered"};
      } else {
        p.List = was;
      }
    }
    if (p.Tag == "CODE" && !wasCode) {
      // The span covers the whole text from 0: 20 runes give {0, 20}. A paragraph that was code
      // already skips this branch.
      p.Protected = {{0, static_cast<int64_t>(p.Runes().size())}};
      p.CodeShaped.clear();
    }
  }
  return out;
}

namespace {

// The identity of an edit, every field compared.
std::string editKey(const chapter::Edit& e) {
  // The quoting keeps neighbouring strings apart: Find "a b" with Replace "c" and Find "a" with
  // Replace "b c" would share a key if joined by bare blanks.
  return base::Sprintf("%d %d %q %q %q %q %q %q %q", e.Pid, e.Occurrence, e.Find, e.Replace, e.Category, e.Rule,
                       e.Note, e.Intent, e.Comment);
}

}  // namespace

std::optional<voice::Report> appliedVoice(const chapter::Chapter& ch, const std::vector<chapter::Edit>& batch,
                                          const std::vector<edit::Rejection>& rejected) {
  // Counts refusals per key, because a batch may hold equal edits. For a batch A, A, B with A
  // refused once, the first A uses up the count and the second is kept, leaving A, B.
  std::map<std::string, int64_t> refused;
  for (const edit::Rejection& r : rejected) ++refused[editKey(r.Edit)];
  // With nothing refused the batch is what was applied: no copy of it.
  std::vector<chapter::Edit> kept;
  if (!refused.empty()) {
    for (const chapter::Edit& e : batch) {
      auto it = refused.find(editKey(e));
      if (it != refused.end() && it->second > 0) {
        --it->second;
        continue;
      }
      kept.push_back(e);
    }
  }
  const std::vector<chapter::Edit>& applied = refused.empty() ? batch : kept;
  if (applied.empty()) return std::nullopt;
  edit::ProseTexts texts;
  if (edit::ZororBeforeAfter(ch, applied, texts)) return std::nullopt;
  return voice::NewReport(texts.Before, texts.After, voice::DefaultBaseline());
}

}  // namespace cli
