#include "docx/strip.h"

#include <array>
#include <iterator>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "docx/classify.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "docx/internal/document.h"
#include "docx/internal/history.h"
#include "docx/internal/mainnames.h"
#include "docx/internal/nodes.h"
#include "docx/internal/styles.h"
#include "docx/internal/vocabulary.h"

namespace docx {
namespace {

// Element handles held as the pointers they are (xml::Handle): pugixml's
// handle constructors are calls into the library, and every run's facts
// hold sixteen.
using handle = pugi::xml_node_struct*;
pugi::xml_node nodeOf(handle h) { return xml::NodeOf(h); }

constexpr std::string_view kHandLayout[] = {"jc", "spacing", "ind", "shd", "pBdr"};

struct runGroup {
  std::string_view names[2];
};
constexpr runGroup kRunGroups[] = {{{"color", ""}}, {{"sz", "szCs"}}, {{"rFonts", ""}}, {{"highlight", ""}},
                                   {{"shd", ""}},   {{"u", ""}},       {{"b", "bCs"}},  {{"i", "iCs"}}};

// The Latin faces of a w:rFonts; the East Asian and complex-script faces
// and the hint are another script's business.
constexpr std::string_view kLatinFaces[] = {"ascii", "hAnsi", "asciiTheme", "hAnsiTheme"};

constexpr std::string_view kSymbolFaces[] = {"symbol",   "marlett",     "mt extra",   "webdings",
                                             "wingdings", "wingdings 2", "wingdings 3"};

// Asks for what the pass will read of the paragraphs some places after
// position `i` of `list` (xml::PrefetchNodes).
void lookAhead(const xml::NodeReader& read, const std::vector<ParagraphXML>& paras, const std::vector<int64_t>& list,
               size_t i, int nodeLines = 32, int textLines = 4) {
  if (i + xml::kNodesAhead < list.size()) xml::PrefetchNodes(paras[size_t(list[i + xml::kNodesAhead])].el, nodeLines);
  if (i + xml::kTextAhead < list.size()) xml::PrefetchText(read, paras[size_t(list[i + xml::kTextAhead])].el, textLines);
}

// The listed pids the document has, each once, in list order.
std::vector<int64_t> distinctPids(const Document& d, const std::vector<int64_t>& pids) {
  std::vector<int64_t> out;
  const int64_t n = int64_t(d.BodyParagraphs().size());
  std::vector<bool> seen(size_t(n), false);
  for (int64_t pid : pids) {
    if (pid >= 0 && pid < n && !seen[size_t(pid)]) {
      seen[size_t(pid)] = true;
      out.push_back(pid);
    }
  }
  return out;
}

// The paragraph's runs that show text, in order, each once: the runs the
// text map reads (not deleted, not in a nested paragraph or an equation,
// not inside another run) that hold a w:t with text. Walked directly, as
// building the whole text map per paragraph is what made the strips slow,
// and handed out one at a time, so a pass that has its answer stops.
class visibleRuns {
 public:
  visibleRuns(const xml::MainNames& names, const xml::NodeReader& read) : names_(names), read_(read) {}

  // Starts on paragraph element `p` (null: no runs).
  void start(pugi::xml_node p) {
    stack_.clear();
    if (!xml::Null(p)) stack_.push_back({read_.firstChild(p), false});
  }

  // The next visible run and its first w:rPr (null when it has none);
  // false when the paragraph has no more.
  bool next(pugi::xml_node& run, pugi::xml_node& rPr) {
    while (!stack_.empty()) {
      frame& f = stack_.back();
      const pugi::xml_node n = f.next;
      if (xml::Null(n)) {
        stack_.pop_back();
        continue;
      }
      f.next = read_.nextSibling(n);
      // The name first: character data has none, and the type is asked
      // only of the names that matter (a processing instruction has one,
      // and no children).
      const char* name = read_.name(n);
      if (*name == '\0') continue;
      bool deleted = f.deleted;
      xml::Local any = names_.local(name);
      if (!any.null()) {
        if (any == "p" || any == "r" || any == "del" || any == "moveFrom") {
          if (!read_.isElement(n)) continue;
          if (any == "p") continue;
          if (any == "r") {
            if (!deleted && readRun(n, rPr)) {
              run = n;
              return true;
            }
            continue;
          }
          deleted = true;
        }
      }
      // Under a prefix the local name is what follows the first colon
      // already; with none the whole name is, and the colon is looked for.
      if (any.null() || names_.prefix().empty()) any = xml::AnyLocal(name);
      if ((any == "oMath" || any == "oMathPara") && read_.isElement(n)) continue;
      // Only an element with children needs a frame; `f` may move below.
      const pugi::xml_node first = read_.firstChild(n);
      if (!xml::Null(first)) stack_.push_back({first, deleted});
    }
    return false;
  }

 private:
  struct frame {
    pugi::xml_node next;
    bool deleted;
  };

  // One pass over the children of `run`: its first w:rPr into `rPr`, and
  // whether one of its w:t holds text. Stops once both are known.
  bool readRun(pugi::xml_node run, pugi::xml_node& rPr) const {
    rPr = nodeOf(nullptr);
    bool visible = false;
    for (pugi::xml_node c = read_.firstChild(run); !xml::Null(c); c = read_.nextSibling(c)) {
      const xml::Local local = names_.local(read_.name(c));
      if (local == "rPr") {
        if (xml::Null(rPr) && read_.isElement(c)) rPr = c;
      } else if (!visible && local == "t") {
        if (!read_.isElement(c)) continue;
        const pugi::xml_node text = read_.firstChild(c);
        if (xml::Null(text)) continue;
        const pugi::xml_node_type type = read_.type(text);
        visible = (type == pugi::node_pcdata || type == pugi::node_cdata) && *read_.value(text);
      } else {
        continue;
      }
      if (visible && !xml::Null(rPr)) break;
    }
    return visible;
  }

  xml::MainNames names_;
  const xml::NodeReader& read_;
  std::vector<frame> stack_;
};

bool offValue(std::string_view v) { return v == "0" || v == "off" || v == "auto" || v == "none" || v == "false"; }

// A property's place among the run groups' names: 2g for the first name
// of kRunGroups[g], 2g + 1 for its second.
constexpr size_t kSlots = 2 * std::size(kRunGroups);
constexpr size_t kNoSlot = kSlots;

// The slot of local name `local`, or kNoSlot: by the first letter, as
// every property of every run asks.
size_t slotOf(xml::Local local) {
  static_assert(kRunGroups[0].names[0] == "color" && kRunGroups[1].names[0] == "sz" &&
                kRunGroups[1].names[1] == "szCs" && kRunGroups[2].names[0] == "rFonts" &&
                kRunGroups[3].names[0] == "highlight" && kRunGroups[4].names[0] == "shd" &&
                kRunGroups[5].names[0] == "u" && kRunGroups[6].names[0] == "b" && kRunGroups[6].names[1] == "bCs" &&
                kRunGroups[7].names[0] == "i" && kRunGroups[7].names[1] == "iCs" && std::size(kRunGroups) == 8);
  switch (local.s[0]) {
    case 'c': return local == "color" ? 0 : kNoSlot;
    case 's': return local == "sz" ? 2 : local == "szCs" ? 3 : local == "shd" ? 8 : kNoSlot;
    case 'r': return local == "rFonts" ? 4 : kNoSlot;
    case 'h': return local == "highlight" ? 6 : kNoSlot;
    case 'u': return local == "u" ? 10 : kNoSlot;
    case 'b': return local == "b" ? 12 : local == "bCs" ? 13 : kNoSlot;
    case 'i': return local == "i" ? 14 : local == "iCs" ? 15 : kNoSlot;
    default: return kNoSlot;
  }
}
constexpr size_t kSizeSlot = 2, kSizeCsSlot = 3, kFontsSlot = 4;

// What the strips read of one run, from one pass over its properties: the
// first w:rPrChange, the first element of every run group name (by slot),
// and the run groups (kRunGroups, by index) whose first property the run
// carries.
struct runFacts {
  pugi::xml_node rPr, change;
  std::array<handle, kSlots> at{};
  unsigned carried = 0;

  pugi::xml_node slot(size_t k) const { return nodeOf(at[k]); }
  pugi::xml_node fonts() const { return slot(kFontsSlot); }
  pugi::xml_node size() const { return slot(kSizeSlot); }
};

// Whether property `e`, the first of group `group`'s first name, is
// carried: not switched off, and for shading a real fill, for faces a
// Latin one.
bool carries(const xml::MainNames& names, const xml::NodeReader& read, size_t group, pugi::xml_node e) {
  constexpr size_t kFontsGroup = kFontsSlot / 2, kShadingGroup = 4;
  static_assert(kRunGroups[kFontsGroup].names[0] == "rFonts" && kRunGroups[kShadingGroup].names[0] == "shd");
  const std::string_view prefix = names.prefix();
  if (offValue(read.attrUnder(e, prefix, "val"))) return false;
  if (group == kShadingGroup) {
    return isRealFill(read.attrUnder(e, prefix, "fill"));
  }
  if (group == kFontsGroup) {
    for (std::string_view k : kLatinFaces) {
      if (!read.attrUnder(e, prefix, k).empty()) return true;
    }
    return false;
  }
  return true;
}

// The facts of a run whose first w:rPr is `rPr` (null: it has none);
// `carried` is left empty unless `judge`.
runFacts factsOf(const xml::MainNames& names, const xml::NodeReader& read, pugi::xml_node rPr, bool judge) {
  runFacts f{rPr, nodeOf(nullptr)};
  if (xml::Null(rPr)) return f;
  for (pugi::xml_node e = read.firstChild(rPr); !xml::Null(e); e = read.nextSibling(e)) {
    // The name first, the type only for the names that count.
    const xml::Local local = names.local(read.name(e));
    if (local.null()) continue;
    if (local == "rPrChange") {
      if (xml::Null(f.change) && read.isElement(e)) f.change = e;
      continue;
    }
    const size_t slot = slotOf(local);
    if (slot == kNoSlot || f.at[slot] || !read.isElement(e)) continue;  // only the first counts
    f.at[slot] = xml::Handle(e);
    // A group is judged by its first name; the second goes along with it.
    if (judge && slot % 2 == 0 && carries(names, read, slot / 2, e)) f.carried |= 1u << (slot / 2);
  }
  return f;
}

// foreignRecord of the run's properties, from its facts.
bool foreignChange(const xml::MainNames& names, const xml::NodeReader& read, const runFacts& f,
                   std::string_view author) {
  const std::string_view by = read.attrUnder(f.change, names.prefix(), "author");
  return !by.empty() && by != author;
}

// The face tests, remembered: runs mostly repeat a few faces, and both
// tests lower-case and allocate. The last face asked is answered first.
class faceAnswers {
 public:
  bool monospace(std::string_view faces) { return mono_.get(faces, isMonospaceFont); }
  bool symbol(std::string_view face) { return symbol_.get(face, isSymbolFont); }
  // monospace of the faces of a run's w:rFonts (none when null), the
  // answer for a run without one kept apart: most runs have none.
  bool runMonospace(const xml::MainNames& names, const xml::NodeReader& read, pugi::xml_node rFonts) {
    if (!xml::Null(rFonts)) return monospace(faces(names, read, rFonts));
    if (!haveNone_) {
      none_ = monospace(" ");
      haveNone_ = true;
    }
    return none_;
  }
  // The run's w:ascii and w:hAnsi faces joined by a space, as the monospace
  // test reads them; valid until the next call.
  std::string_view faces(const xml::MainNames& names, const xml::NodeReader& read, pugi::xml_node rFonts) {
    key_.assign(read.attrUnder(rFonts, names.prefix(), "ascii"));
    key_ += ' ';
    key_ += read.attrUnder(rFonts, names.prefix(), "hAnsi");
    return key_;
  }

 private:
  class memo {
   public:
    bool get(std::string_view key, bool (*test)(std::string_view)) {
      if (last_ && last_->first == key) return last_->second;
      auto it = answers_.find(key);
      if (it == answers_.end()) it = answers_.emplace(std::string(key), test(key)).first;
      last_ = &*it;  // map entries stay in place
      return it->second;
    }

   private:
    std::map<std::string, bool, std::less<>> answers_;
    const std::pair<const std::string, bool>* last_ = nullptr;
  };
  memo mono_, symbol_;
  std::string key_;
  bool none_ = false, haveNone_ = false;
};

bool runIsSymbol(const xml::MainNames& names, const xml::NodeReader& read, const runFacts& f, faceAnswers& faces) {
  pugi::xml_node fonts = f.fonts();
  return !xml::Null(fonts) && (faces.symbol(read.attrUnder(fonts, names.prefix(), "ascii")) ||
                               faces.symbol(read.attrUnder(fonts, names.prefix(), "hAnsi")));
}

// Takes the Latin faces off `fonts`, and the element with them when nothing
// else is left on it.
void dropLatinFaces(wordDocument& wd, pugi::xml_node fonts) {
  const std::string_view prefix = wd.w().prefix();
  for (std::string_view k : kLatinFaces) {
    for (pugi::xml_attribute a = fonts.first_attribute(); a; a = a.next_attribute()) {
      if (xml::NameIs(a.name(), prefix, k)) {
        fonts.remove_attribute(a);
        break;
      }
    }
  }
  if (!fonts.first_attribute() && !fonts.first_child()) wd.doc().Remove(fonts);
}

// Whether dropLatinFaces takes `fonts` away whole: it holds no children
// and no attributes but the Latin faces.
bool onlyLatinFaces(const xml::NodeReader& read, std::string_view prefix, pugi::xml_node fonts) {
  if (!xml::Null(read.firstChild(fonts))) return false;
  for (pugi::xml_attribute a = read.firstAttribute(fonts); !xml::Null(a); a = read.nextAttribute(a)) {
    bool latin = false;
    for (std::string_view k : kLatinFaces) latin = latin || xml::NameIs(read.name(a), prefix, k);
    if (!latin) return false;
  }
  return true;
}

// Removes `props` (elements of the run's properties `rPr`; null ones are
// passed over; w:rFonts goes by its Latin faces), recorded as one tracked
// change by `records`; false when there was none. `gone` is the caller's,
// reused. `rPr` may be left as the record's before-image (see
// propertyRecords).
bool stripRun(Document& d, const xml::NodeReader& read, pugi::xml_node rPr, std::span<const handle> props,
              propertyRecords& records, std::vector<pugi::xml_node>& gone) {
  wordDocument& wd = wdoc(d);
  const std::string_view prefix = wd.w().prefix();
  if (xml::Null(rPr)) return false;
  // What goes whole moves into the record's before-image; only a w:rFonts
  // that keeps another script's faces is copied there and then thinned.
  gone.clear();
  handle thinned = nullptr;  // `props` names each property once, so one w:rFonts
  for (const handle h : props) {
    if (!h) continue;
    const pugi::xml_node e = nodeOf(h);
    if (read.isElement(e) && xml::NameIs(read.name(e), prefix, "rFonts") && !onlyLatinFaces(read, prefix, e)) {
      thinned = h;
    } else {
      gone.push_back(e);
    }
  }
  if (gone.empty() && !thinned) return false;
  records.take(rPr, gone);
  if (thinned) dropLatinFaces(wd, nodeOf(thinned));
  return true;
}

// Removes hand layout from paragraph `p` when its pending paragraph change
// is the stamp author's own; the kHandLayout entries removed, by bit.
unsigned stripHandLayout(Document& d, const xml::NodeReader& read, const ParagraphXML& p, const RedlineOptions& o) {
  wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  const xml::MainNames names(w.prefix());
  const pugi::xml_node pPr = xml::ChildNamed(read, names, p.el, "pPr");
  if (xml::Null(pPr)) return 0;
  // One pass finds the record and the layout it may take.
  pugi::xml_node change = nodeOf(nullptr);
  std::array<handle, 32> layout;  // more are taken in a second pass
  size_t nlayout = 0;
  bool more = false;
  unsigned removed = 0;
  for (pugi::xml_node c = read.firstChild(pPr); !xml::Null(c); c = read.nextSibling(c)) {
    const xml::Local local = names.local(read.name(c));
    if (local.null() || !read.isElement(c)) continue;
    if (local == "pPrChange") {
      if (xml::Null(change)) change = c;
      continue;
    }
    for (size_t k = 0; k < std::size(kHandLayout); ++k) {
      if (local != kHandLayout[k]) continue;
      if (nlayout < layout.size()) {
        layout[nlayout++] = xml::Handle(c);
      } else {
        more = true;
      }
      removed |= 1u << k;
      break;
    }
  }
  if (xml::Null(change) || read.attrUnder(change, names.prefix(), "author") != o.Author) return 0;
  for (size_t i = 0; i < nlayout; ++i) wd.doc().Remove(nodeOf(layout[i]));
  if (more) {
    for (std::string_view name : kHandLayout) {
      while (pugi::xml_node e = xml::ChildW(w, pPr, name)) wd.doc().Remove(e);
    }
  }
  return removed;
}

}  // namespace

bool isSymbolFont(std::string_view face) {
  const std::string lower = base::unicode::ToLower(std::string(face));
  for (std::string_view s : kSymbolFaces) {
    if (lower == s) return true;
  }
  return false;
}

std::vector<FurnitureStrip> StripFurnitureFormatting(Document& d, const std::vector<int64_t>& pids,
                                                     RedlineOptions o) {
  o = withDefaults(std::move(o));
  const xml::Prefixed& w = wdoc(d).w();
  constexpr unsigned kAllGroups = (1u << std::size(kRunGroups)) - 1;
  std::vector<FurnitureStrip> out;
  propertyRecords records(d, "rPrChange", o);
  faceAnswers faces;
  const xml::MainNames names(w.prefix());
  const xml::NodeReader read;
  visibleRuns visible(names, read);
  std::vector<runFacts> facts;
  std::vector<pugi::xml_node> gone;
  const std::vector<ParagraphXML>& paras = d.BodyParagraphs();
  const std::vector<int64_t> list = distinctPids(d, pids);
  for (size_t i = 0; i < list.size(); ++i) {
    // Most paragraphs are settled by their first runs.
    lookAhead(read, paras, list, i, 16, 4);
    const int64_t pid = list[i];
    const ParagraphXML& p = paras[size_t(pid)];
    FurnitureStrip s;
    s.Pid = pid;
    const unsigned hand = stripHandLayout(d, read, p, o);
    for (size_t k = 0; k < std::size(kHandLayout); ++k) {
      if (hand & (1u << k)) s.Properties.push_back("paragraph " + std::string(kHandLayout[k]));
    }

    facts.clear();
    bool monospaced = false;
    unsigned all = kAllGroups;
    visible.start(p.el);
    pugi::xml_node r = nodeOf(nullptr), rPr = r;
    while (visible.next(r, rPr)) {
      const runFacts f = factsOf(names, read, rPr, true);
      if (foreignChange(names, read, f, o.Author)) {
        ++s.Skipped;
        continue;
      }
      if (!monospaced) monospaced = faces.runMonospace(names, read, f.fonts());
      all &= f.carried;
      facts.push_back(f);
      // With no group common to the runs and no layout taken, nothing comes
      // off and nothing is reported, whatever the other runs hold.
      if (all == 0 && hand == 0) break;
    }
    if (!facts.empty()) {
      if (monospaced) all &= ~(1u << (kFontsSlot / 2));
      if (all != 0) {
        for (const runFacts& f : facts) {
          // Both names of every common group, but a symbol face's w:rFonts.
          std::array<handle, kSlots> props{};
          const bool symbol = runIsSymbol(names, read, f, faces);
          for (size_t slot = 0; slot < kSlots; ++slot) {
            if ((all & (1u << (slot / 2))) && !(slot == kFontsSlot && symbol)) props[slot] = f.at[slot];
          }
          if (stripRun(d, read, f.rPr, props, records, gone)) ++s.Runs;
        }
        if (s.Runs > 0) {
          for (size_t g = 0; g < std::size(kRunGroups); ++g) {
            if (all & (1u << g)) s.Properties.push_back("run " + std::string(kRunGroups[g].names[0]));
          }
        }
      }
    }
    if (!s.Properties.empty()) out.push_back(std::move(s));
  }
  return out;
}

std::optional<DominantFontStrip> StripDominantDirectFont(Document& d, const std::vector<int64_t>& pids,
                                                         RedlineOptions o) {
  o = withDefaults(std::move(o));
  const xml::Prefixed& w = wdoc(d).w();
  // Faces and sizes by index into the tables below: the candidates are
  // most runs of a book, and they share a handful of each.
  struct target {
    pugi::xml_node rPr;
    handle fonts, size, sizeCs;
    handle run, para;  // for the look-ahead of the writing pass
    size_t face;
    size_t sizeIndex;  // kNone when the run has no w:sz
    bool foreign;
  };
  constexpr size_t kNone = size_t(-1);
  std::vector<target> targets;
  // Faces in name order, as the dominant face is chosen; kNone for a face
  // that is never a candidate (monospaced or a symbol face).
  std::map<std::string, size_t, std::less<>> faceIndex;
  const std::pair<const std::string, size_t>* lastFace = nullptr;  // map entries stay in place
  std::vector<int64_t> faceCount;
  std::vector<std::pair<std::string, int64_t>> sizes;  // in order first met
  faceAnswers answers;
  const xml::MainNames names(w.prefix());
  const xml::NodeReader read;
  visibleRuns visible(names, read);
  const std::vector<ParagraphXML>& paras = d.BodyParagraphs();
  const std::vector<int64_t> list = distinctPids(d, pids);
  for (size_t i = 0; i < list.size(); ++i) {
    lookAhead(read, paras, list, i);
    visible.start(paras[size_t(list[i])].el);
    pugi::xml_node r = nodeOf(nullptr), rPr = r;
    while (visible.next(r, rPr)) {
      if (xml::Null(rPr)) continue;
      const runFacts f = factsOf(names, read, rPr, false);
      pugi::xml_node fonts = f.fonts();
      if (xml::Null(fonts)) continue;
      const std::string_view face = read.attrUnder(fonts, names.prefix(), "ascii");
      if (face.empty()) continue;
      // Neighbouring runs mostly share their face: the last one first.
      if (!lastFace || lastFace->first != face) {
        auto it = faceIndex.find(face);
        if (it == faceIndex.end()) {
          const bool candidate = !answers.monospace(face) && !answers.symbol(face);
          it = faceIndex.emplace(std::string(face), candidate ? faceCount.size() : kNone).first;
          if (candidate) faceCount.push_back(0);
        }
        lastFace = &*it;
      }
      const size_t k = lastFace->second;
      if (k == kNone) continue;
      ++faceCount[k];
      target t{f.rPr, xml::Handle(fonts), nullptr, nullptr, xml::Handle(r), xml::Handle(paras[size_t(list[i])].el),
               k, kNone, foreignChange(names, read, f, o.Author)};
      if (pugi::xml_node sz = f.size(); !xml::Null(sz)) {
        const std::string_view val = read.attrUnder(sz, names.prefix(), "val");
        size_t i = 0;
        while (i < sizes.size() && sizes[i].first != val) ++i;
        if (i == sizes.size()) sizes.emplace_back(std::string(val), 0);
        ++sizes[i].second;
        t.sizeIndex = i;
        t.size = xml::Handle(sz);
        t.sizeCs = f.at[kSizeCsSlot];
      }
      targets.push_back(t);
    }
  }
  if (targets.empty()) return std::nullopt;
  size_t dominant = kNone;
  std::string dominantFace;
  int64_t best = 0;
  for (const auto& [face, k] : faceIndex) {
    if (k != kNone && faceCount[k] > best) {
      best = faceCount[k];
      dominant = k;
      dominantFace = face;
    }
  }
  if (best * 10 < int64_t(targets.size()) * 8) return std::nullopt;
  size_t size = kNone;
  int64_t sizeCount = 0;
  for (size_t k = 0; k < sizes.size(); ++k) {
    if (sizes[k].second > sizeCount) {
      sizeCount = sizes[k].second;
      size = k;
    }
  }
  DominantFontStrip out{dominantFace, size == kNone ? std::string() : sizes[size].first, 0, 0};
  propertyRecords records(d, "rPrChange", o);
  std::vector<pugi::xml_node> gone;
  for (size_t i = 0; i < targets.size(); ++i) {
    // The reading pass went over the whole list since these runs were
    // read: their nodes and names are asked for again, some targets ahead
    // (a run's properties follow its node; the record climbs through its
    // paragraph).
    if (i + xml::kNodesAhead < targets.size()) {
      const target& ahead = targets[i + xml::kNodesAhead];
      xml::PrefetchNodes(nodeOf(ahead.run), 7);
      xml::PrefetchNodes(nodeOf(ahead.para), 1);
    }
    if (i + xml::kTextAhead < targets.size()) xml::PrefetchText(read, nodeOf(targets[i + xml::kTextAhead].run), 2);
    const target& t = targets[i];
    if (t.face != dominant) continue;
    if (t.foreign) {
      ++out.Skipped;
      continue;
    }
    std::array<handle, 3> props{t.fonts, nullptr, nullptr};
    if (t.sizeIndex != kNone && t.sizeIndex == size && !sizes[size].first.empty()) {
      props[1] = t.size;
      props[2] = t.sizeCs;
    }
    if (stripRun(d, read, t.rPr, props, records, gone)) ++out.Runs;
  }
  if (out.Runs == 0) return std::nullopt;
  return out;
}

int64_t StripParagraphHand(Document& d, const std::vector<int64_t>& pids, RedlineOptions o) {
  o = withDefaults(std::move(o));
  int64_t count = 0;
  const xml::NodeReader read;
  const std::vector<ParagraphXML>& paras = d.BodyParagraphs();
  const std::vector<int64_t> list = distinctPids(d, pids);
  for (size_t i = 0; i < list.size(); ++i) {
    // Only the paragraph's properties are read: its first few nodes.
    lookAhead(read, paras, list, i, 4, 1);
    if (stripHandLayout(d, read, paras[size_t(list[i])], o) != 0) ++count;
  }
  return count;
}

}  // namespace docx
