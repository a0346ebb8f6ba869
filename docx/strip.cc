#include "docx/strip.h"

#include <array>
#include <iterator>
#include <map>
#include <span>
#include <string_view>

#include "base/unicode.h"
#include "docx/classify.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "docx/internal/document.h"
#include "docx/internal/history.h"
#include "docx/internal/vocabulary.h"

namespace docx {
namespace {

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

bool hasVisibleText(const xml::Prefixed& w, pugi::xml_node run) {
  for (pugi::xml_node t = run.first_child(); !xml::Null(t); t = t.next_sibling()) {
    if (!xml::IsW(w, t, "t")) continue;
    pugi::xml_node c = t.first_child();
    if (xml::Null(c)) continue;
    const pugi::xml_node_type type = c.type();
    if ((type == pugi::node_pcdata || type == pugi::node_cdata) && *c.value()) return true;
  }
  return false;
}

// The paragraph's runs that show text, in order, each once: the runs the
// text map reads (not deleted, not in a nested paragraph or an equation,
// not inside another run) that hold a w:t with text. Walked directly, as
// building the whole text map per paragraph is what made the strips slow.
// `out` and `stack` are the caller's, reused from paragraph to paragraph.
struct runFrame {
  pugi::xml_node next;
  bool deleted;
};
void visibleRuns(const ParagraphXML& p, std::vector<pugi::xml_node>& out, std::vector<runFrame>& stack) {
  const xml::Prefixed& w = wdoc(*p.doc).w();
  const std::string_view prefix = w.prefix();
  out.clear();
  stack.clear();
  if (!p.el) return;
  using frame = runFrame;
  stack.push_back({p.el.first_child(), false});
  while (!stack.empty()) {
    frame& f = stack.back();
    const pugi::xml_node n = f.next;
    if (xml::Null(n)) {
      stack.pop_back();
      continue;
    }
    f.next = n.next_sibling();
    if (n.type() != pugi::node_element) continue;
    bool deleted = f.deleted;
    const char* name = n.name();
    const xml::Local local = xml::LocalUnder(name, prefix);
    if (!local.null()) {
      if (local == "p") continue;
      if (local == "r") {
        if (!deleted && hasVisibleText(w, n)) out.push_back(n);
        continue;
      }
      if (local == "del" || local == "moveFrom") deleted = true;
    }
    const xml::Local any = xml::AnyLocal(name);
    if (any == "oMath" || any == "oMathPara") continue;
    // Only an element with children needs a frame; `f` may move below.
    const pugi::xml_node first = n.first_child();
    if (!xml::Null(first)) stack.push_back({first, deleted});
  }
}

bool offValue(std::string_view v) { return v == "0" || v == "off" || v == "auto" || v == "none" || v == "false"; }

// What the strips read of one run, from one pass over its properties:
// the first w:rPrChange, w:rFonts and w:sz, and the run groups (kRunGroups,
// by index) whose first property the run carries.
struct runFacts {
  pugi::xml_node rPr, change, fonts, size;
  unsigned carried = 0;
};

// The index in kRunGroups of the group whose first name is `local`, or the
// table's size: by the first letter, as every property of every run asks.
size_t runGroupOf(xml::Local local) {
  static_assert(kRunGroups[0].names[0] == "color" && kRunGroups[1].names[0] == "sz" &&
                kRunGroups[2].names[0] == "rFonts" && kRunGroups[3].names[0] == "highlight" &&
                kRunGroups[4].names[0] == "shd" && kRunGroups[5].names[0] == "u" && kRunGroups[6].names[0] == "b" &&
                kRunGroups[7].names[0] == "i" && std::size(kRunGroups) == 8);
  constexpr size_t kNone = std::size(kRunGroups);
  switch (local.s[0]) {
    case 'c': return local == "color" ? 0 : kNone;
    case 's': return local == "sz" ? 1 : local == "shd" ? 4 : kNone;
    case 'r': return local == "rFonts" ? 2 : kNone;
    case 'h': return local == "highlight" ? 3 : kNone;
    case 'u': return local == "u" ? 5 : kNone;
    case 'b': return local == "b" ? 6 : kNone;
    case 'i': return local == "i" ? 7 : kNone;
    default: return kNone;
  }
}

runFacts factsOf(const xml::Prefixed& w, pugi::xml_node run) {
  const std::string_view prefix = w.prefix();
  runFacts f;
  f.rPr = xml::ChildW(w, run, "rPr");
  unsigned seen = 0;
  if (xml::Null(f.rPr)) return f;
  for (pugi::xml_node e = f.rPr.first_child(); !xml::Null(e); e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    const xml::Local local = xml::LocalUnder(e.name(), prefix);
    if (local.null()) continue;
    if (local == "rPrChange") {
      if (xml::Null(f.change)) f.change = e;
      continue;
    }
    if (local == "sz" && xml::Null(f.size)) f.size = e;
    if (local == "rFonts" && xml::Null(f.fonts)) f.fonts = e;
    const size_t g = runGroupOf(local);
    if (g == std::size(kRunGroups) || (seen & (1u << g))) continue;
    seen |= 1u << g;  // only the first of a name counts
    const std::string_view name = kRunGroups[g].names[0];
    if (offValue(xml::AttrW(w, e, "val"))) continue;
    bool carries = true;
    if (name == "shd") {
      std::string_view fill = xml::AttrW(w, e, "fill");
      carries = !fill.empty() && fill != "auto" && fill != "FFFFFF";
    } else if (name == "rFonts") {
      carries = false;
      for (std::string_view k : kLatinFaces) carries = carries || !xml::AttrW(w, e, k).empty();
    }
    if (carries) f.carried |= 1u << g;
  }
  return f;
}

// foreignRecord of the run's properties, from its facts.
bool foreignChange(const xml::Prefixed& w, const runFacts& f, std::string_view author) {
  const std::string_view by = xml::AttrW(w, f.change, "author");
  return !by.empty() && by != author;
}

// The face tests, remembered: runs mostly repeat a few faces, and both
// tests lower-case and allocate.
class faceAnswers {
 public:
  bool monospace(std::string_view faces) {
    auto it = mono_.find(faces);
    if (it == mono_.end()) it = mono_.emplace(std::string(faces), isMonospaceFont(faces)).first;
    return it->second;
  }
  bool symbol(std::string_view face) {
    auto it = symbol_.find(face);
    if (it == symbol_.end()) it = symbol_.emplace(std::string(face), isSymbolFont(face)).first;
    return it->second;
  }
  // monospace of the faces of a run's w:rFonts (none when null), the
  // answer for a run without one kept apart: most runs have none.
  bool runMonospace(const xml::Prefixed& w, pugi::xml_node rFonts) {
    if (rFonts) return monospace(faces(w, rFonts));
    if (!haveNone_) {
      none_ = monospace(" ");
      haveNone_ = true;
    }
    return none_;
  }
  // The run's w:ascii and w:hAnsi faces joined by a space, as the monospace
  // test reads them; valid until the next call.
  std::string_view faces(const xml::Prefixed& w, pugi::xml_node rFonts) {
    key_.assign(xml::AttrW(w, rFonts, "ascii"));
    key_ += ' ';
    key_ += xml::AttrW(w, rFonts, "hAnsi");
    return key_;
  }

 private:
  std::map<std::string, bool, std::less<>> mono_, symbol_;
  std::string key_;
  bool none_ = false, haveNone_ = false;
};

bool runIsSymbol(const xml::Prefixed& w, pugi::xml_node run, faceAnswers& faces) {
  pugi::xml_node f = xml::ChildW(w, xml::ChildW(w, run, "rPr"), "rFonts");
  return f && (faces.symbol(xml::AttrW(w, f, "ascii")) || faces.symbol(xml::AttrW(w, f, "hAnsi")));
}

// Property names to strip from one run: at most both names of every group.
struct nameList {
  std::array<std::string_view, 2 * std::size(kRunGroups)> names{};
  size_t size = 0;
  void add(std::string_view n) { names[size++] = n; }
};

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
bool onlyLatinFaces(const xml::Prefixed& w, pugi::xml_node fonts) {
  if (fonts.first_child()) return false;
  const std::string_view prefix = w.prefix();
  for (pugi::xml_attribute a = fonts.first_attribute(); a; a = a.next_attribute()) {
    bool latin = false;
    for (std::string_view k : kLatinFaces) latin = latin || xml::NameIs(a.name(), prefix, k);
    if (!latin) return false;
  }
  return true;
}

// Removes the elements named by `names` from the run's properties (w:rFonts
// by its Latin faces), recorded as one tracked change; false when the run
// had none of them.
bool stripRun(Document& d, pugi::xml_node run, const nameList& names, const RedlineOptions& o) {
  wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  pugi::xml_node rPr = xml::ChildW(w, run, "rPr");
  if (!rPr) return false;
  std::array<pugi::xml_node, std::size(nameList{}.names)> found;
  size_t nfound = 0;
  for (size_t i = 0; i < names.size; ++i) {
    if (pugi::xml_node e = xml::ChildW(w, rPr, names.names[i])) found[nfound++] = e;
  }
  if (nfound == 0) return false;
  // What goes whole moves into the record's before-image; only a w:rFonts
  // that keeps another script's faces is copied there and then thinned.
  std::array<pugi::xml_node, std::size(nameList{}.names)> gone, thinned;
  size_t ngone = 0, nthinned = 0;
  for (size_t i = 0; i < nfound; ++i) {
    const pugi::xml_node e = found[i];
    if (xml::IsW(w, e, "rFonts") && !onlyLatinFaces(w, e)) {
      thinned[nthinned++] = e;
    } else {
      gone[ngone++] = e;
    }
  }
  appendPropertyChangeTaking(d, rPr, "rPrChange", o, std::span<const pugi::xml_node>(gone.data(), ngone));
  for (size_t i = 0; i < nthinned; ++i) dropLatinFaces(wd, thinned[i]);
  return true;
}

// Removes hand layout from paragraph `p` when its pending paragraph change
// is the stamp author's own; the names removed, in table order.
std::vector<std::string_view> stripHandLayout(Document& d, const ParagraphXML& p, const RedlineOptions& o) {
  wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  std::vector<std::string_view> removed;
  pugi::xml_node pPr = w.child(p.el, "pPr");
  pugi::xml_node change = w.child(pPr, "pPrChange");
  if (!change || w.attr(change, "author") != o.Author) return removed;
  for (std::string_view name : kHandLayout) {
    bool any = false;
    while (pugi::xml_node e = w.child(pPr, name)) {
      wd.doc().Remove(e);
      any = true;
    }
    if (any) removed.push_back(name);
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
  std::vector<FurnitureStrip> out;
  faceAnswers faces;
  std::vector<pugi::xml_node> visible, runs;
  std::vector<runFacts> facts;
  std::vector<runFrame> stack;
  for (int64_t pid : distinctPids(d, pids)) {
    const ParagraphXML& p = d.BodyParagraphs()[size_t(pid)];
    FurnitureStrip s;
    s.Pid = pid;
    for (std::string_view name : stripHandLayout(d, p, o)) s.Properties.push_back("paragraph " + std::string(name));

    visibleRuns(p, visible, stack);
    runs.clear();
    facts.clear();
    for (pugi::xml_node r : visible) {
      runFacts f = factsOf(w, r);
      if (foreignChange(w, f, o.Author)) {
        ++s.Skipped;
      } else {
        runs.push_back(r);
        facts.push_back(f);
      }
    }
    if (!runs.empty()) {
      bool monospaced = false;
      unsigned all = ~0u;
      for (const runFacts& f : facts) {
        if (!monospaced) monospaced = faces.runMonospace(w, f.fonts);
        all &= f.carried;
      }
      std::vector<const runGroup*> groups;
      for (size_t g = 0; g < std::size(kRunGroups); ++g) {
        if (kRunGroups[g].names[0] == "rFonts" && monospaced) continue;
        if (all & (1u << g)) groups.push_back(&kRunGroups[g]);
      }
      if (!groups.empty()) {
        for (pugi::xml_node r : runs) {
          nameList names;
          const bool symbol = runIsSymbol(w, r, faces);
          for (const runGroup* g : groups) {
            for (std::string_view n : g->names) {
              if (!n.empty() && !(n == "rFonts" && symbol)) names.add(n);
            }
          }
          if (stripRun(d, r, names, o)) ++s.Runs;
        }
        if (s.Runs > 0) {
          for (const runGroup* g : groups) s.Properties.push_back("run " + std::string(g->names[0]));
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
    pugi::xml_node run;
    size_t face;
    size_t size;  // kNone when the run has no w:sz
    bool foreign;
  };
  constexpr size_t kNone = size_t(-1);
  std::vector<target> targets;
  std::map<std::string, size_t, std::less<>> faceIndex;  // in name order, as the dominant face is chosen
  std::vector<int64_t> faceCount;
  std::vector<std::pair<std::string, int64_t>> sizes;  // in order first met
  faceAnswers answers;
  std::vector<pugi::xml_node> visible;
  std::vector<runFrame> stack;
  for (int64_t pid : distinctPids(d, pids)) {
    visibleRuns(d.BodyParagraphs()[size_t(pid)], visible, stack);
    for (pugi::xml_node r : visible) {
      const runFacts f = factsOf(w, r);
      pugi::xml_node fonts = f.fonts;
      if (!fonts) continue;
      const std::string_view face = xml::AttrW(w, fonts, "ascii");
      if (face.empty()) continue;
      if (answers.monospace(face) || answers.symbol(face)) continue;
      auto it = faceIndex.find(face);
      if (it == faceIndex.end()) {
        it = faceIndex.emplace(std::string(face), faceCount.size()).first;
        faceCount.push_back(0);
      }
      ++faceCount[it->second];
      target t{r, it->second, kNone, foreignChange(w, f, o.Author)};
      if (pugi::xml_node sz = f.size) {
        const std::string_view val = xml::AttrW(w, sz, "val");
        size_t k = 0;
        while (k < sizes.size() && sizes[k].first != val) ++k;
        if (k == sizes.size()) sizes.emplace_back(std::string(val), 0);
        ++sizes[k].second;
        t.size = k;
      }
      targets.push_back(t);
    }
  }
  if (targets.empty()) return std::nullopt;
  size_t dominant = kNone;
  std::string dominantFace;
  int64_t best = 0;
  for (const auto& [face, k] : faceIndex) {
    if (faceCount[k] > best) {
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
  for (const target& t : targets) {
    if (t.face != dominant) continue;
    if (t.foreign) {
      ++out.Skipped;
      continue;
    }
    nameList names;
    names.add("rFonts");
    if (t.size != kNone && t.size == size && !sizes[size].first.empty()) {
      names.add("sz");
      names.add("szCs");
    }
    if (stripRun(d, t.run, names, o)) ++out.Runs;
  }
  if (out.Runs == 0) return std::nullopt;
  return out;
}

int64_t StripParagraphHand(Document& d, const std::vector<int64_t>& pids, RedlineOptions o) {
  o = withDefaults(std::move(o));
  int64_t count = 0;
  for (int64_t pid : distinctPids(d, pids)) {
    if (!stripHandLayout(d, d.BodyParagraphs()[size_t(pid)], o).empty()) ++count;
  }
  return count;
}

}  // namespace docx
