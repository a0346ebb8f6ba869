// A .docx package held in memory for the length of one command.
//
//   auto d = docx::Open("chapter.docx");
//   if (!d.ok()) return d.error();          // "chapter.docx is not a readable .docx (zip): ..."
//   ...the Word layer's writers change (*d)->doc() and parts from editPart...
//   if (auto err = (*d)->Save("chapter.edited.docx")) return err;
//
// Open reads the file whole, takes its SHA-256, decompresses and checks
// every entry, and parses the main document part, "word/document.xml".
// Every other part is parsed only when some operation asks for it
// (editPart) and is then kept, and rewritten by Save, for the rest of the
// run. Save writes the whole package to a new file: stored entries in their
// order with their headers (method, time, comment, extra fields,
// attributes), untouched parts byte for byte, then the parts created during
// the run in ascending name order, deflated and without a time.
//
// Inside the Word layer, WordprocessingML elements are matched by the
// prefix the main document part binds to the main namespace ("w" unless it
// binds another) and the local name; see w().
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "docx/paragraph.h"
#include "docx/xml.h"
#include "docx/zip.h"

namespace docx {

// One archive entry of the package, as read at open. Never changed
// afterwards: a changed part lives as a tree (Document::editPart, or the
// main document tree) and only Save turns trees back into bytes.
struct part {
  std::string name;    // the entry name after lexical path cleaning
  zip::Header header;  // the entry's header as read (its name as stored)
  uint32_t crc32 = 0;
  std::string data;     // the uncompressed bytes
  std::string_view raw;  // the compressed bytes, inside the Document's copy of the file
};

class Document;

// Opens the .docx at `path`. Errors: "reading %s: %w" (the file),
// "%s is not a readable .docx (zip): %w" (the archive), "reading %s from
// %s: %w" (an entry, by its stored name), "%s has no %s: not a Word
// document", and the errors of parsing the main document part ("parsing
// word/document.xml: %w", "word/document.xml has no root element",
// "word/document.xml has no w:body").
base::Result<std::unique_ptr<Document>> Open(const std::string& path);

// Open on bytes already in memory; `path` only fills SourcePath and the
// messages. Internal to the component (and its tests).
base::Result<std::unique_ptr<Document>> openBytes(std::string bytes, const std::string& path);

class Document {
 public:
  // Not copyable or movable: paragraph records and trees point into it.
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The path given to Open, unchanged.
  const std::string& SourcePath() const { return sourcePath_; }

  // The SHA-256 of the file's bytes as read: 64 lower-case hex digits.
  const std::string& SHA256() const { return sha_; }

  // Writes the package to `path` (permission 0644, replacing any file
  // there); the Document is unchanged and Save may be called again. The
  // whole archive is built before the file is written. Errors:
  // "serializing %s: %w", "writing %s: %w" (an entry or the file),
  // "closing archive: %w".
  base::Error Save(const std::string& path) const;

  // The paragraph index in pid order. AcceptRevisions and splits replace
  // it; a list obtained before either is stale afterwards.
  const std::vector<ParagraphXML>& BodyParagraphs() const { return paras_; }

  // True when some indexed paragraph HasRevisions (asked in pid order,
  // stopping at the first).
  bool HasRevisions() const;
  // True when a paragraph mark, a table row or a table cell is tracked as
  // inserted or deleted.
  bool HasStructuralRevisions() const;

  // ---- Internal to the Word layer ----

  // Rebuilds the paragraph index from body().
  void indexParagraphs();
  // The largest numeric w:id in the main document tree (0 when none).
  int64_t maxRevisionID() const;
  // Fills codeIDs from the stored style sheet; never fails.
  void collectCodeStyles();
  // The next id of the counter shared by tracked changes and comments, in
  // decimal. The counter only rises and never overflows.
  std::string nextRevisionID();
  std::string nextCommentID();
  // The counter's last id handed out; raised (never lowered) by writers
  // that find larger ids elsewhere (the comments part).
  int64_t revSeq() const { return revSeq_; }
  void raiseRevSeq(int64_t atLeast);
  // Style ids whose runs count as code.
  bool isCodeStyle(const std::string& id) const { return codeIDs_.count(id) > 0; }

  // The parsed tree of part `name` (compared exactly with the cleaned entry
  // names, e.g. "word/comments.xml", "[Content_Types].xml"), parsed once
  // and registered so that Save rewrites it, changed or not. A null
  // pointer, with no error and nothing registered, when the package has no
  // such part. Errors: "parsing %s: %w", "%s has no root element"; a failed
  // call registers nothing. For the main document part it returns &doc(),
  // which is never registered.
  base::Result<xml::Tree*> editPart(std::string_view name);

  // The stored bytes of the first part named `name`, or null; parses and
  // registers nothing.
  const std::string* partData(std::string_view name) const;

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
  friend base::Result<std::unique_ptr<Document>> openBytes(std::string bytes, const std::string& path);
  Document() = default;

  base::Error parseDocument();
  void afterParse();

  std::string sourcePath_;
  std::string sha_;
  std::string bytes_;  // the file as read; part::raw points into it
  std::vector<part> parts_;
  xml::Tree doc_;
  pugi::xml_node body_;
  xml::Prefixed w_;
  int64_t docIndex_ = -1;  // position of the main document part in parts_
  std::vector<ParagraphXML> paras_;
  int64_t revSeq_ = 0;
  std::set<std::string> codeIDs_;
  // Every part other than the main document part parsed during the run,
  // by name; a std::map so Save meets created parts in ascending byte order.
  std::map<std::string, xml::Tree, std::less<>> edited_;
};

// `name` after lexical cleaning: "." and ".." elements resolved, repeated
// "/" collapsed, a trailing "/" dropped ("./word//document.xml" gives
// "word/document.xml"; an empty name gives ".").
std::string cleanName(std::string_view name);

}  // namespace docx
