// The Word layer's side of an open Document: the package's parts, the main
// document tree, the id counter and the code styles, which the readers and
// writers of this component (and its tests) work on.
//
//   wordDocument& w = wdoc(doc);
//   auto comments = w.editPart("word/comments.xml");
//   ... w.body(), w.w().child(p, "pPr"), w.nextRevisionID() ...
//
// Every Document that Open returns is a wordDocument; wdoc only casts.
// Inside the Word layer, WordprocessingML elements are matched by the
// prefix the main document part binds to the main namespace ("w" unless it
// binds another) and the local name; see w().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "base/error.h"
#include "docx/document.h"
#include "docx/paragraph.h"
#include "docx/xml.h"
#include "docx/zip.h"

namespace docx {

// One archive entry of the package, as read at open. Never changed
// afterwards: a changed part lives as a tree (wordDocument::editPart, or
// the main document tree) and only Save turns trees back into bytes.
struct part {
  std::string name;    // the entry name after lexical path cleaning
  zip::Header header;  // the entry's header as read (its name as stored)
  uint32_t crc32 = 0;
  std::string_view raw;  // the compressed bytes, inside the Document's copy of the file
  zip::Entry entry;      // where they lie there, for inflating them
  // The uncompressed bytes, inflated on first read (wordDocument::partData):
  // a command pays only for the parts it reads, and a template's style
  // variants, theme and fonts mostly go unread. Empty for the main part
  // once parsed.
  mutable std::string data;
  mutable bool inflated = false;
  // Its bytes were inflated once and matched their checksum, whether or
  // not `data` still holds them.
  mutable bool checked = false;
};

// Open on bytes already in memory; `path` only fills SourcePath and the
// messages.
base::Result<std::unique_ptr<Document>> openBytes(std::string bytes, const std::string& path);

// `name` after lexical cleaning: "." and ".." elements resolved, repeated
// "/" collapsed, a trailing "/" dropped ("./word//document.xml" gives
// "word/document.xml"; an empty name gives ".").
std::string cleanName(std::string_view name);

class wordDocument final : public Document {
 public:
  // Rebuilds the paragraph index from body().
  void indexParagraphs();
  // The largest numeric w:id of a revision, comment or bookmark element in
  // the main document tree (0 when none).
  int64_t maxRevisionID() const;
  // Fills codeIDs from the stored style sheet (none from a sheet without
  // a root element). Errors: the sheet does not inflate or parse
  // ("parsing word/styles.xml: %w").
  base::Error collectCodeStyles();
  // The next id of the counter shared by tracked changes and comments, in
  // decimal. The counter only rises. Open seeds it past the largest
  // numeric w:id of a revision, comment or bookmark in the main part; the
  // first call raises it past those of every other XML part too (headers,
  // footers, notes, comments), read from their stored bytes. Other ids
  // (web frames, notes, drawings) do not count. No id past 2147483647 (the
  // most Word reads) is given: once the counter is there, the call returns
  // that id again and Save refuses the package.
  std::string nextRevisionID();
  std::string nextCommentID();
  // The counter's last id handed out; raised (never lowered) by writers
  // that find larger ids of the document's own elsewhere (the comments
  // part).
  int64_t revSeq() const { return revSeq_; }
  void raiseRevSeq(int64_t atLeast);
  // Style ids whose runs count as code.
  bool isCodeStyle(const std::string& id) const { return codeIDs_.count(id) > 0; }

  // The name under which the package holds part `name`, which every
  // operation taking a part name below goes through: for a part the main
  // document names by its relationship's type ("word/styles.xml",
  // "word/comments.xml", "word/numbering.xml", "word/fontTable.xml",
  // "word/settings.xml", "word/footnotes.xml", "word/endnotes.xml"), the
  // part that relationship targets when the package holds it (Word finds
  // them so, and saves them as "word/comments1.xml" or "word/styles2.xml"
  // too); else the stored part of that name compared without regard to
  // ASCII case (Open refuses two names that differ in case alone); else
  // `name` itself. So a reader finds, and a writer changes, the part Word
  // reads, and no second part of the same name is made.
  std::string partName(std::string_view name) const;

  // The parsed tree of part `name` (found as partName says, e.g.
  // "word/comments.xml", "[Content_Types].xml"), parsed once
  // and registered so that Save rewrites it, changed or not. A null
  // pointer, with no error and nothing registered, when the package has no
  // such part. Errors: "parsing %s: %w", "%s has no root element"; a failed
  // call registers nothing. For the main document part it returns &doc(),
  // which is never registered.
  base::Result<xml::Tree*> editPart(std::string_view name);

  // The stored bytes of the first part named `name`, or null; parses and
  // registers nothing. Parts are inflated on their first read; the main
  // part's bytes are let go once parsed, and inflated again from the file
  // on the first call that asks for them. Null for bytes that do not
  // inflate too, and the run then has a read fault (ReadFault): a reader
  // that takes null for a part the package lacks cannot pass a damaged
  // one for missing.
  const std::string* partData(std::string_view name) const;

  // The tree of stored part `name` for a reader that registers it itself
  // (addPart): the one Open parsed for its own reading, handed over once
  // and unchanged, else a fresh parse of the stored bytes; none when the
  // package has no such part. Errors: the parse's, unwrapped.
  base::Result<std::optional<xml::Tree>> storedTree(std::string_view name);

  // The tree Open parsed of stored part `name` for its own reading, while
  // no reader has taken it over (storedTree); null otherwise. For readers
  // that only look.
  const xml::Tree* readTree(std::string_view name) const;
  // The tree of part `name` for a reader that only looks: the run's own
  // tree of it (parsedPart), else the one Open parsed (readTree), else a
  // parse of the stored bytes kept in `own`. Null when the package has no
  // such part, and when the part does not inflate or parse, which then
  // becomes the run's read fault ("parsing %s: %w", "%s has no root
  // element", or partData's).
  const xml::Tree* lookTree(std::string_view name, std::optional<xml::Tree>& own);

  // Registers a part the package lacks: the declaration (version "1.0",
  // encoding "UTF-8", standalone "yes") and an empty root element
  // prefix:`root_local` carrying "xmlns:" prefix set to the main
  // namespace, where prefix is wPrefix(). Save writes it after the stored
  // parts. Returns the registered tree.
  xml::Tree& newPart(const std::string& name, std::string_view root_local);

  // Registers `tree` as the part `name`, replacing any tree registered
  // under that name, for parts whose root is not a WordprocessingML
  // element (the relationships part). Returns the registered tree.
  xml::Tree& addPart(const std::string& name, xml::Tree tree);

  // The main document part's name: the target of the package's
  // officeDocument relationship ("_rels/.rels"), "word/document.xml" when
  // the package names none that it holds.
  const std::string& mainPartName() const { return mainName_; }
  // The relationships part of the main document part, beside it
  // ("word/_rels/document2.xml.rels" for "word/document2.xml").
  std::string mainRelsName() const;
  // A relationship Target from the main document part to part `name` (a
  // cleaned part name): relative when the part lies in the main part's
  // folder or below ("numbering.xml"), else absolute ("/docProps/x.xml").
  std::string targetFromMain(std::string_view name) const;

  // The parsed main document part.
  xml::Tree& doc() { return doc_; }
  const xml::Tree& doc() const { return doc_; }

  // The w:body element of doc().
  pugi::xml_node body() const { return body_; }

  // The prefix the main document part binds to the main namespace, and the
  // element tests bound to it.
  const std::string& wPrefix() const { return w_.prefix(); }
  const xml::Prefixed& w() const { return w_; }

  // Every non-directory entry in archive order.
  const std::vector<part>& parts() const { return parts_; }

  // The tree registered for part `name` (by editPart, newPart or addPart),
  // or null; parses and registers nothing. &doc() for the main document
  // part. Lets a reader prefer the run's live tree to the stored bytes, and
  // lets the style sheet's loader register a part editPart would refuse.
  xml::Tree* parsedPart(std::string_view name);

 private:
  friend class Document;
  friend base::Result<std::unique_ptr<Document>> openBytes(std::string bytes, const std::string& path);
  wordDocument() = default;

  base::Error parseDocument();
  base::Error afterParse();
  // The index in parts_ of the part named `name`, compared without regard
  // to ASCII case, or -1.
  int64_t findPart(std::string_view name) const;
  // The stored part names the main document's relationships target, by
  // the last segment of the relationship's type ("comments"); read once,
  // from the stored relationships part.
  const std::map<std::string, std::string, std::less<>>& relatedParts() const;
  mutable std::optional<std::map<std::string, std::string, std::less<>>> related_;
  // Inflates part `i` unless it is already: "reading %s from %s: %w" (the
  // entry name as stored, the source path, the cause) when it cannot be.
  base::Error inflate(size_t i) const;
  // Whether part `i` inflates to what its checksum says, with inflate's
  // error; the bytes are let go again unless they were held already.
  base::Error check(size_t i) const;
  // Keeps `err` as the run's read fault unless one is kept already.
  void fault(base::Error err) const;

  std::string bytes_;  // the file as read; part::raw points into it
  std::vector<part> parts_;
  xml::Tree doc_;
  pugi::xml_node body_;
  xml::Prefixed w_;
  int64_t docIndex_ = -1;  // position of the main document part in parts_
  std::string mainName_ = "word/document.xml";
  zip::Entry mainEntry_;   // where the main part's bytes are in bytes_
  bool mainReleased_ = false;  // its part::data let go once parsed
  mutable std::optional<std::string> mainData_;  // inflated again for partData
  // Trees of stored parts that Open parsed to read (the style sheet), kept
  // for storedTree.
  std::map<std::string, xml::Tree, std::less<>> readTrees_;
  int64_t revSeq_ = 0;
  int64_t largestOwnID_ = 0;  // the largest id the package itself holds, as far as seen
  bool outOfIDs_ = false;     // an id past the most Word reads was asked for
  // Raises revSeq_ past the ids of every part but the main one; once.
  void seedFromOtherParts();
  bool partsSeeded_ = false;
  std::set<std::string> codeIDs_;
  // Every part other than the main document part parsed during the run,
  // by name; a std::map so Save meets created parts in ascending byte order.
  std::map<std::string, xml::Tree, std::less<>> edited_;
};

// The Word layer's side of `d`, which Open made.
inline wordDocument& wdoc(Document& d) { return static_cast<wordDocument&>(d); }
inline const wordDocument& wdoc(const Document& d) { return static_cast<const wordDocument&>(d); }

}  // namespace docx
