// The house Word styles put into a document, and the chapter opening split
// into the house chapter-number and chapter-title paragraphs.
//
//   auto cat = wordstyle::Load();
//   auto styles = chapter::InstallHouseStyles(*doc, *cat, {"HS-Body", "HS-Heading1"});
//   if (!styles.ok()) return styles.error();     // report styles->Added, styles->Rewritten
//   auto split = chapter::SplitChapterFurniture(*doc, *cat, {.Author = author, .Date = runStart});
//   if (split.ok() && split->Report) ...report split->Report->Number, ->Title, ->Removed...
//
// Style definitions are untracked in Word (the ids come back for the
// caller's report); the split and the deleted title copies are tracked.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "docx/fonthints.h"
#include "docx/housestyles.h"
#include "docx/redline.h"
#include "docx/strip.h"
#include "wordstyle/wordstyle.h"

namespace docx {
class Document;
}

namespace chapter {

// The definitions of the catalogue styles named by `ids` and of their
// based-on ancestors, each once, breadth first: the ids in order, then
// their parents, then theirs. Unknown and empty ids give nothing; a based-on
// name the catalogue lacks ends its chain.
std::vector<docx::StyleDefinition> StyleDefinitions(const wordstyle::Catalog& cat, const std::vector<std::string>& ids);

// The fallback faces every installation records: Jost* Medium and Jost*
// (Arial, swiss), Crimson Pro (Georgia, roman), Consolas (Courier New,
// modern).
const std::vector<docx::FontHint>& HouseFontHints();

// What InstallHouseStyles did.
struct InstalledStyles {
  std::vector<std::string> Added;      // ids newly defined, in definition order
  std::vector<std::string> Rewritten;  // ids whose definitions were rewritten, ascending
};

// Adds the styles of `ids` (with their ancestors) the document lacks;
// reconciles them and every paragraph style of the document the catalogue
// also defines; then records the house font hints. Errors are the Word
// layer's; on an error, what was gathered before it is lost with it and
// the document should not be saved.
base::Result<InstalledStyles> InstallHouseStyles(docx::Document& d, const wordstyle::Catalog& cat,
                                                 const std::vector<std::string>& ids);

// True when `text`, trimmed, is not empty, has at most twelve words and
// does not end in ".", "!" or "?".
bool TitleShaped(std::string_view text);

// What a chapter-number split did.
struct ChapterFurniture {
  std::string Number;                // the chapter number's digits
  std::string Title;                 // the title, trimmed
  std::vector<std::string> Removed;  // trimmed texts of earlier copies of the title deleted, in pid order
  bool operator==(const ChapterFurniture&) const = default;
};

struct ChapterSplit {
  std::optional<ChapterFurniture> Report;         // none: nothing to split
  std::vector<docx::FurnitureStrip> Strips;       // of the two new paragraphs
  InstalledStyles Styles;                         // what installing the chapter styles did
  // Work left undone because a paragraph's markup could not take it, one
  // whole sentence each (no note prefix, no line end), for the command to
  // print.
  std::vector<std::string> Notes;
};

// The two house styles of a chapter opening.
inline constexpr std::string_view kChapterNumberStyle = "HS-ChapterNumber";
inline constexpr std::string_view kChapterTitleStyle = "HS-ChapterTitle";

// The paragraph styles of a document as it arrived, taken before a run
// restyles or splits anything. Kept by paragraph element, so later splits
// that renumber paragraphs do not confuse them.
class ArrivedStyles {
 public:
  // Records the style of every body paragraph of `d` as it stands now.
  explicit ArrivedStyles(const docx::Document& d);
  // The style `p` arrived with; its current style when it was made since
  // (a split's new paragraph).
  std::string StyleOf(const docx::ParagraphXML& p) const;

 private:
  std::unordered_map<const void*, std::string> styles_;
};

// Splits the first non-empty paragraph reading "Chapter 7: Title" (the
// separator ":", ".", "-", en or em dash) into a "7" paragraph in
// HS-ChapterNumber and a "Title" paragraph in HS-ChapterTitle, as tracked
// changes stamped with `o` as given (one stamp for the whole split; its
// defaults filled once). At most two non-empty paragraphs may stand before
// it, each title-shaped and among pids 0 to 3; of them only earlier copies
// of the title (trimmed text equal, ignoring case, to the title, the whole
// chapter line or "Chapter 7") are deleted; others stay. Nothing is split
// when the line is styled as either chapter style already, or it or an
// earlier paragraph holds tracked changes. Installs the two chapter styles
// (and their ancestors) as InstallHouseStyles does, which reconciles them
// and every other paragraph style of the document that the catalogue
// defines, and strips the direct formatting of the two new paragraphs. A
// chapter line whose markup
// the split cannot cut leaves the whole opening as it was (no report, no
// styles installed); a copy whose markup cannot be deleted stays and is
// left out of Removed; either comes back as a note. Other errors are the
// Word layer's.
base::Result<ChapterSplit> SplitChapterFurniture(docx::Document& d, const wordstyle::Catalog& cat,
                                                 docx::RedlineOptions o, const ArrivedStyles* arrived = nullptr);

}  // namespace chapter
