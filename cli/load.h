// Loading a command's chapter, edit list and rule set.
//
//   chapter::Chapter ch;
//   if (int code = loadChapterInput(path, ch)) return code;   // already reported
//
// Every command reads its inputs through these loaders, so each input is
// read the same way and its failure reported with the same message and
// code. Each loader prints its own failure on errWriter (through usage or
// fail) and returns the exit code; a caller that gets a non-zero code
// returns it at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "docx/document.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace cli {

// True when `path` names a Word document: longer than five characters and
// ending exactly in ".docx" or ".DOCX" (".Docx" does not count, nor does
// ".docx" alone). Every other path is chapter JSON.
bool isDocxPath(std::string_view path);

// Opens `path` as a Word document whatever its name and extracts its
// chapter (from each paragraph's own style when `raw` is on). On success
// fills `ch` and `doc` and returns 0; when opening or extracting fails,
// prints the error ("%v") and returns 3.
int loadChapterMaybeRaw(const std::string& path, bool raw, chapter::Chapter& ch,
                        std::unique_ptr<docx::Document>& doc);

// The chapter a command works on, from:
//   "-"                  chapter JSON on standard input ("reading standard
//                        input: %v" when it cannot be read);
//   a path isDocxPath    extracted on the fly (loadChapterMaybeRaw; the
//                        document is dropped);
//   any other path       a chapter JSON file ("reading %s: %v" when it
//                        cannot be read).
// A chapter JSON that does not load prints its error ("%v"). Returns 0, or
// 3 after printing. `raw` matters only for a Word document.
int loadChapterInputMaybeRaw(const std::string& path, bool raw, chapter::Chapter& ch);

// loadChapterInputMaybeRaw with `raw` off.
int loadChapterInput(const std::string& path, chapter::Chapter& ch);

// The edit list at `path` ("-": standard input). Returns 0, or 3 after
// printing "reading %s: %v" (the file cannot be read), "reading edits: %v"
// (standard input cannot be read) or the reader's own error ("%v"); `list`
// is left empty on failure.
int loadEditList(const std::string& path, chapter::EditList& list);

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
};

// The rule set of one profile, named as the user would name it: "" or
// "default" the built-in default, a text that looks like a path a profile
// file, anything else a built-in profile (rules::LoadProfile). Fills
// `out.set` and `out.profile` (`out.docType` becomes "chapter") and returns
// 0; a profile that cannot be loaded prints its error ("%v") and returns 2,
// a set that cannot be built prints its error and returns 3.
int loadRuleSet(const std::string& profile, ruleSetBundle& out);

// The rule set of a command that lints `ch` (may be null) read from
// `inputPath` (may be empty), under the "--profile" value `profile` and
// with the "--off" value `off` switched off:
//   - "auto" names the profile of the detected document type
//     (chapter::DetectDocType), always read as a built-in profile, never as
//     a file in the working folder; no chapter and no path is a plain
//     chapter, so "default". Any other value is loadRuleSet's, and the
//     document type reported is "chapter".
//   - With an input path, a "tovrel-book.yml" in the input's folder (the
//     working folder for "-" or a bare file name) is read when anything
//     exists there (a folder of that name fails); its decisions replace
//     the profile's options of the same names. A bad file prints its error
//     ("%v") and returns 3.
//   - `off` is split at ",", each entry trimmed; every non-empty entry (a
//     rule id or a pattern) is set to off in the profile's rules. An entry
//     silences a rule only when no longer profile key matches it.
//   - When `off` is not empty or the file gave a decision, the set is built
//     again from the changed profile.
// Returns 0, 2 (profile) or 3 (rule set, decisions file) as loadRuleSet.
int loadRuleSetForOff(const std::string& profile, const chapter::Chapter* ch,
                      const std::string& inputPath, const std::string& off, ruleSetBundle& out);

// loadRuleSetForOff with nothing switched off.
int loadRuleSetFor(const std::string& profile, const chapter::Chapter* ch,
                   const std::string& inputPath, ruleSetBundle& out);

}  // namespace cli
