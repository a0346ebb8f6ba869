#include "docx/redline.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <map>
#include <sstream>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/document.h"
#include "docx/hunks.h"
#include "docx/internal/document.h"
#include "docx/internal/vocabulary.h"
#include "docx/internal/textmap.h"

namespace docx {

namespace {

bool isTextChild(pugi::xml_node c) {
  std::string_view l = xml::LocalName(c);
  return l == "t" || l == "delText";
}

// A stretch [from, to) of raw characters whose runs share one parent.
struct segment {
  pugi::xml_node container;
  int64_t from = 0;
  int64_t to = 0;
};

std::vector<segment> containerSegments(const std::vector<runeRef>& raw, int64_t from, int64_t to) {
  std::vector<segment> out;
  for (int64_t i = from; i < to; ++i) {
    if (out.empty() || out.back().container != raw[i].container) {
      out.push_back({raw[i].container, i, i + 1});
    } else {
      out.back().to = i + 1;
    }
  }
  return out;
}

std::vector<pugi::xml_node> distinctRuns(const std::vector<runeRef>& raw, int64_t a, int64_t b) {
  std::vector<pugi::xml_node> out;
  for (int64_t i = a; i < b; ++i) {
    if (out.empty() || out.back() != raw[i].run) out.push_back(raw[i].run);
  }
  return out;
}

// Which of a run's children that make no character of the view (a note
// reference, a field character, a symbol, a hyphen, a page-break mark) go
// into a rebuilt run.
enum class extras { none, before, after };

// The pieces of `run` among raw[lo, hi), in the run's child order, with
// the run's children that make no character: with extras::before those
// standing in front of every character of the run at or after `cut`, with
// extras::after all the others. Such children must not be dropped with
// the run they lived in: losing a note reference or half a field would
// change the document beyond the edit.
std::vector<charPiece> runPieces(const std::vector<runeRef>& raw, int64_t lo, int64_t hi, pugi::xml_node run,
                                 extras which, int64_t cut, std::string_view prefix) {
  std::vector<charPiece> out;
  if (which == extras::none) {
    std::vector<runeRef> chars(raw.begin() + lo, raw.begin() + hi);
    return piecesFor(chars, run);
  }
  // Raw positions of this run's characters, per producing child.
  std::map<pugi::xml_node_struct*, std::vector<int64_t>> byChild;
  for (int64_t i = 0; i < int64_t(raw.size()); ++i) {
    if (raw[i].run == run) byChild[raw[i].child.internal_object()].push_back(i);
  }
  int64_t lastSeen = -1;
  for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    auto it = byChild.find(c.internal_object());
    if (it == byChild.end()) {
      if (xml::Is(c, prefix, "rPr")) continue;
      const bool front = lastSeen < cut;
      if ((which == extras::before) == front) out.push_back({"", c});
      continue;
    }
    bool open = false;  // the last piece is a text piece of this child
    for (int64_t i : it->second) {
      lastSeen = std::max(lastSeen, i);
      if (i < lo || i >= hi) {
        open = false;
        continue;
      }
      if (isTextChild(c)) {
        if (!open) out.push_back({"", {}});
        base::utf8::Append(out.back().text, raw[i].ch);
        open = true;
      } else {
        out.push_back({"", c});
      }
    }
  }
  return out;
}

// The runs that carry `repl`: plain text formatted like the first
// replaced character's run, and words of the old text that stood in a
// differently formatted run keep that run's formatting.
std::vector<pugi::xml_node> insertionRuns(Document& d, const std::vector<runeRef>& raw, int64_t from, int64_t to,
                                          const std::string& repl) {
  pugi::xml_node first = raw[from].run;
  const std::string base = formattingKey(first);
  struct fragment {
    std::string text;
    pugi::xml_node run;
  };
  std::vector<fragment> frags;
  for (int64_t i = from; i < to;) {
    pugi::xml_node run = raw[i].run;
    std::u32string group;
    int64_t j = i;
    for (; j < to && raw[j].run == run; ++j) group.push_back(raw[j].ch);
    i = j;
    if (formattingKey(run) == base) continue;
    size_t s = 0, e = group.size();
    while (s < e && base::unicode::IsSpace(group[s])) ++s;
    while (e > s && base::unicode::IsSpace(group[e - 1])) --e;
    if (s < e) frags.push_back({base::utf8::Encode(group.substr(s, e - s)), run});
  }
  std::vector<pugi::xml_node> out;
  auto emit = [&](pugi::xml_node src, std::string text) { out.push_back(buildRun(d, src, {{std::move(text), {}}}, false)); };
  size_t cursor = 0;
  for (const fragment& f : frags) {
    size_t at = repl.find(f.text, cursor);
    if (at == std::string::npos) continue;
    if (at > cursor) emit(first, repl.substr(cursor, at - cursor));
    emit(f.run, f.text);
    cursor = at + f.text.size();
  }
  if (cursor < repl.size() || out.empty()) emit(first, repl.substr(cursor));
  return out;
}

// A copy of insertion `c` for the split of an existing insertion: its name
// and attributes, w:id left out and a fresh one added last.
pugi::xml_node copyInsertion(Document& d, pugi::xml_node c) {
  wordDocument& wd = wdoc(d);
  const std::string idName = wd.w().name("id");
  pugi::xml_node n = newElement(wd.doc(), wd.w().name(xml::LocalName(c)));
  for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
    if (idName == a.name()) continue;
    n.append_attribute(a.name()) = a.value();
  }
  n.append_attribute(idName.c_str()) = wd.nextRevisionID().c_str();
  return n;
}

base::Error attachedErr() { return base::Error::New("a run in this paragraph is no longer attached to the document"); }

// Writes one segment [a, b) of a span whose raw range is [from, to).
base::Error spliceSegment(Document& d, const RedlineOptions& o, const std::vector<runeRef>& raw, const segment& seg,
                          int64_t from, int64_t to, pugi::xml_node ins) {
  xml::Tree& tree = wdoc(d).doc();
  const std::string& prefix = wdoc(d).wPrefix();
  const int64_t n = int64_t(raw.size());
  std::vector<pugi::xml_node> runs = distinctRuns(raw, seg.from, seg.to);
  if (runs.empty()) return base::Errorf("segment %d..%d has no runs", seg.from, seg.to);
  pugi::xml_node firstRun = runs.front(), lastRun = runs.back();
  if (!firstRun.parent()) return attachedErr();

  // The first run's text in front of the span and the last run's behind
  // it, each with the run's other children on its side of the span.
  std::vector<charPiece> before, after;
  if (seg.from == from) before = runPieces(raw, 0, from, firstRun, extras::before, from, prefix);
  // Only a run that also holds the span's start has children in front of
  // the span; every other child of the last run goes behind it.
  if (seg.to == to) {
    const int64_t cut = (seg.from == from && lastRun == firstRun) ? from : -1;
    after = runPieces(raw, to, n, lastRun, extras::after, cut, prefix);
  }

  pugi::xml_node del = revisionElement(d, "del", o);
  std::vector<pugi::xml_node> kept;  // runs holding only the other children of runs that go
  for (pugi::xml_node r : runs) {
    std::vector<charPiece> pieces = runPieces(raw, seg.from, seg.to, r, extras::none, 0, prefix);
    if (!pieces.empty()) del.append_move(buildRun(d, r, pieces, true));
    const bool hasAfterRun = seg.to == to && r == lastRun;
    if (hasAfterRun) continue;  // its other children are in `after`
    const int64_t cut = (seg.from == from && r == firstRun) ? from : -1;
    std::vector<charPiece> rest = runPieces(raw, 0, 0, r, extras::after, cut, prefix);
    if (!rest.empty()) kept.push_back(buildRun(d, r, rest, false));
  }

  // The run's parent now, not the one the map saw: writing a later segment
  // may have split an insertion that this segment's runs stood in, moving
  // them into its head copy.
  pugi::xml_node c = firstRun.parent();
  if (wdoc(d).w().is(c, "ins") || wdoc(d).w().is(c, "moveTo")) {
    pugi::xml_node parent = c.parent();
    if (!parent) return base::Error::New("an insertion in this paragraph is no longer attached to the document");
    std::vector<pugi::xml_node> kids;
    for (pugi::xml_node k = c.first_child(); k; k = k.next_sibling()) {
      if (k.type() == pugi::node_element) kids.push_back(k);
    }
    auto pos = [&](pugi::xml_node r) { return std::find(kids.begin(), kids.end(), r) - kids.begin(); };
    const int64_t ni = pos(firstRun), ci = pos(lastRun);
    if (ni >= int64_t(kids.size()) || ci >= int64_t(kids.size()) || ni > ci) return attachedErr();
    std::vector<pugi::xml_node> place;
    if (ni > 0 || !before.empty()) {
      pugi::xml_node head = copyInsertion(d, c);
      for (int64_t i = 0; i < ni; ++i) head.append_move(kids[i]);
      if (!before.empty()) head.append_move(buildRun(d, firstRun, before, false));
      place.push_back(head);
    }
    if (ins) place.push_back(ins);
    pugi::xml_node middle = copyInsertion(d, c);
    bool delPlaced = false;
    for (int64_t i = ni; i <= ci; ++i) {
      if (std::find(runs.begin(), runs.end(), kids[i]) != runs.end()) {
        if (!delPlaced) {
          middle.append_move(del);
          for (pugi::xml_node k : kept) middle.append_move(k);
          delPlaced = true;
        }
        tree.Remove(kids[i]);
      } else {
        middle.append_move(kids[i]);
      }
    }
    place.push_back(middle);
    if (ci + 1 < int64_t(kids.size()) || !after.empty()) {
      pugi::xml_node tail = copyInsertion(d, c);
      if (!after.empty()) tail.append_move(buildRun(d, lastRun, after, false));
      for (size_t i = ci + 1; i < kids.size(); ++i) tail.append_move(kids[i]);
      place.push_back(tail);
    }
    for (pugi::xml_node p : place) parent.insert_move_before(p, c);
    tree.Remove(c);
    return base::Error();
  }

  std::vector<pugi::xml_node> place;
  if (!before.empty()) place.push_back(buildRun(d, firstRun, before, false));
  if (ins) place.push_back(ins);
  place.push_back(del);
  for (pugi::xml_node k : kept) place.push_back(k);
  if (!after.empty()) place.push_back(buildRun(d, lastRun, after, false));
  pugi::xml_node at = firstRun.parent();
  for (pugi::xml_node p : place) at.insert_move_before(p, firstRun);
  for (pugi::xml_node r : runs) tree.Remove(r);
  return base::Error();
}

}  // namespace

RedlineOptions withDefaults(RedlineOptions o) {
  if (o.Author.empty()) o.Author = std::string(kDefaultAuthor);
  if (o.Date == std::chrono::system_clock::time_point{}) {
    o.Date = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  }
  return o;
}

std::string formatRevisionDate(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto secs = floor<seconds>(t);
  const auto days = floor<std::chrono::days>(secs);
  const year_month_day ymd{days};
  const int64_t sod = (secs - days).count();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), int(sod / 3600), int(sod / 60 % 60), int(sod % 60));
  return buf;
}

pugi::xml_node newElement(xml::Tree& tree, std::string_view qualified) {
  pugi::xml_node n = tree.Top().append_child(std::string(qualified).c_str());
  tree.Remove(n);
  return n;
}

pugi::xml_node revisionElement(Document& d, std::string_view tag, const RedlineOptions& o, xml::Tree* tree) {
  wordDocument& wd = wdoc(d);
  pugi::xml_node n = newElement(tree ? *tree : wd.doc(), wd.w().name(tag));
  n.append_attribute(wd.w().name("id").c_str()) = wd.nextRevisionID().c_str();
  n.append_attribute(wd.w().name("author").c_str()) = o.Author.c_str();
  n.append_attribute(wd.w().name("date").c_str()) = formatRevisionDate(o.Date).c_str();
  return n;
}

std::vector<charPiece> piecesFor(const std::vector<runeRef>& chars, pugi::xml_node run) {
  std::vector<charPiece> out;
  pugi::xml_node textChild;  // the w:t or w:delText of the open text piece
  for (const runeRef& r : chars) {
    if (r.run != run) continue;
    if (isTextChild(r.child)) {
      if (textChild != r.child) out.push_back({"", {}});
      base::utf8::Append(out.back().text, r.ch);
      textChild = r.child;
    } else {
      out.push_back({"", r.child});
      textChild = pugi::xml_node();
    }
  }
  return out;
}

pugi::xml_node buildRun(Document& d, pugi::xml_node src, const std::vector<charPiece>& pieces, bool forDeletion) {
  wordDocument& wd = wdoc(d);
  pugi::xml_node r = newElement(wd.doc(), wd.w().name("r"));
  if (pugi::xml_node rpr = wd.w().child(src, "rPr")) r.append_copy(rpr);
  const std::string tName = wd.w().name(forDeletion ? "delText" : "t");
  for (const charPiece& p : pieces) {
    if (p.child) {
      r.append_copy(p.child);
      continue;
    }
    pugi::xml_node t = r.append_child(tName.c_str());
    t.append_attribute("xml:space") = "preserve";
    t.append_child(pugi::node_pcdata).set_value(p.text.c_str());
  }
  return r;
}

std::string formattingKey(pugi::xml_node run) {
  pugi::xml_node rpr;
  for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && xml::LocalName(c) == "rPr") {
      rpr = c;
      break;
    }
  }
  if (!rpr) return "";
  std::ostringstream s;
  rpr.print(s, "\t", pugi::format_raw);
  return s.str();
}

base::Error splice(const ParagraphXML& p, const RedlineOptions& o, const LocatedEdit& e) {
  Document& d = *p.doc;
  textMap m = buildTextMap(p);
  std::optional<Span> r = m.rawRange(e.Span);
  if (!r) return base::Errorf("span %v does not fall inside this paragraph's text", SpanText(e.Span));
  const int64_t from = r->Start, to = r->End;
  if (to > int64_t(m.raw.size())) return base::Errorf("span %v runs past the end of this paragraph", SpanText(e.Span));
  if (from >= to) return base::Errorf("span %v maps to no text nodes", SpanText(e.Span));
  for (int64_t i = from; i < to; ++i) {
    if (!wdoc(d).w().is(m.raw[i].run, "r")) {
      return base::Errorf("span %v covers an equation, which is not edited as a tracked change", SpanText(e.Span));
    }
  }
  std::vector<segment> segs = containerSegments(m.raw, from, to);
  pugi::xml_node ins;
  if (!e.Replace.empty()) {
    ins = revisionElement(d, "ins", o);
    for (pugi::xml_node run : insertionRuns(d, m.raw, from, to, e.Replace)) ins.append_move(run);
  }
  for (size_t i = segs.size(); i-- > 0;) {
    if (base::Error err = spliceSegment(d, o, m.raw, segs[i], from, to, i == 0 ? ins : pugi::xml_node())) return err;
  }
  return base::Error();
}

base::Error ApplyEdits(Document& d, const std::vector<LocatedEdit>& edits, RedlineOptions o) {
  if (edits.empty()) return base::Error();
  if (d.HasStructuralRevisions()) return base::Error::New(std::string(kStructuralRevisionsMessage));
  o = withDefaults(std::move(o));
  const std::vector<ParagraphXML>& paras = d.BodyParagraphs();
  std::map<int64_t, std::vector<const LocatedEdit*>> byPid;
  for (const LocatedEdit& e : edits) {
    if (e.ParaIndex < 0 || e.ParaIndex >= int64_t(paras.size())) {
      return base::Errorf("edit names paragraph %d, which this document does not have", e.ParaIndex);
    }
    byPid[e.ParaIndex].push_back(&e);
  }
  for (const auto& [pid, list] : byPid) {
    const ParagraphXML& p = paras[pid];
    const std::string text = p.Text();
    std::vector<LocatedEdit> hunks;
    for (const LocatedEdit* e : list) {
      for (LocatedEdit& h : decomposeEdit(text, *e)) hunks.push_back(std::move(h));
    }
    std::stable_sort(hunks.begin(), hunks.end(),
                     [](const LocatedEdit& a, const LocatedEdit& b) { return a.Span.Start > b.Span.Start; });
    for (const LocatedEdit& h : hunks) {
      if (base::Error err = splice(p, o, h)) return base::Errorf("paragraph %d: %w", pid, err);
    }
  }
  return base::Error();
}

}  // namespace docx
