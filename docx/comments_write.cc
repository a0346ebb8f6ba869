// Writing comments: the comments part, its declarations and the anchors.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/comments.h"
#include "docx/document.h"
#include "docx/internal/shadow.h"
#include "docx/internal/document.h"
#include "docx/internal/vocabulary.h"
#include "docx/internal/comments.h"
#include "docx/internal/package.h"
#include "docx/internal/textmap.h"

namespace docx {

namespace {

constexpr std::string_view kCommentsPart = "word/comments.xml";
constexpr std::string_view kContentTypes = "[Content_Types].xml";
constexpr std::string_view kCommentsContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
constexpr std::string_view kCommentsRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";

}  // namespace

CommentOptions withDefaults(CommentOptions o) {
  if (o.Author.empty()) o.Author = std::string(kDefaultAuthor);
  if (o.Initials.empty()) o.Initials = initialsFor(o.Author);
  if (o.Date == std::chrono::system_clock::time_point{}) {
    o.Date = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  }
  return o;
}

std::string initialsFor(std::string_view author) {
  std::string out;
  bool inWord = false;
  for (char32_t r : base::utf8::Decode(author)) {
    if (base::unicode::IsSpace(r)) {
      inWord = false;
      continue;
    }
    if (inWord) continue;
    inWord = true;
    base::utf8::Append(out, r);
    if (out.size() >= 3) break;
  }
  if (out.empty()) return "?";
  return base::unicode::ToUpper(out);
}

base::Error ensureContentTypeOverride(Document& d) {
  auto tree = wdoc(d).editPart(kContentTypes);
  if (!tree.ok()) return tree.error();
  if (!*tree) {
    return base::Errorf("%s has no %s, so a comments part cannot be declared", d.SourcePath(), kContentTypes);
  }
  pugi::xml_node root = (*tree)->Root();
  // The part as the package holds it ("word/comments1.xml" where the
  // relationships say so); content type part names compare without regard
  // to case.
  const std::string partName = "/" + wdoc(d).partName(kCommentsPart);
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return out;
  };
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && xml::LocalName(c) == "Override" &&
        lower(xml::AnyAttr(c, "PartName")) == lower(partName)) {
      return base::Error();
    }
  }
  pugi::xml_node o = root.append_child("Override");
  o.append_attribute("PartName") = partName.c_str();
  o.append_attribute("ContentType") = std::string(kCommentsContentType).c_str();
  return base::Error();
}

base::Error ensureCommentsRelationship(Document& d) {
  // The relationship goes beside the main part, wherever the package keeps
  // it; the content type was settled before, with its own refusal.
  static constexpr partDeclaration kComments{"/word/comments.xml", kCommentsContentType, kCommentsRelType,
                                             "comments.xml"};
  return declarePart(d, kComments);
}

base::Result<commentsPart> commentsRoot(Document& d) {
  wordDocument& wd = wdoc(d);
  auto got = wd.editPart(kCommentsPart);
  if (!got.ok()) return got.error();
  xml::Tree* tree = *got;
  if (!tree) tree = &wd.newPart(std::string(kCommentsPart), "comments");
  if (base::Error err = ensureContentTypeOverride(d)) return err;
  if (base::Error err = ensureCommentsRelationship(d)) return err;
  commentsPart out;
  out.root = tree->Root();
  out.prefix = xml::MainPrefix(out.root);
  // A part that binds the main namespace only as its default one leaves
  // the fallback prefix undeclared; the comments written with it would
  // make the part unreadable, so declare it.
  const std::string decl = "xmlns:" + out.prefix;
  if (!out.root.attribute(decl.c_str())) {
    out.root.append_attribute(decl.c_str()) = std::string(xml::kMainNamespace).c_str();
  }
  for (pugi::xml_node c = out.root.first_child(); c; c = c.next_sibling()) {
    if (!xml::Is(c, out.prefix, "comment")) continue;
    const std::string idName = out.prefix + ":id";
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
      int64_t n = 0;
      if (idName == a.name() && parseDecimalID(a.value(), n)) wd.raiseRevSeq(n);
    }
  }
  return out;
}

void writeComment(pugi::xml_node root, std::string_view prefix, const std::string& id, std::string_view text,
                  std::string_view author, std::string_view initials, std::string_view date) {
  const std::string p = std::string(prefix) + ":";
  pugi::xml_node c = root.append_child((p + "comment").c_str());
  c.append_attribute((p + "id").c_str()) = id.c_str();
  c.append_attribute((p + "author").c_str()) = std::string(author).c_str();
  c.append_attribute((p + "date").c_str()) = std::string(date).c_str();
  c.append_attribute((p + "initials").c_str()) = std::string(initials).c_str();
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string line(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    pugi::xml_node t = c.append_child((p + "p").c_str()).append_child((p + "r").c_str()).append_child((p + "t").c_str());
    t.append_attribute("xml:space") = "preserve";
    t.append_child(pugi::node_pcdata).set_value(line.c_str());
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

pugi::xml_node markerElement(Document& d, std::string_view name, const std::string& id) {
  wordDocument& wd = wdoc(d);
  pugi::xml_node n = newElement(wd.doc(), wd.w().name(name));
  n.append_attribute(wd.w().name("id").c_str()) = id.c_str();
  return n;
}

namespace {

// Run children that only mark a place (Word writes a rendered page break
// into the run at every page break, and proofing marks wherever it likes):
// they hold no text and never keep a run from being cut.
bool isEmptyMarker(const xml::Prefixed& w, pugi::xml_node c) {
  return w.is(c, "lastRenderedPageBreak") || w.is(c, "proofErr") || w.is(c, "bookmarkStart") ||
         w.is(c, "bookmarkEnd") || w.is(c, "permStart") || w.is(c, "permEnd");
}

// Run children that stand whole in one of the two pieces of a cut run: a
// soft or non-breaking hyphen and a note reference (nothing in the view),
// a picture or an object (one character of it).
bool goesWhole(const xml::Prefixed& w, pugi::xml_node c) {
  return w.is(c, "softHyphen") || w.is(c, "noBreakHyphen") || w.is(c, "footnoteReference") ||
         w.is(c, "endnoteReference") || w.is(c, "drawing") || w.is(c, "pict") || w.is(c, "object");
}

std::string textOf(const std::vector<runeRef>& raw, int64_t a, int64_t b) {
  std::string out;
  for (int64_t i = a; i < b; ++i) base::utf8::Append(out, raw[size_t(i)].ch);
  return out;
}

}  // namespace

bool runSplittable(const ParagraphXML& p, pugi::xml_node run) {
  const xml::Prefixed& w = wdoc(*p.doc).w();
  if (!w.is(run, "r")) return false;
  for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (!(w.is(c, "rPr") || w.is(c, "t") || w.is(c, "tab") || w.is(c, "br") || w.is(c, "cr") || isEmptyMarker(w, c) ||
          goesWhole(w, c))) {
      return false;
    }
  }
  return true;
}

bool splitRunBefore(const ParagraphXML& p, int64_t a, const textMap& m, cutSide keep) {
  const int64_t n = int64_t(m.raw.size());
  if (a < 0 || a > n || (a == 0 && keep == cutSide::behind) || (a == n && keep == cutSide::front)) return false;
  // Inside a run; or, at a run's edge, the run on the side that keeps
  // what stands at the cut, for the children it holds beyond its text.
  const bool inside = a > 0 && a < n && m.raw[size_t(a)].run == m.raw[size_t(a - 1)].run;
  const pugi::xml_node run = inside || keep == cutSide::front ? m.raw[size_t(a)].run : m.raw[size_t(a - 1)].run;
  if (!runSplittable(p, run) || !run.parent()) return false;
  Document& d = *p.doc;
  const xml::Prefixed& w = wdoc(d).w();
  // The run's characters stand together in raw, in its child order.
  int64_t lo = keep == cutSide::behind ? a - 1 : a, hi = lo;
  while (lo > 0 && m.raw[size_t(lo - 1)].run == run) --lo;
  while (hi < n && m.raw[size_t(hi)].run == run) ++hi;
  // Each child goes to the piece its characters are in. A child that makes
  // no character goes with the characters around it; a note reference or
  // a hyphen that stands at the cut, to the side that keeps it, so that it
  // stays out of the span on the other side.
  std::vector<charPiece> head, tail;
  int64_t j = lo;  // the next character of the run
  for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || w.is(c, "rPr")) continue;
    if (j < hi && m.raw[size_t(j)].child == c) {
      int64_t g = j;
      while (g < hi && m.raw[size_t(g)].child == c) ++g;
      if (w.is(c, "t")) {
        if (j < a && a < g) {
          head.push_back({textOf(m.raw, j, a), {}});
          tail.push_back({textOf(m.raw, a, g), {}});
        } else {
          (j < a ? head : tail).push_back({textOf(m.raw, j, g), {}});
        }
      } else {
        (j < a ? head : tail).push_back({"", c});
      }
      j = g;
      continue;
    }
    // A place mark at the cut goes with the characters behind it.
    const bool atCut = j == a;
    const bool front = j < a || (atCut && keep == cutSide::front && goesWhole(w, c));
    (front ? head : tail).push_back({"", c});
  }
  if (head.empty() || tail.empty()) return false;
  // At a run's edge only a hyphen or note reference beyond the text is
  // worth a cut.
  if (!inside) {
    const std::vector<charPiece>& beyond = keep == cutSide::behind ? tail : head;
    if (!std::any_of(beyond.begin(), beyond.end(), [&](const charPiece& c) { return c.child && goesWhole(w, c.child); })) {
      return false;
    }
  }
  // Children are moved into the new runs, not copied: a picture may hold
  // a text box whose paragraphs the index points at.
  auto build = [&](const std::vector<charPiece>& pieces) {
    pugi::xml_node r = buildRun(d, run, {}, false);
    for (const charPiece& piece : pieces) {
      if (piece.child) {
        r.append_move(piece.child);
        continue;
      }
      pugi::xml_node t = r.append_child(w.name("t").c_str());
      t.append_attribute("xml:space") = "preserve";
      t.append_child(pugi::node_pcdata).set_value(piece.text.c_str());
    }
    return r;
  };
  pugi::xml_node parent = run.parent();
  parent.insert_move_before(build(head), run);
  parent.insert_move_before(build(tail), run);
  wdoc(d).doc().Remove(run);
  return true;
}

base::Error anchorComment(const ParagraphXML& p, const std::string& id, Span span) {
  Document& d = *p.doc;
  textMap m = buildTextMap(p);
  std::optional<Span> r = m.rawRange(span);
  if (!r) return base::Errorf("span %v does not fall inside this paragraph's text", SpanText(span));
  const int64_t a = r->Start, b = r->End;
  if (b > int64_t(m.raw.size())) return base::Errorf("span %v runs past the end of this paragraph", SpanText(span));
  if (splitRunBefore(p, a, m, cutSide::front)) m = buildTextMap(p);
  if (splitRunBefore(p, b, m, cutSide::behind)) m = buildTextMap(p);
  runeRef first = m.raw[a];
  runeRef last = m.raw[b - 1];
  // A range that takes in the whole base text of a ruby, at its start or
  // its end, is marked outside the ruby, beside the run that holds it:
  // marks inside the base would cut the ruby's text from its guide.
  const xml::Prefixed& w = wdoc(d).w();
  auto rubyRunOf = [&](const runeRef& r) -> pugi::xml_node {
    for (pugi::xml_node n = r.run.parent(); n && n != p.el; n = n.parent()) {
      if (!w.is(n, "rubyBase")) continue;
      const pugi::xml_node run = n.parent().parent();
      return w.is(n.parent(), "ruby") && w.is(run, "r") ? run : pugi::xml_node();
    }
    return {};
  };
  pugi::xml_node startBefore = first.run, startIn = first.container;
  if (pugi::xml_node ruby = rubyRunOf(first); ruby && (a == 0 || rubyRunOf(m.raw[a - 1]) != ruby)) {
    startBefore = ruby;
    startIn = ruby.parent();
  }
  pugi::xml_node endAfter = last.run, endIn = last.container;
  if (pugi::xml_node ruby = rubyRunOf(last); ruby && (b == int64_t(m.raw.size()) || rubyRunOf(m.raw[b]) != ruby)) {
    endAfter = ruby;
    endIn = ruby.parent();
  }
  startIn.insert_move_before(markerElement(d, "commentRangeStart", id), startBefore);
  pugi::xml_node end = endIn.insert_move_after(markerElement(d, "commentRangeEnd", id), endAfter);
  pugi::xml_node ref = newElement(wdoc(d).doc(), wdoc(d).w().name("r"));
  ref.append_move(markerElement(d, "commentReference", id));
  endIn.insert_move_after(ref, end);
  return base::Error();
}

base::Error ApplyComments(Document& d, const std::vector<LocatedComment>& named, CommentOptions o) {
  if (named.empty()) return base::Error();
  // A text box's fallback copy is anchored through the copy Word shows,
  // and the shadow then carries the same comment's markers.
  const bool shadows = hasShadows(d);
  const std::vector<LocatedComment> comments =
      shadows ? onShownCopies(d, named, [](LocatedComment& c) -> int64_t& { return c.ParaIndex; }) : named;
  if (d.HasStructuralRevisions()) return base::Error::New(std::string(kStructuralRevisionsMessage));
  o = withDefaults(std::move(o));
  auto part = commentsRoot(d);
  if (!part.ok()) return part.error();
  const std::string date = formatRevisionDate(o.Date);
  const std::vector<ParagraphXML>& paras = d.BodyParagraphs();
  for (const LocatedComment& c : comments) {
    if (c.ParaIndex < 0 || c.ParaIndex >= int64_t(paras.size())) {
      return base::Errorf("comment names paragraph %d, which this document does not have", c.ParaIndex);
    }
    if (xml::IsBlank(c.Text)) return base::Errorf("paragraph %d: a comment with no text says nothing", c.ParaIndex);
    const std::string id = wdoc(d).nextCommentID();
    if (base::Error err = anchorComment(paras[c.ParaIndex], id, c.Span)) {
      return base::Errorf("paragraph %d: %w", c.ParaIndex, err);
    }
    writeComment(part->root, part->prefix, id, c.Text, o.Author, o.Initials, date);
  }
  if (shadows) {
    std::vector<int64_t> pids;
    for (const LocatedComment& c : comments) pids.push_back(c.ParaIndex);
    syncShadows(d, pids);
  }
  return base::Error();
}

}  // namespace docx
