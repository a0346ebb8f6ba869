// Test helpers: small .docx packages built in memory from XML strings.
// For tests only (it reports failures through GoogleTest).
//
//   auto d = docx::testdoc::OpenBody("<w:p><w:r><w:t>Hi</w:t></w:r></w:p>");
//   ASSERT_TRUE(d);
//   EXPECT_EQ(d->BodyParagraphs()[0].Text(), "Hi");
//
//   // With a style sheet, and the main namespace bound to "x":
//   auto e = docx::testdoc::Open(
//       docx::testdoc::MainPart("<x:p/>", "x"),
//       {{"word/styles.xml", docx::testdoc::StylesPart("<w:style .../>")}});
//
// The namespace is not docx::testing, which would hide GoogleTest's
// ::testing inside namespace docx.
#pragma once

#include <gtest/gtest.h>


#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/platform.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/xml.h"
#include "docx/zip.h"

namespace docx::testdoc {

// A part of a test package: its name and its bytes.
struct Part {
  std::string name;
  std::string data;
};

namespace detail {

// Removes the paths TempPath handed out, files or folders with all they
// hold, when the test that asked for them ends (and any left at the end of
// the program), so that a run leaves nothing in the temp folder.
class tempRemover : public ::testing::EmptyTestEventListener {
 public:
  void add(std::string path) { paths_.push_back(std::move(path)); }
  void OnTestEnd(const ::testing::TestInfo&) override { removeAll(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { removeAll(); }

 private:
  void removeAll() {
    for (const std::string& p : paths_) {
      std::error_code ec;
      std::filesystem::remove_all(p, ec);
    }
    paths_.clear();
  }
  std::vector<std::string> paths_;
};

// The one remover, registered with GoogleTest (which owns it) on first use.
inline tempRemover& remover() {
  static tempRemover* r = [] {
    auto* made = new tempRemover;
    ::testing::UnitTest::GetInstance()->listeners().Append(made);
    return made;
  }();
  return *r;
}

}  // namespace detail

// A path in the test temp folder that no other test process uses: CTest
// runs the tests of one executable as parallel processes. Whatever the
// test makes there (a file, or a folder and all in it) is removed when the
// test ends.
inline std::string TempPath(std::string_view name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string tag = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  // Parameterised tests' names hold "/", which would make folders.
  for (char& c : tag) {
    if (c == '/') c = '_';
  }
  std::string path =
      ::testing::TempDir() + "/" + std::to_string(base::platform::ProcessID()) + "-" + tag + "-" + std::string(name);
  detail::remover().add(path);
  return path;
}

inline const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// A main document part: the declaration, then a document element binding
// `prefix` to the main namespace, holding a body that holds `body` verbatim
// (so `body` must use the same prefix).
inline std::string MainPart(std::string_view body, std::string_view prefix = "w") {
  const std::string p = std::string(prefix) + ":";
  std::string out = kDecl;
  out += "<" + p + "document xmlns:" + std::string(prefix) + "=\"" + std::string(xml::kMainNamespace) + "\">";
  out += "<" + p + "body>";
  out += body;
  out += "</" + p + "body></" + p + "document>";
  return out;
}

// A style sheet "word/styles.xml" holding `styles` (w:style elements, with
// the prefix "w") verbatim.
inline std::string StylesPart(std::string_view styles) {
  return kDecl + "<w:styles xmlns:w=\"" + std::string(xml::kMainNamespace) + "\">" + std::string(styles) +
         "</w:styles>";
}

// The bytes of a .docx holding "[Content_Types].xml", "_rels/.rels" and
// `documentXml` as "word/document.xml", followed by `extra`. An extra part
// named like one of those three replaces it in place. Entries are deflated
// and carry no time.
inline std::string Package(const std::string& documentXml, const std::vector<Part>& extra = {}) {
  std::vector<Part> parts = {
      {"[Content_Types].xml",
       kDecl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
               "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels", kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                              "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml", documentXml},
  };
  for (const Part& e : extra) {
    bool replaced = false;
    for (Part& p : parts) {
      if (p.name == e.name &&
          (p.name == "[Content_Types].xml" || p.name == "_rels/.rels" || p.name == "word/document.xml")) {
        p.data = e.data;
        replaced = true;
      }
    }
    if (!replaced) parts.push_back(e);
  }
  zip::Writer w;
  for (const Part& p : parts) {
    base::Error err = w.Add(zip::NewHeader(p.name), p.data);
    EXPECT_TRUE(err.ok()) << p.name << ": " << err.message();
  }
  auto bytes = w.Finish();
  EXPECT_TRUE(bytes.ok()) << bytes.error().message();
  return bytes.ok() ? std::move(bytes).value() : std::string();
}

// `package` (the bytes of a .docx) with the checksum its central directory
// records for the entry named `name` made wrong: reading that entry fails
// with "checksum error", whatever its compression.
inline std::string WithBadChecksum(std::string package, std::string_view name) {
  auto u16 = [&](size_t at) { return size_t(uint8_t(package[at])) | size_t(uint8_t(package[at + 1])) << 8; };
  bool found = false;
  for (size_t at = package.find("PK\x01\x02"); at != std::string::npos; at = package.find("PK\x01\x02", at + 4)) {
    if (at + 46 > package.size() || std::string_view(package).substr(at + 46, u16(at + 28)) != name) continue;
    package[at + 16] = char(package[at + 16] ^ 0xFF);
    found = true;
  }
  EXPECT_TRUE(found) << "no entry " << name;
  return package;
}

// Opens Package(documentXml, extra) as "test.docx"; a failure to open is a
// test failure and gives a null pointer.
inline std::unique_ptr<Document> Open(const std::string& documentXml, const std::vector<Part>& extra = {}) {
  auto d = openBytes(Package(documentXml, extra), "test.docx");
  EXPECT_TRUE(d.ok()) << d.error().message();
  return d.ok() ? std::move(d).value() : nullptr;
}

// Open(MainPart(body, prefix), extra).
inline std::unique_ptr<Document> OpenBody(std::string_view body, const std::vector<Part>& extra = {},
                                          std::string_view prefix = "w") {
  return Open(MainPart(body, prefix), extra);
}

// The parts of a package whose main document has one related part,
// `kind` ("footnotes", "comments"): its content type, its relationship and
// the part itself, `root` its element in full.
inline std::vector<Part> RelatedParts(const std::string& kind, const std::string& root) {
  return {
      {"[Content_Types].xml",
       kDecl +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "<Override PartName=\"/word/" + kind + ".xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml." + kind + "+xml\"/></Types>"},
      {"word/_rels/document.xml.rels",
       kDecl +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           kind + "\" Target=\"" + kind + ".xml\"/></Relationships>"},
      {"word/" + kind + ".xml", kDecl + root},
  };
}

// The parts a body holding a w:footnoteReference w:id="1" needs for real
// readers to load it: a footnotes part with the two separator notes and
// note 1 (whose text is `noteText`), declared in the content types and
// related to the main part.
inline std::vector<Part> FootnoteParts(std::string_view noteText) {
  const std::string w = "xmlns:w=\"" + std::string(xml::kMainNamespace) + "\"";
  return RelatedParts(
      "footnotes",
      "<w:footnotes " + w +
          "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
          "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r>"
          "</w:p></w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t "
          "xml:space=\"preserve\"> " +
          std::string(noteText) + "</w:t></w:r></w:p></w:footnote></w:footnotes>");
}

// A package with a comments part holding `comments` (w:comment elements).
inline std::vector<Part> CommentParts(std::string_view comments) {
  const std::string w = "xmlns:w=\"" + std::string(xml::kMainNamespace) + "\"";
  return RelatedParts("comments", "<w:comments " + w + ">" + std::string(comments) + "</w:comments>");
}

// For tests outside the Word layer, which see a Document through its
// public face only.
//
// The stored bytes of part `name` (a cleaned entry name such as
// "word/styles.xml") as read at open, or null.
inline const std::string* StoredPart(const Document& d, std::string_view name) {
  return wdoc(d).partData(name);
}

// True when the run holds a tree of part `name` (the main document part,
// or one a writer parsed or created), which Save writes from that tree.
inline bool HasPartTree(Document& d, std::string_view name) { return wdoc(d).parsedPart(name) != nullptr; }

// Part `name` serialised as Save would write it now: the run's tree of it,
// parsed (and kept for Save) if no writer touched it yet. std::nullopt when
// the package has no such part or it does not parse or serialise; a
// failure other than a missing part is also a test failure.
inline std::optional<std::string> PartXML(Document& d, std::string_view name) {
  auto tree = wdoc(d).editPart(name);
  EXPECT_TRUE(tree.ok()) << tree.error().message();
  if (!tree.ok() || !*tree) return std::nullopt;
  auto out = xml::Serialize(**tree);
  EXPECT_TRUE(out.ok()) << out.error().message();
  if (!out.ok()) return std::nullopt;
  return std::move(out).value();
}

// ---- Real clients: other programs reading what we wrote ----

// True when ZOROR_NO_REAL_CLIENTS is set and not empty, which hides every
// tool: the sanitizer run leaves reading our output with other programs to
// the plain run, whose documents are the same, and the Windows run has none.
inline bool ClientsHidden() {
  const char* off = std::getenv("ZOROR_NO_REAL_CLIENTS");
  return off && *off;
}

// True when `name` is a command on the PATH and the tools are not hidden.
inline bool HaveTool(const std::string& name) {
  if (ClientsHidden()) return false;
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs `cmd` through the shell (the tests' own fixed commands and temp
// paths); its standard output, and false on a non-zero exit.
inline bool RunTool(const std::string& cmd, std::string& out) {
  out.clear();
#ifdef _WIN32
  FILE* f = _popen(cmd.c_str(), "r");
#else
  FILE* f = popen(cmd.c_str(), "r");
#endif
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
#ifdef _WIN32
  return _pclose(f) == 0;
#else
  return pclose(f) == 0;
#endif
}

// Converts `paths` (blank-separated) to `format` with one headless
// LibreOffice start (starting it costs seconds), into `outdir`, with a
// profile of its own under `dir` so that parallel tests do not share one.
// `out` gets what it printed.
inline bool OfficeConvert(const std::string& paths, const std::string& format, const std::string& dir,
                          const std::string& outdir, std::string& out) {
  return RunTool("cd " + dir + " && soffice --headless -env:UserInstallation=file://" + dir + "/profile --convert-to " +
                     format + " --outdir " + outdir + " " + paths + " 2>&1",
                 out);
}

// What pandoc and LibreOffice read as plain text from the document at
// `path` (nullopt for a reader that is not installed); a reader that fails
// is a test failure. LibreOffice runs with a private profile under `dir`.
struct ClientTexts {
  std::optional<std::string> pandoc;
  std::optional<std::string> office;
};
inline ClientTexts ReadWithClients(const std::string& path, const std::string& dir) {
  ClientTexts t;
  std::string out;
  if (HaveTool("pandoc")) {
    EXPECT_TRUE(RunTool("pandoc -t plain " + path + " 2>&1", out)) << out;
    t.pandoc = out;
  }
  if (HaveTool("soffice")) {
    const std::string base = std::filesystem::path(path).stem().string();
    EXPECT_TRUE(OfficeConvert(path, "txt", dir, dir + "/lo", out)) << out;
    std::ifstream in(dir + "/lo/" + base + ".txt", std::ios::binary);
    EXPECT_TRUE(bool(in)) << "LibreOffice wrote no text: " << out;
    t.office = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return t;
}

// The columns of one line of a committed test table (the real documents'
// reviewed fixes, judged findings, labelled edits): tab-separated, with tab,
// line break and backslash written \t, \n and \\. An empty last
// column is kept, so a row's width does not depend on its last value.
inline std::vector<std::string> TableColumns(std::string_view line) {
  std::vector<std::string> cols;
  std::string col;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\t') {
      cols.push_back(std::move(col));
      col.clear();
      continue;
    }
    if (line[i] != '\\' || i + 1 == line.size()) {
      col.push_back(line[i]);
      continue;
    }
    switch (line[++i]) {
      case 't': col.push_back('\t'); break;
      case 'n': col.push_back('\n'); break;
      case '\\': col.push_back('\\'); break;
      default: col.push_back('\\'); col.push_back(line[i]);
    }
  }
  return cols;
}

// The .docx files in `folder`, by name, sorted: the committed real
// documents a test runs over.
inline std::vector<std::string> DocumentsIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".docx") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A test name for a document's file name: its stem, with every character
// GoogleTest does not take in a name made '_'.
inline std::string DocumentTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = info.param.substr(0, info.param.rfind('.'));
  for (char& c : n) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
}

}  // namespace docx::testdoc
