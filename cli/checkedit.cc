// The check-edit command: the dry run of an apply batch. Given the chapter
// an edit list was written against and the list, it says what apply would
// refuse and why, and what it would write, without writing any document.
//
// It runs apply's own steps (batch.h): the style overrides resolved as the
// house-style pass resolves them, the mechanical plan divided against the
// batch, and the batch writer's judgement in the writer's order, so each
// refusal is forecast with apply's reason and detail and the exit code is
// "pass" false and exit 1 when anything of the batch would be refused (an
// edit, a planned mechanical fix, a comment, a format request, a style
// override or a split) or a fix is owed, else 0. Comment refusals are listed by check, locating first,
// then anchors under an edit, then echoes, so one comment may stand twice.
//
// Given chapter JSON there is no document, so the checks that read its
// runs and revisions cannot run: each format request and split that gets
// that far is listed as not checked, with the codes apply may still give
// it, rather than passed in silence.
//
// Apply stops on a document that already carries tracked changes unless
// told to accept them first (--accept) or to write on top of them
// (--layer, which refuses changes to the structure). check-edit takes the
// same two flags: without the one apply will be given, such a batch does
// not pass, and the report says on which document, as it is or as
// accepted, the forecast was made.
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "autofix/owed.h"
#include "base/json.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/extract.h"
#include "chapter/styleplan.h"
#include "cli/commands.h"
#include "cli/internal/accepted.h"
#include "cli/internal/batch.h"
#include "cli/load.h"
#include "docx/accept.h"
#include "docx/redline.h"
#include "edit/edit.h"
#include "edit/judge.h"
#include "edit/prose.h"
#include "voice/voice.h"
#include "wordstyle/wordstyle.h"

namespace cli {
namespace {

struct checkFlags {
  explicit checkFlags(const IO& io) : fs(newFlagSet(io, "check-edit")) {
    chapterPath = fs->String("chapter", "",
                             "chapter JSON or .docx the edits apply to (required); only the .docx gives the full "
                             "forecast, since the document's runs and tracked changes are not in chapter JSON");
    editsPath = fs->String("edits", "",
                           "edit list JSON, or \"-\" for standard input (required); its records, keys and refusal "
                           "codes are described in the README's section \"The edit list\"");
    budget = fs->Int("budget", 0, "largest number of edits allowed for the chapter (0 for no limit)");
    mechanical = fs->Bool("mechanical", true,
                          "verify the batch against the mechanical plan apply --mechanical will run: an edit that "
                          "silences a fix must resolve it");
    profile = fs->String("profile", "auto", "style profile name or path, matching the apply run's");
    off = fs->String("off", "", "comma-separated rule ids or globs silenced for the apply run's mechanical plan");
    accept = fs->Bool("accept", false,
                      "forecast apply --accept: accept the document's existing tracked changes first (in memory) and "
                      "judge the batch on the document as accepted");
    layer = fs->Bool("layer", false,
                     "forecast apply --layer: judge the batch on the document as it is, its existing tracked changes "
                     "left pending");
    author = fs->String("author", std::string(docx::kDefaultAuthor),
                        "the author apply will be given: a pending formatting change of that author's is taken "
                        "over, another author's refuses the format");
    jsonOut = fs->Bool("json", false, "emit machine-readable JSON on stdout");
  }
  std::unique_ptr<FlagSet> fs;
  std::string* chapterPath;
  std::string* editsPath;
  int64_t* budget;
  bool* mechanical;
  std::string* profile;
  std::string* off;
  bool* accept;
  bool* layer;
  std::string* author;
  bool* jsonOut;
};

// What the document's own tracked changes do to the apply run that the
// forecast stands for. JSON, written on every run: "checked",
// "structural" (when checked), "accepted", "renumbered" (when true),
// "applyStops", "detail" (which says so when there are none).
struct trackedChanges {
  bool checked = false;     // false: the chapter came from chapter JSON
  bool present = false;     // the document carries tracked changes
  bool structural = false;  // a paragraph mark, table row or cell among them
  bool accepted = false;    // the forecast was made on the document as accepted
  bool renumbered = false;  // accepting them merged paragraphs
  int applyStops = 0;       // the code apply stops with before writing, 0 when it goes on
  std::string detail;
  std::vector<docx::PidPlace> pids;  // the acceptance's pid map, when accepted

  bool reported() const { return !checked || present; }
};

constexpr std::string_view kStructure = "an inserted or deleted paragraph mark, or a table row or cell in flux";

// Settles `tc` for the flags: whether apply, given the same flag, stops on
// the document's tracked changes, and the sentence that says so and names
// the document the forecast was made on.
void describeTrackedChanges(trackedChanges& tc, const checkFlags& f, const std::string& documentPath) {
  const std::string& path = *f.chapterPath;
  if (!tc.checked) {
    const std::string doc = documentPath != path ? documentPath : "the document it was extracted from";
    tc.detail = base::Sprintf(
        "not checked: chapter JSON does not record whether %s carries tracked changes. On a document that does, "
        "apply stops (exit 3) unless given --accept, or --layer where they do not change its structure; give "
        "check-edit the .docx to know.",
        doc);
    if (*f.accept || *f.layer) {
      tc.detail += " --accept and --layer act only on a .docx: this forecast was made on the chapter as extracted.";
    }
    return;
  }
  if (!tc.present) {
    tc.detail = base::Sprintf("%s carries no tracked changes.", path);
    return;
  }
  if (*f.accept) {
    tc.detail = base::Sprintf(
        "%s carries tracked changes, which apply --accept accepts before writing; this forecast was made on the "
        "document as accepted.",
        path);
    if (tc.renumbered) {
      tc.detail +=
          " Accepting them merges paragraphs, so paragraph numbers change: apply --accept carries each record of the "
          "edit list, which names the paragraphs as they stand before acceptance, to the paragraph it named in the "
          "accepted document, and refuses one it cannot place there (paragraph_merged, paragraph_removed); this "
          "forecast does the same.";
    }
    return;
  }
  if (*f.layer) {
    if (tc.structural) {
      tc.applyStops = 3;
      tc.detail = base::Sprintf(
          "%s has pending revisions to its structure (%s), so apply --layer stops (exit 3): accept them first "
          "(--accept, or `tovrel-prose accept`) or resolve them in Word. This forecast was made on the document as "
          "it is, its tracked changes pending.",
          path, kStructure);
    } else {
      tc.detail = base::Sprintf(
          "%s carries tracked changes, which apply --layer leaves pending under their own authors and writes on top "
          "of; this forecast was made on the document as it is, as --layer meets it.",
          path);
    }
    return;
  }
  tc.applyStops = 3;
  if (tc.structural) {
    tc.detail = base::Sprintf(
        "%s already contains tracked changes, so apply stops (exit 3) unless given --accept to accept them first; "
        "--layer refuses them too, since they change the document's structure (%s). This forecast was made on the "
        "document as it is, its tracked changes pending; run check-edit again with --accept for the forecast on "
        "the document as accepted.",
        path, kStructure);
  } else {
    tc.detail = base::Sprintf(
        "%s already contains tracked changes, so apply stops (exit 3) unless given --accept to accept them first "
        "or --layer to write on top of them. This forecast was made on the document as it is, its tracked changes "
        "pending, as apply --layer would meet it; run check-edit again with the flag you will give apply.",
        path);
  }
}

base::json::Value toJSON(const trackedChanges& tc) {
  base::json::Value v = base::json::Value::Object();
  v.Set("checked", tc.checked);
  if (tc.checked) v.Set("structural", tc.structural);
  v.Set("accepted", tc.accepted);
  v.SetIfTrue("renumbered", tc.renumbered);
  v.Set("applyStops", tc.applyStops != 0);
  v.Set("detail", tc.detail);
  return v;
}

// Reads the tracked changes of the document `src` was extracted from and,
// with --accept, accepts them in `src.doc` and extracts the chapter again,
// as apply does before it judges anything.
loaded<trackedChanges> settleTrackedChanges(chapterSource& src, const checkFlags& f) {
  trackedChanges tc;
  if (src.doc == nullptr) return tc;
  tc.checked = true;
  // Read in every part, as apply reads them before it stops.
  auto pending = pendingRevisions(*src.doc);
  if (!pending.ok()) return pending.error();
  tc.present = pending->Any();
  if (!tc.present) return tc;
  tc.structural = pending->Structural;
  if (!*f.accept) return tc;
  const size_t before = src.doc->BodyParagraphs().size();
  auto accepted = docx::AcceptRevisions(*src.doc);
  if (!accepted.ok()) return failure("%v", accepted.error());
  tc.renumbered = accepted->ParagraphsMerged > 0 || src.doc->BodyParagraphs().size() != before;
  tc.accepted = true;
  tc.pids = std::move(accepted->Pids);
  auto again = chapter::Extract(src.doc.get());
  if (!again.ok()) return failure("%v", again.error());
  src.ch = std::move(again).value();
  return tc;
}

// A format request or split that check-edit took as written because the
// check apply runs on it reads the document, and the chapter came from
// chapter JSON. JSON: the item under "format" or "split", "unchecked" (the
// reason codes apply may still give it) and "detail".
template <typename T>
struct uncheckedItem {
  T item;
  std::vector<std::string> codes;
  std::string detail;
};

std::string joined(const std::vector<std::string>& codes) {
  std::string out;
  for (const std::string& c : codes) out += (out.empty() ? "" : ", ") + c;
  return out;
}

constexpr std::string_view kFullForecast =
    " can only be read from the document; --chapter names chapter JSON, so give it the .docx for the full forecast";

uncheckedItem<chapter::Format> uncheckedFormat(const chapter::Format& f) {
  if (f.Add == "code") {
    return {f, {"already_formatted", "no_styles_part"},
            "whether any quoted run still lacks the code character style, and whether the document can hold that "
            "style," + std::string(kFullForecast)};
  }
  if (f.Add == "italic") {
    return {f, {"already_formatted"}, "whether any quoted run is not italic yet" + std::string(kFullForecast)};
  }
  return {f, {"not_run_formatting"},
          "whether the quoted text is " + f.Remove + " in its own runs, not only through its paragraph style," +
              std::string(kFullForecast)};
}

uncheckedItem<chapter::Split> uncheckedSplit(const chapter::Split& s) {
  return {s, {"split_on_revised_paragraph", "protected_span"},
          "whether the paragraph carries tracked changes, and whether its markup (a link, field, content control "
          "or equation) can be cut where the items start and the separators go," + std::string(kFullForecast)};
}

// The items of `all` that `refused` does not hold, an equal refused record
// taking out one item each, in list order.
template <typename T, typename R>
std::vector<T> notRefused(const std::vector<T>& all, const std::vector<R>& refused, T R::*item) {
  std::vector<const T*> left;
  for (const R& r : refused) left.push_back(&(r.*item));
  std::vector<T> out;
  for (const T& x : all) {
    auto it = std::find_if(left.begin(), left.end(), [&](const T* y) { return y != nullptr && *y == x; });
    if (it != left.end()) {
      *it = nullptr;
    } else {
      out.push_back(x);
    }
  }
  return out;
}

// What the batch would meet in apply.
struct checkReport {
  std::vector<gates::Verdict> verdicts;  // the list's edits, in list order
  // Retained mechanical fixes that apply would refuse (a gate, or the
  // budget the list's edits leave): apply fails the batch on them, so the
  // forecast must say so too.
  std::vector<edit::Rejection> fixesRejected;
  int64_t commentsChecked = 0;
  std::vector<edit::CommentRejection> commentsRejected;
  int64_t commentsRefused = 0;  // distinct comments among commentsRejected
  int64_t formatsChecked = 0;
  std::vector<edit::FormatRejection> formatsRejected;
  std::vector<uncheckedItem<chapter::Format>> formatsUnchecked;  // from chapter JSON only
  int64_t stylesChecked = 0;
  std::vector<styleRejection> stylesRejected;
  std::vector<styleResolution> stylesResolved;
  int64_t splitsChecked = 0;
  std::vector<edit::SplitRejection> splitsRejected;
  std::vector<uncheckedItem<chapter::Split>> splitsUnchecked;  // from chapter JSON only
  std::vector<chapter::Edit> owed;
  std::optional<voice::Report> voice;
  trackedChanges tracked;
  base::json::Value unknownKeys;  // the edit list's keys that name nothing (unknownKeysJSON)

  // Whether the whole batch would go through: apply does not stop on the
  // document's tracked changes, every edit passes, nothing else is refused
  // and no fix is owed. Voice flags never count.
  bool pass() const {
    if (tracked.applyStops != 0) return false;
    for (const gates::Verdict& v : verdicts) {
      if (!v.Pass) return false;
    }
    return fixesRejected.empty() && commentsRejected.empty() && formatsRejected.empty() && stylesRejected.empty() && splitsRejected.empty() &&
           owed.empty();
  }
};

template <typename T, typename F>
base::json::Value listJSON(const std::vector<T>& items, F toValue) {
  return base::json::Value::ArrayFrom(items, toValue);
}

template <typename T>
base::json::Value uncheckedJSON(const uncheckedItem<T>& x, const char* key) {
  base::json::Value v = base::json::Value::Object();
  v.Set(key, chapter::ToJSON(x.item));
  v.Set("unchecked", base::json::Value::ArrayFrom(x.codes));
  v.Set("detail", x.detail);
  return v;
}

// The report as one tree; with `verdicts` false its "verdicts" is [], for
// writeReportJSON to fill.
base::json::Value reportJSON(const checkReport& r, bool verdicts = true) {
  using base::json::Value;
  Value v = Value::Object();
  v.Set("schema", std::string(gates::kVerdictsSchema));
  v.Set("pass", r.pass());
  v.Set("verdicts", verdicts ? listJSON(r.verdicts, [](const gates::Verdict& x) { return gates::ToJSON(x); })
                             : Value::Array());
  v.SetIfNonZero("commentsChecked", r.commentsChecked);
  v.Set("commentsRejected", listJSON(r.commentsRejected, [](const edit::CommentRejection& x) { return edit::ToJSON(x); }));
  v.SetIfNonZero("formatsChecked", r.formatsChecked);
  v.Set("formatsRejected", listJSON(r.formatsRejected, [](const edit::FormatRejection& x) { return edit::ToJSON(x); }));
  if (!r.formatsUnchecked.empty()) {
    v.Set("formatsUnchecked", listJSON(r.formatsUnchecked, [](const auto& x) { return uncheckedJSON(x, "format"); }));
  }
  v.SetIfNonZero("stylesChecked", r.stylesChecked);
  v.Set("stylesRejected", listJSON(r.stylesRejected, [](const styleRejection& x) { return toJSON(x); }));
  if (!r.stylesResolved.empty()) {
    v.Set("stylesResolved", listJSON(r.stylesResolved, [](const styleResolution& x) { return toJSON(x); }));
  }
  v.SetIfNonZero("splitsChecked", r.splitsChecked);
  v.Set("splitsRejected", listJSON(r.splitsRejected, [](const edit::SplitRejection& x) { return edit::ToJSON(x); }));
  if (!r.splitsUnchecked.empty()) {
    v.Set("splitsUnchecked", listJSON(r.splitsUnchecked, [](const auto& x) { return uncheckedJSON(x, "split"); }));
  }
  v.Set("mechanicalOwed", listJSON(r.owed, [](const chapter::Edit& e) { return chapter::ToJSON(e); }));
  v.Set("mechanicalRejected", listJSON(r.fixesRejected, [](const edit::Rejection& x) { return edit::ToJSON(x); }));
  if (r.voice) v.Set("voice", voice::ToJSON(*r.voice));
  v.Set("trackedChanges", toJSON(r.tracked));
  v.SetIfNotEmpty("unknownKeys", r.unknownKeys);
  return v;
}

// The text of writeJSON(w, reportJSON(r)), written as it goes: the report
// without its verdicts is encoded whole, and each verdict is encoded on its
// own and spliced in at its depth (two levels: the report object and the
// array), so a batch of thousands of edits never stands in memory as one
// tree and one text besides its verdicts.
base::Error writeReportJSON(Writer& w, const checkReport& r) {
  base::Result<std::string> head = base::json::Encode(reportJSON(r, false));
  if (!head.ok()) return head.error();
  // "schema" and "pass" come first, and their values hold no such text.
  constexpr std::string_view kEmpty = "\n  \"verdicts\": []";
  const size_t at = head->find(kEmpty);
  if (r.verdicts.empty() || at == std::string::npos) return w.Write(*head);
  const size_t open = at + kEmpty.size() - 2;  // the "[" of "[]"
  std::string buf = head->substr(0, open);
  buf += "[\n";
  constexpr size_t kChunk = 64 << 10;
  for (size_t i = 0; i < r.verdicts.size(); ++i) {
    base::Result<std::string> one = base::json::Encode(gates::ToJSON(r.verdicts[i]));
    if (!one.ok()) return one.error();
    if (i > 0) buf += ",\n";
    buf += "    ";
    // Every line break of the encoded text is between tokens (a string
    // escapes its own), so each line moves in by the two levels.
    const std::string_view text(one->data(), one->size() - 1);  // its final newline dropped
    size_t from = 0;
    for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', from)) {
      buf.append(text, from, nl + 1 - from);
      buf += "    ";
      from = nl + 1;
    }
    buf.append(text, from, std::string_view::npos);
    if (buf.size() >= kChunk) {
      if (base::Error err = w.Write(buf)) return err;
      buf.clear();
    }
  }
  buf += "\n  ]";
  buf.append(*head, open + 2, std::string::npos);
  return w.Write(buf);
}

void writeTrackedChangesText(std::string& b, const checkReport& r) {
  if (r.tracked.reported()) b += "tracked changes: " + r.tracked.detail + "\n\n";
}

void writeVerdictText(std::string& b, const checkReport& r) {
  int64_t passed = 0;
  for (size_t i = 0; i < r.verdicts.size(); ++i) {
    const gates::Verdict& v = r.verdicts[i];
    if (v.Pass) {
      ++passed;
      continue;
    }
    b += base::Sprintf("edit %d%s rejected:\n", static_cast<long long>(i + 1), paragraphPhrase(" (", v.Edit.Pid, ")"));
    b += base::Sprintf("  quoted:      %q\n", truncateForDisplay(v.Edit.Find, 80));
    b += base::Sprintf("  replacement: %q\n", truncateForDisplay(v.Edit.Replace, 80));
    for (const gates::CheckResult& c : v.Failures()) b += base::Sprintf("  \u2717 %s: %s\n", c.Name, c.Detail);
    b += "\n";
  }
  b += base::Sprintf("%d of %s passed the gates.\n", passed, base::Counted(r.verdicts.size(), "edit"));
  if (!r.fixesRejected.empty()) {
    b += base::Sprintf("%s would be refused after the list's edits:\n",
                       base::Counted(r.fixesRejected.size(), "planned mechanical fix"));
    for (const edit::Rejection& x : r.fixesRejected) {
      b += base::Sprintf("  paragraph %d (%s) \u2014 %s: %s\n", x.Edit.Pid, x.Edit.Rule, x.Reason, x.Detail);
      b += base::Sprintf("    quoted: %q\n", truncateForDisplay(x.Edit.Find, 80));
    }
  }
}

void writeCommentRejectionText(std::string& b, const checkReport& r) {
  if (r.commentsChecked == 0) return;
  for (const edit::CommentRejection& x : r.commentsRejected) {
    b += base::Sprintf("comment%s rejected:\n", paragraphPhrase(" (", x.Comment.Pid, ")"));
    b += base::Sprintf("  quoted: %q\n", truncateForDisplay(x.Comment.Find, 80));
    b += base::Sprintf("  \u2717 %s: %s\n\n", x.Reason, x.Detail);
  }
  // A comment refused twice (an echo that also fails to locate) counts once.
  b += base::Sprintf("%d of %s can be anchored.\n", r.commentsChecked - r.commentsRefused,
                     base::Counted(r.commentsChecked, "comment"));
}

void writeFormatRejectionText(std::string& b, const checkReport& r) {
  if (r.formatsChecked == 0) return;
  for (const edit::FormatRejection& x : r.formatsRejected) {
    b += base::Sprintf("format%s rejected:\n", paragraphPhrase(" (", x.Format.Pid, ")"));
    b += base::Sprintf("  quoted: %q\n", x.Format.Find);
    b += base::Sprintf("  \u2717 %s: %s\n\n", x.Reason, x.Detail);
  }
  for (const auto& x : r.formatsUnchecked) {
    b += base::Sprintf("format (paragraph %d) not checked against the document:\n", x.item.Pid);
    b += base::Sprintf("  quoted: %q\n", x.item.Find);
    b += base::Sprintf("  ? %s: %s\n\n", joined(x.codes), x.detail);
  }
  b += base::Sprintf("%d of %s can be anchored", r.formatsChecked - static_cast<int64_t>(r.formatsRejected.size()),
                     base::Counted(r.formatsChecked, "formatting request"));
  if (!r.formatsUnchecked.empty()) {
    b += base::Sprintf("; %d not checked against the document's runs",
                       static_cast<long long>(r.formatsUnchecked.size()));
  }
  b += ".\n";
}

void writeStyleText(std::string& b, const checkReport& r, bool catalogLoaded) {
  if (r.stylesChecked == 0) return;
  for (const styleRejection& x : r.stylesRejected) {
    b += base::Sprintf("style override%s rejected:\n", paragraphPhrase(" (", x.Style.Pid, ")"));
    b += base::Sprintf("  requested: %q\n", x.Style.Style);
    b += base::Sprintf("  \u2717 %s: %s\n\n", x.Reason, x.Detail);
  }
  for (const styleResolution& x : r.stylesResolved) {
    b += base::Sprintf("note: styles[%d] %q resolves to %s \u2014 the write will use that id.\n", x.Pid, x.Style,
                       x.ResolvesTo);
  }
  const int64_t resolve = catalogLoaded ? r.stylesChecked - static_cast<int64_t>(r.stylesRejected.size()) : 0;
  b += base::Sprintf("%d of %s %s.\n", resolve, base::Counted(r.stylesChecked, "style override"),
                     base::Agree(resolve, "resolves", "resolve"));
}

void writeSplitText(std::string& b, const checkReport& r) {
  if (r.splitsChecked == 0) return;
  for (const edit::SplitRejection& x : r.splitsRejected) {
    b += base::Sprintf("split%s rejected \u2014 %s: %s\n", paragraphPhrase(" on ", x.Split.Pid), x.Reason, x.Detail);
  }
  for (const auto& x : r.splitsUnchecked) {
    b += base::Sprintf("split on paragraph %d not checked against the document \u2014 %s: %s\n", x.item.Pid,
                       joined(x.codes), x.detail);
  }
  if (!r.splitsRejected.empty()) return;
  b += base::Sprintf("%d of %s %s", r.splitsChecked, base::Counted(r.splitsChecked, "split"),
                     base::Agree(r.splitsChecked, "passes", "pass"));
  if (!r.splitsUnchecked.empty()) {
    b += base::Sprintf(" the chapter's checks; %d not checked against the document",
                       static_cast<long long>(r.splitsUnchecked.size()));
  }
  b += ".\n";
}

void writeVoiceAdvisoryText(std::string& b, const checkReport& r) {
  if (!r.owed.empty()) {
    b += base::Sprintf(
        "%s %s still needed after the batch's own edits \u2014 fold each into the "
        "edit that covers it:\n%s\n",
        base::Counted(r.owed.size(), "superseded mechanical fix"), base::Agree(r.owed.size(), "is", "are"),
        autofix::DescribeOwedFixes(r.owed));
  }
  if (r.voice) {
    if (r.voice->Flags.empty()) {
      b += "voice: the batch stays inside the copyedit bands\n";
    } else {
      for (const voice::Flag& f : r.voice->Flags) b += base::Sprintf("voice: %s\n", f.Message);
      b += "voice flags are advisory: reconsider the edits that moved the needle, or say why they should stand\n";
    }
  }
}

// The catalogue, or null with the loader's error.
const wordstyle::Catalog* catalog(std::string& err) {
  if (const wordstyle::Catalog* cat = chapter::HouseCatalog()) return cat;
  auto loaded = wordstyle::Load();
  err = loaded.ok() ? "the house style catalog could not be loaded" : loaded.error().message();
  return nullptr;
}

// The comment refusals by check, each group in comment order: the
// comments that cannot be anchored, those whose anchor an edit of the batch
// removes, then the echoes. `verdicts` are those of the whole batch, so a
// planned fix that removes an anchor counts as apply would count it.
void commentRefusals(const chapter::Chapter& ch, const std::vector<gates::Verdict>& verdicts,
                     const std::vector<chapter::Comment>& comments, const std::vector<chapter::Format>& formats,
                     checkReport& rep) {
  if (comments.empty()) return;
  std::vector<bool> refused(comments.size(), false);
  const std::vector<std::optional<edit::CommentRejection>> located = edit::CheckComments(ch, comments);
  for (size_t i = 0; i < located.size(); ++i) {
    if (!located[i]) continue;
    rep.commentsRejected.push_back(*located[i]);
    refused[i] = true;
  }
  // The collisions come in comment order among the comments that anchor,
  // so each is matched to the next such comment equal to it.
  size_t next = 0;
  for (edit::CommentRejection& x : edit::CheckCollisions(ch, verdicts, comments, formats).Comments) {
    while (next < comments.size() && (located[next] || !(comments[next] == x.Comment))) ++next;
    if (next < comments.size()) refused[next++] = true;
    rep.commentsRejected.push_back(std::move(x));
  }
  const std::vector<std::optional<edit::CommentRejection>> echoes = edit::CheckCommentEcho(comments);
  for (size_t i = 0; i < echoes.size(); ++i) {
    if (!echoes[i]) continue;
    rep.commentsRejected.push_back(*echoes[i]);
    refused[i] = true;
  }
  for (bool r : refused) rep.commentsRefused += r ? 1 : 0;
}

// The voice of the list's edits that pass the gates; none when no edit
// passes or the texts cannot be built.
std::optional<voice::Report> voiceAdvisory(const chapter::Chapter& ch, const std::vector<gates::Verdict>& verdicts) {
  std::vector<chapter::Edit> passing;
  for (const gates::Verdict& v : verdicts) {
    if (v.Pass) passing.push_back(v.Edit);
  }
  if (passing.empty()) return std::nullopt;
  edit::ProseTexts texts;
  if (edit::ZororBeforeAfter(ch, passing, texts)) return std::nullopt;
  return voice::NewReport(texts.Before, texts.After, voice::DefaultBaseline());
}

int runCheckEditBody(const IO& io, const checkFlags& f, chapterSource& src, const std::string& documentPath,
                     trackedChanges tracked) {
  auto loadedList = loadEditList(io.in, *f.editsPath);
  if (!loadedList.ok()) return report(io, loadedList.error());
  noteUnknownKeys(io, *f.editsPath, *loadedList);
  incompleteRefusals incomplete = incompleteRecords(*loadedList);
  // As apply --accept: the records carried to the accepted document, and
  // every verdict and refusal reported as the list was written.
  std::optional<acceptedList> mapped;
  if (tracked.accepted && movesParagraphs(tracked.pids)) {
    mapped.emplace(mapThroughAcceptance(*loadedList, tracked.pids, src.ch));
  }
  const chapter::EditList* list = mapped ? &mapped->list : &*loadedList;

  checkReport rep;
  describeTrackedChanges(tracked, f, documentPath);
  rep.tracked = std::move(tracked);
  rep.unknownKeys = unknownKeysJSON(*loadedList);
  // The counts are of the records as written, those set aside included.
  rep.commentsChecked = static_cast<int64_t>(loadedList->Comments.size() + incomplete.comments.size());
  rep.formatsChecked = static_cast<int64_t>(loadedList->Formats.size() + incomplete.formats.size());
  rep.stylesChecked = static_cast<int64_t>(loadedList->Styles.size() + incomplete.styles.size());
  rep.splitsChecked = static_cast<int64_t>(loadedList->Splits.size() + incomplete.splits.size());

  std::string catErr;
  const wordstyle::Catalog* cat =
      loadedList->Styles.empty() && loadedList->Splits.empty() ? nullptr : catalog(catErr);

  // The house-style pass runs before anything else in apply, and the
  // batch then meets the paragraphs as restyled.
  styleJudgement styles = judgeStyleOverrides(src.ch, list->Styles, cat, catErr);
  rep.stylesRejected = mapped ? mapped->userStyles(styles.rejected) : std::move(styles.rejected);
  rep.stylesResolved = std::move(styles.resolved);
  if (mapped) {
    for (size_t i = 0; i < rep.stylesResolved.size(); ++i) {
      // Resolutions come one per override that resolves, in list order.
      for (size_t j = 0; j < mapped->list.Styles.size(); ++j) {
        if (mapped->list.Styles[j].Pid == rep.stylesResolved[i].Pid &&
            mapped->list.Styles[j].Style == rep.stylesResolved[i].Style) {
          rep.stylesResolved[i].Pid = mapped->written.Styles[mapped->styleFrom[j]].Pid;
          break;
        }
      }
    }
  }
  std::optional<chapter::Chapter> restyled;
  const chapter::Chapter& ch =
      styles.targets.empty() ? src.ch : restyled.emplace(restyledChapter(src.ch, styles.targets));

  std::optional<ruleSetBundle> rs;
  if (*f.mechanical) {
    auto loadedSet = loadRuleSetForOff(*f.profile, &ch, documentPath, *f.off);
    if (!loadedSet.ok()) return report(io, loadedSet.error());
    printNotes(io, *loadedSet);
    rs = std::move(*loadedSet);
  }
  static const rules::Set kNoRules;
  const mechanicalBatch mech = planMechanical(ch, rs ? rs->set : kNoRules, list->Edits, *f.budget, *f.mechanical);
  rep.owed = mech.owed;

  edit::WriteOptions opt;
  opt.Formats = list->Formats;
  opt.Author = *f.author;
  opt.Budget = *f.budget;
  opt.JudgedFrom = mech.fixesFrom;  // marks the planned fixes, so a refusal can tell them from the list's edits
  // The plan judged its fixes on this chapter already, and of their
  // verdicts the report reads only whether they pass and why not: they are
  // placed and put through the batch checks, not judged again.
  opt.FullVerdicts = false;
  if (!list->Splits.empty()) {
    if (cat == nullptr) {
      for (const chapter::Split& s : list->Splits) rep.splitsRejected.push_back({s, "no_catalog", catErr});
    } else {
      opt.Splits = list->Splits;
      opt.StyleFor = [cat](const std::string& name) -> std::pair<std::string, bool> {
        auto id = cat->Resolve(name);
        return id ? std::pair<std::string, bool>{*id, true} : std::pair<std::string, bool>{"", false};
      };
    }
  }
  edit::WriteResult res;
  if (auto err = edit::JudgeEverything(src.doc.get(), ch, mech.batch, list->Comments, opt, res)) {
    return fail(io, "%v", err);
  }
  const size_t n = list->Edits.size();
  // What reads the whole batch's verdicts comes first, so that the list's
  // own verdicts can then be moved out rather than copied.
  for (size_t i = n; i < res.Verdicts.size(); ++i) {
    const gates::Verdict& v = res.Verdicts[i];
    if (v.Pass) continue;
    const gates::CheckResult first = v.Failures().front();
    rep.fixesRejected.push_back({v.Edit, first.Name, first.Detail});
  }
  commentRefusals(ch, res.Verdicts, list->Comments, list->Formats, rep);
  rep.verdicts.assign(std::make_move_iterator(res.Verdicts.begin()),
                      std::make_move_iterator(res.Verdicts.begin() + static_cast<std::ptrdiff_t>(n)));
  res.Verdicts = {};
  // The voice reads the edits as they meet the accepted chapter.
  rep.voice = voiceAdvisory(ch, rep.verdicts);
  if (mapped) rep.verdicts = mapped->userVerdicts(rep.verdicts);
  // An edit set aside for a missing key keeps its place among the
  // verdicts, failed by that one check.
  if (!incomplete.edits.empty()) {
    std::vector<gates::Verdict> judged = std::move(rep.verdicts);
    rep.verdicts.clear();
    rep.verdicts.reserve(judged.size() + incomplete.edits.size());
    size_t at = 0;
    for (auto& [number, refusal] : incomplete.edits) {
      while (at < judged.size() && static_cast<int64_t>(rep.verdicts.size()) + 1 < number) {
        rep.verdicts.push_back(std::move(judged[at++]));
      }
      rep.verdicts.push_back({std::move(refusal.Edit), false, {{refusal.Reason, false, std::move(refusal.Detail)}}});
    }
    for (; at < judged.size(); ++at) rep.verdicts.push_back(std::move(judged[at]));
  }
  rep.formatsRejected = std::move(res.FormatsRejected);
  for (edit::SplitRejection& s : res.SplitsRejected) rep.splitsRejected.push_back(std::move(s));
  if (mapped) {
    rep.commentsRejected = mapped->userComments(rep.commentsRejected);
    rep.formatsRejected = mapped->userFormats(rep.formatsRejected);
    rep.splitsRejected = mapped->userSplits(rep.splitsRejected);
    // A comment refused here is refused once more than commentRefusals
    // counted.
    rep.commentsRefused += static_cast<int64_t>(mapped->comments.size());
  }
  // Records set aside for a missing key were never judged: refused first,
  // as written.
  rep.commentsRejected.insert(rep.commentsRejected.begin(), incomplete.comments.begin(), incomplete.comments.end());
  rep.commentsRefused += static_cast<int64_t>(incomplete.comments.size());
  rep.formatsRejected.insert(rep.formatsRejected.begin(), incomplete.formats.begin(), incomplete.formats.end());
  rep.stylesRejected.insert(rep.stylesRejected.begin(), incomplete.styles.begin(), incomplete.styles.end());
  rep.splitsRejected.insert(rep.splitsRejected.begin(), incomplete.splits.begin(), incomplete.splits.end());
  // Without the document the run and revision checks were not run: the
  // items that got that far were taken as written, and the report says so.
  if (src.doc == nullptr) {
    for (const chapter::Format& x : notRefused(list->Formats, rep.formatsRejected, &edit::FormatRejection::Format)) {
      rep.formatsUnchecked.push_back(uncheckedFormat(x));
    }
    for (const chapter::Split& x : notRefused(list->Splits, rep.splitsRejected, &edit::SplitRejection::Split)) {
      rep.splitsUnchecked.push_back(uncheckedSplit(x));
    }
  }

  if (*f.jsonOut) {
    if (auto err = writeReportJSON(io.out, rep)) return fail(io, "writing JSON: %v", err);
  } else {
    std::string b;
    writeTrackedChangesText(b, rep);
    writeVerdictText(b, rep);
    writeCommentRejectionText(b, rep);
    writeFormatRejectionText(b, rep);
    writeStyleText(b, rep, cat != nullptr);
    writeSplitText(b, rep);
    writeVoiceAdvisoryText(b, rep);
    io.out.Write(b).Ignore();
  }
  return rep.pass() ? 0 : 1;
}

}  // namespace

int runCheckEdit(const IO& io, const Args& args) {
  auto [reportPath, rest] = splitOutputArg(args);
  checkFlags f(io);
  // Parsed, and the chapter loaded, ahead of the redirection (both report
  // on io.err, which is never redirected), so that a report file naming an
  // input is refused before anything is written.
  if (f.fs->Parse(rest)) return 2;
  if (f.chapterPath->empty() || f.editsPath->empty()) {
    return usage(io, "check-edit needs both --chapter and --edits");
  }
  if (*f.layer && *f.accept) {
    return usage(io,
                 "--layer and --accept contradict each other: one keeps the existing revisions pending, the other "
                 "resolves them");
  }
  std::vector<std::string> inputs{*f.chapterPath, *f.editsPath};
  if (*f.mechanical) {
    for (std::string& file : ruleSetInputs(*f.profile, *f.chapterPath)) inputs.push_back(std::move(file));
  }
  if (int code = refuseOutputOverInput(io, reportPath, inputs)) return code;

  auto src = loadChapterSource(io.in, *f.chapterPath, false);
  if (!src.ok()) return report(io, src.error());
  // Apply reads the decisions file and detects the profile from the
  // document's folder; a chapter JSON names that document, which no report
  // may replace either.
  const std::string documentPath = documentPathOf(src->ch, *f.chapterPath);
  if (documentPath != *f.chapterPath) {
    std::vector<std::string> more{documentPath};
    if (*f.mechanical) {
      for (std::string& file : ruleSetInputs(*f.profile, documentPath)) more.push_back(std::move(file));
    }
    if (int code = refuseOutputOverInput(io, reportPath, more)) return code;
  }
  auto tracked = settleTrackedChanges(*src, f);
  if (!tracked.ok()) return report(io, tracked.error());
  return withOutput(io, reportPath,
                    [&](const IO& body) { return runCheckEditBody(body, f, *src, documentPath, std::move(*tracked)); });
}

}  // namespace cli
