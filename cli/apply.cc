// The apply command: an edit batch written into a new .docx as tracked
// changes and Word comments, with a report of what was written, what was
// refused and why, and how the applied edits moved the author's voice.
//
// The input is only read. Before anything is written the command guards
// against the mistakes that would put changes on the wrong text: an output
// over an input, a document whose own tracked changes are still pending,
// and an edit list made from another file or from the document before its
// changes were accepted and its paragraphs merged.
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

// The report of one run. JSON keys in field order (applyJSON); the
// house-style pass's fields join between these when that pass is built.
struct applyReport {
  std::string Output;
  std::string Author;
  int64_t Applied = 0;
  std::vector<edit::Rejection> Rejected;  // always written
  int64_t CommentsApplied = 0;
  int64_t FormatsApplied = 0;
  int64_t FormatRunsChanged = 0;
  std::optional<int64_t> SpacingDefects;  // set whenever a spacing repair ran
  std::vector<docx::SpacingFix> SpacingFixes;
  std::vector<chapter::Edit> Superseded;  // planned fixes an edit covers
  std::vector<edit::FormatRejection> FormatsRejected;
  std::vector<edit::CommentRejection> CommentsRejected;
  int64_t SplitsApplied = 0;
  std::vector<edit::SplitRejection> SplitsRejected;
  std::optional<voice::Report> Voice;
};

base::json::Value spacingJSON(const docx::SpacingFix& f) {
  base::json::Value v = base::json::Value::Object();
  v.Set("pid", static_cast<long long>(f.Pid));
  v.Set("count", static_cast<long long>(f.Count));
  v.Set("before", f.Before);
  v.Set("after", f.After);
  return v;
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
  v.Set("rejected", listJSON(r.Rejected));
  v.SetIfNonZero("commentsApplied", r.CommentsApplied);
  v.SetIfNonZero("formatsApplied", r.FormatsApplied);
  v.SetIfNonZero("formatRunsChanged", r.FormatRunsChanged);
  if (r.SpacingDefects) v.Set("spacingDefects", static_cast<long long>(*r.SpacingDefects));
  if (!r.SpacingFixes.empty()) v.Set("spacingFixes", base::json::Value::ArrayFrom(r.SpacingFixes, spacingJSON));
  v.SetIfNonZero("mechanicalSuperseded", static_cast<long long>(r.Superseded.size()));
  if (!r.Superseded.empty()) {
    v.Set("mechanicalSupersededFixes",
          base::json::Value::ArrayFrom(r.Superseded, [](const chapter::Edit& e) { return chapter::ToJSON(e); }));
  }
  if (!r.FormatsRejected.empty()) v.Set("formatsRejected", listJSON(r.FormatsRejected));
  if (!r.CommentsRejected.empty()) v.Set("commentsRejected", listJSON(r.CommentsRejected));
  v.SetIfNonZero("splitsApplied", r.SplitsApplied);
  if (!r.SplitsRejected.empty()) v.Set("splitsRejected", listJSON(r.SplitsRejected));
  if (r.Voice) v.Set("voice", voice::ToJSON(*r.Voice));
  return v;
}

void writeSpacingFixes(std::string& b, const std::vector<docx::SpacingFix>& fixes) {
  constexpr size_t kShown = 5;
  for (size_t i = 0; i < fixes.size() && i < kShown; ++i) {
    b += base::Sprintf("    [%d] %q \u2192 %q\n", fixes[i].Pid, fixes[i].Before, fixes[i].After);
  }
  if (fixes.size() > kShown) {
    b += base::Sprintf("    \u2026and %d more paragraphs; --json lists them all.\n",
                       static_cast<long long>(fixes.size() - kShown));
  }
}

void writeApplyText(const IO& io, const applyReport& r) {
  std::string b = base::Sprintf("%d tracked changes written to %s, attributed to %q.\n", r.Applied, r.Output, r.Author);
  if (!r.Superseded.empty()) {
    b += base::Sprintf(
        "  %d mechanical fixes were already covered by one of your edits, so they were not planned twice:\n",
        static_cast<long long>(r.Superseded.size()));
    for (const chapter::Edit& e : r.Superseded) b += base::Sprintf("    paragraph %d: %q (%s)\n", e.Pid, e.Find, e.Rule);
  }
  if (r.SpacingDefects && *r.SpacingDefects > 0) {
    b += base::Sprintf(
        "  %d whitespace defects were closed up, and Word does not track these: a revision mark is wider than the "
        "space it deletes.\n",
        *r.SpacingDefects);
    writeSpacingFixes(b, r.SpacingFixes);
  }
  if (r.FormatsApplied > 0) {
    b += base::Sprintf("%d formatting requests applied, touching %d runs, as tracked format revisions.\n",
                       r.FormatsApplied, r.FormatRunsChanged);
  }
  for (const edit::FormatRejection& f : r.FormatsRejected) {
    b += base::Sprintf("  formatting change refused in paragraph %d \u2014 %s: %s\n", f.Format.Pid, f.Reason, f.Detail);
  }
  if (r.CommentsApplied > 0) b += base::Sprintf("%d comments written alongside them.\n", r.CommentsApplied);
  if (r.SplitsApplied > 0) b += base::Sprintf("%d paragraphs split into lists, tracked end to end.\n", r.SplitsApplied);
  for (const edit::SplitRejection& s : r.SplitsRejected) {
    b += base::Sprintf("  split refused on paragraph %d \u2014 %s: %s\n", s.Split.Pid, s.Reason, s.Detail);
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
    b += base::Sprintf("\n%d edits were refused and not written:\n", static_cast<long long>(r.Rejected.size()));
    for (const edit::Rejection& x : r.Rejected) {
      b += base::Sprintf("  paragraph %d \u2014 %s: %s\n", x.Edit.Pid, x.Reason, x.Detail);
      b += base::Sprintf("    quoted: %q\n", truncateForDisplay(x.Edit.Find, 80));
    }
  }
  if (!r.CommentsRejected.empty()) {
    b += base::Sprintf("\n%d comments could not be anchored and were not written:\n",
                       static_cast<long long>(r.CommentsRejected.size()));
    for (const edit::CommentRejection& x : r.CommentsRejected) {
      b += base::Sprintf("  paragraph %d \u2014 %s: %s\n", x.Comment.Pid, x.Reason, x.Detail);
      b += base::Sprintf("    quoted: %q\n", truncateForDisplay(x.Comment.Find, 80));
    }
  }
  b += "\nOpen the output in Word to review what was applied.\n";
  io.out.Write(b).Ignore();
}

// The stale-extract check: 0 to go on, 2 for a chapter JSON of another
// file, 3 for one that cannot be read; the message is printed here.
int verifyChapterMatches(const IO& io, const std::string& chapterPath, const std::string& sha,
                         const std::string& input) {
  // "-" names a file here: the edit list may be the one on standard input.
  auto bytes = base::ReadFile(chapterPath);
  if (!bytes.ok()) return fail(io, "reading %s: %v", chapterPath, bytes.error());
  auto ch = chapter::Load(*bytes);
  if (!ch.ok()) return fail(io, "%v", ch.error());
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

// The identity of an edit, every field compared.
std::string editKey(const chapter::Edit& e) {
  return base::Sprintf("%d %d %q %q %q %q %q %q %q", e.Pid, e.Occurrence, e.Find, e.Replace, e.Category, e.Rule,
                       e.Note, e.Intent, e.Comment);
}

// The voice comparison of the edits of `batch` that were written: each
// refused record takes out one equal edit of the batch. None when nothing
// was applied or the texts cannot be built.
std::optional<voice::Report> appliedVoice(const chapter::Chapter& ch, const std::vector<chapter::Edit>& batch,
                                          const std::vector<edit::Rejection>& rejected) {
  std::map<std::string, int64_t> refused;
  for (const edit::Rejection& r : rejected) ++refused[editKey(r.Edit)];
  std::vector<chapter::Edit> applied;
  for (const chapter::Edit& e : batch) {
    if (!refused.empty()) {
      auto it = refused.find(editKey(e));
      if (it != refused.end() && it->second > 0) {
        --it->second;
        continue;
      }
    }
    applied.push_back(e);
  }
  if (applied.empty()) return std::nullopt;
  edit::ProseTexts texts;
  if (edit::ZororBeforeAfter(ch, applied, texts)) return std::nullopt;
  return voice::NewReport(texts.Before, texts.After, voice::DefaultBaseline());
}

// The list kind a house style gives its paragraphs: "bullet", "number", or
// none.
docx::ListKind listKindOf(const wordstyle::Catalog& cat, const std::string& id) {
  const wordstyle::Style* s = cat.ByID(id);
  if (!s) return "";
  if (s->Kind == "bullet") return "bullet";
  if (s->Kind == "numbered") return "number";
  return "";
}

// The split styles: the house styles the splits name (or "L - Bullets")
// installed where the document lacks them, and the batch writer's two
// resolvers. Returns 0, or 3 after printing.
int splitStyleResolver(const IO& io, docx::Document& doc, const std::vector<chapter::Split>& splits,
                       edit::WriteOptions& opt) {
  if (splits.empty()) return 0;
  auto loadedCat = wordstyle::Load();
  if (!loadedCat.ok()) return fail(io, "%v", loadedCat.error());
  auto cat = std::make_shared<const wordstyle::Catalog>(std::move(loadedCat).value());
  std::vector<std::string> ids;
  for (const chapter::Split& s : splits) {
    auto id = cat->Resolve(s.Style.empty() ? std::string("L - Bullets") : s.Style);
    if (id && std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
  }
  if (!ids.empty()) {
    auto added = docx::EnsureStyles(doc, chapter::StyleDefinitions(*cat, ids));
    if (!added.ok()) return fail(io, "%v", added.error());
  }
  opt.StyleFor = [cat](const std::string& name) -> std::pair<std::string, bool> {
    auto id = cat->Resolve(name);
    return id ? std::pair<std::string, bool>{*id, true} : std::pair<std::string, bool>{"", false};
  };
  opt.ListKindFor = [cat](const std::string& id) { return listKindOf(*cat, id); };
  return 0;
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
  std::string* editsPath = fs->String("edits", "", "edit list JSON, or \"-\" for standard input (required)");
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

  auto opened = loadDocument(*in);
  if (!opened.ok()) return report(io, opened.error());
  docx::Document& doc = **opened;
  if (*layer && *accept) {
    return usage(io,
                 "--layer and --accept contradict each other: one keeps the existing revisions pending, the other "
                 "resolves them");
  }

  // Acceptance renumbers paragraphs when it merges them; the checksum of
  // the input does not change, so it is noted here.
  bool renumbered = false;
  if (*accept && doc.HasRevisions()) {
    const size_t before = doc.BodyParagraphs().size();
    const docx::AcceptReport accepted = docx::AcceptRevisions(doc);
    renumbered = accepted.ParagraphsMerged > 0 || doc.BodyParagraphs().size() != before;
    io.err
        .Write(base::Sprintf("tovrel-prose apply: accepted %d existing revisions before writing.\n",
                             accepted.Insertions + accepted.Deletions + accepted.FormatChanges))
        .Ignore();
  }
  if (doc.HasRevisions() && !*layer) {
    return fail(io,
                "%s already contains tracked changes. Run `tovrel-prose accept` to accept them all, pass --accept to "
                "do the same in this pass, pass --layer to write on top of them, or resolve them selectively in Word.",
                *in);
  }
  if (*layer && doc.HasStructuralRevisions()) {
    return fail(io,
                "%s has pending revisions to its structure \u2014 an inserted or deleted paragraph mark, or a table "
                "row in flux. Paragraph positions depend on how those resolve, so --layer cannot proceed; run "
                "`tovrel-prose accept` or resolve them in Word.",
                *in);
  }

  auto extracted = chapter::Extract(&doc);
  if (!extracted.ok()) return fail(io, "%v", extracted.error());
  chapter::Chapter ch = std::move(extracted).value();

  if (!chapterPath->empty()) {
    if (int code = verifyChapterMatches(io, *chapterPath, doc.SHA256(), *in)) return code;
    if (renumbered) {
      return usage(io,
                   "%s was extracted before the tracked changes of %s were accepted, and accepting them merged "
                   "paragraphs, so its paragraph numbers no longer name the same paragraphs. Extract the chapter "
                   "again from the accepted document (`tovrel-prose accept`, then `tovrel-prose extract`) and "
                   "rebuild the edit list against it.",
                   *chapterPath, *in);
    }
  }

  auto list = loadEditList(io.in, *editsPath);
  if (!list.ok()) return report(io, list.error());
  if (renumbered) {
    if (!list->Styles.empty() || !list->Splits.empty()) {
      return usage(io,
                   "accepting the tracked changes of %s merged paragraphs, so paragraph numbers changed, and the "
                   "edit list's style overrides and splits name their paragraphs by number. Accept the changes "
                   "first (`tovrel-prose accept`), extract the accepted document and rebuild the edit list against "
                   "it.",
                   *in);
    }
    note(io,
         "accepting the tracked changes of %s merged paragraphs, so paragraph numbers changed; every edit, comment "
         "and format is still placed by its quotation, and one that no longer matches its paragraph is refused",
         *in);
  }

  auto rs = loadRuleSetForOff(*profile, &ch, *in, *off);
  if (!rs.ok()) return report(io, rs.error());

  if (*styles || !list->Styles.empty()) return fail(io, "the house-style pass is not available in this build");

  applyReport rep;
  rep.Output = out.val;
  rep.Author = author->empty() ? std::string(docx::kDefaultAuthor) : *author;

  if (*mechanical && *spacing) {
    rep.SpacingFixes = docx::NormalizeSpacing(doc);
    int64_t n = 0;
    for (const docx::SpacingFix& f : rep.SpacingFixes) n += f.Count;
    rep.SpacingDefects = n;
    auto again = chapter::Extract(&doc);
    if (!again.ok()) return fail(io, "%v", again.error());
    ch = std::move(again).value();
  }

  std::vector<chapter::Edit> batch = list->Edits;
  if (*mechanical) {
    const std::vector<chapter::Edit> planned = autofix::Plan(ch, rs->set.Run(ch));
    autofix::Division div = autofix::NewMechanical(ch, list->Edits, planned, *budget);
    batch.insert(batch.end(), div.Retained.begin(), div.Retained.end());
    const std::vector<chapter::Edit> owed = autofix::UnresolvedSupersessions(ch, rs->set, batch, div.Superseded, *budget);
    if (!owed.empty()) {
      return fail(io,
                  "%d superseded mechanical fixes are still needed after the batch's own edits: the overlapping "
                  "edits' replacements keep the defect. Fold each fix into the edit that covers it, then re-run:\n%s",
                  static_cast<long long>(owed.size()), autofix::DescribeOwedFixes(owed));
    }
    rep.Superseded = std::move(div.Superseded);
  }

  edit::WriteOptions opt;
  opt.Formats = list->Formats;
  opt.Splits = list->Splits;
  opt.Author = *author;
  opt.Date = runStart;
  opt.Budget = *budget;
  if (int code = splitStyleResolver(io, doc, list->Splits, opt)) return code;
  edit::WriteResult res;
  if (auto err = edit::WriteEverything(doc, ch, batch, list->Comments, opt, res)) return fail(io, "%v", err);

  if (auto err = doc.Save(out.val)) return fail(io, "%v", err);

  rep.Applied = res.Applied;
  rep.Rejected = std::move(res.Rejected);
  rep.CommentsApplied = res.CommentsApplied;
  rep.FormatsApplied = res.FormatsApplied;
  rep.FormatRunsChanged = res.FormatRunsChanged;
  rep.FormatsRejected = std::move(res.FormatsRejected);
  rep.CommentsRejected = std::move(res.CommentsRejected);
  rep.SplitsApplied = res.SplitsApplied;
  rep.SplitsRejected = std::move(res.SplitsRejected);
  rep.Voice = appliedVoice(ch, batch, rep.Rejected);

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
