// The styles command: the house style plan of a document's paragraphs
// ("styles report"), or that plan written into a new .docx as tracked
// paragraph-style changes ("styles apply"), for when the styles are the
// whole job. Inside a copyedit, apply --styles does the same pass in the
// same write as the edits.
#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/extract.h"
#include "chapter/housestyle.h"
#include "chapter/styleplan.h"
#include "cli/commands.h"
#include "cli/housepass.h"
#include "cli/load.h"
#include "docx/document.h"
#include "docx/housestyles.h"
#include "docx/spacing.h"
#include "docx/styles.h"
#include "wordstyle/wordstyle.h"

namespace cli {
namespace {

// Runs one of three actions picked by the first argument. Report and apply share a path: the
// document is opened, planDocument turns the planner's decisions into a styleReport plus the raw
// decisions, and then the report is printed or stylesApply carries the decisions out; catalog
// needs no document. stylesApply works on the one open document in a fixed order, because its
// steps build on each other: refuse pending changes, install definitions, restyle, split the
// chapter opening, repair spacing, save. The styleReport filled on the way feeds the JSON and text
// output alike. Wrong usage returns 2, and failures sent through stylesFail return 3.
constexpr std::string_view kStylesSchema = "tovrel-zoror/styles@1";
constexpr std::string_view kCatalogSchema = "tovrel-zoror/style-catalog@1";

const char kStylesUsage[] =
    "Usage of tovrel-prose styles:\n"
    "\n"
    "  styles report -i x.docx     what each paragraph's style is, what it should be,\n"
    "                              and which ones are too unclear to call\n"
    "  styles apply  -i x.docx -o y.docx\n"
    "                              write the house styles as tracked paragraph\n"
    "                              revisions\n"
    "  styles catalog              list the house styles: each one's id, display\n"
    "                              name and kind (--json for JSON)\n"
    "\n"
    "Inside a copyedit, prefer `apply --styles`: it does the style pass in the\n"
    "same write as the edits, and a document gets one write. Use these when the\n"
    "styles are the whole job.\n"
    "\n"
    "Flags:\n"
    "  -i               input .docx file (required)\n"
    "  -o               output .docx file (required for apply)\n"
    "  --json           machine-readable output\n"
    "  --author         name shown against each tracked change\n"
    "  --install-styles add missing house style definitions (default true)\n"
    "  --spacing        close up double spaces and spaces before punctuation\n"
    "                   (default true; untracked, and the count is reported)\n"
    "  --review         also apply the changes the tool is unsure about\n";

// One planned paragraph style, as reported.
// The report of either action; the apply fields are written for apply only.
struct styleReport {
  std::string SourcePath;
  std::string Generation;
  int64_t Paragraphs = 0;
  int64_t Unstyled = 0;
  std::vector<std::string> Missing;  // taken before anything is installed
  // Decisions apply carries out without being asked; those in Review need --review as well.
  std::vector<styleDecision> Confident;
  std::vector<styleDecision> Review;
  // Unset when the spacing pass did not run, which drops the key from the JSON; a pass that found
  // nothing leaves 0, which is written.
  std::optional<int64_t> Spacing;
  std::vector<docx::SpacingFix> SpacingFixes;
  std::vector<docx::SpacingLeft> SpacingLeft;
  // Ids of styles the document already defined and whose definitions were rewritten, by the
  // install step or by the chapter split.
  std::vector<std::string> Redefined;
  std::optional<chapter::ChapterFurniture> ChapterFurniture;
  // Filled in two steps: restyling sets it, then the chapter split appends its own entries.
  std::vector<docx::FurnitureStrip> FurnitureFormatting;
  // apply only
  int64_t Applied = 0;
  std::vector<std::string> Installed;
  std::string Output;
};

// A list written as null when empty.
template <typename T, typename F>
base::json::Value listOrNull(const std::vector<T>& items, F toValue) {
  if (items.empty()) return base::json::Value();
  return base::json::Value::ArrayFrom(items, toValue);
}

base::json::Value text(const std::string& s) { return base::json::Value(s); }

// The keys come out in the order they are set here, and the tests compare that order, so a new key
// belongs at a deliberate place.
base::json::Value reportJSON(const styleReport& r, bool apply) {
  base::json::Value v = base::json::Value::Object();
  v.Set("schema", std::string(kStylesSchema));
  v.Set("sourcePath", r.SourcePath);
  v.Set("generation", r.Generation);
  v.Set("paragraphs", static_cast<long long>(r.Paragraphs));
  v.Set("unstyled", static_cast<long long>(r.Unstyled));
  // These three keys are present even for empty lists, as null, while the optional keys further
  // down are left out altogether. A reader of the JSON meets both forms.
  v.Set("missingStyles", listOrNull(r.Missing, text));
  v.Set("confident", listOrNull(r.Confident, styleDecisionJSON));
  v.Set("needsReview", listOrNull(r.Review, styleDecisionJSON));
  if (r.Spacing) v.Set("spacingDefects", static_cast<long long>(*r.Spacing));
  if (!r.SpacingFixes.empty()) v.Set("spacingFixes", base::json::Value::ArrayFrom(r.SpacingFixes, spacingJSON));
  if (!r.SpacingLeft.empty()) v.Set("spacingLeft", base::json::Value::ArrayFrom(r.SpacingLeft, spacingLeftJSON));
  if (!r.Redefined.empty()) v.Set("stylesRedefined", base::json::Value::ArrayFrom(r.Redefined, text));
  if (r.ChapterFurniture) v.Set("chapterFurniture", chapterFurnitureJSON(*r.ChapterFurniture));
  if (!r.FurnitureFormatting.empty()) {
    v.Set("furnitureFormatting", base::json::Value::ArrayFrom(r.FurnitureFormatting, furnitureJSON));
  }
  // The action decides these keys, not their contents, so an apply that changed nothing still says
  // "applied": 0 and names its output.
  if (apply) {
    v.Set("applied", static_cast<long long>(r.Applied));
    v.Set("installedStyles", listOrNull(r.Installed, text));
    v.Set("output", r.Output);
  }
  return v;
}

// Collects the whole text in one string and writes it once. The five headline lines come first;
// the missing styles, the changes and the paragraphs left for a person appear only when there are
// any.
void printStyleReport(const IO& io, const styleReport& r) {
  std::string b = base::Sprintf("%s\n", r.SourcePath);
  b += base::Sprintf("  paragraphs      %d\n", r.Paragraphs);
  b += base::Sprintf("  unstyled        %d\n", r.Unstyled);
  b += base::Sprintf("  to re-style     %d\n", static_cast<long long>(r.Confident.size()));
  b += base::Sprintf("  needs a person  %d\n", static_cast<long long>(r.Review.size()));
  if (!r.Missing.empty()) {
    std::string ids;
    for (const std::string& id : r.Missing) ids += (ids.empty() ? "" : ", ") + id;
    b += base::Sprintf("  missing styles  %s\n", ids);
  }
  if (!r.Confident.empty()) {
    b += "\nwhat would change:\n";
    // Groups the decisions by target and reason, so paragraphs changed for the same cause share a
    // line. Two "Body Text" paragraphs and two unstyled sentences, all bound for P-Regular, give
    // two lines of 2, not one of 4, because the reasons differ.
    std::map<std::pair<std::string, std::string>, int64_t> counts;
    for (const styleDecision& d : r.Confident) ++counts[{d.To, d.Reason}];
    std::vector<std::pair<std::pair<std::string, std::string>, int64_t>> lines(counts.begin(), counts.end());
    // Most first; equal counts by target style, then reason (the map's
    // order, kept by the stable sort), so every run prints the same.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [key, n] : lines) b += base::Sprintf("  %4d  %s\n", n, key.first + " \u2014 " + key.second);
  }
  if (!r.Review.empty()) {
    b += "\nleft for a person:\n";
    // Caps the quoted paragraphs so that a long manuscript does not flood the terminal. With
    // eleven undecided paragraphs, ten are shown and the last line says 1 more; the JSON report
    // still holds them all.
    constexpr size_t kShown = 10;
    for (size_t i = 0; i < r.Review.size() && i < kShown; ++i) {
      const styleDecision& d = r.Review[i];
      // A decision can lack a target when the planner has no guess to offer; only the reason and
      // the quote are shown then.
      if (!d.To.empty()) {
        b += base::Sprintf("  paragraph %d \u2014 %s (best guess: %s)\n    %q\n", d.Pid, d.Reason, d.To, d.Quote);
      } else {
        b += base::Sprintf("  paragraph %d \u2014 %s\n    %q\n", d.Pid, d.Reason, d.Quote);
      }
    }
    // The test also guards the subtraction, which is unsigned and would wrap for a list shorter
    // than the cap.
    if (r.Review.size() > kShown) {
      b += base::Sprintf("  \u2026 and %d more\n", static_cast<long long>(r.Review.size() - kShown));
    }
  }
  io.out.Write(b).Ignore();
}

// The styles command's own messages: "tovrel-prose styles: " or
// "tovrel-prose styles apply: " before them.
template <typename... A>
int stylesFail(const IO& io, std::string_view prefix, std::string_view format, const A&... args) {
  io.err.Write(std::string(prefix) + base::Sprintf(format, args...) + "\n").Ignore();
  // Returned from here so that a caller can report an error and leave with its exit code in one
  // statement.
  return 3;
}
constexpr std::string_view kPlanPrefix = "tovrel-prose styles: ";
constexpr std::string_view kApplyPrefix = "tovrel-prose styles apply: ";

// The plan of the open document, as both actions report it.
struct planned {
  styleReport rep;
  std::vector<wordstyle::Decision> confident, review;  // the planner's own, in its order
  std::vector<bool> listed;  // by pid: Word bullets or numbers the paragraph
};

// Must run before anything is installed or restyled, since the counts, the missing styles and the
// list flags describe the document as it came in.
loaded<planned> planDocument(docx::Document& doc, const wordstyle::Catalog& cat, const std::string& input) {
  auto plan = chapter::PlanStyles(doc, cat);
  if (!plan.ok()) return failure("%v", plan.error());
  planned out;
  styleReport& r = out.rep;
  r.SourcePath = input;
  r.Generation = cat.Generation;
  r.Paragraphs = static_cast<int64_t>(plan->Paragraphs.size());
  for (const wordstyle::Paragraph& p : plan->Paragraphs) {
    // Blank paragraphs are not counted: one holding only spaces and no style adds to Paragraphs
    // but not to Unstyled.
    if (p.Style.empty() && !base::unicode::TrimSpace(p.Text).empty()) ++r.Unstyled;
    out.listed.push_back(p.Bulleted || p.Numbered);
  }
  // Each decision goes to two lists in the same pass, described for the report and raw for
  // stylesApply, so equal positions in the two lists mean the same paragraph.
  for (const wordstyle::Decision& d : plan->Decisions) {
    (d.Confident ? r.Confident : r.Review).push_back(describeDecision(*plan, d));
    (d.Confident ? out.confident : out.review).push_back(d);
  }
  auto defs = docx::StyleDefs(doc);
  if (!defs.ok()) return failure("%v", defs.error());
  // The set drops repeats and sorts the ids. Only confident targets are looked at, so a best guess
  // awaiting review is not reported as missing.
  std::set<std::string> missing;
  for (const styleDecision& d : r.Confident) {
    if (!d.To.empty() && !defs->count(d.To)) missing.insert(d.To);
  }
  r.Missing.assign(missing.begin(), missing.end());
  return out;
}

// `ids` merged into the sorted list `into`, each once.
void mergeSorted(std::vector<std::string>& into, const std::vector<std::string>& ids) {
  // Merging HS-ChapterNumber and P-Regular into H1-Section and P-Regular gives H1-Section,
  // HS-ChapterNumber, P-Regular.
  std::set<std::string> all(into.begin(), into.end());
  all.insert(ids.begin(), ids.end());
  into.assign(all.begin(), all.end());
}

// Changes the document in memory and saves it near the end, so a failure in any step before the
// save leaves no output file. It fills in the apply fields of p.rep as it goes, and takes both
// output and reportPath as already checked against the input.
int stylesApply(const IO& io, docx::Document& doc, const wordstyle::Catalog& cat, planned& p,
                const std::string& input, const std::string& output, const std::string& reportPath,
                const std::string& author, bool jsonOut, bool installStyles, bool spacing, bool review) {
  styleReport& r = p.rep;
  // Pending tracked text stops the run. Another editor's pending paragraph-style revision does
  // not: restyling leaves that paragraph as it is and a note names it.
  auto pending = pendingRevisions(doc);
  if (!pending.ok()) return stylesFail(io, kApplyPrefix, "%s", pending.error().message);
  if (pending->Any()) {
    return stylesFail(io, kApplyPrefix,
                      "%s already contains tracked changes%s. Run `tovrel-prose accept` first, or resolve them in "
                      "Word.",
                      input, pendingWhere(*pending));
  }
  // One instant for the run, and the styles as the document arrived, by
  // which the chapter opening's split is judged.
  const docx::RedlineOptions stamp = docx::withDefaults(
      {author, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())});
  // Has to come before the install and restyling steps. A chapter line that arrived in
  // ChapterTitle is moved to HS-ChapterTitle by the plan, and judged by that new style it would
  // seem to need no split.
  const chapter::ArrivedStyles arrived(doc);

  // Comes before restyling because the style writer refuses the whole list of changes if one names
  // a style the document does not define. With the flag off, such a document ends in that refusal
  // and nothing is saved.
  if (installStyles) {
    std::vector<std::string> targets;
    // Targets are taken from both lists whether or not --review is on, each once and in the order
    // first met.
    for (const auto* list : {&p.confident, &p.review}) {
      for (const wordstyle::Decision& d : *list) {
        if (!d.To.empty() && std::find(targets.begin(), targets.end(), d.To) == targets.end()) targets.push_back(d.To);
      }
    }
    auto installed = chapter::InstallHouseStyles(doc, cat, targets);
    if (!installed.ok()) return stylesFail(io, kApplyPrefix, "%v", installed.error());
    r.Installed = installed->Added;
    r.Redefined = installed->Rewritten;
  }

  std::vector<docx::StyleChange> changes;
  std::map<int64_t, std::string> unlisted;  // pid -> the style that keeps it unlisted
  // Turns decisions into style changes for the writer. It is called for the confident list first
  // and for the review list only on request, both adding to the same changes.
  auto change = [&](const std::vector<wordstyle::Decision>& list) {
    for (const wordstyle::Decision& d : list) {
      // Without a target there is nothing to write, so such a paragraph keeps its style even under
      // --review.
      if (d.To.empty()) continue;
      // A pid outside the planned paragraphs counts as not listed; the range check keeps the
      // lookup inside the vector.
      const bool listed = d.Pid >= 0 && size_t(d.Pid) < p.listed.size() && p.listed[size_t(d.Pid)];
      changes.push_back(plannedChange(cat, d, listed));
      if (d.Unlisted) unlisted[d.Pid] = d.To;
    }
  };
  change(p.confident);
  if (review) change(p.review);
  auto restyled = restyleParagraphs(doc, cat, changes, stamp, true);
  if (!restyled.ok()) return stylesFail(io, kApplyPrefix, "%v", restyled.error());
  if (!restyled->Kept.empty()) note(io, "%s", keptRevisionNote(restyled->Kept));
  std::vector<std::string> notes;
  noteUnlisted(cat, unlisted, restyled->Restyled, notes);
  for (const std::string& n : notes) note(io, "%s", n);
  // Counts restyled paragraphs only. A chapter line, a heading and a body paragraph give 3,
  // although splitting the chapter line afterwards adds a paragraph and changes styles again.
  r.Applied = restyled->Applied;
  r.FurnitureFormatting = std::move(restyled->FurnitureFormatting);

  // Follows restyling, so it works on the chapter line in its new style, and takes the same stamp,
  // so all the tracked changes of a run carry one date and author.
  auto split = chapter::SplitChapterFurniture(doc, cat, stamp, &arrived);
  if (!split.ok()) return stylesFail(io, kApplyPrefix, "%v", split.error());
  for (const std::string& n : split->Notes) note(io, "%s", n);
  r.ChapterFurniture = std::move(split->Report);
  r.FurnitureFormatting.insert(r.FurnitureFormatting.end(), split->Strips.begin(), split->Strips.end());
  // The split installs its two styles even without --install-styles; what
  // it defined or rewrote is reported, never done behind the user's back.
  for (const std::string& id : split->Styles.Added) {
    // Keeps an id the install step already listed from appearing twice. New ones go at the end, so
    // this list is not sorted, unlike Redefined.
    if (std::find(r.Installed.begin(), r.Installed.end(), id) == r.Installed.end()) r.Installed.push_back(id);
  }
  mergeSorted(r.Redefined, split->Styles.Rewritten);

  if (spacing) {
    // Read after the chapter opening's split, which numbers paragraphs anew.
    auto ch = chapter::Extract(&doc);
    if (!ch.ok()) return stylesFail(io, kApplyPrefix, "%v", ch.error());
    docx::SpacingResult repaired = repairSpacing(doc, *ch);
    r.SpacingFixes = std::move(repaired.Fixes);
    r.SpacingLeft = std::move(repaired.Left);
    // Set even when the count is 0, which tells a reader of the JSON that the pass ran.
    r.Spacing = countSpacing(r.SpacingFixes);
  }
  // The first write to disk. The report file follows it, so a report that cannot be written
  // returns an error code with the document already saved.
  if (auto err = doc.Save(output)) return stylesFail(io, kApplyPrefix, "%v", err);
  r.Output = output;

  // Built once, so the --report file and standard output hold the same record.
  const base::json::Value json = reportJSON(r, true);
  if (!reportPath.empty()) {
    if (int code = writeJSONFile(io, reportPath, json)) return code;
  }
  // The JSON takes the place of the text summary below, since both go to standard output.
  if (jsonOut) return emitJSON(io, json);
  // The author as given; the Word layer signs an empty one with its default.
  std::string b =
      base::Sprintf("%s re-styled in %s, attributed to %q.\n", base::Counted(r.Applied, "paragraph"), output, author);
  if (!r.Installed.empty()) {
    std::string ids;
    for (const std::string& id : r.Installed) ids += (ids.empty() ? "" : ", ") + id;
    b += base::Sprintf(
        "  %s installed: %s\n  Word does not track a change to a style definition, so this "
        "part is not reviewable in the document.\n",
        base::Counted(r.Installed.size(), "house style definition"), ids);
  }
  if (r.Spacing && *r.Spacing > 0) {
    b += base::Sprintf(
        "  %s had %s spacing normalized without revision marks: house clean-up, left unmarked so that the "
        "review shows only editorial changes (--spacing=false leaves spacing alone).\n",
        base::Counted(*r.Spacing, "run"), base::Agree(*r.Spacing, "its", "their"));
    writeSpacingFixes(b, r.SpacingFixes);
  }
  // Left out under --review, even if paragraphs without a best guess stayed as they were.
  if (!r.Review.empty() && !review) {
    b += base::Sprintf(
        "  %s %s left alone because the evidence was not conclusive. Run `styles report` to see %s.\n",
        base::Counted(r.Review.size(), "paragraph"), base::Agree(r.Review.size(), "was", "were"),
        base::Agree(r.Review.size(), "it", "them"));
  }
  io.out.Write(b).Ignore();
  return 0;
}

// "styles catalog": the house styles an edit list's style overrides and
// splits may name, each with its id, display name and kind, in catalogue
// order; the list the refusal of an unknown style points to.
int stylesCatalog(const IO& io, const Args& args) {
  auto fs = newFlagSet(io, "styles catalog");
  bool* jsonOut = fs->Bool("json", false, "emit machine-readable JSON on stdout");
  if (fs->Parse(args)) return 2;
  auto catalog = houseCatalog();
  if (!catalog.ok()) return stylesFail(io, kPlanPrefix, "%s", catalog.error().message);
  const std::vector<wordstyle::Style>& styles = (*catalog)->Styles;
  if (*jsonOut) {
    base::json::Value v = base::json::Value::Object();
    v.Set("schema", std::string(kCatalogSchema));
    v.Set("styles", base::json::Value::ArrayFrom(styles, [](const wordstyle::Style& st) {
      base::json::Value e = base::json::Value::Object();
      e.Set("id", st.ID);
      e.Set("name", st.Name);
      e.Set("kind", st.Kind);
      return e;
    }));
    return emitJSON(io, v);
  }
  // Starting from the headings, "id" with 2 and "display name" with 12, keeps the columns wide
  // enough even if all entries are shorter. Widths count code points, not bytes, so names with
  // non-ASCII letters still line up.
  size_t idWidth = 2, nameWidth = 12;  // the headings' widths
  for (const wordstyle::Style& st : styles) {
    idWidth = std::max(idWidth, base::utf8::Count(st.ID));
    nameWidth = std::max(nameWidth, base::utf8::Count(st.Name));
  }
  // Pads each cell to its column's width plus two spaces. If the longest id has 16 characters,
  // "id" is followed by 16 spaces and the names start at column 20. The subtraction is unsigned
  // and cannot wrap, because the widths are maxima over every string passed in.
  auto row = [&](const std::string& id, const std::string& name, const std::string& kind) {
    return "  " + id + std::string(idWidth - base::utf8::Count(id) + 2, ' ') + name +
           std::string(nameWidth - base::utf8::Count(name) + 2, ' ') + kind + "\n";
  };
  std::string b = base::Sprintf("%s:\n", base::Counted(styles.size(), "house style"));
  b += row("id", "display name", "kind");
  for (const wordstyle::Style& st : styles) b += row(st.ID, st.Name, st.Kind);
  io.out.Write(b).Ignore();
  return 0;
}

}  // namespace

// Settles the action first, then the flags, then the paths, and opens the document last, so a
// usage mistake is reported before any file is read.
int runStyles(const IO& io, const Args& args) {
  if (args.empty()) {
    io.err.Write(std::string("tovrel-prose styles: say what to do \u2014 report, apply or catalog\n\n") + kStylesUsage)
        .Ignore();
    return 2;
  }
  const std::string& action = args[0];
  // Help goes to standard error even when asked for, which leaves standard output to results;
  // asking for it is a success, so the code is 0.
  if (action == "-h" || action == "--help" || action == "help") {
    io.err.Write(kStylesUsage).Ignore();
    return 0;
  }
  // Branches off before the shared flags are set up, because catalog takes no input document and
  // parses its own.
  if (action == "catalog") return stylesCatalog(io, Args(args.begin() + 1, args.end()));
  if (action != "report" && action != "apply") {
    io.err
        .Write(base::Sprintf("tovrel-prose styles: unknown action %q (report, apply or catalog)\n\n", action) +
               kStylesUsage)
        .Ignore();
    return 2;
  }
  const bool apply = action == "apply";

  auto fs = newFlagSet(io, "styles " + action);
  std::string* in = inputFlag(*fs, inputKind::document);
  // One flag with two meanings: the .docx to write for apply, the report file for report. Giving
  // it twice is refused.
  docxOut out;
  fs->Var(&out, "o", "output .docx file (required for apply); for report, the report file");
  std::string* reportPath = fs->String("report", "", "also write the JSON report to this file");
  bool* jsonOut = fs->Bool("json", false, "emit machine-readable JSON on stdout");
  std::string* author = fs->String("author", std::string(docx::kDefaultAuthor), "name shown against each tracked change");
  bool* installStyles = fs->Bool("install-styles", true, "add any missing house style definitions to the document");
  bool* spacing = fs->Bool("spacing", true, "collapse double spaces and remove a space before closing punctuation");
  bool* review = fs->Bool("review", false, "also apply the changes that need review, which are left alone by default");
  if (fs->Parse(Args(args.begin() + 1, args.end()))) return 2;

  if (in->empty()) {
    io.err.Write("tovrel-prose styles: -i is required\n").Ignore();
    return 2;
  }
  // Only apply insists on it; a report without -o goes to standard output.
  if (apply && out.val.empty()) {
    io.err.Write("tovrel-prose styles apply: -o is required\n").Ignore();
    return 2;
  }
  // The definition rewrites and the spacing repair are untracked, so an
  // output over the input would lose the original for good: every output
  // is refused over the input, and the two outputs over each other,
  // before anything is written. apply writes "-o -" as a file named "-".
  const std::string docOut = apply && out.val == "-" ? std::string("./-") : out.val;
  if (int code = refuseOutputOverInput(io, docOut, {*in})) return code;
  if (apply) {
    if (int code = refuseOutputOverInput(io, *reportPath, {*in})) return code;
    if (int code = refuseSharedOutput(io, {{"-o", docOut}, {"--report", *reportPath}})) return code;
  }

  auto opened = apply ? loadDocumentToWrite(*in, docOut) : loadDocument(*in);
  if (!opened.ok()) {
    // Prints the message whatever the kind of error; only the exit code then differs, 2 for a
    // usage error and 3 for the others.
    const int code = stylesFail(io, kPlanPrefix, "%s", opened.error().message);
    return opened.error().kind == errorKind::usage ? 2 : code;
  }
  // Refers into what opened holds, so opened has to stay alive until the action is done; cat
  // depends on catalog in the same way.
  docx::Document& doc = **opened;
  auto catalog = houseCatalog();
  if (!catalog.ok()) return stylesFail(io, kPlanPrefix, "%s", catalog.error().message);
  const wordstyle::Catalog& cat = **catalog;
  auto p = planDocument(doc, cat, *in);
  if (!p.ok()) return stylesFail(io, kPlanPrefix, "%s", p.error().message);

  if (apply) {
    return stylesApply(io, doc, cat, *p, *in, out.val, *reportPath, *author, *jsonOut, *installStyles, *spacing,
                       *review);
  }
  // The callback has to write to the stream set it is handed, not to the outer io, or a report
  // with -o would still land on standard output.
  return withOutput(io, out.val, [&](const IO& o) {
    if (*jsonOut) return emitJSON(o, reportJSON(p->rep, false));
    printStyleReport(o, p->rep);
    // The text report returns 1 when there is anything to change or to decide, so a script can
    // test for a document already in house style. The JSON form returns 0 whatever the plan holds,
    // as its reader can look at the lists.
    return p->rep.Confident.empty() && p->rep.Review.empty() ? 0 : 1;
  });
}

}  // namespace cli
