/*
 * Turns catalogue styles into Word style definitions, installs them in a document, and splits an
 * opening line such as "Chapter 7: The Road" into a number paragraph and a title paragraph. The
 * split first searches and tests without touching the document, then installs the two styles, cuts
 * the line, deletes earlier copies of the title and strips direct formatting, in that order. Later
 * steps rely on paragraph indices found by the search. A snapshot of styles, taken before other
 * restyling, can be passed in so that the test for an already styled line sees the original style.
 */
#include "chapter/housestyle.h"

#include <algorithm>
#include <deque>
#include <set>

#include "base/format.h"
#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/document.h"
#include "docx/splits.h"
#include "docx/styles.h"

namespace chapter {
namespace {

// "Chapter", white space, the number, one separator (":", ".", "-", en or
// em dash) with optional white space around it, then the title. Compiled on
// first use, so commands that never split a chapter do not pay for it.
const base::Regex& chapterLine() {
  // Group 1 is the digits and group 2 the title from its first non-space character; the split uses
  // the byte offsets of both.
  static const base::Regex re =
      base::Regex::MustCompile("^Chapter\\s+(\\d+)\\s*[:.\\-\u2013\u2014]\\s*(\\S.*)$");
  return re;
}

// A field added to the catalogue style has to be copied here as well, or its value never reaches
// the document.
docx::StyleDefinition definitionOf(const wordstyle::Style& s) {
  docx::StyleDefinition d;
  d.ID = s.ID;
  d.Name = s.Name;
  d.BasedOn = s.BasedOn;
  d.Font = s.Font;
  d.Size = s.Size;
  d.Bold = s.Bold;
  d.Italic = s.Italic;
  d.Color = s.Color;
  d.Justify = s.Justify;
  d.SpaceBefore = s.SpaceBefore;
  d.SpaceAfter = s.SpaceAfter;
  d.Line = s.Line;
  d.IndentLeft = s.IndentLeft;
  d.IndentHanging = s.IndentHanging;
  d.Outline = s.Outline;
  d.OutlineSet = s.OutlineSet();
  d.KeepNext = s.KeepNext;
  d.Shading = s.Shading;
  return d;
}

// Returns an owned string, so the result outlives a temporary passed in, as when the argument is a
// fresh Text() result.
std::string trimmed(std::string_view s) { return std::string(base::unicode::TrimSpace(s)); }

// Code points before byte `b` of `s`.
int64_t runesBefore(std::string_view s, size_t b) { return int64_t(base::utf8::Count(s.substr(0, b))); }

std::string splitRefusedNote(int64_t pid, const std::string& line, const base::Error& why) {
  return base::Sprintf(
      "the chapter opening at paragraph %d (%q) was left as it arrived, not split into a chapter number and a "
      "title, because its markup cannot be cut there without breaking an element that must stay whole (%s); "
      "split it by hand and style the parts %s and %s",
      pid, line, why.message(), kChapterNumberStyle, kChapterTitleStyle);
}

std::string copyKeptNote(int64_t pid, const std::string& copy, const base::Error& why) {
  return base::Sprintf(
      "paragraph %d (%q), a copy of the chapter title before the chapter opening, was kept because its markup "
      "cannot be deleted as a tracked change (%s); delete it by hand",
      pid, copy, why.message());
}

}  // namespace

std::vector<docx::StyleDefinition> StyleDefinitions(const wordstyle::Catalog& cat, const std::vector<std::string>& ids) {
  std::deque<std::string> queue(ids.begin(), ids.end());
  std::set<std::string> taken;
  std::vector<docx::StyleDefinition> out;
  while (!queue.empty()) {
    std::string id = std::move(queue.front());
    queue.pop_front();
    // Skipping ids already taken gives a shared parent one definition and also ends the walk if
    // based-on names form a loop.
    if (id.empty() || taken.count(id)) continue;
    const wordstyle::Style* s = cat.ByID(id);
    if (!s) continue;
    taken.insert(id);
    out.push_back(definitionOf(*s));
    // Parents join the back of the queue: for ids A and B, both based on P, the result is A, B, P.
    if (!s->BasedOn.empty()) queue.push_back(s->BasedOn);
  }
  return out;
}

const std::vector<docx::FontHint>& HouseFontHints() {
  static const std::vector<docx::FontHint> hints = {{"Jost* Medium", "Arial", "swiss"},
                                                     {"Jost*", "Arial", "swiss"},
                                                     {"Crimson Pro", "Georgia", "roman"},
                                                     {"Consolas", "Courier New", "modern"}};
  return hints;
}

base::Result<InstalledStyles> InstallHouseStyles(docx::Document& d, const wordstyle::Catalog& cat,
                                                 const std::vector<std::string>& ids) {
  InstalledStyles out;
  auto added = docx::EnsureStyles(d, StyleDefinitions(cat, ids));
  if (!added.ok()) return added.error();
  out.Added = *added;
  auto defs = docx::StyleDefs(d);
  if (!defs.ok()) return defs.error();
  // The requested ids come first, then the document's other catalogue styles; `listed` keeps an id
  // found in both from being added twice.
  std::vector<std::string> reconcile = ids;
  std::set<std::string> listed(ids.begin(), ids.end());
  for (const auto& [id, def] : *defs) {
    if (cat.ByID(id) && listed.insert(id).second) reconcile.push_back(id);
  }
  auto changed = docx::ReconcileStyles(d, StyleDefinitions(cat, reconcile));
  if (!changed.ok()) return changed.error();
  out.Rewritten = *changed;
  std::sort(out.Rewritten.begin(), out.Rewritten.end());
  if (base::Error err = docx::EnsureFontHints(d, HouseFontHints())) return err;
  return out;
}

bool TitleShaped(std::string_view text) {
  const std::string t = trimmed(text);
  if (t.empty()) return false;
  int64_t words = 0;
  bool inWord = false;
  for (char32_t r : base::utf8::Decode(t)) {
    const bool space = base::unicode::IsSpace(r);
    // A word is counted where white space gives way to text, so a run of several spaces adds
    // nothing: "The  Long Road" is three words.
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  // Looking at the last byte is enough, since no byte of a multi-byte UTF-8 character can equal
  // these ASCII marks.
  const char last = t.back();
  return words < 13 && last != '.' && last != '!' && last != '?';
}

ArrivedStyles::ArrivedStyles(const docx::Document& d) {
  const std::vector<docx::ParagraphXML>& paras = d.BodyParagraphs();
  styles_.reserve(paras.size());
  // The key is the address of the XML node, not its content, so the map has meaning only for the
  // document it was built from, while its nodes live.
  for (const docx::ParagraphXML& p : paras) styles_.emplace(p.el.internal_object(), p.Style);
}

std::string ArrivedStyles::StyleOf(const docx::ParagraphXML& p) const {
  auto it = styles_.find(p.el.internal_object());
  return it == styles_.end() ? p.Style : it->second;
}

base::Result<ChapterSplit> SplitChapterFurniture(docx::Document& d, const wordstyle::Catalog& cat,
                                                 docx::RedlineOptions o, const ArrivedStyles* arrived) {
  o = docx::withDefaults(std::move(o));
  ChapterSplit out;
  const std::vector<docx::ParagraphXML>& paras = d.BodyParagraphs();
  std::vector<int64_t> earlier;
  int64_t line = -1;
  std::string text;
  std::vector<base::ByteSpan> groups;
  for (const docx::ParagraphXML& p : paras) {
    std::string t = p.Text();
    if (trimmed(t).empty()) continue;
    if (auto m = chapterLine().FindSubmatch(t)) {
      line = p.Index;
      text = std::move(t);
      groups = std::move(*m);
      break;
    }
    // Blank paragraphs use up pids but not the allowance of two. The chapter pattern is tried
    // first, so these limits bind only the paragraphs before the chapter line. Returning here
    // leaves Report unset.
    if (!TitleShaped(t) || earlier.size() == 2 || p.Index > 3) return out;
    earlier.push_back(p.Index);
  }
  if (line < 0) return out;
  const docx::ParagraphXML& chapterLine = paras[size_t(line)];
  // With a snapshot, a chapter style applied earlier in the same run does not make the line look
  // already split; without one, the current style decides.
  const std::string lineStyle = arrived ? arrived->StyleOf(chapterLine) : chapterLine.Style;
  if (lineStyle == kChapterNumberStyle || lineStyle == kChapterTitleStyle) return out;
  if (chapterLine.HasRevisions()) return out;
  for (int64_t pid : earlier) {
    if (paras[size_t(pid)].HasRevisions()) return out;
  }

  // The number stays text, so "07" is kept as "07" and an earlier "Chapter 07" matches it.
  const std::string number = text.substr(groups[1].start, groups[1].size());
  const std::string title = trimmed(std::string_view(text).substr(groups[2].start));
  const std::string chapterOnly = "Chapter " + number;
  // Only a copy of the title is furniture to delete; a part title or an
  // author line before the chapter line stays.
  std::vector<int64_t> copies;
  for (int64_t pid : earlier) {
    const std::string t = trimmed(paras[size_t(pid)].Text());
    // For "Chapter 7: The Road", earlier lines "THE ROAD" and "chapter 7" are copies, while "Part
    // One" is not.
    if (base::unicode::EqualFold(t, title) || base::unicode::EqualFold(t, trimmed(text)) ||
        base::unicode::EqualFold(t, chapterOnly))
      copies.push_back(pid);
  }

  // The pattern gives byte offsets; the split takes code points.
  const int64_t numStart = runesBefore(text, groups[1].start);
  const int64_t numEnd = runesBefore(text, groups[1].end);
  const int64_t titleStart = runesBefore(text, groups[2].start);
  docx::LocatedSplit s;
  s.ParaIndex = line;
  s.ItemStarts = {numStart, titleStart};
  // Half-open ranges that belong to neither new paragraph: for "Chapter 7: The Road" they are 0 to
  // 8 ("Chapter ") and 9 to 11 (": "), with the items starting at 8 and 11.
  s.Separators = {{0, numStart}, {numEnd, titleStart}};
  s.ItemStyles = {std::string(kChapterNumberStyle), std::string(kChapterTitleStyle)};

  // A line whose markup cannot be cut (the line inside a content control
  // or a link, which moves whole) keeps the whole opening as it arrived,
  // copies of the title included: the rest of the run must not be lost for
  // it. Tried before the styles go in, so a refusal installs nothing.
  const auto leftWhole = [&](const base::Error& why) {
    out.Notes.push_back(splitRefusedNote(line, trimmed(text), why));
    return out;
  };
  if (base::Error why = docx::CheckSplit(d, s, o)) return leftWhole(why);

  auto styles =
      InstallHouseStyles(d, cat, {std::string(kChapterNumberStyle), std::string(kChapterTitleStyle)});
  if (!styles.ok()) return styles.error();
  out.Styles = *styles;

  std::vector<docx::SplitRefusal> refused;
  if (base::Error err = docx::ApplySplits(d, {s}, o, &refused)) return err;
  if (!refused.empty()) return leftWhole(refused.front().Why);

  ChapterFurniture report{number, title, {}};
  for (int64_t pid : copies) {
    // Copies stand before the chapter line, so the paragraph added by the split does not shift
    // their pids. The text is read before the deletion because both the note and the report quote
    // it.
    const std::string copy = trimmed(d.BodyParagraphs()[size_t(pid)].Text());
    // The Word layer refuses such a deletion before writing anything, so
    // the copy stays exactly as it was.
    if (base::Error why = docx::DeleteParagraph(d, pid, o)) {
      out.Notes.push_back(copyKeptNote(pid, copy, why));
      continue;
    }
    report.Removed.push_back(copy);
  }
  out.Report = std::move(report);
  // The deletions are tracked, so the copies remain in the body as marked paragraphs and the
  // number and title are still at `line` and `line + 1`.
  out.Strips = docx::StripFurnitureFormatting(d, {line, line + 1}, o);
  return out;
}

}  // namespace chapter
