// Chapter extraction: an open Word document into the canonical Chapter.
//
// For each indexed body paragraph extraction decides the block kind (from
// which come the tag, list membership and whether it is editable), takes
// the paragraph's text view, and marks its protected, code-shaped and bold
// spans. Extract lets the house style planner override the kind of
// paragraphs it classifies with confidence (an unstyled paragraph that
// plainly reads as code, a list item or a figure), and makes every "P"
// paragraph that Word numbers or bullets a list item, whatever its style
// is called; ExtractRaw uses each paragraph's own style only.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "chapter/chapter.h"
#include "docx/document.h"

namespace chapter {

// Extraction with the planner's overrides. Fails only without a document
// ("no document to extract"); a house catalogue or styles part that cannot
// be read means extraction without overrides.
base::Result<Chapter> Extract(docx::Document* doc);

// Extraction from each paragraph's own style.
base::Result<Chapter> ExtractRaw(docx::Document* doc);

// What the block kind `kind` (a style's class, docx::ClassifyStyle) at
// heading `level` makes of `p`: its tag, its list membership at level 0
// (none for a kind that is no list) and whether it is editable. The
// protected spans are left as they are.
void SetKind(Paragraph& p, std::string_view kind, int64_t level);

}  // namespace chapter
