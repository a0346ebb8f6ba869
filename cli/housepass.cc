/*
 * Puts a Word document into the house styles and reports what changed, what was kept and what a
 * person must decide. applyHouseStyles drives the pass: it checks the caller's overrides, gathers
 * style changes from them and, when restyling, from the chapter's plan, installs the definitions,
 * applies the changes, then cleans up formatting, pages and spacing. The order matters:
 * definitions go in before paragraphs use them, and the clean-up works on the paragraphs that
 * really took a new style. Warnings are appended to the caller's notes. The remaining functions
 * turn results into JSON or text, or prepare style lookups for splits.
 */
#include "cli/housepass.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <utility>

#include "base/format.h"
#include "base/unicode.h"
#include "chapter/housestyle.h"
#include "chapter/styleplan.h"
#include "cli/internal/batch.h"
#include "docx/housestyles.h"
#include "docx/listlevels.h"
#include "docx/restyle.h"

namespace cli {

// A good result never holds a null pointer, so callers dereference it unchecked. They do not own
// the catalogue, and splitStyleResolver's lambdas keep the pointer after that function returns, so
// the cached catalogue has to outlive them.
loaded<const wordstyle::Catalog*> houseCatalog() {
  if (const wordstyle::Catalog* cat = chapter::HouseCatalog()) return cat;
  // The cached load keeps no error; a second load gives it.
  auto again = wordstyle::Load();
  if (!again.ok()) return failure("%v", again.error());
  // Reached when the second load succeeds although the cached one gave nothing. There is no error
  // to quote, but a null pointer must not go out as a value.
  return failure("the house style catalogue could not be loaded");
}

// An empty kind means no list, both for an id the catalogue does not have and for a style of some
// other kind. restyleChange depends on that.
docx::ListKind listKindOf(const wordstyle::Catalog& cat, std::string_view id) {
  const wordstyle::Style* s = cat.ByID(id);
  if (!s) return "";
  if (s->Kind == "bullet") return "bullet";
  if (s->Kind == "numbered") return "number";
  return "";
}

docx::StyleChange restyleChange(const wordstyle::Catalog& cat, int64_t pid, const std::string& id, bool listed) {
  docx::StyleChange c{pid, id, listKindOf(cat, id)};
  // A list item that moves to a style without a list keeps its present numbering. If the new style
  // is a list style, List is "bullet" or "number" and the flag stays false, so that style's list
  // takes over.
  c.KeepNumbering = listed && c.List.empty();
  return c;
}

docx::StyleChange plannedChange(const wordstyle::Catalog& cat, const wordstyle::Decision& d, bool listed) {
  return restyleChange(cat, d.Pid, d.To, listed);
}

// Walks the paragraphs that were restyled, not those planned, so one that kept another editor's
// revision is not said to have taken the style. Grouping by style id gives one note per style, in
// the order of the ids.
void noteUnlisted(const wordstyle::Catalog& cat, const std::map<int64_t, std::string>& unlisted,
                  const std::vector<int64_t>& restyled, std::vector<std::string>& notes) {
  std::map<std::string, std::vector<int64_t>> byStyle;
  for (int64_t pid : restyled) {
    if (auto it = unlisted.find(pid); it != unlisted.end()) byStyle[it->second].push_back(pid);
  }
  for (auto& [id, pids] : byStyle) {
    std::sort(pids.begin(), pids.end());
    const wordstyle::Style* s = cat.ByID(id);
    notes.push_back(base::Sprintf(
        "%s in a list style or on a list level that Word neither numbers nor bullets took %q, which keeps %s unbulleted "
        "(%s %s); number or bullet in Word any that is meant to be a list item",
        base::Counted(pids.size(), "paragraph"), s ? s->Name : id, base::Agree(pids.size(), "it", "them"),
        base::NounFor(pids.size(), "pid"), bracketed(pids)));
  }
}

// These are the kinds whose formatting restyleParagraphs strips on request. An id the catalogue
// does not know is not one of them.
bool furnitureKindOf(const wordstyle::Catalog& cat, std::string_view id) {
  const wordstyle::Style* s = cat.ByID(id);
  return s && (s->Kind == "figure" || s->Kind == "caption" || s->Kind == "heading" || s->Kind == "infobox");
}

const docx::SectionGeometry& houseGeometry() {
  // The values are text in twentieths of a point, 1440 to the inch: "12240" is 8.5 inches and
  // "15840" is 11. The object is static, so the returned reference stays valid.
  static const docx::SectionGeometry g{"12240", "15840", "2347", "2160", "2707", "2160", "1973", "2347", "0"};
  return g;
}

namespace {

// Twentieths of a point as inches, to two places without trailing zeros:
// "2347" reads "1.63". A value that is no whole number is shown as given.
std::string inches(const std::string& twips) {
  int64_t t = 0;
  auto [end, ec] = std::from_chars(twips.data(), twips.data() + twips.size(), t);
  // from_chars stops at the first character that is no digit, so "12pt" parses as 12 with end
  // short of the text's end. Such a value, an empty one and a negative one are returned
  // unconverted.
  if (ec != std::errc() || end != twips.data() + twips.size() || t < 0) return twips + " twips";
  // Works in whole hundredths of an inch, where adding 720, half of 1440, rounds to the nearest:
  // 2347 gives 235420 / 1440 = 163, shown as 1.63.
  const int64_t hundredths = (t * 100 + 720) / 1440;
  std::string s = std::to_string(hundredths / 100);
  if (int64_t rest = hundredths % 100) {
    // A rest below 10 needs its zero: 105 hundredths are 1.05, not 1.5. The loop below then turns
    // 1.50 into 1.5, and it stops before the point because rest is not zero.
    s += "." + std::string(rest < 10 ? "0" : "") + std::to_string(rest);
    while (s.back() == '0') s.pop_back();
  }
  return s + " in";
}

}  // namespace

std::string keptSectionNote(const docx::KeptSection& s, const docx::SectionGeometry& g) {
  // A negative LastPid means there is no closing paragraph to name, so the section goes by its
  // number alone.
  const std::string which = s.LastPid < 0 ? base::Sprintf("section %d", s.Number)
                                          : base::Sprintf("section %d, which ends with paragraph %d,", s.Number, s.LastPid);
  return base::Sprintf(
      "%s kept its page size and margins: %q's change to that section is still pending, and Word holds one revision "
      "per section, so theirs stands; once it is resolved in Word, set the section's page by hand to %s by %s, with "
      "margins of %s top, %s right, %s bottom and %s left, header %s, footer %s and gutter %s",
      which, s.Author, inches(g.PageWidth), inches(g.PageHeight), inches(g.MarginTop), inches(g.MarginRight),
      inches(g.MarginBottom), inches(g.MarginLeft), inches(g.MarginHeader), inches(g.MarginFooter),
      inches(g.MarginGutter));
}

// Joins with single spaces: items a and b give "[a b]", and an empty list gives "[]".
std::string bracketed(const std::vector<std::string>& items) {
  std::string s = "[";
  for (size_t i = 0; i < items.size(); ++i) s += (i ? " " : "") + items[i];
  return s + "]";
}

std::string bracketed(const std::vector<int64_t>& items) {
  std::vector<std::string> texts;
  texts.reserve(items.size());
  for (int64_t n : items) texts.push_back(std::to_string(n));
  return bracketed(texts);
}

std::string keptRevisionNote(const std::vector<int64_t>& pids) {
  return base::Sprintf(
      "%s kept another editor's pending style revision (%s %s); Word holds one style revision per "
      "paragraph, so theirs stands",
      base::Counted(pids.size(), "paragraph"), base::NounFor(pids.size(), "pid"), bracketed(pids));
}

// Divides the changes into Kept, where another editor's pending revision stands, and Restyled.
// Callers base later formatting steps on Restyled, so that kept paragraphs are left alone there
// too.
base::Result<restyleResult> restyleParagraphs(docx::Document& doc, const wordstyle::Catalog& cat,
                                              const std::vector<docx::StyleChange>& changes,
                                              const docx::RedlineOptions& stamp, bool stripFurniture) {
  auto kept = docx::ApplyStyleChanges(doc, changes, stamp);
  if (!kept.ok()) return kept.error();
  // A part the restyle read as absent because it could not be read (the
  // numbering) would make every note drawn from it false.
  if (base::Error err = doc.ReadFault()) return err;
  restyleResult out;
  out.Kept = std::move(kept).value();
  out.Applied = static_cast<int64_t>(changes.size() - out.Kept.size());
  // Kept pids come in change order, so one forward walk pairs them off.
  std::vector<int64_t> furniture;
  size_t k = 0;
  for (const docx::StyleChange& c : changes) {
    // With changes for 2, 5 and 9 and Kept holding 5, paragraph 2 is restyled, 5 matches and moves
    // k on, and 9 is restyled. Out of order, a kept pid would be missed and counted as restyled.
    if (k < out.Kept.size() && out.Kept[k] == c.Pid) {
      ++k;
      continue;
    }
    out.Restyled.push_back(c.Pid);
    if (furnitureKindOf(cat, c.StyleID)) furniture.push_back(c.Pid);
  }
  // Runs after the style changes and takes the paragraphs that received a furniture style; one
  // that was kept still has its old style and its formatting.
  if (stripFurniture && !furniture.empty()) out.FurnitureFormatting = docx::StripFurnitureFormatting(doc, furniture, stamp);
  return out;
}

styleDecision describeDecision(const chapter::StylePlan& plan, const wordstyle::Decision& d) {
  styleDecision l{d.Pid, d.From, d.To, d.Reason, ""};
  // Planned paragraphs are the indexed ones, so a pid is its own place.
  if (d.Pid >= 0 && size_t(d.Pid) < plan.Paragraphs.size()) {
    // A pid outside the plan leaves the quote empty. Trimming comes first, so leading blanks do
    // not use up the 60 code points.
    l.Quote = truncateForDisplay(base::unicode::TrimSpace(plan.Paragraphs[size_t(d.Pid)].Text), 60);
  }
  return l;
}

std::vector<styleDecision> leftForAPerson(const chapter::StylePlan& plan, const std::map<int64_t, std::string>& overridden) {
  std::vector<styleDecision> out;
  for (const wordstyle::Decision& d : plan.Decisions) {
    // Mirrors the test in applyHouseStyles that picks the decisions to apply. The two must change
    // together, or a decision could be both applied and listed as left, or neither. An overridden
    // paragraph is settled by the caller and is not listed.
    if ((d.Confident && !d.To.empty()) || overridden.count(d.Pid)) continue;
    out.push_back(describeDecision(plan, d));
  }
  return out;
}

base::json::Value styleDecisionJSON(const styleDecision& l) {
  base::json::Value v = base::json::Value::Object();
  v.Set("pid", static_cast<long long>(l.Pid));
  v.Set("from", l.From);
  // Without a best guess the key is absent rather than an empty string.
  if (!l.To.empty()) v.Set("to", l.To);
  v.Set("reason", l.Reason);
  v.Set("quote", l.Quote);
  return v;
}

namespace {

// "2 and 4", "4-9 and 12", "1, 3-5 and 8": ascending pids, a run of
// neighbours as its ends.
std::string pidRanges(const std::vector<int64_t>& pids) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < pids.size();) {
    size_t j = i;
    while (j + 1 < pids.size() && pids[j + 1] == pids[j] + 1) ++j;
    // Two neighbours already count as a run: 4, 5 and 12 give "4-5" and "12". The pids must be
    // ascending and without repeats for a run to be found.
    parts.push_back(j == i ? base::Sprintf("%d", pids[i]) : base::Sprintf("%d-%d", pids[i], pids[j]));
    i = j + 1;
  }
  return base::Series(parts);
}

}  // namespace

void writeStylesLeft(std::string& b, const std::vector<styleDecision>& left, std::string_view indent) {
  // Paragraphs left for one reason, with one best guess, are one entry: a
  // run of lines in a style nobody maps reads as one question, not one per
  // line. Entries come in the order of their first paragraph.
  std::vector<std::vector<const styleDecision*>> groups;
  // The keys are views of the strings in left, so they hold as long as left is not changed, and
  // nothing here changes it.
  std::map<std::pair<std::string_view, std::string_view>, size_t> groupOf;
  for (const styleDecision& l : left) {
    // Offers the index the next group would get. If the reason and guess are new, that group is
    // appended at once, which keeps the indexes in step; otherwise the earlier index comes back
    // and the offer is dropped.
    auto [it, fresh] = groupOf.try_emplace({l.Reason, l.To}, groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(&l);
  }
  const std::string in(indent);
  for (const std::vector<const styleDecision*>& g : groups) {
    // The first paragraph met speaks for the group: its quote is the one printed, even if sorting
    // puts a smaller pid ahead of it.
    const styleDecision& l = *g.front();
    if (g.size() == 1) {
      b += in + base::Sprintf("paragraph %d \u2014 %s", l.Pid, l.Reason);
    } else {
      std::vector<int64_t> pids;
      for (const styleDecision* d : g) pids.push_back(d->Pid);
      std::sort(pids.begin(), pids.end());
      // A range hides how many it holds: said, unless every pid is named.
      const std::string named = pidRanges(pids);
      // A dash in the text marks a range: "4-9 and 12" gains "(7 of them)", while "2 and 4"
      // already names each one.
      const bool ranged = named.find('-') != std::string::npos;
      b += in + base::Sprintf("paragraphs %s%s \u2014 %s", named,
                              ranged ? base::Sprintf(" (%d of them)", static_cast<int64_t>(g.size())) : "", l.Reason);
    }
    if (!l.To.empty()) b += base::Sprintf(" (best guess: %s)", l.To);
    b += "\n" + in + base::Sprintf("  %q\n", l.Quote);
  }
}

// doc and ch must describe the same paragraphs, since overrides are checked against ch and then
// applied to doc by pid. Restyle turns on the plan and the clean-up, Spacing the spacing repair,
// and overrides are applied with or without either. An error can come after doc has been altered,
// so a failed call does not leave it as it was.
loaded<houseStyleResult> applyHouseStyles(docx::Document& doc, const chapter::Chapter& ch,
                                          const houseStyleOptions& opts, std::vector<std::string>& notes) {
  auto catalog = houseCatalog();
  if (!catalog.ok()) return catalog.error();
  const wordstyle::Catalog& cat = **catalog;

  // The overrides, all checked before anything is written; the first
  // fault in list order stops the pass. A map keeps them in ascending pid
  // order, so two runs write the same bytes.
  styleJudgement judged = judgeStyleOverrides(ch, opts.Overrides, &cat, "");
  if (!judged.rejected.empty()) {
    const styleRejection& r = judged.rejected.front();
    // Every other reason is reported as a paragraph the chapter lacks, so a new kind of rejection
    // needs a branch of its own here.
    if (r.Reason == "unknown_style") {
      return usageError(
          "styles[%d] names %q, which is not a house style, its display name, or an alias the catalog knows; "
          "`tovrel-prose styles catalog` lists the catalog",
          r.Style.Pid, r.Style.Style);
    }
    return usageError("styles[] names paragraph %d, which this chapter does not have", r.Style.Pid);
  }
  for (const styleResolution& r : judged.resolved) {
    notes.push_back(base::Sprintf("styles[%d] %q resolves to %s", r.Pid, r.Style, r.ResolvesTo));
  }
  const std::map<int64_t, std::string>& overrides = judged.targets;

  std::vector<docx::StyleChange> changes;
  std::vector<std::string> targets;
  auto target = [&](const std::string& id) {
    // Keeps each style id once, in the order of first use, however many paragraphs take it.
    if (std::find(targets.begin(), targets.end(), id) == targets.end()) targets.push_back(id);
  };
  std::map<int64_t, std::string> unlisted;  // pid -> the style that keeps it unlisted
  std::vector<styleDecision> left;
  if (opts.Restyle) {
    auto plan = chapter::PlanStyles(doc, cat);
    if (!plan.ok()) return failure("%v", plan.error());
    // Nothing is decided from a part that failed to read.
    if (base::Error err = doc.ReadFault()) return failure("%v", err);
    left = leftForAPerson(*plan, overrides);
    for (const wordstyle::Decision& d : plan->Decisions) {
      // An overridden paragraph gets its change from the loop over overrides below; taking it here
      // as well would give it two.
      if (!d.Confident || d.To.empty() || overrides.count(d.Pid)) continue;
      target(d.To);
      // Relies on a decision's pid being its paragraph's index in the plan.
      const wordstyle::Paragraph& p = plan->Paragraphs[size_t(d.Pid)];
      changes.push_back(plannedChange(cat, d, p.Bulleted || p.Numbered));
      // Remembered now and reported by noteUnlisted after the restyle, once it is known which
      // paragraphs took their style.
      if (d.Unlisted) unlisted[d.Pid] = d.To;
    }
  }
  // An override keeps an item Word lists in its list, as a planned restyle
  // does: only a house list style changes the list it is in.
  std::vector<docx::ListItem> listed;
  if (!overrides.empty()) {
    // One flag per body paragraph, set for the overridden ones, so ListItems is asked about those
    // alone.
    std::vector<bool> want(doc.BodyParagraphs().size(), false);
    for (const auto& [pid, id] : overrides) {
      if (pid >= 0 && size_t(pid) < want.size()) want[size_t(pid)] = true;
    }
    listed = docx::ListItems(doc, want);
  }
  for (const auto& [pid, id] : overrides) {
    target(id);
    // An empty Kind means the paragraph is no list item, and a pid past the end of listed counts
    // the same.
    const bool isItem = pid >= 0 && size_t(pid) < listed.size() && !listed[size_t(pid)].Kind.empty();
    changes.push_back(restyleChange(cat, pid, id, isItem));
  }

  houseStyleResult out;
  out.Left = std::move(left);
  if (opts.Restyle) {
    // Both branches put the definitions in place before restyleParagraphs points paragraphs at
    // them. This one can also rewrite definitions the manuscript brought along, which is why it
    // adds a note.
    auto installed = chapter::InstallHouseStyles(doc, cat, targets);
    if (!installed.ok()) return failure("%v", installed.error());
    out.StylesRedefined = installed->Rewritten;
    if (!out.StylesRedefined.empty()) {
      notes.push_back(base::Sprintf(
          "%s rewritten to the house look (%s); the manuscript arrived defining %s differently, "
          "and Word does not track a change to a definition",
          base::Counted(out.StylesRedefined.size(), "style definition"), bracketed(out.StylesRedefined),
          base::Agree(out.StylesRedefined.size(), "it", "them")));
    }
  } else if (!targets.empty()) {
    // Without Restyle no plan is made, so the targets here come from the overrides alone.
    auto added = docx::EnsureStyles(doc, chapter::StyleDefinitions(cat, targets));
    if (!added.ok()) return failure("%v", added.error());
  }

  const docx::RedlineOptions stamp = docx::withDefaults({opts.Author, opts.Date});
  // Restyle also serves as stripFurniture: a run with nothing but overrides changes styles and
  // leaves direct formatting in place.
  auto restyled = restyleParagraphs(doc, cat, changes, stamp, opts.Restyle);
  if (!restyled.ok()) return failure("%v", restyled.error());
  if (!restyled->Kept.empty()) notes.push_back(keptRevisionNote(restyled->Kept));
  noteUnlisted(cat, unlisted, restyled->Restyled, notes);
  out.StylesApplied = restyled->Applied;

  if (opts.Restyle) {
    out.FurnitureFormatting = std::move(restyled->FurnitureFormatting);
    // This strip and the next are given Restyled, so a paragraph that kept another editor's style
    // revision is not among those they work on.
    out.DominantFontStripped = docx::StripDominantDirectFont(doc, restyled->Restyled, stamp);
    out.ParagraphHandCleared = docx::StripParagraphHand(doc, restyled->Restyled, stamp);
    // Sections with another editor's pending change come back in Kept, and each gets a note with
    // the measures to set by hand.
    const docx::GeometryResult pages = docx::NormalizeSectionGeometry(doc, stamp, houseGeometry());
    out.SectionsNormalized = pages.Changed;
    for (const docx::KeptSection& s : pages.Kept) notes.push_back(keptSectionNote(s, houseGeometry()));
    if (!pages.TabsMoved.empty()) {
      notes.push_back(base::Sprintf(
          "%s had tab stops that the narrower house page put past its right margin (a contents page's page "
          "numbers, say): they now stand at the margin, as a tracked change (%s %s)",
          base::Counted(pages.TabsMoved.size(), "paragraph"), base::NounFor(pages.TabsMoved.size(), "pid"), bracketed(pages.TabsMoved)));
    }
    if (!pages.TabsKept.empty()) {
      notes.push_back(base::Sprintf(
          "%s kept tab stops that fall past the house page's right margin, where what they align (page numbers, "
          "say) does not show: another editor's paragraph revision is pending there (%s %s); once it is resolved "
          "in Word, move the stops to the margin",
          base::Counted(pages.TabsKept.size(), "paragraph"), base::NounFor(pages.TabsKept.size(), "pid"),
          bracketed(pages.TabsKept)));
    }
    // A settings part that does not parse stops the pass: written over, it
    // would lose the document's settings.
    auto modern = docx::EnsureModernCompatibility(doc);
    if (!modern.ok()) return failure("%v", modern.error());
    out.Modernized = *modern;
  }
  if (opts.Spacing) {
    // Restyling moves no paragraph, so the chapter's pids still hold.
    docx::SpacingResult spacing = repairSpacing(doc, ch);
    out.SpacingFixes = std::move(spacing.Fixes);
    out.SpacingLeft = std::move(spacing.Left);
  }
  return out;
}

docx::SpacingResult repairSpacing(docx::Document& doc, const chapter::Chapter& ch) {
  std::vector<int64_t> passOver;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    // Spaces in code can carry meaning, and a paragraph marked as not editable must not be
    // changed, so both are passed over.
    if (p.Tag == "CODE" || !p.Editable) passOver.push_back(p.Pid);
  }
  return docx::NormalizeSpacing(doc, passOver);
}

base::json::Value spacingJSON(const docx::SpacingFix& f) {
  base::json::Value v = base::json::Value::Object();
  v.Set("pid", static_cast<long long>(f.Pid));
  v.Set("count", static_cast<long long>(f.Count));
  v.Set("before", f.Before);
  v.Set("after", f.After);
  return v;
}

base::json::Value spacingLeftJSON(const docx::SpacingLeft& l) {
  base::json::Value v = base::json::Value::Object();
  v.Set("pid", static_cast<long long>(l.Pid));
  v.Set("spaces", static_cast<long long>(l.Spaces));
  v.Set("reason", l.Reason);
  v.Set("text", l.Text);
  return v;
}

base::json::Value furnitureJSON(const docx::FurnitureStrip& f) {
  base::json::Value v = base::json::Value::Object();
  v.Set("pid", static_cast<long long>(f.Pid));
  v.Set("properties", base::json::Value::ArrayFrom(f.Properties, [](const std::string& p) { return base::json::Value(p); }));
  v.Set("runs", static_cast<long long>(f.Runs));
  return v;
}

base::json::Value dominantFontJSON(const docx::DominantFontStrip& f) {
  base::json::Value v = base::json::Value::Object();
  v.Set("face", f.Face);
  // An empty size is left out, so a reader has to allow for the key being absent.
  if (!f.Size.empty()) v.Set("size", f.Size);
  v.Set("runs", static_cast<long long>(f.Runs));
  return v;
}

base::json::Value chapterFurnitureJSON(const chapter::ChapterFurniture& f) {
  base::json::Value v = base::json::Value::Object();
  v.Set("number", f.Number);
  v.Set("title", f.Title);
  if (!f.Removed.empty()) {
    v.Set("removed", base::json::Value::ArrayFrom(f.Removed, [](const std::string& t) { return base::json::Value(t); }));
  }
  return v;
}

// Adds up the repairs, not the paragraphs: two fixes with counts 2 and 3 give 5.
int64_t countSpacing(const std::vector<docx::SpacingFix>& fixes) {
  int64_t n = 0;
  for (const docx::SpacingFix& f : fixes) n += f.Count;
  return n;
}

void writeSpacingFixes(std::string& b, const std::vector<docx::SpacingFix>& fixes) {
  constexpr size_t kShown = 5;
  for (size_t i = 0; i < fixes.size() && i < kShown; ++i) {
    b += base::Sprintf("    [%d] %q \u2192 %q\n", fixes[i].Pid, fixes[i].Before, fixes[i].After);
  }
  // Seven fixes print five lines and then "2 more"; exactly five print no closing line.
  if (fixes.size() > kShown) {
    b += base::Sprintf("    \u2026and %s; --json lists them all.\n",
                       base::Counted(fixes.size() - kShown, "more paragraph"));
  }
}

loaded<splitResolvers> splitStyleResolver(docx::Document& doc, const std::vector<chapter::Split>& splits) {
  splitResolvers out;
  // With no splits the catalogue is not loaded and doc is untouched, but StyleFor and ListKindFor
  // stay unset, so they must not be called.
  if (splits.empty()) return out;
  auto catalog = houseCatalog();
  if (!catalog.ok()) return catalog.error();
  const wordstyle::Catalog* cat = *catalog;
  std::vector<std::string> ids;
  for (const chapter::Split& s : splits) {
    // A split that names no style counts as "L - Bullets". A name the catalogue cannot resolve is
    // no error at this point: no definition is added for it, and StyleFor later answers it with
    // false.
    auto id = cat->Resolve(s.Style.empty() ? std::string("L - Bullets") : s.Style);
    if (id && std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
  }
  if (!ids.empty()) {
    auto added = docx::EnsureStyles(doc, chapter::StyleDefinitions(*cat, ids));
    if (!added.ok()) return failure("%v", added.error());
  }
  // Captures the catalogue pointer by value, because the local cat is gone by the time the caller
  // runs the lambda.
  out.StyleFor = [cat](const std::string& name) -> std::pair<std::string, bool> {
    auto id = cat->Resolve(name);
    return id ? std::pair<std::string, bool>{*id, true} : std::pair<std::string, bool>{"", false};
  };
  out.ListKindFor = [cat](const std::string& id) { return listKindOf(*cat, id); };
  return out;
}

}  // namespace cli
