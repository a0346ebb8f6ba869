#include "docx/strip.h"

#include <map>
#include <set>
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
  std::set<int64_t> seen;
  const int64_t n = int64_t(d.BodyParagraphs().size());
  for (int64_t pid : pids) {
    if (pid >= 0 && pid < n && seen.insert(pid).second) out.push_back(pid);
  }
  return out;
}

bool hasVisibleText(const xml::Prefixed& w, pugi::xml_node run) {
  for (pugi::xml_node t = run.first_child(); t; t = t.next_sibling()) {
    if (!w.is(t, "t")) continue;
    pugi::xml_node c = t.first_child();
    if (c && (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) && *c.value()) return true;
  }
  return false;
}

// The paragraph's runs that show text, in order, each once: the runs the
// text map reads (not deleted, not in a nested paragraph or an equation,
// not inside another run) that hold a w:t with text. Walked directly, as
// building the whole text map per paragraph is what made the strips slow.
std::vector<pugi::xml_node> visibleRuns(const ParagraphXML& p) {
  const xml::Prefixed& w = wdoc(*p.doc).w();
  const std::string_view prefix = w.prefix();
  std::vector<pugi::xml_node> out;
  if (!p.el) return out;
  struct frame {
    pugi::xml_node next;
    bool deleted;
  };
  std::vector<frame> stack;
  stack.push_back({p.el.first_child(), false});
  while (!stack.empty()) {
    frame& f = stack.back();
    const pugi::xml_node n = f.next;
    if (!n) {
      stack.pop_back();
      continue;
    }
    f.next = n.next_sibling();
    if (n.type() != pugi::node_element) continue;
    const bool deleted = f.deleted;
    const xml::Local local = xml::LocalUnder(n.name(), prefix);
    if (!local.null()) {
      if (local == "p") continue;
      if (local == "r") {
        if (!deleted && hasVisibleText(w, n)) out.push_back(n);
        continue;
      }
      if (local == "del" || local == "moveFrom") {
        stack.push_back({n.first_child(), true});
        continue;
      }
    }
    const xml::Local any = xml::AnyLocal(n.name());
    if (any == "oMath" || any == "oMathPara") continue;
    stack.push_back({n.first_child(), deleted});
  }
  return out;
}

bool offValue(std::string_view v) { return v == "0" || v == "off" || v == "auto" || v == "none" || v == "false"; }

bool runCarries(const xml::Prefixed& w, pugi::xml_node run, std::string_view name) {
  pugi::xml_node e = w.child(w.child(run, "rPr"), name);
  if (!e || offValue(w.attr(e, "val"))) return false;
  if (name == "shd") {
    std::string_view fill = w.attr(e, "fill");
    return !fill.empty() && fill != "auto" && fill != "FFFFFF";
  }
  if (name == "rFonts") {
    for (std::string_view k : kLatinFaces) {
      if (!w.attr(e, k).empty()) return true;
    }
    return false;
  }
  return true;
}

std::string facesOf(const xml::Prefixed& w, pugi::xml_node run) {
  pugi::xml_node f = w.child(w.child(run, "rPr"), "rFonts");
  std::string faces(w.attr(f, "ascii"));
  faces += ' ';
  faces += w.attr(f, "hAnsi");
  return faces;
}

bool runIsSymbol(const xml::Prefixed& w, pugi::xml_node run) {
  pugi::xml_node f = w.child(w.child(run, "rPr"), "rFonts");
  return f && (isSymbolFont(w.attr(f, "ascii")) || isSymbolFont(w.attr(f, "hAnsi")));
}

// Takes the Latin faces off `fonts`, and the element with them when nothing
// else is left on it.
void dropLatinFaces(wordDocument& wd, pugi::xml_node fonts) {
  const xml::Prefixed& w = wd.w();
  for (std::string_view k : kLatinFaces) fonts.remove_attribute(w.name(k).c_str());
  if (!fonts.first_attribute() && !fonts.first_child()) wd.doc().Remove(fonts);
}

// Removes the elements named by `names` from the run's properties (w:rFonts
// by its Latin faces), recorded as one tracked change; false when the run
// had none of them.
bool stripRun(Document& d, pugi::xml_node run, const std::vector<std::string_view>& names, const RedlineOptions& o) {
  wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  pugi::xml_node rPr = w.child(run, "rPr");
  if (!rPr) return false;
  std::vector<pugi::xml_node> found;
  for (std::string_view n : names) {
    if (pugi::xml_node e = w.child(rPr, n)) found.push_back(e);
  }
  if (found.empty()) return false;
  pugi::xml_node change = beginPropertyChange(d, rPr, "rPrChange", o);
  for (pugi::xml_node e : found) {
    if (w.is(e, "rFonts")) {
      dropLatinFaces(wd, e);
    } else {
      wd.doc().Remove(e);
    }
  }
  rPr.append_move(change);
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
  // Runs mostly repeat their faces, and the monospace test lower-cases and
  // allocates: the last answer is kept.
  std::string lastFaces = std::string(1, '\0');
  bool lastMono = false;
  for (int64_t pid : distinctPids(d, pids)) {
    const ParagraphXML& p = d.BodyParagraphs()[size_t(pid)];
    FurnitureStrip s;
    s.Pid = pid;
    for (std::string_view name : stripHandLayout(d, p, o)) s.Properties.push_back("paragraph " + std::string(name));

    std::vector<pugi::xml_node> runs;
    for (pugi::xml_node r : visibleRuns(p)) {
      if (foreignRecord(w, w.child(r, "rPr"), "rPrChange", o.Author)) {
        ++s.Skipped;
      } else {
        runs.push_back(r);
      }
    }
    if (!runs.empty()) {
      bool monospaced = false;
      for (pugi::xml_node r : runs) {
        if (monospaced) break;
        std::string faces = facesOf(w, r);
        if (faces != lastFaces) {
          lastFaces = std::move(faces);
          lastMono = isMonospaceFont(lastFaces);
        }
        monospaced = lastMono;
      }
      std::vector<const runGroup*> groups;
      for (const runGroup& g : kRunGroups) {
        if (g.names[0] == "rFonts" && monospaced) continue;
        bool all = true;
        for (pugi::xml_node r : runs) all = all && runCarries(w, r, g.names[0]);
        if (all) groups.push_back(&g);
      }
      if (!groups.empty()) {
        for (pugi::xml_node r : runs) {
          std::vector<std::string_view> names;
          const bool symbol = runIsSymbol(w, r);
          for (const runGroup* g : groups) {
            for (std::string_view n : g->names) {
              if (!n.empty() && !(n == "rFonts" && symbol)) names.push_back(n);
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
  struct target {
    pugi::xml_node run;
    std::string face, size;
    bool foreign;
  };
  std::vector<target> targets;
  std::map<std::string, int64_t> faces;
  std::vector<std::pair<std::string, int64_t>> sizes;  // in order first met
  std::string lastFace;
  bool lastSkipped = false;
  for (int64_t pid : distinctPids(d, pids)) {
    for (pugi::xml_node r : visibleRuns(d.BodyParagraphs()[size_t(pid)])) {
      pugi::xml_node rPr = w.child(r, "rPr");
      pugi::xml_node fonts = w.child(rPr, "rFonts");
      if (!fonts) continue;
      std::string face(w.attr(fonts, "ascii"));
      if (face.empty()) continue;
      // Runs mostly repeat one face; both tests lower-case and allocate.
      if (face != lastFace) {
        lastFace = face;
        lastSkipped = isMonospaceFont(face) || isSymbolFont(face);
      }
      if (lastSkipped) continue;
      target t{r, face, "", foreignRecord(w, rPr, "rPrChange", o.Author)};
      ++faces[face];
      if (pugi::xml_node sz = w.child(rPr, "sz")) {
        t.size = std::string(w.attr(sz, "val"));
        bool met = false;
        for (auto& [s, n] : sizes) {
          if (s == t.size) {
            ++n;
            met = true;
          }
        }
        if (!met) sizes.emplace_back(t.size, 1);
      }
      targets.push_back(std::move(t));
    }
  }
  if (targets.empty()) return std::nullopt;
  std::string dominant;
  int64_t best = 0;
  for (const auto& [face, n] : faces) {
    if (n > best) {
      best = n;
      dominant = face;
    }
  }
  if (best * 10 < int64_t(targets.size()) * 8) return std::nullopt;
  std::string size;
  int64_t sizeCount = 0;
  for (const auto& [s, n] : sizes) {
    if (n > sizeCount) {
      sizeCount = n;
      size = s;
    }
  }
  DominantFontStrip out{dominant, size, 0, 0};
  for (const target& t : targets) {
    if (t.face != dominant) continue;
    if (t.foreign) {
      ++out.Skipped;
      continue;
    }
    std::vector<std::string_view> names = {"rFonts"};
    if (!t.size.empty() && t.size == size) {
      names.push_back("sz");
      names.push_back("szCs");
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
