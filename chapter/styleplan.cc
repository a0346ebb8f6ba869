#include "chapter/styleplan.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "docx/listlevels.h"
#include "docx/paragraph.h"
#include "docx/styles.h"

namespace chapter {

base::Result<StylePlan> PlanStyles(docx::Document& doc, const wordstyle::Catalog& cat, StylePlanOptions opts) {
  const std::vector<docx::ParagraphXML>& index = doc.BodyParagraphs();
  docx::FactsOptions facts;
  facts.Shaded = opts.Shaded;
  facts.Mono = opts.Mono;
  facts.Texts = std::move(opts.Texts);
  if (facts.Texts.size() != index.size()) {
    facts.Texts.clear();
    facts.Texts.reserve(index.size());
    for (const docx::ParagraphXML& px : index) facts.Texts.push_back(px.Text());
  }
  // The planner reads HasDrawing and Monospaced only for a paragraph with
  // no style or with a blank text; a book's other paragraphs, nearly all of
  // them, are judged by their style, so their runs are not walked.
  facts.Walk.reserve(index.size());
  for (size_t i = 0; i < index.size(); ++i) {
    facts.Walk.push_back(index[i].Style.empty() || base::unicode::TrimSpace(facts.Texts[i]).empty());
  }
  base::Result<std::vector<docx::ParagraphFacts>> got = docx::Facts(doc, std::move(facts));
  if (!got.ok()) return got.error();

  // Whether Word lists a paragraph is read as Word reads it: through its
  // own numbering or its style's, and by the format of the level it draws.
  const std::vector<docx::ListItem> items = docx::ListItems(doc, {});
  StylePlan plan;
  plan.Paragraphs.reserve(got->size());
  for (docx::ParagraphFacts& f : *got) {
    wordstyle::Paragraph p;
    p.Pid = f.Pid;
    p.Style = std::move(f.Style);
    p.StyleName = std::move(f.StyleName);
    p.Text = std::move(f.Text);
    if (f.Pid >= 0 && size_t(f.Pid) < items.size()) {
      const docx::ListItem& item = items[size_t(f.Pid)];
      p.Numbered = item.Kind == "number";
      p.Bulleted = !item.Kind.empty();
      p.ListLevel = item.Level;
      p.Continuation = item.Blank;
    }
    p.Monospaced = f.Monospaced;
    p.HasDrawing = f.HasDrawing;
    p.Shaded = f.Shaded;
    if (opts.Tables) p.Table = f.Table;
    plan.Paragraphs.push_back(std::move(p));
  }
  plan.Decisions = cat.Plan(plan.Paragraphs);
  return plan;
}

const wordstyle::Catalog* HouseCatalog() {
  static const std::optional<wordstyle::Catalog> cat = []() -> std::optional<wordstyle::Catalog> {
    base::Result<wordstyle::Catalog> c = wordstyle::Load();
    if (!c.ok()) return std::nullopt;
    return std::move(c).value();
  }();
  return cat ? &*cat : nullptr;
}

}  // namespace chapter
