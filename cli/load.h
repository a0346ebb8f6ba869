// Loading a command's chapter, edit list and rule set.
//
//   loaded<chapter::Chapter> ch = loadChapterInput(io.in, path);
//   if (!ch.ok()) return report(io, ch.error());   // 2 or 3, printed once
//
// Every command reads its inputs through these loaders, so each input is
// read the same way and its failure worded the same way. A loader prints
// nothing: it returns the value or a cmdError (frame.h) whose kind gives the
// exit code, usage (2) for a profile that cannot be loaded and failure (3)
// for everything else, and the command hands that to report().
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "cli/frame.h"
#include "cli/internal/batch.h"
#include "docx/accept.h"
#include "docx/document.h"
#include "edit/edit.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace cli {

// True when `path` names a Word document by its name: longer than five
// characters and ending exactly in ".docx" or ".DOCX" (".docx" alone does
// not count). A file of any other name is still read as a Word document
// when its content says so (looksLikeWordDocument).
bool isDocxPath(std::string_view path);

// True when `bytes` begin as a Word document does: the ZIP signature
// "PK\x03\x04" of a .docx package, or the compound-file signature
// D0 CF 11 E0 A1 B1 1A E1 of a password-protected one (which the Word layer
// then reports as such).
bool looksLikeWordDocument(std::string_view bytes);

// The Word document at `path`, opened whatever its name. A folder fails as
// "reading %s: is a folder, not a file"; anything else that keeps it from
// opening fails with the Word layer's error ("%v").
loaded<std::unique_ptr<docx::Document>> loadDocument(const std::string& path);

// loadDocument for a command that saves a new document at `output`: every
// part it will copy is checked first (CheckParts), so a package that cannot
// be saved is refused ("%v") before any work is done; and an output named
// with another Word package's extension than the input's (a macro-enabled
// document saved as .docx, a template as .docx) is a usage error, since
// Word would refuse to open it: "%s is a %s, which Word opens only under a
// %s name: name the output %s".
loaded<std::unique_ptr<docx::Document>> loadDocumentToWrite(const std::string& path, const std::string& output);

// The document's pending tracked changes, read in every part acceptance
// reaches (docx::FindPendingRevisions), its error as a failure ("%v").
loaded<docx::PendingRevisions> pendingRevisions(docx::Document& doc);

// Where pending changes stand, for a message that says the document holds
// them: nothing when the body alone holds them, else " (in
// word/footnotes.xml)", " (in the body and word/header1.xml)" and the
// like.
std::string pendingWhere(const docx::PendingRevisions& p);

// A chapter and, when it was extracted from one, the open Word document
// (null for chapter JSON).
struct chapterSource {
  chapter::Chapter ch;
  std::unique_ptr<docx::Document> doc;
};

// Opens `path` as a Word document whatever its name (loadDocument) and
// extracts its chapter, from each paragraph's own style when `raw` is on.
// Fails with the document's or the extraction's error ("%v").
loaded<chapterSource> loadChapterMaybeRaw(const std::string& path, bool raw);

// The chapter a command works on, and its document when there is one:
//   "-"                  chapter JSON read from `in` ("reading standard
//                        input: %v" when it cannot be read), never a Word
//                        document;
//   a path isDocxPath    extracted on the fly (loadChapterMaybeRaw);
//   any other path       read ("reading %s: %v"; a folder "reading %s: is a
//                        folder, not a file"), then extracted when its
//                        content is a Word document's, else read as chapter
//                        JSON.
// A chapter JSON that does not load fails with "%s: %v" (inputName, the
// reader's error). `raw`
// matters only for a Word document. Every failure is of kind failure.
loaded<chapterSource> loadChapterSource(std::istream& in, const std::string& path, bool raw);

// loadChapterSource without the document.
loaded<chapter::Chapter> loadChapterInputMaybeRaw(std::istream& in, const std::string& path, bool raw);

// loadChapterInputMaybeRaw with `raw` off.
loaded<chapter::Chapter> loadChapterInput(std::istream& in, const std::string& path);

// The edit list at `path` ("-": read from `in`). Fails (kind failure) with
// "reading %s: %v" (the file cannot be read; a folder as above), "reading
// edits: %v" (standard input cannot be read) or, for a list that does not
// read, "%s: %v" with inputName and the reader's own error (which places a
// JSON slip by line and column).
loaded<chapter::EditList> loadEditList(std::istream& in, const std::string& path);

// The name messages give an input path: the path, or "standard input" for
// "-".
std::string inputName(const std::string& path);

// A note on io.err for every key of `list` (read from `path`) that names
// nothing the program reads, with its place: a misspelt key ("replcae",
// "occurence", a top-level "coments") changes what the batch means, so it
// is never passed over in silence.
void noteUnknownKeys(const IO& io, const std::string& path, const chapter::EditList& list);

// list.UnknownKeys for the JSON reports: [{"list", "number", "key"}], the
// first two left out for a key at the top level.
base::json::Value unknownKeysJSON(const chapter::EditList& list);

// The records of an edit list set aside for a missing key, as refusals of
// their kinds with the reason "missing_key" and chapter::MissingKeyDetail.
struct incompleteRefusals {
  std::vector<std::pair<int64_t, edit::Rejection>> edits;  // with the edit's place in the list, from 1
  std::vector<edit::CommentRejection> comments;
  std::vector<edit::FormatRejection> formats;
  std::vector<styleRejection> styles;
  std::vector<edit::SplitRejection> splits;
};
incompleteRefusals incompleteRecords(const chapter::EditList& list);

// How a report names the paragraph of a record: `before` "paragraph N"
// `after`; nothing for a record written without "pid" (chapter::kNoPid),
// which its refusal names by its place in the list instead.
std::string paragraphPhrase(std::string_view before, int64_t pid, std::string_view after = "");

// The entries of a comma-separated flag value ("--off", "--id"): split at
// every ",", white space trimmed from each, empty entries dropped, order
// kept.
std::vector<std::string> splitList(std::string_view value);

// The rule set a command lints with, the profile that built it, and the
// document type ("chapter", "preface", ...) under which that profile was
// chosen.
struct ruleSetBundle {
  rules::Set set;
  rules::Profile profile;
  std::string docType = "chapter";
  // What the command prints as notes before it runs (printNotes): the
  // decisions file read or looked for, and each key or id of the user's
  // that matches nothing the program knows.
  std::vector<std::string> notes;
};

// The note that `doc` (opened from `path`) holds imported content the
// program does not read, saying where; none when it holds none.
std::optional<std::string> importedContentNote(const docx::Document& doc, const std::string& path);

// Prints each of `rs`'s notes as "tovrel-prose: note: %s".
void printNotes(const IO& io, const ruleSetBundle& rs);

// The id of every rule the program has, whatever a profile enables:
// built-in rule files, coded rules and sentence-analysis rules, ascending.
std::vector<std::string> knownRuleIDs();

// Notes naming each entry of the flag `flag` (its comma-separated value
// `value`) that matches no rule id, or nothing when all match.
std::vector<std::string> unmatchedRuleNotes(std::string_view flag, const std::string& value);

// The rule set of one profile, named as the user would name it: "" or
// "default" the built-in default, a text that looks like a path a profile
// file, anything else a built-in profile (rules::LoadProfile). `docType` is
// "chapter". A profile that cannot be loaded is a usage error ("%v"), a set
// that cannot be built a failure ("%v").
loaded<ruleSetBundle> loadRuleSet(const std::string& profile);

// The rule set of a command that lints `ch` (may be null) read from
// `inputPath` (may be empty), under the "--profile" value `profile` and
// with the "--off" value `off` switched off:
//   - "auto" names the profile of the detected document type
//     (chapter::DetectDocType), always read as a built-in profile, never as
//     a file in the working folder; no chapter and no path is a plain
//     chapter, so "default". Any other value is loadRuleSet's, and the
//     document type reported is "chapter".
//   - With an input path, the decisions file (bookFilePathFor) is read
//     when anything exists there (a folder of that name fails); its
//     decisions replace the profile's options of the same names. A bad
//     file is a failure ("%v"). A note says which file was read; another
//     names each top-level key it holds that nothing reads.
//   - A profile read from a file gets a note for each top-level key that
//     nothing reads and each "rules" key that matches no rule; so does
//     each entry of `off` that matches no rule.
//   - `off` is split at ",", each entry trimmed; every non-empty entry (a
//     rule id or a pattern) is set to off in the profile's rules. An entry
//     silences a rule only when no longer profile key matches it.
//   - When `off` is not empty or the file gave a decision, the set is built
//     again from the changed profile.
// Fails as loadRuleSet, or for the decisions file.
loaded<ruleSetBundle> loadRuleSetForOff(const std::string& profile, const chapter::Chapter* ch,
                                        const std::string& inputPath, const std::string& off);

// loadRuleSetForOff with nothing switched off.
loaded<ruleSetBundle> loadRuleSetFor(const std::string& profile, const chapter::Chapter* ch,
                                     const std::string& inputPath);

// The per-book decisions file of `inputPath`: "tovrel-book.yml" in its
// folder (the working folder for "-" and a bare file name).
std::string bookFilePath(const std::string& inputPath);

// The document chapter `ch` was read from, as found from `inputPath`, the
// file the command was given: `inputPath` itself when the chapter was
// extracted from it (a path isDocxPath is taken for one) or records no
// source; else the recorded source path as the user gave it to extract
// (read from the working folder) when something is there, else, when it is
// relative, read against the folder of `inputPath` (the chapter JSON's);
// `inputPath` again when neither finds it. So a chapter JSON written into
// another folder in the same run as its document (review -i doc.docx
// --chapter build/chapter.json) finds the document, and its decisions file,
// as the document's own run does.
std::string sourceDocumentPath(const chapter::Chapter& ch, const std::string& inputPath);

// The decisions file of a run over `ch` (may be null) given as `inputPath`:
// the one beside its source document (sourceDocumentPath), which is
// beside the chapter JSON when that document cannot be found.
std::string bookFilePathFor(const chapter::Chapter* ch, const std::string& inputPath);

// The files a rule set of `profile` for `inputPath` is read from, which no
// output may replace: the profile file when `profile` names one, and the
// decisions file when there is an input path, both where bookFilePath puts
// it and, for chapter JSON, where bookFilePathFor finds it beside the
// source document it records. Files that do not exist are named too, as
// refuseOutputOverInput compares their paths.
std::vector<std::string> ruleSetInputs(const std::string& profile, const std::string& inputPath);

}  // namespace cli
