// Loading a command's chapter and edit list.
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

#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "docx/document.h"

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

}  // namespace cli
