// A .docx package held in memory for the length of one command.
//
//   auto d = docx::Open("chapter.docx");
//   if (!d.ok()) return d.error();          // "chapter.docx is not a readable .docx (zip): ..."
//   ...read (*d)->BodyParagraphs(), or hand *d to the Word layer's writers...
//   if (auto err = (*d)->Save("chapter.edited.docx")) return err;
//
// Open reads the file whole, takes its SHA-256, and reads the package
// relationships, the main document part (the part the package's
// officeDocument relationship, "_rels/.rels", names; "word/document.xml"
// when it names none the package holds) and the style sheet. A reader
// takes a part the package lacks as absent, so one that is there but
// cannot be read (it does not inflate to its checksum, or does not parse)
// must stop the command that reads it, never pass for missing: readers
// that can fail say so, the others leave it in ReadFault. The parts no
// reader reads (pictures, embedded files, unread XML) are checked when a
// writer asks (CheckParts) or Save copies them.
// Every other part is parsed only when some operation of the Word layer
// asks for it and is then kept, and rewritten by Save, for the rest of the
// run. Save writes the whole package to a new file: stored entries in their
// order with their headers (method, time, comment, extra fields,
// attributes), untouched parts byte for byte, then the parts created during
// the run in ascending name order, deflated and dated 1980-01-01 00:00.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "docx/paragraph.h"

namespace docx {

class Document;

// Opens the .docx at `path`. Errors: "reading %s: %w" (the file),
// "%s is not a readable .docx (zip): %w" (the archive, including "entries
// %q and %q name the same part" for names equal once cleaned and ASCII
// lower-cased), "%s is password-protected; open it in Word and save it
// without a password" and "%s is a Word 97-2003 file, not a .docx; ..."
// (a compound file, with or without an encrypted package), "reading %s
// from %s: %w" (an entry, by its stored name), "%s has no %s: not a Word
// document" (the part the relationship names, else "word/document.xml"),
// the errors of parsing the main document part ("parsing
// word/document.xml: %w", "word/document.xml has no root element",
// "word/document.xml has no w:body", under the part's own name) and of
// parsing the style sheet ("parsing word/styles.xml: %w"), and "%s: paragraph %d holds more
// than 4 MiB of text, the most one paragraph may hold" (counting the bytes
// of its character data and one per element, nested paragraphs apart).
base::Result<std::unique_ptr<Document>> Open(const std::string& path);

class Document {
 public:
  // Not copyable or movable: paragraph records and trees point into it.
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  virtual ~Document() = default;

  // The path given to Open, unchanged.
  const std::string& SourcePath() const { return sourcePath_; }

  // The SHA-256 of the file's bytes as read: 64 lower-case hex digits.
  const std::string& SHA256() const { return sha_; }

  // Writes the package to `path` (permission 0644, replacing any file
  // there); the Document is unchanged and Save may be called again. The
  // whole archive is built before the file is written. Errors:
  // "serializing %s: %w", "writing %s: %w" (an entry or the file),
  // "closing archive: %w", and, when the run's new revisions and comments
  // found no id left below 2147483648 above the document's own, "%s
  // already uses revision, comment and bookmark ids up to %d; the new
  // changes and comments need ids above those, and Word reads none past
  // 2147483647" (the source path, its largest id).
  base::Error Save(const std::string& path) const;

  // The paragraph index in pid order. AcceptRevisions and splits replace
  // it; a list obtained before either is stale afterwards.
  const std::vector<ParagraphXML>& BodyParagraphs() const { return paras_; }

  // Checks that every part of the package inflates to what its checksum
  // says, so that a writer can refuse a package Save could not copy
  // before it does any work. Open has checked the XML parts already;
  // this reads the rest (pictures, embedded files). Error: "reading %s
  // from %s: %w" (the entry name as stored, the source path, the cause),
  // for the first part that does not.
  base::Error CheckParts() const;

  // Where the body holds imported content (w:altChunk: an HTML, RTF or
  // Word file Word shows as body text, which this program cannot read):
  // for each, in document order, the number of indexed paragraphs before
  // it (so the pid of the paragraph after it, or the paragraph count at
  // the end).
  const std::vector<int64_t>& ImportedContent() const { return imported_; }
  // The first part a reader of this run found there but unreadable (it
  // does not inflate to its checksum, or its XML does not parse), as the
  // reader's error: "reading %s from %s: %w", "parsing %s: %w". No error
  // while every part read was sound. Readers that cannot fail (the list
  // numbering, the style facts) read such a part as absent, so a command
  // that used them must stop on this rather than act on what they read;
  // chapter extraction and Save do.
  base::Error ReadFault() const { return readFault_; }

  // True when some indexed paragraph HasRevisions (asked in pid order,
  // stopping at the first), or a table row or cell of the main document
  // part is tracked as inserted, deleted or merged. Other parts are not
  // read: PendingRevisions (docx/accept.h) reads them all.
  bool HasRevisions() const;
  // True when a paragraph mark, a table row or a table cell is tracked as
  // inserted or deleted.
  bool HasStructuralRevisions() const;

 protected:
  // Only Open makes one (of the Word layer's own kind, which holds the
  // package and its trees).
  Document() = default;

  std::string sourcePath_;
  std::string sha_;
  std::vector<ParagraphXML> paras_;
  std::vector<int64_t> imported_;
  mutable base::Error readFault_;
};

}  // namespace docx
