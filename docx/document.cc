#include "docx/document.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <set>

#include "base/file.h"
#include "base/format.h"
#include "base/sha256.h"

namespace docx {
namespace {

constexpr const char* kMainPart = "word/document.xml";
constexpr int64_t kMaxID = std::numeric_limits<int64_t>::max();

// A name's local part in place, null when the name is not written with
// the prefix asked for. The whole-tree walks below test every element and
// attribute, so names are compared byte by byte where they lie, never
// measured or copied.
struct Local {
  const char* s = nullptr;

  template <size_t N>
  bool operator==(const char (&lit)[N]) const {
    if (!s) return false;
    for (size_t i = 0; i < N; ++i) {  // the literal's NUL included: a longer name differs there
      if (s[i] != lit[i]) return false;
    }
    return true;
  }
};

inline Local localUnder(const char* name, std::string_view prefix) {
  for (char c : prefix) {
    if (*name++ != c) return {};  // a shorter name stops at its NUL
  }
  if (*name != ':') return {};
  return {name + 1};
}

}  // namespace

std::string cleanName(std::string_view p) {
  if (p.empty()) return ".";
  const bool rooted = p[0] == '/';
  std::string out;
  out.reserve(p.size());
  size_t r = 0;
  size_t dotdot = 0;  // out[:dotdot] cannot be backtracked over
  if (rooted) {
    out.push_back('/');
    r = dotdot = 1;
  }
  const size_t n = p.size();
  while (r < n) {
    if (p[r] == '/') {
      ++r;
    } else if (p[r] == '.' && (r + 1 == n || p[r + 1] == '/')) {
      ++r;
    } else if (p[r] == '.' && p[r + 1] == '.' && (r + 2 == n || p[r + 2] == '/')) {
      r += 2;
      if (out.size() > dotdot) {
        size_t w = out.size() - 1;
        while (w > dotdot && out[w] != '/') --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out.push_back('/');
        out += "..";
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back('/');
      for (; r < n && p[r] != '/'; ++r) out.push_back(p[r]);
    }
  }
  if (out.empty()) return ".";
  return out;
}

base::Result<std::unique_ptr<Document>> Open(const std::string& path) {
  auto bytes = base::ReadFile(path);
  if (!bytes.ok()) return base::Errorf("reading %s: %w", path, bytes.error());
  return openBytes(std::move(bytes).value(), path);
}

base::Result<std::unique_ptr<Document>> openBytes(std::string bytes, const std::string& path) {
  std::unique_ptr<Document> d(new Document());
  d->bytes_ = std::move(bytes);
  const std::string_view archive = d->bytes_;
  auto dir = zip::ReadDirectory(archive);
  if (!dir.ok()) return base::Errorf("%s is not a readable .docx (zip): %w", path, dir.error());
  d->sha_ = base::Sha256Hex(archive);
  d->sourcePath_ = path;

  for (const zip::Entry& e : *dir) {
    if (e.header.IsDirectory()) continue;
    auto data = zip::Extract(archive, e);
    if (!data.ok()) return base::Errorf("reading %s from %s: %w", e.header.name, path, data.error());
    part p;
    p.name = cleanName(e.header.name);
    p.header = e.header;
    p.crc32 = e.crc32;
    p.data = std::move(data).value();
    p.raw = e.Raw(archive);
    if (p.name == kMainPart) d->docIndex_ = int64_t(d->parts_.size());
    d->parts_.push_back(std::move(p));
  }
  if (d->docIndex_ < 0) return base::Errorf("%s has no %s: not a Word document", path, kMainPart);

  if (auto err = d->parseDocument()) return err;
  d->afterParse();
  return d;
}

base::Error Document::parseDocument() {
  auto tree = xml::Parse(parts_[size_t(docIndex_)].data);
  if (!tree.ok()) return base::Errorf("parsing %s: %w", kMainPart, tree.error());
  doc_ = std::move(tree).value();
  pugi::xml_node root = doc_.Root();
  if (!root) return base::Errorf("%s has no root element", kMainPart);
  w_ = xml::Prefixed(xml::MainPrefix(root));
  body_ = w_.child(root, "body");
  if (!body_) return base::Errorf("%s has no w:body", kMainPart);
  return {};
}

namespace {

// An optional sign and then decimal digits, within 64 bits.
std::optional<int64_t> parseDecimal(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate negatively so INT64_MIN reads too.
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const int d = c - '0';
    if (v < (INT64_MIN + d) / 10) return std::nullopt;
    v = v * 10 - d;
  }
  if (!neg) {
    if (v == INT64_MIN) return std::nullopt;
    v = -v;
  }
  return v;
}

// Raises `top` to the numeric prefix:id attributes of `n`.
inline void noteIDs(pugi::xml_node n, std::string_view prefix, int64_t& top) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    if (localUnder(a.name(), prefix) != "id") continue;
    if (auto v = parseDecimal(a.value()); v && *v > top) top = *v;
  }
}

void noteIDsBelow(pugi::xml_node scope, std::string_view prefix, int64_t& top) {
  for (pugi::xml_node n = scope; n; n = xml::Next(n, scope)) noteIDs(n, prefix, top);
}

// The paragraph index of `body`'s subtree, appended to `out` (see
// Document::indexParagraphs); `each(element)` also sees every element of
// the subtree, so that Open can take the largest id in the same walk.
template <class Each>
void indexBody(Document* d, pugi::xml_node body, std::vector<ParagraphXML>& out, Each each) {
  const xml::Prefixed& w = d->w();
  const std::string_view prefix = w.prefix();
  // One frame per element whose children are being walked: the cell
  // context its children inherit (a CellRef when `inCell`) and the rows
  // and cells met so far among them (a row's number is 1 + its earlier
  // w:tr siblings). The context is kept as plain fields and frames are
  // filled in place: building each frame from a std::optional temporary
  // stalled the walk on every element.
  struct Frame {
    pugi::xml_node next;
    int64_t row = 0;
    int64_t col = 0;
    bool header = false;
    bool inCell = false;
    int64_t rows = 0;
    int64_t cells = 0;
  };
  std::vector<Frame> stack;
  stack.reserve(16);
  stack.emplace_back().next = body.first_child();
  while (!stack.empty()) {
    Frame& f = stack.back();
    const pugi::xml_node n = f.next;
    if (!n) {
      stack.pop_back();
      continue;
    }
    f.next = n.next_sibling();
    if (n.type() != pugi::node_element) continue;
    each(n);
    int64_t row = f.row, col = f.col;
    bool header = f.header, inCell = f.inCell;
    const Local local = localUnder(n.name(), prefix);
    if (local == "tbl") {
      inCell = false;
    } else if (local == "tr") {
      inCell = true;
      row = f.rows + 1;
      col = 0;
      header = f.rows == 0;
      ++f.rows;
    } else if (local == "tc") {
      if (f.inCell) col = f.cells + 1;
      ++f.cells;
    } else if (local == "p") {
      ParagraphXML& p = out.emplace_back();
      p.Index = int64_t(out.size() - 1);
      p.Style = w.attr(w.child(w.child(n, "pPr"), "pStyle"), "val");
      if (f.inCell && f.col > 0) p.Cell = CellRef{f.row, f.col, f.header};
      p.el = n;
      p.doc = d;
    }
    // Only elements with children need a frame. `f` may move when the
    // stack grows.
    if (pugi::xml_node first = n.first_child()) {
      Frame& c = stack.emplace_back();
      c.next = first;
      c.row = row;
      c.col = col;
      c.header = header;
      c.inCell = inCell;
    }
  }
}

}  // namespace

// What Open does once the main document part is parsed, in this order:
// the code styles (the text views consult them), the paragraph index, and
// the id counter, seeded past every id the document already uses
// (maxRevisionID() + 1). The index walk gathers the ids of the body's
// subtree on its way, sparing a second walk of the whole tree; the few
// elements outside it are searched apart.
void Document::afterParse() {
  collectCodeStyles();
  paras_.clear();
  // Room for the index up front: growing it by doubling copies it over
  // and over into fresh memory. A paragraph takes a few hundred bytes of
  // markup at the least, and capacity that is never written costs nothing.
  if (docIndex_ >= 0) paras_.reserve(parts_[size_t(docIndex_)].data.size() / 256 + 16);
  const std::string_view prefix = w_.prefix();
  int64_t top = 0;
  indexBody(this, body_, paras_, [&](pugi::xml_node n) { noteIDs(n, prefix, top); });
  const pugi::xml_node root = doc_.Root();
  noteIDs(root, prefix, top);
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (c == body_) {
      noteIDs(c, prefix, top);
    } else {
      noteIDsBelow(c, prefix, top);
    }
  }
  revSeq_ = top < kMaxID ? top + 1 : kMaxID;
}

void Document::indexParagraphs() {
  paras_.clear();
  if (body_) indexBody(this, body_, paras_, [](pugi::xml_node) {});
}

int64_t Document::maxRevisionID() const {
  int64_t top = 0;
  noteIDsBelow(doc_.Root(), w_.prefix(), top);
  return top;
}

void Document::collectCodeStyles() {
  codeIDs_.clear();
  const std::string* data = partData("word/styles.xml");
  if (!data) return;
  // A tree of its own: the sheet as stored, neither registered nor saved.
  auto tree = xml::Parse(*data);
  if (!tree.ok()) return;
  const pugi::xml_node root = tree->Root();
  if (!root) return;
  for (pugi::xml_node s = root.first_child(); s; s = s.next_sibling()) {
    if (!w_.is(s, "style")) continue;
    const std::string id(w_.attr(s, "styleId"));
    if (id.empty()) continue;
    if (IsCodeStyleName(id)) {
      codeIDs_.insert(id);
      continue;
    }
    std::string fonts;
    bool first = true;
    for (pugi::xml_node n = xml::Next(s, s); n; n = xml::Next(n, s)) {
      if (!w_.is(n, "rFonts")) continue;
      for (const char* key : {"ascii", "hAnsi"}) {
        if (!first) fonts += ' ';
        first = false;
        fonts += w_.attr(n, key);
      }
    }
    if (isMonospaceFont(fonts)) codeIDs_.insert(id);
  }
}

std::string Document::nextRevisionID() {
  // Saturates rather than overflow; no real document comes near.
  if (revSeq_ < kMaxID) ++revSeq_;
  return std::to_string(revSeq_);
}

std::string Document::nextCommentID() { return nextRevisionID(); }

void Document::raiseRevSeq(int64_t atLeast) {
  if (atLeast > revSeq_) revSeq_ = atLeast;
}

bool Document::HasRevisions() const {
  for (const ParagraphXML& p : paras_) {
    if (p.HasRevisions()) return true;
  }
  return false;
}

bool Document::HasStructuralRevisions() const {
  for (const ParagraphXML& p : paras_) {
    pugi::xml_node mark = w_.child(w_.child(p.el, "pPr"), "rPr");
    if (w_.child(mark, "ins") || w_.child(mark, "del")) return true;
  }
  const pugi::xml_node root = doc_.Root();
  const std::string_view prefix = w_.prefix();
  for (pugi::xml_node n = root; n; n = xml::Next(n, root)) {
    if (n.type() != pugi::node_element) continue;
    const Local local = localUnder(n.name(), prefix);
    if (local != "trPr" && local != "tcPr") continue;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
      if (w_.is(c, "ins") || w_.is(c, "del") || w_.is(c, "cellIns") || w_.is(c, "cellDel")) return true;
    }
  }
  return false;
}

base::Result<xml::Tree*> Document::editPart(std::string_view name) {
  // A second tree of the main part would be silently lost by Save.
  if (name == kMainPart) return &doc_;
  if (auto it = edited_.find(name); it != edited_.end()) return &it->second;
  const std::string* data = partData(name);
  if (!data) return static_cast<xml::Tree*>(nullptr);
  auto tree = xml::Parse(*data);
  if (!tree.ok()) return base::Errorf("parsing %s: %w", name, tree.error());
  if (!tree->Root()) return base::Errorf("%s has no root element", name);
  auto [it, inserted] = edited_.emplace(std::string(name), std::move(tree).value());
  return &it->second;
}

const std::string* Document::partData(std::string_view name) const {
  for (const part& p : parts_) {
    if (p.name == name) return &p.data;
  }
  return nullptr;
}

xml::Tree& Document::newPart(const std::string& name, std::string_view root_local) {
  xml::Tree tree = xml::NewPart(w_.name(root_local));
  tree.Root().append_attribute(("xmlns:" + w_.prefix()).c_str()) = std::string(xml::kMainNamespace).c_str();
  return addPart(name, std::move(tree));
}

xml::Tree& Document::addPart(const std::string& name, xml::Tree tree) {
  auto it = edited_.find(name);
  if (it != edited_.end()) {
    it->second = std::move(tree);
    return it->second;
  }
  return edited_.emplace(name, std::move(tree)).first->second;
}

base::Error Document::Save(const std::string& path) const {
  auto main = xml::Serialize(doc_);
  if (!main.ok()) return base::Errorf("serializing %s: %w", kMainPart, main.error());

  zip::Writer w;
  std::set<std::string_view> written;
  for (size_t i = 0; i < parts_.size(); ++i) {
    const part& p = parts_[i];
    zip::Header h = p.header;
    h.name = p.name;
    base::Error err;
    if (int64_t(i) == docIndex_) {
      err = w.Add(h, *main);
    } else if (auto it = edited_.find(p.name); it != edited_.end()) {
      auto data = xml::Serialize(it->second);
      if (!data.ok()) return base::Errorf("serializing %s: %w", p.name, data.error());
      err = w.Add(h, *data);
    } else {
      // Untouched: the compressed bytes go back as they were read.
      err = w.AddRaw(h, p.raw, p.crc32, p.data.size());
    }
    if (err) return base::Errorf("writing %s: %w", p.name, err);
    written.insert(p.name);
  }
  for (const auto& [name, tree] : edited_) {
    if (written.count(name)) continue;
    auto data = xml::Serialize(tree);
    if (!data.ok()) return base::Errorf("serializing %s: %w", name, data.error());
    if (auto err = w.Add(zip::NewHeader(name), *data)) return base::Errorf("writing %s: %w", name, err);
  }
  auto archive = w.Finish();
  if (!archive.ok()) return base::Errorf("closing archive: %w", archive.error());
  if (auto err = base::WriteFile(path, *archive, 0644)) return base::Errorf("writing %s: %w", path, err);
  return {};
}

xml::Tree* Document::parsedPart(std::string_view name) {
  if (name == kMainPart) return &doc_;
  auto it = edited_.find(name);
  return it == edited_.end() ? nullptr : &it->second;
}

}  // namespace docx
