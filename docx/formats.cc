#include "docx/formats.h"

#include "docx/proporder.h"

#include "base/format.h"
#include "docx/comments.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "docx/internal/shadow.h"
#include "docx/internal/document.h"
#include "docx/internal/history.h"
#include "docx/internal/vocabulary.h"
#include "docx/internal/comments.h"
#include "docx/internal/textmap.h"

namespace docx {
namespace {

// A switch element that is present and not switched off.
bool isOn(const xml::Prefixed& w, pugi::xml_node e) { return e && !isOff(w.attr(e, "val")); }

// The runs of raw[a, b) in order, each once.
std::vector<pugi::xml_node> distinctRuns(const std::vector<runeRef>& raw, int64_t a, int64_t b) {
  std::vector<pugi::xml_node> out;
  for (int64_t i = a; i < b; ++i) {
    if (out.empty() || out.back() != raw[size_t(i)].run) out.push_back(raw[size_t(i)].run);
  }
  return out;
}

// Records a change of `rPr`: a stamped w:rPrChange holding the properties
// to give back on rejection (an earlier record's original, else a copy of
// them as they stand), to be appended once the caller has changed them.
// Returns the record unplaced.
pugi::xml_node beginChange(Document& d, pugi::xml_node rPr, const RedlineOptions& o) {
  return beginPropertyChange(d, rPr, "rPrChange", o);
}

// Whether `c` would alter a run whose properties are `rPr` (null for
// none).
bool wouldChange(const xml::Prefixed& w, pugi::xml_node rPr, const FormatChange& c) {
  if (!c.CodeStyle.empty()) {
    pugi::xml_node rStyle = w.child(rPr, "rStyle");
    return !(rStyle && w.attr(rStyle, "val") == c.CodeStyle);
  }
  if (c.AddItalic) return !isOn(w, w.child(rPr, "i"));
  for (pugi::xml_node e = rPr.first_child(); e; e = e.next_sibling()) {
    const bool boldish = w.is(e, "b") || w.is(e, "bCs");
    const bool italish = w.is(e, "i") || w.is(e, "iCs");
    if (((c.RemoveBold && boldish) || (c.RemoveItalic && italish)) && isOn(w, e)) return true;
  }
  return false;
}

// The first run of `runs` that `c` would alter but that carries another
// author's pending run-property change, as that change; none when there is
// no such run. A run holds one record: a new change would take the other
// author's over, and rejecting it would no longer give back what that
// author had.
std::optional<PendingChange> pendingOf(const xml::Prefixed& w, const std::vector<pugi::xml_node>& runs,
                                       const FormatChange& c, std::string_view author) {
  for (pugi::xml_node run : runs) {
    pugi::xml_node rPr = w.child(run, "rPr");
    if (!w.is(run, "r") || !foreignRecord(w, rPr, "rPrChange", author) || !wouldChange(w, rPr, c)) continue;
    pugi::xml_node record = w.child(rPr, "rPrChange");
    return PendingChange{std::string(w.attr(record, "author")), std::string(w.attr(record, "date")),
                         std::string(w.attr(record, "id"))};
  }
  return std::nullopt;
}

// Alters one run as `c` asks; returns whether it changed.
bool formatRun(Document& d, pugi::xml_node run, const RedlineOptions& o, const FormatChange& c) {
  const xml::Prefixed& w = wdoc(d).w();
  pugi::xml_node rPr = w.child(run, "rPr");
  // Another editor's pending change stays reviewable as it is.
  if (foreignRecord(w, rPr, "rPrChange", o.Author)) return false;
  if (!wouldChange(w, rPr, c)) return false;
  if (!rPr) rPr = run.prepend_child(w.name("rPr").c_str());
  if (!c.CodeStyle.empty()) {
    pugi::xml_node rStyle = w.child(rPr, "rStyle");
    pugi::xml_node change = beginChange(d, rPr, o);
    if (!rStyle) rStyle = rPr.prepend_child(w.name("rStyle").c_str());
    pugi::xml_attribute val = xml::FindAttr(rStyle, w.prefix(), "val");
    if (!val) val = rStyle.append_attribute(w.name("val").c_str());
    val.set_value(c.CodeStyle.c_str());
    rPr.append_move(change);
    return true;
  }
  if (c.AddItalic) {
    pugi::xml_node change = beginChange(d, rPr, o);
    for (const char* local : {"i", "iCs"}) {
      if (pugi::xml_node e = w.child(rPr, local)) {
        e.remove_attribute(w.name("val").c_str());
      } else {
        insertRunProperty(w, rPr, local);
      }
    }
    rPr.append_move(change);
    return true;
  }
  std::vector<pugi::xml_node> drop;
  for (pugi::xml_node e = rPr.first_child(); e; e = e.next_sibling()) {
    const bool boldish = w.is(e, "b") || w.is(e, "bCs");
    const bool italish = w.is(e, "i") || w.is(e, "iCs");
    if (((c.RemoveBold && boldish) || (c.RemoveItalic && italish)) && isOn(w, e)) drop.push_back(e);
  }
  pugi::xml_node change = beginChange(d, rPr, o);
  for (pugi::xml_node e : drop) wdoc(d).doc().Remove(e);
  rPr.append_move(change);
  return true;
}

}  // namespace

bool isOff(std::string_view val) { return val == "0" || val == "off" || val == "false"; }

base::Result<int64_t> removeFormatting(const ParagraphXML& p, const RedlineOptions& o, const FormatChange& c,
                                       std::optional<PendingChange>* pending) {
  textMap m = buildTextMap(p);
  auto range = m.rawRange(c.Span);
  if (!range) return base::Errorf("format change: span %v is outside paragraph %d", SpanText(c.Span), p.Index);
  const int64_t from = range->Start, to = range->End;
  // Another author's pending change on a run to alter stops the whole
  // change before anything is cut: half the text formatted would be no
  // better.
  if (auto other = pendingOf(wdoc(*p.doc).w(), distinctRuns(m.raw, from, to), c, o.Author)) {
    if (pending) *pending = std::move(other);
    return int64_t{0};
  }
  if (splitRunBefore(p, to, m, cutSide::behind)) m = buildTextMap(p);
  if (splitRunBefore(p, from, m, cutSide::front)) m = buildTextMap(p);
  Document& d = *p.doc;
  int64_t count = 0;
  for (pugi::xml_node run : distinctRuns(m.raw, from, to)) {
    // An equation stands for itself, not for a run: it has no run
    // properties to change.
    if (!wdoc(d).w().is(run, "r")) continue;
    if (formatRun(d, run, o, c)) ++count;
  }
  return count;
}

base::Error ApplyFormatChanges(Document& d, const std::vector<FormatChange>& changes, RedlineOptions o,
                               std::vector<int64_t>& counts, std::vector<std::optional<PendingChange>>* pending) {
  counts.clear();
  if (pending) pending->clear();
  o = withDefaults(std::move(o));
  const auto& paras = d.BodyParagraphs();
  for (const FormatChange& c : changes) {
    if (c.Pid < 0 || c.Pid >= int64_t(paras.size()))
      return base::Errorf("format change: no paragraph %d in this document", c.Pid);
  }
  counts.assign(changes.size(), 0);
  // A text box's fallback copy is formatted through the copy Word shows;
  // a change named on both copies is made once and counts for both.
  const bool shadows = hasShadows(d);
  const std::vector<FormatChange> shown =
      shadows ? onShownCopies(d, changes, [](FormatChange& c) -> int64_t& { return c.Pid; }) : changes;
  std::vector<int64_t> made(shown.size(), 0);
  std::vector<std::optional<PendingChange>> blocked(shown.size());
  auto countEach = [&] {
    if (pending) pending->assign(changes.size(), std::nullopt);
    for (size_t i = 0; i < changes.size(); ++i) {
      FormatChange c = changes[i];
      if (paras[size_t(c.Pid)].ShadowOf >= 0) c.Pid = paras[size_t(c.Pid)].ShadowOf;
      // Without shadows the lists stand index for index.
      const size_t at = shadows ? size_t(std::find(shown.begin(), shown.end(), c) - shown.begin()) : i;
      counts[i] = made[at];
      if (pending) (*pending)[i] = blocked[at];
    }
  };
  std::vector<int64_t> pids;
  for (size_t i = 0; i < shown.size(); ++i) {
    auto n = removeFormatting(paras[size_t(shown[i].Pid)], o, shown[i], pending ? &blocked[i] : nullptr);
    if (!n.ok()) {
      countEach();
      return n.error();
    }
    made[i] = *n;
    pids.push_back(shown[i].Pid);
  }
  countEach();
  if (shadows) syncShadows(d, pids);
  return {};
}

base::Result<bool> HasRunFormatting(Document& d, int64_t pid, bool bold, bool italic, Span span) {
  const auto& paras = d.BodyParagraphs();
  if (pid < 0 || pid >= int64_t(paras.size())) return base::Errorf("no paragraph %d in this document", pid);
  const ParagraphXML& p = paras[size_t(pid)];
  textMap m = buildTextMap(p);
  auto range = m.rawRange(span);
  if (!range) return base::Errorf("span %v is outside paragraph %d", SpanText(span), pid);
  const xml::Prefixed& w = wdoc(d).w();
  for (pugi::xml_node run : distinctRuns(m.raw, range->Start, range->End)) {
    pugi::xml_node rPr = w.child(run, "rPr");
    if (!rPr) continue;
    if (bold && (isOn(w, w.child(rPr, "b")) || isOn(w, w.child(rPr, "bCs")))) return true;
    if (italic && (isOn(w, w.child(rPr, "i")) || isOn(w, w.child(rPr, "iCs")))) return true;
  }
  return false;
}

}  // namespace docx
