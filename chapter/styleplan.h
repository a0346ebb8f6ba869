// The house style plan of an open Word document: the Word layer's facts
// about each body paragraph, turned into the planner's paragraphs and
// planned against a catalogue. Every command that judges a document's
// styles plans through here, so they all judge a paragraph from the same
// facts:
//
//   const wordstyle::Catalog* cat = chapter::HouseCatalog();
//   if (!cat) ...no house catalogue: nothing to plan against...
//   base::Result<chapter::StylePlan> plan = chapter::PlanStyles(*doc, *cat);
//   if (!plan.ok()) return plan.error();  // "parsing word/styles.xml: ..."
//   for (const wordstyle::Decision& d : plan->Decisions) ...d.Pid, d.To...
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "docx/document.h"
#include "docx/styles.h"
#include "wordstyle/wordstyle.h"

namespace chapter {

// What a caller of PlanStyles can choose or spare it.
struct StylePlanOptions {
  // Read each paragraph's shading, by which the planner tells callouts.
  // False: no paragraph counts as shaded, as in extraction, which does not
  // judge callouts by shading.
  bool Shaded = true;
  // Plan the cells of a table together, so that they keep one face
  // (wordstyle::Catalog::Plan). False plans each cell's paragraphs alone,
  // as extraction does, which reads each paragraph's kind from itself.
  bool Tables = true;
  // The text views in pid order, one per indexed paragraph, when the caller
  // has them already; any other count is ignored and the views are built.
  std::vector<std::string> Texts;
  // The document's monospace styles, when the caller has read them already
  // (docx::FactsOptions::Mono); null reads them.
  const docx::MonospacedStyles* Mono = nullptr;
};

// A document's plan.
struct StylePlan {
  // The planner's view of every indexed paragraph, in pid order. HasDrawing
  // and Monospaced are read only where the planner looks at them (a
  // paragraph without a style, or with blank text) and are false elsewhere:
  // walking every run of a book is most of the work of planning it.
  // Numbered, Bulleted and ListLevel say how Word lists the paragraph
  // (docx::ListItems): through its own numbering or its style's, by the
  // format of the level it draws.
  std::vector<wordstyle::Paragraph> Paragraphs;
  // The catalogue's Plan of Paragraphs.
  std::vector<wordstyle::Decision> Decisions;
};

// The plan of `doc` against `cat`. The only error is a style sheet that
// does not parse ("parsing word/styles.xml: %w"); the document is not
// changed.
base::Result<StylePlan> PlanStyles(docx::Document& doc, const wordstyle::Catalog& cat,
                                   StylePlanOptions opts = {});

// The built-in house catalogue, loaded on the first call and kept for the
// process; nullptr when it could not be loaded (not retried). Safe to call
// from several threads.
const wordstyle::Catalog* HouseCatalog();

}  // namespace chapter
