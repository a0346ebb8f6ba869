#include "docx/internal/document.h"
#include "docx/internal/shadow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "base/file.h"
#include "base/format.h"
#include "base/sha256.h"
#include "docx/internal/mainnames.h"
#include "docx/internal/nodes.h"
#include "docx/internal/vocabulary.h"

namespace docx {
namespace {

constexpr const char* kMainPart = "word/document.xml";
constexpr std::string_view kStylesPart = "word/styles.xml";
constexpr std::string_view kPackageRels = "_rels/.rels";
constexpr std::string_view kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
// The largest id Word reads: ids are signed 32-bit numbers there.
constexpr int64_t kMaxID = std::numeric_limits<int32_t>::max();

// Word keeps a password-protected document in a compound file (the
// encrypted package is one of its streams, named in UTF-16); so were the
// documents of Word 97-2003. Either reaches us as a file that is no zip.
constexpr std::string_view kCompoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::string_view kEncryptedStream("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);

// The most text one paragraph may hold: 4 MiB, counting the bytes of its
// character data and one for each element in it (a tab, a break or an
// object reads as a character). Manuscripts stay far below it; past it the
// text view and the rules' passes over it cost more time and memory than a
// command can spend.
constexpr uint64_t kMaxParagraphText = uint64_t{4} << 20;

// At least the text of paragraph `p` can hold, read off the parse buffer
// without a walk: the bytes from its name to the first node after it. A
// tree parsed in place keeps its names and text there in document order,
// and decoding only shrinks text, so neither the paragraph's characters
// nor its elements can outnumber those bytes. A string stored anywhere
// else cannot lie within a paragraph's bytes, so a bound that comes out
// small is true; 0 when there is no bound.
uint64_t sourceBound(pugi::xml_node p, pugi::xml_node root) {
  const pugi::xml_node after = xml::Next(p, root, false);
  if (!after) return 0;
  const char* end = *after.name() ? after.name() : after.value();
  if (!*end) return 0;
  const uintptr_t s = reinterpret_cast<uintptr_t>(p.name()), e = reinterpret_cast<uintptr_t>(end);
  return e > s ? e - s : 0;
}

// The pid of the first paragraph holding more than kMaxParagraphText, or
// -1. Only a paragraph whose bytes in the source could hold that much is
// walked; each walk measures the paragraph's own content, a nested
// paragraph's being left to its own turn, so no node is counted twice, and
// it stops at the limit.
int64_t oversizeParagraph(const std::vector<ParagraphXML>& paras, pugi::xml_node root, std::string_view prefix) {
  for (const ParagraphXML& p : paras) {
    if (const uint64_t bound = sourceBound(p.el, root); bound != 0 && bound <= kMaxParagraphText) continue;
    uint64_t size = 0;
    for (pugi::xml_node n = xml::Next(p.el, p.el); n;) {
      const pugi::xml_node_type type = n.type();
      bool enter = true;
      if (type == pugi::node_element) {
        ++size;
        enter = !(xml::LocalUnder(n.name(), prefix) == "p");
      } else if (type == pugi::node_pcdata || type == pugi::node_cdata) {
        size += strnlen(n.value(), kMaxParagraphText + 1);
      }
      if (size > kMaxParagraphText) return p.Index;
      n = xml::Next(n, p.el, enter);
    }
  }
  return -1;
}

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return out;
}

// The part the package's officeDocument relationship targets, cleaned and
// without a leading "/" (targets in "_rels/.rels" are taken from the
// package root); empty when the package names none. Word finds the main
// part this way, and saves it under other names than "word/document.xml".
std::string officeDocumentTarget(const std::string* rels) {
  if (!rels) return {};
  auto tree = xml::Parse(*rels);
  if (!tree.ok() || !tree->Root()) return {};
  for (pugi::xml_node c = tree->Root().first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || xml::LocalName(c) != "Relationship") continue;
    if (xml::AnyAttr(c, "Type") != kOfficeDocumentRel || xml::AnyAttr(c, "TargetMode") == "External") continue;
    std::string target = cleanName("/" + std::string(xml::AnyAttr(c, "Target")));
    return target.size() > 1 ? target.substr(1) : std::string();
  }
  return {};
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
  std::unique_ptr<wordDocument> d(new wordDocument());
  d->bytes_ = std::move(bytes);
  const std::string_view archive = d->bytes_;
  auto dir = zip::ReadDirectory(archive);
  if (!dir.ok()) {
    if (archive.starts_with(kCompoundSignature)) {
      if (archive.find(kEncryptedStream) != std::string_view::npos) {
        return base::Errorf("%s is password-protected; open it in Word and save it without a password", path);
      }
      return base::Errorf("%s is a Word 97-2003 file, not a .docx; open it in Word and save it as a .docx", path);
    }
    return base::Errorf("%s is not a readable .docx (zip): %w", path, dir.error());
  }
  d->sha_ = base::Sha256Hex(archive);
  d->sourcePath_ = path;

  // Part names are compared without regard to ASCII case: "word/./document.xml"
  // and "Word/Document.xml" name the main part as well, and readers differ
  // on which of two such entries they read.
  std::map<std::string, std::string_view> seen;
  std::vector<zip::Entry> kept;
  for (const zip::Entry& e : *dir) {
    if (e.header.IsDirectory()) continue;
    std::string name = cleanName(e.header.name);
    if (auto [it, fresh] = seen.emplace(asciiLower(name), e.header.name); !fresh) {
      return base::Errorf("%s is not a readable .docx (zip): entries %q and %q name the same part", path,
                          it->second, e.header.name);
    }
    part p;
    p.name = std::move(name);
    p.header = e.header;
    p.crc32 = e.crc32;
    p.raw = e.Raw(archive);
    p.entry = e;
    d->parts_.push_back(std::move(p));
    kept.push_back(e);
  }
  // Open reads the package relationships, the main part and the style
  // sheet; any other part is inflated when a command first reads it.
  if (int64_t rels = d->findPart(kPackageRels); rels >= 0) {
    if (auto err = d->inflate(size_t(rels))) return err;
  }
  // The main part is the one the package relationship names; a package
  // that names none it holds is read by the usual name.
  const std::string target = officeDocumentTarget(d->partData(kPackageRels));
  for (const std::string& want : {target, std::string(kMainPart)}) {
    if (want.empty() || d->docIndex_ >= 0) continue;
    // Names were refused above when they differ in ASCII case alone, so at
    // most one part matches either way.
    const std::string key = asciiLower(want);
    for (size_t i = 0; i < d->parts_.size(); ++i) {
      if (asciiLower(d->parts_[i].name) != key) continue;
      d->docIndex_ = int64_t(i);
      d->mainEntry_ = kept[i];
      d->mainName_ = d->parts_[i].name;
      break;
    }
  }
  if (d->docIndex_ < 0) {
    return base::Errorf("%s has no %s: not a Word document", path, target.empty() ? std::string(kMainPart) : target);
  }
  if (auto err = d->inflate(size_t(d->docIndex_))) return err;
  if (int64_t styles = d->findPart(d->partName(kStylesPart)); styles >= 0) {
    if (auto err = d->inflate(size_t(styles))) return err;
  }
  // Every other part is inflated when a reader first asks for it, and a
  // part a reader finds unreadable stops the command (ReadFault); the parts
  // no reader asks for are checked where a writer copies them (CheckParts,
  // Save). Start-up pays for the parts it reads and no others.
  if (auto err = d->parseDocument()) return err;
  if (auto err = d->afterParse()) return err;
  // The tree holds the main part now, in a copy of its own: the bytes it
  // was parsed from would only double the largest allocation of a run.
  // partData inflates them again if they are asked for.
  std::string().swap(d->parts_[size_t(d->docIndex_)].data);
  d->mainReleased_ = true;
  if (int64_t pid = oversizeParagraph(d->paras_, d->doc_.Root(), d->w_.prefix()); pid >= 0) {
    return base::Errorf("%s: paragraph %d holds more than 4 MiB of text, the most one paragraph may hold", path,
                        pid);
  }
  return std::unique_ptr<Document>(std::move(d));
}

base::Error wordDocument::parseDocument() {
  auto tree = xml::Parse(parts_[size_t(docIndex_)].data);
  if (!tree.ok()) return base::Errorf("parsing %s: %w", mainName_, tree.error());
  doc_ = std::move(tree).value();
  pugi::xml_node root = doc_.Root();
  if (!root) return base::Errorf("%s has no root element", mainName_);
  w_ = xml::Prefixed(xml::MainPrefix(root));
  body_ = w_.child(root, "body");
  if (!body_) return base::Errorf("%s has no w:body", mainName_);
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

// The local names of the elements whose ids new revisions and comments
// must not repeat: tracked changes (of text, moves, properties, tables,
// numbering and custom XML), comments with their ranges and references,
// and bookmarks, which Word numbers from the same store. Other w:id
// attributes number other things (the frames of the web settings, notes,
// permissions) and may be anything: they are no evidence. Sorted.
constexpr std::string_view kSharedIDElements[] = {
    "bookmarkEnd",
    "bookmarkStart",
    "cellDel",
    "cellIns",
    "cellMerge",
    "comment",
    "commentRangeEnd",
    "commentRangeStart",
    "commentReference",
    "customXmlDelRangeEnd",
    "customXmlDelRangeStart",
    "customXmlInsRangeEnd",
    "customXmlInsRangeStart",
    "customXmlMoveFromRangeEnd",
    "customXmlMoveFromRangeStart",
    "customXmlMoveToRangeEnd",
    "customXmlMoveToRangeStart",
    "del",
    "ins",
    "moveFrom",
    "moveFromRangeEnd",
    "moveFromRangeStart",
    "moveTo",
    "moveToRangeEnd",
    "moveToRangeStart",
    "numberingChange",
    "pPrChange",
    "rPrChange",
    "sectPrChange",
    "tblGridChange",
    "tblPrChange",
    "tblPrExChange",
    "tcPrChange",
    "trPrChange",
};

bool sharesIDs(std::string_view local) {
  return std::binary_search(std::begin(kSharedIDElements), std::end(kSharedIDElements), local);
}

// Whether element name `name` is prefix:local for such a local name.
bool sharesIDs(const char* name, std::string_view prefix) {
  const xml::Local local = xml::LocalUnder(name, prefix);
  return !local.null() && sharesIDs(std::string_view(local.s));
}

// Raises `top` to the numeric prefix:id attributes of `n`, when it is an
// element whose id the counter must pass.
inline void noteIDs(pugi::xml_node n, std::string_view prefix, int64_t& top) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    if (xml::LocalUnder(a.name(), prefix) != "id") continue;
    if (!sharesIDs(n.name(), prefix)) return;
    if (auto v = parseDecimal(a.value()); v && *v > top) top = *v;
  }
}

void noteIDsBelow(pugi::xml_node scope, std::string_view prefix, int64_t& top) {
  for (pugi::xml_node n = scope; n; n = xml::Next(n, scope)) noteIDs(n, prefix, top);
}

// The null node, made in place: the handle's own constructor is a call
// into the library.
inline pugi::xml_node noNode() { return xml::NodeOf(nullptr); }

// noteIDs with the reads in place, for the walk of Open. The element's
// name is read only once it has an id, which few elements have.
inline void noteIDsIn(const xml::NodeReader& read, const xml::MainNames& names, pugi::xml_node n, int64_t& top) {
  for (pugi::xml_attribute a = read.firstAttribute(n); !xml::Null(a); a = read.nextAttribute(a)) {
    if (names.local(read.name(a)) != "id") continue;
    if (const xml::Local local = names.local(read.name(n)); local.null() || !sharesIDs(std::string_view(local.s))) {
      return;
    }
    if (auto v = parseDecimal(read.value(a)); v && *v > top) top = *v;
  }
}

// The paragraph index of `body`'s subtree, appended to `out` (see
// wordDocument::indexParagraphs); `each(element)` also sees every element of
// the subtree, so that Open can take the largest id in the same walk.
//
// The walk follows the tree's own links, read in place (xml::NodeReader).
// Only tables, rows and cells change the cell context that the elements
// below them inherit, so only they, and the elements that hold rows or
// cells (which count them: a row's number is 1 + its earlier w:tr
// siblings), get a scope on the stack; every other element shares the one
// of its nearest such ancestor.
template <class Each>
void indexBody(wordDocument* d, const xml::NodeReader& read, pugi::xml_node body, std::vector<ParagraphXML>& out,
               std::vector<int64_t>& imported, Each each) {
  const xml::MainNames names(d->w().prefix());
  // The cell context the owner's descendants inherit (a CellRef when
  // `inCell`), and the rows and cells met so far among its children.
  struct Scope {
    pugi::xml_node owner = noNode();
    int64_t row = 0;
    int64_t col = 0;
    bool header = false;
    bool inCell = false;
    int64_t rows = 0;
    int64_t cells = 0;
  };
  std::vector<Scope> scopes;
  scopes.reserve(16);
  scopes.emplace_back().owner = body;
  // The scope that counts among `parent`'s children, made when its first
  // row or cell is met; `parent` inherits the context of the scope on top.
  auto countsOf = [&](pugi::xml_node parent) -> Scope& {
    // A row or cell wrapped in a content control or custom markup counts
    // among its table's rows or its row's cells, as Word shows it.
    while (!xml::Null(parent) && !xml::Same(parent, body)) {
      const xml::Local l = names.local(read.name(parent));
      if (!(l == "sdtContent" || l == "sdt" || l == "customXml")) break;
      parent = read.parent(parent);
    }
    if (!xml::Same(scopes.back().owner, parent)) {
      Scope s = scopes.back();
      s.owner = parent;
      s.rows = s.cells = 0;
      scopes.push_back(s);
    }
    return scopes.back();
  };
  int64_t fields = 0;
  pugi::xml_node n = read.firstChild(body);
  while (!xml::Null(n)) {
    pugi::xml_node first = noNode();
    if (read.isElement(n)) {
      each(n);
      first = read.firstChild(n);
      const xml::Local local = names.local(read.name(n));
      if (local == "fldChar") {
        // Complex fields open here, for a paragraph that starts inside one.
        const std::string_view type = read.attrUnder(n, names.prefix(), "fldCharType");
        if (type == "begin") {
          ++fields;
        } else if (type == "end" && fields > 0) {
          --fields;
        }
      } else if (local == "p") {
        const Scope& f = scopes.back();
        ParagraphXML& p = out.emplace_back();
        p.openFields = fields;
        p.Index = int64_t(out.size() - 1);
        p.Style = read.attrUnder(xml::ChildNamed(read, names, xml::ChildNamed(read, names, n, "pPr"), "pStyle"), names.prefix(), "val");
        if (f.inCell && f.col > 0) p.Cell = CellRef{f.row, f.col, f.header};
        p.el = n;
        p.doc = d;
      } else if (local == "altChunk") {
        imported.push_back(int64_t(out.size()));
      } else if (local == "tbl") {
        if (!xml::Null(first)) {
          Scope s = scopes.back();
          s.owner = n;
          s.inCell = false;
          s.rows = s.cells = 0;
          scopes.push_back(s);
        }
      } else if (local == "tr") {
        Scope& f = countsOf(read.parent(n));
        Scope s = f;
        ++f.rows;
        if (!xml::Null(first)) {
          s.owner = n;
          s.inCell = true;
          s.row = s.rows + 1;
          s.col = 0;
          s.header = s.rows == 0;
          s.rows = s.cells = 0;
          scopes.push_back(s);
        }
      } else if (local == "tc") {
        Scope& f = countsOf(read.parent(n));
        Scope s = f;
        ++f.cells;
        if (!xml::Null(first)) {
          s.owner = n;
          if (s.inCell) s.col = s.cells + 1;
          s.rows = s.cells = 0;
          scopes.push_back(s);
        }
      }
    }
    if (!xml::Null(first)) {
      n = first;
      continue;
    }
    // Past n's subtree: on to its next sibling, or up, leaving the scopes
    // of the elements climbed out of.
    for (;;) {
      if (pugi::xml_node s = read.nextSibling(n); !xml::Null(s)) {
        n = s;
        break;
      }
      n = read.parent(n);
      if (xml::Null(n) || xml::Same(n, body)) {
        n = noNode();
        break;
      }
      if (xml::Same(scopes.back().owner, n)) scopes.pop_back();
    }
  }
}

}  // namespace

// What Open does once the main document part is parsed, in this order:
// the code styles (the text views consult them), the paragraph index, and
// the id counter, seeded past every revision, comment and bookmark id the
// main part already uses (maxRevisionID() + 1). The index walk gathers the ids of the body's
// subtree on its way, sparing a second walk of the whole tree; the few
// elements outside it are searched apart.
base::Error wordDocument::afterParse() {
  if (auto err = collectCodeStyles()) return err;
  paras_.clear();
  // Room for the index up front: growing it by doubling copies it over
  // and over into fresh memory. A paragraph takes a few hundred bytes of
  // markup at the least, and capacity that is never written costs nothing.
  if (docIndex_ >= 0) paras_.reserve(parts_[size_t(docIndex_)].entry.size / 256 + 16);
  const std::string_view prefix = w_.prefix();
  const xml::NodeReader read;
  const xml::MainNames names(prefix);
  int64_t top = 0;
  imported_.clear();
  indexBody(this, read, body_, paras_, imported_, [&](pugi::xml_node n) { noteIDsIn(read, names, n, top); });
  markShadows(paras_);
  const pugi::xml_node root = doc_.Root();
  noteIDs(root, prefix, top);
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (c == body_) {
      noteIDs(c, prefix, top);
    } else {
      noteIDsBelow(c, prefix, top);
    }
  }
  revSeq_ = top < kMaxID ? top + 1 : top;
  largestOwnID_ = top;
  return {};
}

void wordDocument::indexParagraphs() {
  paras_.clear();
  imported_.clear();
  if (!xml::Null(body_)) indexBody(this, xml::NodeReader(), body_, paras_, imported_, [](pugi::xml_node) {});
  markShadows(paras_);
}

int64_t wordDocument::maxRevisionID() const {
  int64_t top = 0;
  noteIDsBelow(doc_.Root(), w_.prefix(), top);
  return top;
}

base::Error wordDocument::collectCodeStyles() {
  codeIDs_.clear();
  const std::string sheet = partName(kStylesPart);
  if (auto it = readTrees_.find(sheet); it != readTrees_.end()) readTrees_.erase(it);
  const int64_t at = findPart(sheet);
  if (at < 0) return {};
  if (auto err = inflate(size_t(at))) return err;
  // A tree of its own: the sheet as stored, neither registered nor saved.
  // It is kept for the style sheet's loader (storedTree), which would
  // parse the same bytes again. A sheet that does not parse is no sheet
  // to read as absent: every style, list and code paragraph would be
  // read wrong.
  auto parsed = xml::Parse(parts_[size_t(at)].data);
  if (!parsed.ok()) return base::Errorf("parsing %s: %w", sheet, parsed.error());
  xml::Tree& tree = readTrees_.emplace(sheet, std::move(parsed).value()).first->second;
  // A sheet without a root element reads as one without styles.
  const pugi::xml_node root = tree.Root();
  if (!root) return {};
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
  return {};
}

namespace {

// The largest numeric prefix:id attribute of a revision, comment or
// bookmark element (kSharedIDElements) in the bytes of an XML part, for
// every prefix the part binds to the main namespace (0 when none): the
// same ids maxRevisionID takes from the main tree, read off the bytes so
// that no part need be parsed for it.
int64_t largestIDInBytes(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  // After `at`: optional white space, '=', optional white space and a
  // quoted value; the value, or nothing.
  auto valueAt = [&](size_t at) -> std::optional<std::string_view> {
    while (at < s.size() && space(s[at])) ++at;
    if (at >= s.size() || s[at] != '=') return std::nullopt;
    ++at;
    while (at < s.size() && space(s[at])) ++at;
    if (at >= s.size() || (s[at] != '"' && s[at] != '\'')) return std::nullopt;
    const size_t end = s.find(s[at], at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return s.substr(at + 1, end - at - 1);
  };
  std::vector<std::string> prefixes;
  for (size_t at = s.find("xmlns:"); at != std::string_view::npos; at = s.find("xmlns:", at + 6)) {
    if (at > 0 && !space(s[at - 1])) continue;
    size_t end = at + 6;
    while (end < s.size() && !space(s[end]) && s[end] != '=') ++end;
    if (auto v = valueAt(end); v && *v == xml::kMainNamespace) prefixes.emplace_back(s.substr(at + 6, end - at - 6));
  }
  int64_t top = 0;
  for (const std::string& prefix : prefixes) {
    const std::string key = prefix + ":id";
    for (size_t at = s.find(key); at != std::string_view::npos; at = s.find(key, at + key.size())) {
      if (at == 0 || !space(s[at - 1])) continue;
      // The element the attribute stands in: its name follows the last
      // "<" before it (a value holds none, the writer escapes it).
      const size_t open = s.rfind('<', at);
      if (open == std::string_view::npos) continue;
      size_t end = open + 1;
      while (end < at && !space(s[end])) ++end;
      const std::string_view name = s.substr(open + 1, end - open - 1);
      if (!name.starts_with(prefix) || name.size() <= prefix.size() || name[prefix.size()] != ':' ||
          !sharesIDs(name.substr(prefix.size() + 1))) {
        continue;
      }
      if (auto v = valueAt(at + key.size())) {
        if (auto n = parseDecimal(*v); n && *n > top) top = *n;
      }
    }
  }
  return top;
}

}  // namespace

void wordDocument::seedFromOtherParts() {
  partsSeeded_ = true;
  // Headers, footers, notes and comments hold revisions and comments of
  // their own, and Word wants every id unique across the package; their
  // bytes are scanned once, when the first new id is taken, so that a
  // command that writes nothing never reads them.
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (int64_t(i) == docIndex_) continue;
    const std::string& name = parts_[i].name;
    if (name.size() < 4 || asciiLower(name.substr(name.size() - 4)) != ".xml") continue;
    const std::string* data = partData(name);
    if (!data) continue;
    // As the comments writer raises it: the next id is past the part's.
    raiseRevSeq(largestIDInBytes(*data));
  }
}

std::string wordDocument::nextRevisionID() {
  if (!partsSeeded_) seedFromOtherParts();
  // Past the largest id Word reads there is no id to give: the one
  // returned repeats, and Save refuses the package.
  if (revSeq_ >= kMaxID) {
    outOfIDs_ = true;
    return std::to_string(kMaxID);
  }
  ++revSeq_;
  return std::to_string(revSeq_);
}

std::string wordDocument::nextCommentID() { return nextRevisionID(); }

void wordDocument::raiseRevSeq(int64_t atLeast) {
  if (atLeast > revSeq_) revSeq_ = atLeast;
  if (atLeast > largestOwnID_) largestOwnID_ = atLeast;
}

namespace {

// Whether a table row or cell of `d`'s main part is tracked as inserted or
// deleted (w:ins, w:del in a w:trPr; w:cellIns, w:cellDel in a w:tcPr),
// or, with `merges`, a cell as merged (w:cellMerge).
bool tableInFlux(const wordDocument& d, bool merges) {
  const xml::NodeReader read;
  const xml::MainNames names(d.w().prefix());
  const pugi::xml_node root = d.doc().Root();
  // Whether `n` is a row's or cell's properties holding a revision mark.
  auto tracked = [&](pugi::xml_node n, const xml::Local& local) {
    if (local.null() || (local != "trPr" && local != "tcPr")) return false;
    for (pugi::xml_node c = read.firstChild(n); !xml::Null(c); c = read.nextSibling(c)) {
      if (!read.isElement(c)) continue;
      const xml::Local l = names.local(read.name(c));
      if (l == "ins" || l == "del" || l == "cellIns" || l == "cellDel" || (merges && l == "cellMerge")) return true;
    }
    return false;
  };
  if (xml::Null(root)) return false;
  if (tracked(root, names.local(read.name(root)))) return true;
  // Every element below the root, in document order.
  pugi::xml_node n = read.firstChild(root);
  while (!xml::Null(n)) {
    bool enter = false;
    if (read.isElement(n)) {
      const xml::Local local = names.local(read.name(n));
      if (tracked(n, local)) return true;
      // Run and paragraph properties and run text hold no table: most of
      // a body's elements need not be visited.
      enter = !(local == "rPr" || local == "pPr" || local == "t" || local == "delText" || local == "instrText");
    }
    n = read.next(n, root, enter);
  }
  return false;
}

}  // namespace

bool Document::HasRevisions() const {
  for (const ParagraphXML& p : paras_) {
    if (p.HasRevisions()) return true;
  }
  return tableInFlux(wdoc(*this), true);
}

bool Document::HasStructuralRevisions() const {
  const wordDocument& d = wdoc(*this);
  const xml::NodeReader read;
  const xml::MainNames names(d.w().prefix());
  for (const ParagraphXML& p : paras_) {
    pugi::xml_node mark = xml::ChildNamed(read, names, xml::ChildNamed(read, names, p.el, "pPr"), "rPr");
    if (!xml::Null(xml::ChildNamed(read, names, mark, "ins")) || !xml::Null(xml::ChildNamed(read, names, mark, "del"))) return true;
  }
  return tableInFlux(d, false);
}

base::Result<xml::Tree*> wordDocument::editPart(std::string_view asked) {
  const std::string name = partName(asked);
  // A second tree of the main part would be silently lost by Save.
  if (name == mainName_) return &doc_;
  if (auto it = edited_.find(name); it != edited_.end()) return &it->second;
  const int64_t i = findPart(name);
  if (i < 0) return static_cast<xml::Tree*>(nullptr);
  // A part that is there but unreadable is an error, never a missing part
  // that a writer would then make afresh over it.
  // It is kept as the run's read fault too, so that no caller that reads
  // past the error can save what it did instead.
  if (auto err = inflate(size_t(i))) {
    fault(err);
    return err;
  }
  auto tree = xml::Parse(parts_[size_t(i)].data);
  if (!tree.ok()) {
    base::Error err = base::Errorf("parsing %s: %w", name, tree.error());
    fault(err);
    return err;
  }
  if (!tree->Root()) {
    base::Error err = base::Errorf("%s has no root element", name);
    fault(err);
    return err;
  }
  auto [it, inserted] = edited_.emplace(std::string(name), std::move(tree).value());
  return &it->second;
}

int64_t wordDocument::findPart(std::string_view name) const {
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (parts_[i].name == name) return int64_t(i);
  }
  // Another spelling of the same part: names differ in case at most.
  for (size_t i = 0; i < parts_.size(); ++i) {
    const std::string& n = parts_[i].name;
    if (n.size() == name.size() && asciiLower(n) == asciiLower(name)) return int64_t(i);
  }
  return -1;
}

namespace {

// The parts the Word layer asks for by their usual names, and the last
// segment of the type of the relationship by which the main document
// names each.
constexpr std::pair<std::string_view, std::string_view> kRelatedParts[] = {
    {"word/comments.xml", "comments"},   {"word/endnotes.xml", "endnotes"}, {"word/fontTable.xml", "fontTable"},
    {"word/footnotes.xml", "footnotes"}, {"word/numbering.xml", "numbering"}, {"word/settings.xml", "settings"},
    {"word/styles.xml", "styles"},
};

}  // namespace

const std::map<std::string, std::string, std::less<>>& wordDocument::relatedParts() const {
  if (related_) return *related_;
  related_.emplace();
  const int64_t at = findPart(mainRelsName());
  // An unreadable relationships part is its readers' to report; here it
  // names nothing.
  if (at < 0 || inflate(size_t(at))) return *related_;
  auto tree = xml::Parse(parts_[size_t(at)].data);
  if (!tree.ok() || !tree->Root()) return *related_;
  const size_t slash = mainName_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : mainName_.substr(0, slash + 1);
  for (pugi::xml_node c = tree->Root().first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || xml::LocalName(c) != "Relationship") continue;
    if (xml::AnyAttr(c, "TargetMode") == "External") continue;
    const std::string_view type = xml::AnyAttr(c, "Type");
    const std::string_view kind = type.substr(type.rfind('/') + 1);
    if (related_->count(kind)) continue;  // the first of a type, as Word reads it
    const std::string_view target = xml::AnyAttr(c, "Target");
    const std::string name = cleanName(!target.empty() && target[0] == '/' ? std::string(target.substr(1))
                                                                           : folder + std::string(target));
    if (const int64_t i = findPart(name); i >= 0) related_->emplace(std::string(kind), parts_[size_t(i)].name);
  }
  return *related_;
}

std::string wordDocument::partName(std::string_view name) const {
  for (const auto& [usual, kind] : kRelatedParts) {
    if (usual != name) continue;
    const auto& related = relatedParts();
    if (auto it = related.find(kind); it != related.end()) return it->second;
    break;
  }
  if (const int64_t i = findPart(name); i >= 0) return parts_[size_t(i)].name;
  return std::string(name);
}

base::Error wordDocument::inflate(size_t i) const {
  const part& p = parts_[i];
  if (p.inflated) return {};
  auto data = zip::Extract(bytes_, p.entry);
  if (!data.ok()) return base::Errorf("reading %s from %s: %w", p.header.name, sourcePath_, data.error());
  p.data = std::move(data).value();
  p.inflated = true;
  return {};
}

base::Error wordDocument::check(size_t i) const {
  const part& p = parts_[i];
  if (p.inflated || p.checked) return {};
  if (auto err = inflate(i)) return err;
  // Checked; the bytes wait for a reader that asks for them.
  p.checked = true;
  p.inflated = false;
  std::string().swap(p.data);
  return {};
}

base::Error Document::CheckParts() const {
  const wordDocument& d = wdoc(*this);
  for (size_t i = 0; i < d.parts_.size(); ++i) {
    if (int64_t(i) == d.docIndex_) continue;  // parsed at Open
    if (auto err = d.check(i)) return err;
  }
  return {};
}

const std::string* wordDocument::partData(std::string_view asked) const {
  const int64_t i = findPart(partName(asked));
  if (i < 0) return nullptr;
  if (i != docIndex_ || !mainReleased_) {
    if (base::Error err = inflate(size_t(i))) {
      fault(err);
      return nullptr;
    }
    return &parts_[size_t(i)].data;
  }
  if (!mainData_) {
    // It inflated once already, at Open, from these same bytes.
    auto data = zip::Extract(bytes_, mainEntry_);
    if (!data.ok()) return nullptr;
    mainData_ = std::move(data).value();
  }
  return &*mainData_;
}

void wordDocument::fault(base::Error err) const {
  if (readFault_.ok()) readFault_ = std::move(err);
}

const xml::Tree* wordDocument::readTree(std::string_view asked) const {
  auto it = readTrees_.find(partName(asked));
  return it == readTrees_.end() ? nullptr : &it->second;
}

const xml::Tree* wordDocument::lookTree(std::string_view asked, std::optional<xml::Tree>& own) {
  const std::string name = partName(asked);
  if (const xml::Tree* tree = parsedPart(name)) return tree;
  if (const xml::Tree* tree = readTree(name)) return tree;
  const std::string* data = partData(name);
  if (!data) return nullptr;
  auto parsed = xml::Parse(*data);
  if (!parsed.ok()) {
    fault(base::Errorf("parsing %s: %w", name, parsed.error()));
    return nullptr;
  }
  if (!parsed->Root()) {
    fault(base::Errorf("%s has no root element", name));
    return nullptr;
  }
  own = std::move(parsed).value();
  return &*own;
}

base::Result<std::optional<xml::Tree>> wordDocument::storedTree(std::string_view asked) {
  const std::string name = partName(asked);
  if (auto it = readTrees_.find(name); it != readTrees_.end()) {
    std::optional<xml::Tree> tree(std::move(it->second));
    readTrees_.erase(it);
    return tree;
  }
  const int64_t i = findPart(name);
  if (i < 0) return std::optional<xml::Tree>();
  if (auto err = inflate(size_t(i))) return err;
  auto tree = xml::Parse(*partData(name));
  if (!tree.ok()) return tree.error();
  return std::optional<xml::Tree>(std::move(tree).value());
}

std::string wordDocument::mainRelsName() const {
  const size_t slash = mainName_.rfind('/');
  if (slash == std::string::npos) return "_rels/" + mainName_ + ".rels";
  return mainName_.substr(0, slash) + "/_rels/" + mainName_.substr(slash + 1) + ".rels";
}

std::string wordDocument::targetFromMain(std::string_view name) const {
  const size_t slash = mainName_.rfind('/');
  const std::string_view folder = slash == std::string::npos ? std::string_view() : std::string_view(mainName_).substr(0, slash + 1);
  if (name.starts_with(folder)) return std::string(name.substr(folder.size()));
  return "/" + std::string(name);
}

xml::Tree& wordDocument::newPart(const std::string& name, std::string_view root_local) {
  xml::Tree tree = xml::NewPart(w_.name(root_local));
  tree.Root().append_attribute(("xmlns:" + w_.prefix()).c_str()) = std::string(xml::kMainNamespace).c_str();
  return addPart(name, std::move(tree));
}

xml::Tree& wordDocument::addPart(const std::string& asked, xml::Tree tree) {
  const std::string name = partName(asked);
  auto it = edited_.find(name);
  if (it != edited_.end()) {
    it->second = std::move(tree);
    return it->second;
  }
  return edited_.emplace(name, std::move(tree)).first->second;
}

base::Error Document::Save(const std::string& path) const {
  const wordDocument& d = wdoc(*this);
  // A part some reader could not read was read as absent: what the run
  // did on that reading must not be written.
  if (d.readFault_) return d.readFault_;
  if (d.outOfIDs_) {
    return base::Errorf("%s already uses revision, comment and bookmark ids up to %d; the new changes and comments "
                        "need ids above those, and Word reads none past %d",
                        d.sourcePath_, d.largestOwnID_, kMaxID);
  }
  auto main = xml::SerializeText(d.doc_);
  if (!main.ok()) return base::Errorf("serializing %s: %w", d.mainName_, main.error());

  zip::Writer w;
  std::set<std::string_view> written;
  for (size_t i = 0; i < d.parts_.size(); ++i) {
    const part& p = d.parts_[i];
    zip::Header h = p.header;
    h.name = p.name;
    base::Error err;
    if (int64_t(i) == d.docIndex_) {
      err = w.Add(h, main->View());
    } else if (auto it = d.edited_.find(p.name); it != d.edited_.end()) {
      auto data = xml::SerializeText(it->second);
      if (!data.ok()) return base::Errorf("serializing %s: %w", p.name, data.error());
      err = w.Add(h, data->View());
    } else {
      // Untouched: the compressed bytes go back as they were read, once
      // they are known to inflate to what their checksum says.
      if (base::Error bad = d.check(i)) return bad;
      err = w.AddRaw(h, p.raw, p.crc32, p.entry.size);
    }
    if (err) return base::Errorf("writing %s: %w", p.name, err);
    written.insert(p.name);
  }
  for (const auto& [name, tree] : d.edited_) {
    if (written.count(name)) continue;
    auto data = xml::SerializeText(tree);
    if (!data.ok()) return base::Errorf("serializing %s: %w", name, data.error());
    if (auto err = w.Add(zip::NewHeader(name), data->View())) return base::Errorf("writing %s: %w", name, err);
  }
  auto archive = w.Finish();
  if (!archive.ok()) return base::Errorf("closing archive: %w", archive.error());
  if (auto err = base::WriteFile(path, *archive, 0644)) return base::Errorf("writing %s: %w", path, err);
  return {};
}

xml::Tree* wordDocument::parsedPart(std::string_view asked) {
  const std::string name = partName(asked);
  if (name == mainName_) return &doc_;
  auto it = edited_.find(name);
  return it == edited_.end() ? nullptr : &it->second;
}

}  // namespace docx
