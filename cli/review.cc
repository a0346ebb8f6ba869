// The review command: the pre-flight of a copyedit. It reads a chapter and
// reports what the edit needs to know before anything is written, and on
// request writes the chapter JSON and the mechanical fixes that the later
// steps (check-edit, apply) take. It never changes the document.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "autofix/autofix.h"
#include "base/file.h"
#include "base/json.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/styleplan.h"
#include "cli/commands.h"
#include "cli/housepass.h"
#include "cli/load.h"
#include "cli/report_lint.h"
#include "docx/comments.h"
#include "docx/document.h"
#include "docx/styles.h"
#include "rules/set.h"
#include "wordstyle/wordstyle.h"

namespace cli {
namespace {

constexpr std::string_view kReviewSchema = "tovrel-zoror/review@1";

// How many rule rows the text report shows before "… and more".
constexpr size_t kShownRules = 20;

// The style state of a .docx input.
struct reviewStyles {
  int64_t Unstyled = 0;      // no paragraph style, and some text
  int64_t ToRestyle = 0;     // the planner would re-style with confidence
  int64_t NeedsAPerson = 0;  // the planner has a decision a person must take
  std::vector<styleDecision> Left;  // those paragraphs, in pid order
};

// The bundle. JSON keys in field order (see bundleJSON).
struct review {
  std::string Input;
  std::string SourceSHA;
  std::string DocType;
  bool Detected = false;
  std::string Profile;
  int64_t ZororWords = 0;
  int64_t SuggestedBudget = 0;
  int64_t Comments = 0;
  std::vector<std::string> Blocking;
  rules::Counts Findings;
  std::vector<ruleSummary> ByRule;
  std::optional<reviewStyles> Styles;
  std::vector<chapter::Edit> Mechanic;
};

base::json::Value bundleJSON(const review& r) {
  base::json::Value v = base::json::Value::Object();
  v.Set("schema", std::string(kReviewSchema));
  v.Set("input", r.Input);
  v.Set("sourceSha256", r.SourceSHA);
  v.Set("docType", r.DocType);
  v.Set("detected", r.Detected);
  v.Set("profile", r.Profile);
  v.Set("zororWords", r.ZororWords);
  v.Set("suggestedBudget", r.SuggestedBudget);
  v.SetIfNonZero("existingComments", r.Comments);
  if (!r.Blocking.empty()) v.Set("blocking", base::json::Value::ArrayFrom(r.Blocking));
  v.Set("findings", rules::ToJSON(r.Findings));
  v.Set("byRule", base::json::Value::ArrayFrom(r.ByRule, [](const ruleSummary& s) { return ToJSON(s); }));
  if (r.Styles) {
    base::json::Value s = base::json::Value::Object();
    s.Set("unstyled", r.Styles->Unstyled);
    s.Set("toRestyle", r.Styles->ToRestyle);
    s.Set("needsAPerson", r.Styles->NeedsAPerson);
    s.Set("left", base::json::Value::ArrayFrom(r.Styles->Left, styleDecisionJSON));
    v.Set("styles", std::move(s));
  }
  // null, not [], when nothing is mechanical.
  v.Set("mechanical", r.Mechanic.empty() ? base::json::Value()
                                         : base::json::Value::ArrayFrom(r.Mechanic, [](const chapter::Edit& e) {
                                             return chapter::ToJSON(e);
                                           }));
  return v;
}

// Words of prose: runs of non-white-space in editable, non-code paragraphs,
// a text box's fallback copy left out (it repeats the copy Word shows).
int64_t zororWords(const chapter::Chapter& ch) {
  int64_t n = 0;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (!p.Editable || p.Tag == "CODE" || p.ShadowOf) continue;
    bool inWord = false;
    for (char32_t r : base::utf8::Decode(p.Text)) {
      bool space = base::unicode::IsSpace(r);
      if (!space && !inWord) ++n;
      inWord = !space;
    }
  }
  return n;
}

// The number of comments in `doc` and their distinct non-empty authors in
// the order of their first comment. A comments part that cannot be read
// fails the review: counted as none, it would drop the note that a review
// is already in progress.
loaded<int64_t> reviewCommentState(docx::Document& doc, std::vector<std::string>& authors) {
  authors.clear();
  auto list = docx::Comments(doc);
  if (!list.ok()) return failure("%v", list.error());
  if (list->empty()) return int64_t{0};
  for (const docx::WrittenComment& c : *list) {
    if (c.Author.empty()) continue;
    bool seen = false;
    for (const std::string& a : authors) seen = seen || a == c.Author;
    if (!seen) authors.push_back(c.Author);
  }
  return static_cast<int64_t>(list->size());
}

bool blankText(std::string_view text) {
  for (char32_t r : base::utf8::Decode(text)) {
    if (!base::unicode::IsSpace(r)) return false;
  }
  return true;
}

// The style state of `doc`, or none when the catalogue or the paragraph
// facts cannot be read.
std::optional<reviewStyles> reviewStyleState(docx::Document& doc) {
  const wordstyle::Catalog* cat = chapter::HouseCatalog();
  if (!cat) return std::nullopt;
  auto plan = chapter::PlanStyles(doc, *cat);
  if (!plan.ok()) return std::nullopt;
  reviewStyles s;
  for (const wordstyle::Paragraph& p : plan->Paragraphs) {
    if (p.Style.empty() && !blankText(p.Text)) ++s.Unstyled;
  }
  for (const wordstyle::Decision& d : plan->Decisions) {
    if (d.Confident && !d.To.empty()) ++s.ToRestyle;
  }
  s.Left = leftForAPerson(*plan);
  s.NeedsAPerson = static_cast<int64_t>(s.Left.size());
  return s;
}

void printReview(const IO& io, const std::string& chapterPath, const std::string& mechPath, const review& r) {
  std::string b = base::Sprintf("%s\n", r.Input);
  if (r.Detected) {
    b += base::Sprintf("  reads as       %s, so the %s profile is in use\n", r.DocType, r.Profile);
  } else {
    b += base::Sprintf("  profile        %s, as asked for\n", r.Profile);
  }
  b += base::Sprintf("  prose words    %d\n", r.ZororWords);
  b += base::Sprintf(
      "  suggested      %s — professionals land 20-35 per 1,000 words; far below this usually "
      "means findings went unfixed\n",
      base::Counted(r.SuggestedBudget, "edit"));
  b += base::Sprintf("  findings       %s, %s, %s\n", base::Counted(r.Findings.Error, "error"),
                     base::Counted(r.Findings.Warning, "warning"), base::Counted(r.Findings.Advice, "advice", "advice"));
  b += base::Sprintf("  mechanical     %s needing no judgement\n", base::Counted(r.Mechanic.size(), "fix"));
  if (r.Comments > 0) {
    b += base::Sprintf("  comments       %d already in the document, from an earlier reviewer\n", r.Comments);
  }
  if (r.Styles) {
    b += base::Sprintf("  styles         %d unstyled, %d to re-style, %s%s\n", r.Styles->Unstyled, r.Styles->ToRestyle,
                       base::Counted(r.Styles->NeedsAPerson, "needs a person", "need a person"),
                       r.Styles->Left.empty() ? "" : ":");
    writeStylesLeft(b, r.Styles->Left, "    ");
  }
  for (const std::string& note : r.Blocking) b += base::Sprintf("\n  ! %s\n", note);
  b += "\n" + ruleSummaryTable(r.ByRule, kShownRules);
  b += "\nnext:\n";
  if (!chapterPath.empty() && !mechPath.empty()) {
    b += base::Sprintf("  the chapter is at %s and the mechanical fixes at %s;\n", chapterPath, mechPath);
    b += "  add your judged edits to that list and apply it once.\n";
  } else {
    b += "  re-run with --chapter chapter.json --mech mech.json to get\n";
    b += "  the artefacts the rest of the workflow needs.\n";
  }
  io.out.Write(b).Ignore();
}

// What a review computes: the record, and the chapter and findings that
// its side files and its exit code are made from.
struct reviewRun {
  review record;
  chapter::Chapter ch;
  std::vector<rules::Diagnostic> findings;
  std::vector<std::string> notes;  // the rule set's, for the command to print
};

// The review of the chapter at `input` (read as every command reads it;
// "-" from `in`) under the "--profile" value `profile`. `detected` says the
// profile was left to detection. Prints nothing and writes nothing.
loaded<reviewRun> makeReview(std::istream& in, const std::string& input, bool raw, const std::string& profile,
                             bool detected) {
  reviewRun run;
  review& r = run.record;
  r.Input = input;
  r.Detected = detected;

  // A Word document is opened once, for its checks and its chapter; the
  // loader decides what is a document, so review reads a file the same
  // way every other command does.
  auto src = loadChapterSource(in, input, raw);
  if (!src.ok()) return src.error();
  run.ch = std::move(src->ch);
  const chapter::Chapter& ch = run.ch;
  if (docx::Document* doc = src->doc.get()) {
    r.SourceSHA = doc->SHA256();

    std::vector<std::string> authors;
    auto comments = reviewCommentState(*doc, authors);
    if (!comments.ok()) return comments.error();
    r.Comments = *comments;
    if (r.Comments > 0) {
      std::string by;
      for (const std::string& a : authors) by += (by.empty() ? ", by " : ", ") + a;
      const int64_t n = r.Comments;
      r.Blocking.push_back(base::Sprintf(
          "this document already carries %s%s. Read %s before you write anything — "
          "`tovrel-prose comments -i %s`. %s a review already in progress, and a copyedit that has "
          "not read %s will repeat %s asks or contradict %s.",
          base::Counted(n, "comment"), by, base::Agree(n, "it", "them"), input, base::Agree(n, "It is", "They are"),
          base::Agree(n, "it", "them"), base::Agree(n, "its", "their"), base::Agree(n, "it", "them")));
    }
    auto pending = pendingRevisions(*doc);
    if (!pending.ok()) return pending.error();
    if (pending->Any()) {
      // apply writes into such a document only when told how to meet the
      // changes; --layer is offered only where it would not be refused.
      std::string note =
          "this document already carries tracked changes" + pendingWhere(*pending) +
          ", which apply will not write over unless told how. "
          "Resolve them in Word; or pass `--accept` to `apply`, which accepts them in the same pass — every "
          "revision, and with them any style pass you meant to keep";
      if (pending->Structural) {
        note += ". `--layer`, which writes on top of pending changes, is refused here: these change the "
                "document's structure (an inserted or deleted paragraph mark, or a table row or cell in flux).";
      } else {
        note += "; or pass `--layer` to `apply`, which writes on top of them and leaves them pending under their "
                "own authors.";
      }
      r.Blocking.push_back(std::move(note));
    }
    r.Styles = reviewStyleState(*doc);
    if (r.Styles && r.Styles->ToRestyle > 0) {
      r.Blocking.push_back(base::Sprintf(
          "%s %s not in a house style. The findings below already judge each paragraph by what "
          "it is — the same classification the style pass will write — so they will not change when the "
          "styles are fixed. Pass `--styles` to `apply` and the style pass rides the same write as the "
          "edits. Only run `tovrel-prose styles apply` separately if you want the styles and nothing else: "
          "it writes the document, and the copyedit gets one write.",
          base::Counted(r.Styles->ToRestyle, "paragraph"), base::Agree(r.Styles->ToRestyle, "is", "are")));
    }
  }
  if (r.SourceSHA.empty()) r.SourceSHA = ch.SourceSHA256;

  auto rs = loadRuleSetFor(profile, &ch, input);
  if (!rs.ok()) return rs.error();
  run.notes = rs->notes;
  if (src->doc) {
    if (auto imported = importedContentNote(*src->doc, input)) run.notes.push_back(std::move(*imported));
  }
  r.DocType = rs->docType;
  r.Profile = rs->profile.Name;

  r.ZororWords = zororWords(ch);
  r.SuggestedBudget = r.ZororWords * 25 / 1000;
  if (ch.Paragraphs.empty()) {
    r.Blocking.push_back(
        "this document has no paragraphs at all — its body is empty, so every count below is zero because "
        "there is nothing to count, not because anything failed. A non-trivial file with an empty body is "
        "usually a damaged or placeholder copy (the size is style definitions, not text): compare against "
        "the production source and ask for a resend rather than proceeding.");
  } else if (r.ZororWords == 0) {
    r.Blocking.push_back(base::Sprintf(
        "this document has %s but no prose in %s: it is all code, tables or figures. There is "
        "nothing here for a copyedit to change.",
        base::Counted(ch.Paragraphs.size(), "paragraph"), base::Agree(ch.Paragraphs.size(), "it", "them")));
  }

  run.findings = rs->set.Run(ch);
  r.Findings = rules::Count(run.findings);
  r.Mechanic = autofix::Plan(ch, run.findings);
  r.ByRule = summarize(ch, run.findings, r.Mechanic);
  return run;
}

// Writes the side files asked for, in this order; a failure leaves the
// earlier ones in place. Returns 0 or 3 after printing.
int writeReviewFiles(const IO& io, reviewRun& run, const std::string& chapterPath, const std::string& mechPath) {
  const base::json::EncodeOptions escaped{.escape_html = true};
  if (!chapterPath.empty()) {
    auto bytes = run.ch.Save();
    if (!bytes.ok()) return fail(io, "%v", bytes.error());
    if (auto err = base::WriteFile(chapterPath, *bytes, 0666)) return fail(io, "%v", err);
  }
  if (!mechPath.empty()) {
    chapter::EditList list;
    list.Schema = std::string(chapter::kEditListSchema);
    list.Edits = run.record.Mechanic;
    auto bytes = base::json::Encode(chapter::ToJSON(list), escaped);
    if (!bytes.ok()) return fail(io, "%v", bytes.error());
    if (auto err = base::WriteFile(mechPath, *bytes, 0644)) return fail(io, "%v", err);
  }
  return 0;
}

}  // namespace

int runReview(const IO& io, const Args& args) {
  auto fs = newFlagSet(io, "review");
  std::string* in = inputFlag(*fs, inputKind::chapter);
  bool* raw = rawFlag(*fs, rawUse::chapter);
  std::string* out = outputFlag(*fs, outputUse::bundle);
  std::string* chapterPath =
      fs->String("chapter", "", "also write the extracted chapter JSON here, for the commands that follow");
  std::string* mechPath = fs->String("mech", "", "also write the mechanical fixes here, as an edit list to build on");
  commonFlags common;
  common.register_(*fs);
  if (fs->Parse(args)) return 2;

  if (in->empty()) return usage(io, "review needs an input file: -i chapter.docx");
  if (auto err = common.validate()) return usage(io, "%v", err);

  // Every side file is a file, "-" included; none may replace an input,
  // nor another side file.
  std::vector<std::string> inputs = ruleSetInputs(common.profile, *in);
  inputs.insert(inputs.begin(), *in);
  auto asFile = [](const std::string& path) { return path == "-" ? std::string("./-") : path; };
  for (const std::string* side : {out, chapterPath, mechPath}) {
    if (side->empty()) continue;
    if (int code = refuseOutputOverInput(io, asFile(*side), inputs)) return code;
  }
  if (int code = refuseSharedOutput(io, {{"-o", asFile(*out)},
                                         {"--chapter", asFile(*chapterPath)},
                                         {"--mech", asFile(*mechPath)}})) {
    return code;
  }

  auto run = makeReview(io.in, *in, *raw, common.profile, !fs->IsSet("profile"));
  if (!run.ok()) return report(io, run.error());
  for (const std::string& n : run->notes) note(io, "%s", n);
  const review& r = run->record;
  const int exit = !r.Blocking.empty() ? 1 : exitForDiagnostics(run->findings, common.failOn);
  if (int code = writeReviewFiles(io, *run, *chapterPath, *mechPath)) return code;

  if (!common.jsonOut && out->empty()) {
    printReview(io, *chapterPath, *mechPath, r);
    return exit;
  }
  const base::json::EncodeOptions escaped{.escape_html = true};
  auto bytes = base::json::Encode(bundleJSON(r), escaped);
  if (!bytes.ok()) return fail(io, "%v", bytes.error());
  if (out->empty()) {
    if (auto err = io.out.Write(*bytes)) return fail(io, "writing JSON: %v", err);
  } else {
    if (auto err = base::WriteFile(*out, *bytes, 0644)) return fail(io, "%v", err);
    io.out.Write(base::Sprintf("Review of %s written to %s.\n", *in, *out)).Ignore();
  }
  return exit;
}

}  // namespace cli
