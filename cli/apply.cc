// The apply command: an edit batch written into a new .docx as tracked
// changes and Word comments, with a report of what was written, what was
// refused and why, and how the applied edits moved the author's voice.
//
// The input is only read. Before anything is written the command guards
// against the mistakes that would put changes on the wrong text: an output
// over an input, a document whose own tracked changes are still pending,
// and an edit list made from another file. With --accept the list, which
// names the paragraphs as the user extracted them, is carried through the
// acceptance (accepted.h), so each record lands on the paragraph it named.
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "autofix/autofix.h"
#include "autofix/owed.h"
#include "base/file.h"
#include "base/json.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/extract.h"
#include "chapter/housestyle.h"
#include "cli/commands.h"
#include "cli/internal/accepted.h"
#include "cli/internal/batch.h"
#include "cli/housepass.h"
#include "cli/load.h"
#include "docx/accept.h"
#include "docx/document.h"
#include "docx/housestyles.h"
#include "docx/redline.h"
#include "docx/spacing.h"
#include "edit/edit.h"
#include "edit/prose.h"
#include "voice/voice.h"
#include "wordstyle/wordstyle.h"

namespace cli {
namespace {

constexpr std::string_view kApplySchema = "tovrel-zoror/apply-report@1";

// The report of one run. JSON keys in field order (applyJSON).
struct applyReport {
  std::string Output;
  std::string Author;
  int64_t Applied = 0;  // every tracked text edit: the list's and the mechanical fixes
  // Of those, the mechanical fixes; set whenever --mechanical planned them.
  std::optional<int64_t> MechanicalApplied;
  std::vector<edit::Rejection> Rejected;  // always written
  int64_t CommentsApplied = 0;
  int64_t FormatsApplied = 0;
  int64_t FormatRunsChanged = 0;
  int64_t StylesApplied = 0;
  std::vector<styleDecision> StylesLeft;  // what the house-style pass left for a person
  std::optional<int64_t> SpacingDefects;  // set whenever a spacing repair ran
  std::vector<docx::SpacingFix> SpacingFixes;
  std::vector<docx::SpacingLeft> SpacingLeft;  // runs of spaces the repair left
  std::vector<chapter::Edit> Superseded;  // planned fixes an edit covers
  std::vector<edit::FormatRejection> FormatsRejected;
  std::vector<edit::CommentRejection> CommentsRejected;
  int64_t SplitsApplied = 0;
  std::vector<edit::SplitRejection> SplitsRejected;
  std::vector<std::string> StylesRedefined;  // ascending
  std::optional<chapter::ChapterFurniture> ChapterFurniture;
  std::vector<docx::FurnitureStrip> FurnitureFormatting;  // the pass's, then the chapter split's
  std::optional<docx::DominantFontStrip> DominantFontStripped;
  bool Modernized = false;
  int64_t ParagraphHandCleared = 0;
  int64_t SectionsNormalized = 0;
  std::optional<voice::Report> Voice;
  base::json::Value UnknownKeys;  // the edit list's keys that name nothing (unknownKeysJSON)
};

// How many of the batch's mechanical fixes (its edits from `fixesFrom` on)
// were written: the writer refuses in batch order, so one walk pairs each
// refusal with its edit.
int64_t fixesWritten(const std::vector<chapter::Edit>& batch, size_t fixesFrom,
                     const std::vector<edit::Rejection>& rejected) {
  int64_t n = 0;
  size_t r = 0;
  for (size_t i = 0; i < batch.size(); ++i) {
    if (r < rejected.size() && rejected[r].Edit == batch[i]) {
      ++r;
    } else if (i >= fixesFrom) {
      ++n;
    }
  }
  return n;
}

template <typename T>
base::json::Value listJSON(const std::vector<T>& items) {
  return base::json::Value::ArrayFrom(items, [](const T& item) { return edit::ToJSON(item); });
}

base::json::Value applyJSON(const applyReport& r) {
  base::json::Value v = base::json::Value::Object();
  v.Set("schema", std::string(kApplySchema));
  v.Set("output", r.Output);
  v.Set("author", r.Author);
  v.Set("applied", static_cast<long long>(r.Applied));
  // "applied" counts both kinds, as it always has; these say each.
  v.Set("editsApplied", static_cast<long long>(r.Applied - r.MechanicalApplied.value_or(0)));
  if (r.MechanicalApplied) v.Set("mechanicalApplied", static_cast<long long>(*r.MechanicalApplied));
  v.Set("rejected", listJSON(r.Rejected));
  v.SetIfNonZero("commentsApplied", r.CommentsApplied);
  v.SetIfNonZero("formatsApplied", r.FormatsApplied);
  v.SetIfNonZero("formatRunsChanged", r.FormatRunsChanged);
  v.SetIfNonZero("stylesApplied", r.StylesApplied);
  if (!r.StylesLeft.empty()) v.Set("stylesLeft", base::json::Value::ArrayFrom(r.StylesLeft, styleDecisionJSON));
  if (r.SpacingDefects) v.Set("spacingDefects", static_cast<long long>(*r.SpacingDefects));
  // The repair's lists are there whenever it ran, empty when it found
  // nothing; the refusal lists on every run.
  if (r.SpacingDefects) {
    v.Set("spacingFixes", base::json::Value::ArrayFrom(r.SpacingFixes, spacingJSON));
    v.Set("spacingLeft", base::json::Value::ArrayFrom(r.SpacingLeft, spacingLeftJSON));
  }
  v.SetIfNonZero("mechanicalSuperseded", static_cast<long long>(r.Superseded.size()));
  if (!r.Superseded.empty()) {
    v.Set("mechanicalSupersededFixes",
          base::json::Value::ArrayFrom(r.Superseded, [](const chapter::Edit& e) { return chapter::ToJSON(e); }));
  }
  v.Set("formatsRejected", listJSON(r.FormatsRejected));
  v.Set("commentsRejected", listJSON(r.CommentsRejected));
  v.SetIfNonZero("splitsApplied", r.SplitsApplied);
  v.Set("splitsRejected", listJSON(r.SplitsRejected));
  if (!r.StylesRedefined.empty()) v.Set("stylesRedefined", base::json::Value::ArrayFrom(r.StylesRedefined));
  if (r.ChapterFurniture) v.Set("chapterFurniture", chapterFurnitureJSON(*r.ChapterFurniture));
  if (!r.FurnitureFormatting.empty()) {
    v.Set("furnitureFormatting", base::json::Value::ArrayFrom(r.FurnitureFormatting, furnitureJSON));
  }
  if (r.DominantFontStripped) v.Set("dominantFontStripped", dominantFontJSON(*r.DominantFontStripped));
  if (r.Modernized) v.Set("modernized", true);
  v.SetIfNonZero("paragraphHandCleared", r.ParagraphHandCleared);
  v.SetIfNonZero("sectionsNormalized", r.SectionsNormalized);
  if (r.Voice) v.Set("voice", voice::ToJSON(*r.Voice));
  v.SetIfNotEmpty("unknownKeys", r.UnknownKeys);
  return v;
}

void writeApplyText(const IO& io, const applyReport& r) {
  // The first line counts the text edits alone, the list's and the
  // mechanical fixes each, so the count of edits matches the list: the
  // passes below say what else went in as tracked changes, each under its
  // own count.
  const int64_t fixes = r.MechanicalApplied.value_or(0);
  const int64_t edits = r.Applied - fixes;
  std::string b;
  if (edits > 0) {
    const std::string what = fixes > 0 ? base::Sprintf("%s and %s", base::Counted(edits, "edit"),
                                                       base::Counted(fixes, "mechanical fix"))
                                       : base::Counted(edits, "edit");
    b = base::Sprintf("%s written to %s as tracked changes, attributed to %q.\n", what, r.Output, r.Author);
  } else if (fixes > 0) {
    b = base::Sprintf("%s written to %s as tracked changes, attributed to %q; it holds no edit of the list.\n",
                      base::Counted(fixes, "mechanical fix"), r.Output, r.Author);
  } else {
    b = base::Sprintf("%s written, attributed to %q; it holds no edit of the list.\n", r.Output, r.Author);
  }
  if (r.StylesApplied > 0) {
    b += base::Sprintf("%s re-styled in the same pass, as tracked style changes.\n",
                       base::Counted(r.StylesApplied, "paragraph"));
  }
  if (!r.StylesLeft.empty()) {
    b += base::Sprintf("%s left as %s for a person to decide:\n",
                       base::Counted(r.StylesLeft.size(), "paragraph was", "paragraphs were"),
                       base::Agree(r.StylesLeft.size(), "it is", "they are"));
    writeStylesLeft(b, r.StylesLeft, "  ");
  }
  if (!r.StylesRedefined.empty()) {
    std::string ids;
    for (const std::string& id : r.StylesRedefined) ids += (ids.empty() ? "" : ", ") + id;
    b += base::Sprintf(
        "  %s rewritten to the house look: %s.\n  The manuscript arrived defining %s "
        "differently; Word does not track a change to a definition.\n",
        base::Counted(r.StylesRedefined.size(), "style definition"), ids, base::Agree(r.StylesRedefined.size(), "it", "them"));
  }
  if (r.ChapterFurniture) {
    b += base::Sprintf(
        "The chapter opening was reshaped: %q now sits in its own HS - ChapterNumber paragraph and %q in HS - "
        "ChapterTitle, all tracked.\n",
        r.ChapterFurniture->Number, r.ChapterFurniture->Title);
    for (const std::string& line : r.ChapterFurniture->Removed) {
      b += base::Sprintf(
          "  The front-matter line %q was deleted (tracked): it is the book's furniture, not the chapter's.\n", line);
    }
  }
  if (!r.FurnitureFormatting.empty()) {
    // What came off, said as it was: a paragraph's own layout, its runs'
    // formatting, or both.
    int64_t runs = 0, layouts = 0;
    for (const docx::FurnitureStrip& f : r.FurnitureFormatting) {
      runs += f.Runs;
      if (std::any_of(f.Properties.begin(), f.Properties.end(),
                      [](const std::string& p) { return p.starts_with("paragraph "); })) {
        ++layouts;
      }
    }
    const int64_t n = static_cast<int64_t>(r.FurnitureFormatting.size());
    std::string what;
    if (layouts > 0) what = layouts == n ? "paragraph layout" : base::Sprintf("paragraph layout on %d of them", layouts);
    if (runs > 0) what += (what.empty() ? "" : " and ") + base::Counted(runs, "run");
    b += base::Sprintf(
        "%s had hand formatting cleared (%stracked); --json lists each "
        "paragraph and what came off.\n",
        base::Counted(n, "re-styled furniture paragraph"), what.empty() ? what : what + ", ");
  }
  if (r.DominantFontStripped && r.DominantFontStripped->Runs > 0) {
    b += base::Sprintf(
        "The draft's hand-set base font (%s) was cleared from %s as tracked format revisions; the house styles "
        "now decide the look.\n",
        r.DominantFontStripped->Face, base::Counted(r.DominantFontStripped->Runs, "run"));
  }
  if (r.ParagraphHandCleared > 0) {
    b += base::Sprintf(
        "%s had direct spacing, indents or justification cleared; the styles now decide the "
        "layout.\n",
        base::Counted(r.ParagraphHandCleared, "re-styled paragraph"));
  }
  if (r.SectionsNormalized > 0) {
    b += base::Sprintf(
        "%s %s set to the deliverable page size and margins, as tracked section revisions.\n",
        base::Counted(r.SectionsNormalized, "section"), base::Agree(r.SectionsNormalized, "was", "were"));
  }
  if (r.Modernized) b += "The document arrived in Word's compatibility mode and was marked as a current-format file.\n";
  if (!r.Superseded.empty()) {
    b += base::Sprintf(
        "  %s %s already covered by one of your edits, so %s not planned twice:\n",
        base::Counted(r.Superseded.size(), "mechanical fix"), base::Agree(r.Superseded.size(), "was", "were"),
        base::Agree(r.Superseded.size(), "it was", "they were"));
    for (const chapter::Edit& e : r.Superseded) b += base::Sprintf("    paragraph %d: %q (%s)\n", e.Pid, e.Find, e.Rule);
  }
  if (r.SpacingDefects && *r.SpacingDefects > 0) {
    b += base::Sprintf(
        "  %s %s closed up without revision marks: house clean-up, left unmarked so that the review shows "
        "only editorial changes (--spacing=false leaves spacing alone).\n",
        base::Counted(*r.SpacingDefects, "whitespace defect"), base::Agree(*r.SpacingDefects, "was", "were"));
    writeSpacingFixes(b, r.SpacingFixes);
  }
  if (r.FormatsApplied > 0) {
    b += base::Sprintf("%s applied, touching %s, as tracked format revisions.\n",
                       base::Counted(r.FormatsApplied, "formatting request"), base::Counted(r.FormatRunsChanged, "run"));
  }
  for (const edit::FormatRejection& f : r.FormatsRejected) {
    b += base::Sprintf("  formatting change refused%s \u2014 %s: %s\n", paragraphPhrase(" in ", f.Format.Pid), f.Reason,
                       f.Detail);
  }
  if (r.CommentsApplied > 0) {
    b += base::Sprintf("%s written, anchored to the text %s quote%s.\n", base::Counted(r.CommentsApplied, "comment"),
                       base::Agree(r.CommentsApplied, "it", "they"), base::Agree(r.CommentsApplied, "s", ""));
  }
  if (r.SplitsApplied > 0) {
    b += base::Sprintf("%s split into lists, tracked end to end.\n", base::Counted(r.SplitsApplied, "paragraph"));
  }
  for (const edit::SplitRejection& s : r.SplitsRejected) {
    b += base::Sprintf("  split refused%s \u2014 %s: %s\n", paragraphPhrase(" on ", s.Split.Pid), s.Reason, s.Detail);
  }
  if (r.Voice && !r.Voice->Flags.empty()) {
    for (const voice::Flag& f : r.Voice->Flags) b += base::Sprintf("voice: %s\n", f.Message);
    b += "voice flags are advisory; the changes are written as tracked revisions, so reread the flagged movement in "
         "Word\n";
  }
  if (r.Rejected.empty() && r.CommentsRejected.empty()) {
    b += "No edits were refused.\n";
    io.out.Write(b).Ignore();
    return;
  }
  if (!r.Rejected.empty()) {
    b += base::Sprintf("\n%s %s refused and not written:\n", base::Counted(r.Rejected.size(), "edit"),
                       base::Agree(r.Rejected.size(), "was", "were"));
    for (const edit::Rejection& x : r.Rejected) {
      b += base::Sprintf("  %s%s: %s\n", paragraphPhrase("", x.Edit.Pid, " \u2014 "), x.Reason, x.Detail);
      b += base::Sprintf("    quoted: %q\n", truncateForDisplay(x.Edit.Find, 80));
    }
  }
  if (!r.CommentsRejected.empty()) {
    b += base::Sprintf("\n%s could not be anchored and %s not written:\n", base::Counted(r.CommentsRejected.size(), "comment"),
                       base::Agree(r.CommentsRejected.size(), "was", "were"));
    for (const edit::CommentRejection& x : r.CommentsRejected) {
      b += base::Sprintf("  %s%s: %s\n", paragraphPhrase("", x.Comment.Pid, " \u2014 "), x.Reason, x.Detail);
      b += base::Sprintf("    quoted: %q\n", truncateForDisplay(x.Comment.Find, 80));
    }
  }
  b += "\nOpen the output in Word to review what was applied.\n";
  io.out.Write(b).Ignore();
}

// "-" as a file name, for the paths this command never reads from or
// writes to the standard streams.
std::string asFile(const std::string& path) { return path == "-" ? std::string("./-") : path; }

}  // namespace

int runApply(const IO& io, const Args& args) {
  auto fs = newFlagSet(io, "apply");
  std::string* in = inputFlag(*fs, inputKind::document);
  docxOut out;
  docxOutputFlag(*fs, out);
  std::string* reportPath = fs->String("report", "", "also write the JSON report to this file");
  std::string* editsPath = fs->String("edits", "",
                                      "edit list JSON, or \"-\" for standard input (required); its records, keys "
                                      "and refusal codes are described in the README's section \"The edit list\"");
  std::string* chapterPath = fs->String(
      "chapter", "", "chapter JSON the edits were written against; checked against -i to catch a stale extract");
  std::string* author = fs->String("author", std::string(docx::kDefaultAuthor), "name shown against each tracked change");
  int64_t* budget = fs->Int("budget", 0, "largest number of edits allowed for the chapter (0 for no limit)");
  bool* styles = fs->Bool("styles", false, "apply the house Word styles first, in the same pass");
  bool* spacing = fs->Bool(
      "spacing", true,
      "with --styles or --mechanical, close up double spaces and spaces before punctuation (untracked, reported)");
  bool* mechanical = fs->Bool("mechanical", false, "plan the mechanical fixes and apply them alongside the edit list");
  bool* accept =
      fs->Bool("accept", false, "accept the document's existing tracked changes first, so a re-run can proceed");
  bool* layer = fs->Bool(
      "layer", false,
      "write on top of the document's existing tracked changes, keeping them pending under their own authors");
  std::string* profile = fs->String("profile", "auto", "style profile name or path");
  std::string* off =
      fs->String("off", "", "comma-separated rule ids or globs to silence for this run's mechanical plan");
  bool* jsonOut = fs->Bool("json", false, "emit the report as JSON on stdout");
  if (fs->Parse(args)) return 2;

  if (in->empty() || out.val.empty() || editsPath->empty()) return usage(io, "apply needs -i, -o, and --edits");

  // No output may replace an input, however spelled, nor the report the
  // new document; all refused before the input is opened.
  std::vector<std::string> inputs = ruleSetInputs(*profile, *in);
  inputs.insert(inputs.begin(), {asFile(*in), *editsPath, asFile(*chapterPath)});
  if (int code = refuseOutputOverInput(io, asFile(out.val), inputs)) return code;
  if (int code = refuseOutputOverInput(io, *reportPath, inputs)) return code;
  if (!reportPath->empty() && *reportPath != "-" && samePath(*reportPath, asFile(out.val))) {
    return usage(io, "the report file must not be the output file; the report would replace the new document");
  }

  // One instant for the whole run: every change it writes carries it.
  const auto runStart = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());

  auto opened = loadDocumentToWrite(*in, asFile(out.val));
  if (!opened.ok()) return report(io, opened.error());
  docx::Document& doc = **opened;
  if (*layer && *accept) {
    return usage(io,
                 "--layer and --accept contradict each other: one keeps the existing revisions pending, the other "
                 "resolves them");
  }

  // Acceptance renumbers paragraphs when it merges them, and the edit list
  // names them as the user extracted them: it is mapped through the
  // acceptance once loaded. The checksum of the input does not change.
  std::optional<docx::AcceptReport> accepted;
  // The walk for pending revisions reads every paragraph and every part
  // acceptance reaches: it is done again only when acceptance changed the
  // tree.
  auto pending = pendingRevisions(doc);
  if (!pending.ok()) return report(io, pending.error());
  if (*accept) {
    // Asked also when the body has none: a header, footer or note may
    // hold some, and nothing is written on a part still in flux.
    auto done = docx::AcceptRevisions(doc);
    if (!done.ok()) return fail(io, "%v", done.error());
    if (!done->Empty()) {
      accepted = std::move(done).value();
      pending = pendingRevisions(doc);
      if (!pending.ok()) return report(io, pending.error());
    }
  }
  if (pending->Any() && !*layer) {
    return fail(io,
                "%s already contains tracked changes%s. Run `tovrel-prose accept` to accept them all, pass --accept "
                "to do the same in this pass, pass --layer to write on top of them, or resolve them selectively in "
                "Word.",
                *in, pendingWhere(*pending));
  }
  if (*layer && pending->Structural) {
    return fail(io,
                "%s has pending revisions to its structure%s \u2014 an inserted or deleted paragraph mark, or a "
                "table row or cell in flux. Paragraph positions depend on how those resolve, so --layer cannot "
                "proceed; run `tovrel-prose accept` or resolve them in Word.",
                *in, pendingWhere(*pending));
  }

  auto extracted = chapter::Extract(&doc);
  if (!extracted.ok()) return fail(io, "%v", extracted.error());
  chapter::Chapter ch = std::move(extracted).value();

  if (!chapterPath->empty()) {
    if (int code = verifyChapterMatches(io, *chapterPath, doc.SHA256(), *in)) return code;
  }

  auto loadedList = loadEditList(io.in, *editsPath);
  if (!loadedList.ok()) return report(io, loadedList.error());
  noteUnknownKeys(io, *editsPath, *loadedList);
  incompleteRefusals incomplete = incompleteRecords(*loadedList);
  // A style override that cannot be read stops the run, as one that names
  // no style does.
  if (!incomplete.styles.empty()) return usage(io, "%s: %s", inputName(*editsPath), incomplete.styles.front().Detail);
  // The records on the accepted document; those it leaves no place are
  // refused, and every refusal is reported as the list was written.
  std::optional<acceptedList> mapped;
  if (accepted && movesParagraphs(accepted->Pids)) {
    mapped.emplace(mapThroughAcceptance(*loadedList, accepted->Pids, ch));
  }
  const chapter::EditList* list = mapped ? &mapped->list : &*loadedList;
  if (mapped && !mapped->styles.empty()) {
    // The house-style pass stops on an override it cannot place, as on any
    // other it cannot make.
    const unplaced& u = mapped->styles.front();
    return usage(io, "styles[] names paragraph %d, which cannot be restyled: %s", loadedList->Styles[u.index].Pid,
                 u.detail);
  }

  // Without the mechanical plan the set serves only its notes and the
  // checks of the profile, --off and the decisions file, none of which the
  // built-in profile that "auto" picks by the document's type changes: the
  // detection is left out.
  auto rs = loadRuleSetForOff(*mechanical || *profile != "auto" ? *profile : std::string("default"), &ch, *in, *off);
  if (!rs.ok()) return report(io, rs.error());
  printNotes(io, *rs);

  applyReport rep;
  rep.Output = out.val;
  // The report says the author as given; the Word layer signs an empty one
  // with its default.
  rep.Author = *author;

  // Whether the chapter opening was split before is read from the styles
  // the paragraphs arrived with: the house-style pass may restyle the
  // chapter line to a chapter style without splitting it.
  std::optional<chapter::ArrivedStyles> arrived;
  if (*styles) arrived.emplace(doc);

  bool spacingDone = false;
  if (*styles || !list->Styles.empty()) {
    std::vector<std::string> notes;
    auto hs = applyHouseStyles(doc, ch,
                               {.Author = *author,
                                .Date = runStart,
                                .Spacing = *styles && *spacing,
                                .Restyle = *styles,
                                .Overrides = list->Styles},
                               notes);
    for (const std::string& n : notes) note(io, "%s", n);
    if (!hs.ok()) return report(io, hs.error());
    rep.StylesApplied = hs->StylesApplied;
    rep.StylesLeft = std::move(hs->Left);
    rep.StylesRedefined = std::move(hs->StylesRedefined);
    rep.FurnitureFormatting = std::move(hs->FurnitureFormatting);
    rep.DominantFontStripped = std::move(hs->DominantFontStripped);
    rep.Modernized = hs->Modernized;
    rep.ParagraphHandCleared = hs->ParagraphHandCleared;
    rep.SectionsNormalized = hs->SectionsNormalized;
    if (*styles && *spacing) {
      rep.SpacingFixes = std::move(hs->SpacingFixes);
      rep.SpacingLeft = std::move(hs->SpacingLeft);
      rep.SpacingDefects = countSpacing(rep.SpacingFixes);
      spacingDone = true;
    }
    ch = {};  // done with: its memory serves the new extract
    auto again = chapter::Extract(&doc);
    if (!again.ok()) return fail(io, "%v", again.error());
    ch = std::move(again).value();
  }

  if (*mechanical && *spacing && !spacingDone) {
    docx::SpacingResult spacing = repairSpacing(doc, ch);
    rep.SpacingFixes = std::move(spacing.Fixes);
    rep.SpacingLeft = std::move(spacing.Left);
    rep.SpacingDefects = countSpacing(rep.SpacingFixes);
    // An untouched document extracts as before.
    if (!rep.SpacingFixes.empty()) {
      ch = {};
      auto again = chapter::Extract(&doc);
      if (!again.ok()) return fail(io, "%v", again.error());
      ch = std::move(again).value();
    }
  }

  mechanicalBatch mech = planMechanical(ch, rs->set, list->Edits, *budget, *mechanical);
  if (!mech.owed.empty()) {
    return fail(io,
                "%s %s still needed after the batch's own edits: the overlapping "
                "edits' replacements keep the defect. Fold each fix into the edit that covers it, then re-run:\n%s",
                base::Counted(mech.owed.size(), "superseded mechanical fix"), base::Agree(mech.owed.size(), "is", "are"),
                autofix::DescribeOwedFixes(mech.owed));
  }
  rep.Superseded = std::move(mech.superseded);
  const std::vector<chapter::Edit>& batch = mech.batch;

  edit::WriteOptions opt;
  opt.Formats = list->Formats;
  opt.Splits = list->Splits;
  opt.Author = *author;
  opt.Date = runStart;
  opt.Budget = *budget;
  opt.KeepVerdicts = false;  // the report reads the refusals alone
  opt.JudgedFrom = mech.fixesFrom;
  auto resolvers = splitStyleResolver(doc, list->Splits);
  if (!resolvers.ok()) return report(io, resolvers.error());
  opt.StyleFor = std::move(resolvers->StyleFor);
  opt.ListKindFor = std::move(resolvers->ListKindFor);
  edit::WriteResult res;
  if (auto err = edit::WriteEverything(doc, ch, batch, list->Comments, opt, res)) return fail(io, "%v", err);

  if (*styles) {
    auto catalog = houseCatalog();
    if (!catalog.ok()) return report(io, catalog.error());
    auto split = chapter::SplitChapterFurniture(doc, **catalog, {*author, runStart}, &*arrived);
    if (!split.ok()) return fail(io, "splitting the chapter furniture: %v", split.error());
    for (const std::string& n : split->Notes) note(io, "%s", n);
    rep.ChapterFurniture = std::move(split->Report);
    rep.FurnitureFormatting.insert(rep.FurnitureFormatting.end(), split->Strips.begin(), split->Strips.end());
    // The split reconciles its two styles; a rewrite there is reported too.
    for (const std::string& id : split->Styles.Rewritten) {
      if (std::find(rep.StylesRedefined.begin(), rep.StylesRedefined.end(), id) == rep.StylesRedefined.end()) {
        rep.StylesRedefined.push_back(id);
      }
    }
    std::sort(rep.StylesRedefined.begin(), rep.StylesRedefined.end());
  }

  if (auto err = doc.Save(out.val)) return fail(io, "%v", err);

  if (accepted) {
    // Said once it is done, the document written. A joined paragraph is an
    // accepted deletion of its mark: counted, so a document whose only
    // changes merge paragraphs is not reported as "0".
    io.err
        .Write(base::Sprintf("tovrel-prose apply: accepted %s before writing.\n",
                             base::Counted(accepted->Insertions + accepted->Deletions + accepted->FormatChanges +
                                               accepted->ParagraphsMerged,
                                           "existing revision")))
        .Ignore();
  }

  rep.Applied = res.Applied;
  if (*mechanical) rep.MechanicalApplied = fixesWritten(batch, mech.fixesFrom, res.Rejected);
  rep.Voice = appliedVoice(ch, batch, res.Rejected);
  rep.CommentsApplied = res.CommentsApplied;
  rep.FormatsApplied = res.FormatsApplied;
  rep.FormatRunsChanged = res.FormatRunsChanged;
  rep.SplitsApplied = res.SplitsApplied;
  if (mapped) {
    rep.Rejected = mapped->userEdits(res.Rejected);
    rep.FormatsRejected = mapped->userFormats(res.FormatsRejected);
    rep.CommentsRejected = mapped->userComments(res.CommentsRejected);
    rep.SplitsRejected = mapped->userSplits(res.SplitsRejected);
  } else {
    rep.Rejected = std::move(res.Rejected);
    rep.FormatsRejected = std::move(res.FormatsRejected);
    rep.CommentsRejected = std::move(res.CommentsRejected);
    rep.SplitsRejected = std::move(res.SplitsRejected);
  }
  // Records set aside for a missing key were never part of the batch:
  // refused first, ahead of what the writer refused.
  rep.UnknownKeys = unknownKeysJSON(*loadedList);
  for (auto it = incomplete.edits.rbegin(); it != incomplete.edits.rend(); ++it) {
    rep.Rejected.insert(rep.Rejected.begin(), std::move(it->second));
  }
  rep.CommentsRejected.insert(rep.CommentsRejected.begin(), incomplete.comments.begin(), incomplete.comments.end());
  rep.FormatsRejected.insert(rep.FormatsRejected.begin(), incomplete.formats.begin(), incomplete.formats.end());
  rep.SplitsRejected.insert(rep.SplitsRejected.begin(), incomplete.splits.begin(), incomplete.splits.end());

  const base::json::Value json = applyJSON(rep);
  if (!reportPath->empty()) {
    if (int code = writeJSONFile(io, *reportPath, json)) return code;
  }
  if (*jsonOut) {
    if (auto err = writeJSON(io.out, json)) return fail(io, "writing JSON: %v", err);
  } else {
    writeApplyText(io, rep);
  }
  return rep.Rejected.empty() && rep.CommentsRejected.empty() ? 0 : 1;
}

}  // namespace cli
