#include "docx/document.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/sha256.h"
#include "docx/housestyles.h"
#include "docx/internal/document.h"
#include "docx/restyle.h"
#include "docx/testing.h"

namespace docx {
namespace {

const std::string kMainNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string mainPart(const std::string& body, const std::string& prefix = "w") {
  const std::string p = prefix + ":";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<" + p + "document xmlns:" + prefix +
         "=\"" + kMainNs + "\"><" + p + "body>" + body + "</" + p + "body></" + p + "document>";
}

struct Entry {
  zip::Header header;
  std::string data;
};

Entry entry(std::string name, std::string data, uint16_t method = zip::kDeflate) {
  zip::Header h;
  h.name = std::move(name);
  h.method = method;
  h.mod_time = 0x6C21;
  h.mod_date = 0x5A8F;
  h.version_made_by = 0x0014;
  return {h, std::move(data)};
}

std::string pack(const std::vector<Entry>& entries) {
  zip::Writer w;
  for (const Entry& e : entries) EXPECT_TRUE(w.Add(e.header, e.data).ok());
  return w.Finish().value();
}

// A small package as Word lays one out, with a directory entry and extra
// fields that must survive.
std::vector<Entry> package(const std::string& body = "<w:p><w:r><w:t>Hello</w:t></w:r></w:p>") {
  Entry types = entry("[Content_Types].xml", "<Types xmlns=\"t\"><Default Extension=\"xml\"/></Types>");
  types.header.local_extra = std::string("\x0A\x00\x04\x00" "locl", 8);
  types.header.central_extra = std::string("\x0A\x00\x04\x00" "cent", 8);
  types.header.comment = "entry comment";
  types.header.external_attrs = 0x20;
  Entry dir = entry("word/", "", zip::kStored);
  Entry doc = entry("word/document.xml", mainPart(body));
  Entry styles = entry("word/styles.xml", "<w:styles xmlns:w=\"" + kMainNs + "\"  ></w:styles>", zip::kStored);
  Entry image = entry("word/media/image1.png", std::string("\x89PNG\r\n\x1A\n\0\0binary", 16), zip::kStored);
  return {types, dir, doc, styles, image};
}

std::unique_ptr<Document> open(const std::string& bytes) {
  auto d = openBytes(bytes, "in.docx");
  EXPECT_TRUE(d.ok()) << d.error().message();
  return d.ok() ? std::move(d).value() : nullptr;
}

struct Saved {
  std::string bytes;
  std::vector<zip::Entry> dir;
  std::vector<std::string> data;
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : dir) out.push_back(e.header.name);
    return out;
  }
  const std::string& of(const std::string& name) const {
    for (size_t i = 0; i < dir.size(); ++i) {
      if (dir[i].header.name == name) return data[i];
    }
    static const std::string none = "<missing>";
    return none;
  }
};

Saved save(const Document& d) {
  std::string path = testdoc::TempPath("docx_document_test_out.docx");
  base::Error err = d.Save(path);
  EXPECT_TRUE(err.ok()) << err.message();
  Saved s;
  s.bytes = base::ReadFile(path).value();
  s.dir = zip::ReadDirectory(s.bytes).value();
  for (const auto& e : s.dir) s.data.push_back(zip::Extract(s.bytes, e).value());
  return s;
}

TEST(Document, UntouchedSaveKeepsEntriesHeadersAndBytes) {
  const std::string in = pack(package());
  auto d = open(in);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->SourcePath(), "in.docx");
  EXPECT_EQ(d->SHA256(), base::Sha256Hex(in));
  EXPECT_EQ(wdoc(*d).wPrefix(), "w");
  EXPECT_STREQ(wdoc(*d).body().name(), "w:body");

  Saved out = save(*d);
  EXPECT_EQ(out.names(), (std::vector<std::string>{"[Content_Types].xml", "word/document.xml", "word/styles.xml",
                                                   "word/media/image1.png"}));
  auto original = zip::ReadDirectory(in).value();
  original.erase(original.begin() + 1);  // the directory entry is dropped
  for (size_t i = 0; i < out.dir.size(); ++i) {
    const zip::Header &a = original[i].header, &b = out.dir[i].header;
    EXPECT_EQ(a.method, b.method) << a.name;
    EXPECT_EQ(a.mod_time, b.mod_time) << a.name;
    EXPECT_EQ(a.mod_date, b.mod_date) << a.name;
    EXPECT_EQ(a.local_extra, b.local_extra) << a.name;
    EXPECT_EQ(a.central_extra, b.central_extra) << a.name;
    EXPECT_EQ(a.comment, b.comment) << a.name;
    EXPECT_EQ(a.external_attrs, b.external_attrs) << a.name;
    EXPECT_EQ(a.version_made_by, b.version_made_by) << a.name;
    if (a.name != "word/document.xml") {
      // Not re-serialised, not even recompressed.
      EXPECT_EQ(original[i].Raw(in), out.dir[i].Raw(out.bytes)) << a.name;
    }
  }
  EXPECT_EQ(out.of("word/document.xml"), mainPart("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>").replace(55, 2, "\n"));
  EXPECT_EQ(out.of("word/styles.xml"), package()[3].data);

  // Saving again writes the same archive.
  EXPECT_EQ(save(*d).bytes, out.bytes);
}

TEST(Document, TextWithMarkupCharactersSurvives) {
  auto d = open(pack(package("<w:p><w:r><w:t xml:space=\"preserve\">Tom &amp; Jerry&apos;s \"&lt;b&gt;\" </w:t></w:r>"
                             "<w:r><w:t></w:t></w:r></w:p>")));
  ASSERT_TRUE(d);
  Saved out = save(*d);
  const std::string& xml = out.of("word/document.xml");
  EXPECT_NE(xml.find("<w:t xml:space=\"preserve\">Tom &amp; Jerry&apos;s &quot;&lt;b&gt;&quot; </w:t>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<w:r><w:t/></w:r>"), std::string::npos) << xml;
  auto again = open(out.bytes);
  ASSERT_TRUE(again);
  pugi::xml_node t = wdoc(*again).body().child("w:p").child("w:r").child("w:t");
  EXPECT_STREQ(t.text().get(), "Tom & Jerry's \"<b>\" ");
}

TEST(Document, EditPartRegistersOnceAndSaveRewritesIt) {
  auto d = open(pack(package()));
  ASSERT_TRUE(d);
  auto none = wdoc(*d).editPart("word/comments.xml");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, nullptr);

  auto styles = wdoc(*d).editPart("word/styles.xml");
  ASSERT_TRUE(styles.ok()) << styles.error().message();
  ASSERT_NE(*styles, nullptr);
  EXPECT_EQ(wdoc(*d).editPart("word/styles.xml").value(), *styles);
  EXPECT_EQ(*wdoc(*d).partData("word/styles.xml"), package()[3].data);  // stored bytes stay
  EXPECT_EQ(wdoc(*d).partData("word/missing.xml"), nullptr);
  EXPECT_EQ(wdoc(*d).editPart("word/document.xml").value(), &wdoc(*d).doc());

  // Only read, yet re-serialised because it is registered.
  Saved out = save(*d);
  EXPECT_EQ(out.of("word/styles.xml"), "<w:styles xmlns:w=\"" + kMainNs + "\"/>");
  EXPECT_EQ(out.dir[2].header.method, zip::kStored);  // keeps its method
  EXPECT_EQ(out.names().size(), 4u);                  // the missing part was not created
}

TEST(Document, EditPartErrorsRegisterNothing) {
  auto entries = package();
  entries.push_back(entry("word/bad.xml", "<w:x>&nbsp;</w:x>"));
  entries.push_back(entry("word/empty.xml", "<?xml version=\"1.0\"?>"));
  auto d = open(pack(entries));
  ASSERT_TRUE(d);
  auto bad = wdoc(*d).editPart("word/bad.xml");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "parsing word/bad.xml: line 1: undefined entity &nbsp;");
  EXPECT_FALSE(wdoc(*d).editPart("word/bad.xml").ok());  // tried again, not cached
  auto empty = wdoc(*d).editPart("word/empty.xml");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message(), "word/empty.xml has no root element");
  // What the run did after a reader met the damaged part is not written.
  const std::string path = testdoc::TempPath("docx_document_test_bad.docx");
  base::Error err = d->Save(path);
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.message(), "parsing word/bad.xml: line 1: undefined entity &nbsp;");
  EXPECT_FALSE(base::ReadFile(path).ok());
}

TEST(Document, CreatedPartsFollowInAscendingNameOrder) {
  auto d = open(pack(package()));
  ASSERT_TRUE(d);
  wdoc(*d).newPart("word/numbering.xml", "numbering");
  wdoc(*d).newPart("word/fontTable.xml", "fonts");
  wdoc(*d).newPart("word/comments.xml", "comments");
  xml::Tree rels = xml::NewPart("Relationships");
  rels.Root().append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
  wdoc(*d).addPart("word/_rels/document.xml.rels", std::move(rels));

  Saved out = save(*d);
  EXPECT_EQ(out.names(),
            (std::vector<std::string>{"[Content_Types].xml", "word/document.xml", "word/styles.xml",
                                      "word/media/image1.png", "word/_rels/document.xml.rels", "word/comments.xml",
                                      "word/fontTable.xml", "word/numbering.xml"}));
  EXPECT_EQ(out.of("word/comments.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:comments xmlns:w=\"" + kMainNs + "\"/>");
  for (size_t i = 4; i < out.dir.size(); ++i) {
    const zip::Header& h = out.dir[i].header;
    EXPECT_EQ(h.method, zip::kDeflate) << h.name;
    // 1980-01-01 00:00, the earliest valid MS-DOS date; a zero date has
    // month 0 and day 0, which strict readers refuse.
    EXPECT_EQ(h.mod_time, 0) << h.name;
    EXPECT_EQ(h.mod_date, 0x21) << h.name;
    EXPECT_TRUE(h.local_extra.empty() && h.central_extra.empty() && h.comment.empty()) << h.name;
  }
}

TEST(Document, AnotherPrefixIsUsedThroughout) {
  auto entries = package();
  entries[2].data = mainPart("<ns0:p><ns0:r><ns0:t>x</ns0:t></ns0:r></ns0:p>", "ns0");
  auto d = open(pack(entries));
  ASSERT_TRUE(d);
  EXPECT_EQ(wdoc(*d).wPrefix(), "ns0");
  EXPECT_TRUE(wdoc(*d).w().is(wdoc(*d).body(), "body"));
  EXPECT_TRUE(wdoc(*d).w().child(wdoc(*d).body(), "p"));
  wdoc(*d).newPart("word/comments.xml", "comments");
  Saved out = save(*d);
  EXPECT_NE(out.of("word/comments.xml").find("<ns0:comments xmlns:ns0=\"" + kMainNs + "\"/>"), std::string::npos);
}

TEST(Document, MainPartFoundUnderAnUncleanName) {
  auto entries = package();
  entries[2].header.name = "./word//document.xml";
  auto d = open(pack(entries));
  ASSERT_TRUE(d);
  Saved out = save(*d);
  EXPECT_EQ(out.names()[1], "word/document.xml");
}

// Word saves the main part under other names too; the package relationship
// says which part it is, and the parts and relationships a run adds go with
// that part, not with "word/document.xml".
TEST(Document, MainPartFoundThroughThePackageRelationship) {
  const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  const std::string officeDocument =
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\"";
  auto entries = package("<w:p><w:r><w:t>Named</w:t></w:r></w:p>");
  entries[2].header.name = "word/document2.xml";
  entries.erase(entries.begin() + 3);  // no style sheet either: the run makes one
  entries.push_back(entry("_rels/.rels", rels + "<Relationship Id=\"rId1\" " + officeDocument +
                                             " Target=\"/word/document2.xml\"/></Relationships>"));
  entries.push_back(entry("word/_rels/document2.xml.rels",
                          rels + "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                 "2006/relationships/image\" Target=\"media/image1.png\"/></Relationships>"));
  auto d = open(pack(entries));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->BodyParagraphs().at(0).Text(), "Named");
  EXPECT_EQ(wdoc(*d).mainRelsName(), "word/_rels/document2.xml.rels");

  ASSERT_TRUE(EnsureStyles(*d, {{.ID = "Bullets", .Name = "Bullets"}}).ok());
  auto applied = ApplyStyleChanges(*d, {{0, "Bullets", "bullet"}}, {"Ed", {}});
  ASSERT_TRUE(applied.ok()) << applied.error().message();
  Saved out = save(*d);
  EXPECT_EQ(out.names(), (std::vector<std::string>{"[Content_Types].xml", "word/document2.xml",
                                                   "word/media/image1.png", "_rels/.rels",
                                                   "word/_rels/document2.xml.rels", "word/numbering.xml",
                                                   "word/styles.xml"}))
      << "nothing lands beside a word/document.xml";
  const std::string& own = out.of("word/_rels/document2.xml.rels");
  EXPECT_NE(own.find("Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                     "styles\" Target=\"styles.xml\""),
            std::string::npos)
      << own;
  EXPECT_NE(own.find("relationships/numbering\" Target=\"numbering.xml\""), std::string::npos) << own;
  EXPECT_NE(out.of("word/styles.xml").find("<w:numPr><w:numId w:val=\"1\"/></w:numPr>"), std::string::npos);
  EXPECT_NE(out.of("word/document2.xml").find("<w:pStyle w:val=\"Bullets\"/>"), std::string::npos);

  // A relationship to a part the package lacks leaves the usual name.
  auto stale = package();
  stale.push_back(entry("_rels/.rels", rels + "<Relationship Id=\"rId1\" " + officeDocument +
                                           " Target=\"word/gone.xml\"/></Relationships>"));
  auto e = open(pack(stale));
  ASSERT_TRUE(e);
  EXPECT_EQ(wdoc(*e).mainPartName(), "word/document.xml");
  stale.erase(stale.begin() + 2);
  auto none = openBytes(pack(stale), "in.docx");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message(), "in.docx has no word/gone.xml: not a Word document");
}

TEST(Document, CleanName) {
  const std::pair<const char*, const char*> cases[] = {
      {"word/document.xml", "word/document.xml"}, {"./word//document.xml", "word/document.xml"},
      {"word/./a/../document.xml", "word/document.xml"}, {"word/", "word"},
      {"../x", "../x"}, {"/../x", "/x"}, {"a/../..", ".."}, {"", "."}, {"./", "."},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(cleanName(in), want) << in;
}

TEST(Document, OpenFailures) {
  auto withDoc = [](std::string data) {
    auto entries = package();
    entries[2].data = std::move(data);
    return pack(entries);
  };
  std::string badCrc = pack(package());
  {
    // Flip a byte of the stored styles part: its checksum no longer holds.
    size_t at = badCrc.find("  ></w:styles>");
    ASSERT_NE(at, std::string::npos);
    badCrc[at] = '\t';
  }
  auto noDoc = package();
  noDoc.erase(noDoc.begin() + 2);
  const std::pair<std::string, std::string> cases[] = {
      {"", "in.docx is not a readable .docx (zip): the file is empty"},
      {"PK not really", "in.docx is not a readable .docx (zip): no zip end record (not a zip archive, or truncated)"},
      {pack(package()).substr(0, 100), "in.docx is not a readable .docx (zip): no zip end record"},
      {pack(noDoc), "in.docx has no word/document.xml: not a Word document"},
      {badCrc, "reading word/styles.xml from in.docx: checksum error"},
      {withDoc("<w:document><w:body>"), "parsing word/document.xml: line 1: "},
      {withDoc("<w:document>\n<w:body>&bogus;</w:body></w:document>"),
       "parsing word/document.xml: line 2: undefined entity &bogus;"},
      {withDoc("<?xml version=\"1.0\"?>"), "word/document.xml has no root element"},
      {withDoc("<w:document xmlns:w=\"" + kMainNs + "\"><x:body/></w:document>"), "word/document.xml has no w:body"},
      // A default namespace does not make unprefixed names WordprocessingML.
      {withDoc("<document xmlns=\"" + kMainNs + "\"><body/></document>"), "word/document.xml has no w:body"},
  };
  for (const auto& [bytes, want] : cases) {
    auto d = openBytes(bytes, "in.docx");
    ASSERT_FALSE(d.ok()) << want;
    EXPECT_EQ(d.error().message().substr(0, want.size()), want) << d.error().message();
  }

  auto missing = Open(testing::TempDir() + "/no-such-file.docx");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message().rfind("reading ", 0), 0u) << missing.error().message();
}

// Readers take a part the package lacks as absent (no comments, no
// numbering), so a part that is there but does not inflate to its checksum
// or does not parse must never pass for one the package lacks. Open reads
// only the parts it needs (a damaged style sheet fails it); any other part
// fails its first reader, and every reader of it after, and is kept as the
// run's read fault, which Save refuses to write past. Unread, such a part
// costs Open nothing and is found where a writer copies it.
TEST(Document, AnUnreadablePartFailsItsReaders) {
  const std::string w = "xmlns:w=\"" + kMainNs + "\"";
  const std::vector<testdoc::Part> parts = {
      {"word/_rels/document.xml.rels", "<Relationships xmlns=\"r\"/>"},
      {"word/comments.xml", "<w:comments " + w + "/>"},
      {"word/numbering.xml", "<w:numbering " + w + "/>"},
      {"word/settings.xml", "<w:settings " + w + "/>"},
      {"word/footnotes.xml", "<w:footnotes " + w + "/>"},
      {"customXml/item1.XML", "<x/>"},
  };
  const std::string body = testdoc::MainPart("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>");
  const std::string sound = testdoc::Package(body, parts);
  ASSERT_TRUE(openBytes(sound, "in.docx").ok());
  const std::string path = testdoc::TempPath("docx_document_test_fault.docx");
  struct Damage {
    std::string what;
    std::function<std::string(const std::string& name)> bytes;  // the package with part `name` damaged
    std::function<std::string(const std::string& name)> message;
  };
  const Damage damages[] = {
      {"a bad checksum", [&](const std::string& name) { return testdoc::WithBadChecksum(sound, name); },
       [](const std::string& name) { return "reading " + name + " from in.docx: checksum error"; }},
      {"XML that does not parse",
       [&](const std::string& name) {
         std::vector<testdoc::Part> broken = parts;
         for (testdoc::Part& p : broken) {
           if (p.name == name) p.data = p.data.substr(0, p.data.size() - 2) + "><";
         }
         return testdoc::Package(body, broken);
       },
       [](const std::string& name) { return "parsing " + name + ": "; }},
  };
  for (const Damage& damage : damages) {
    for (const testdoc::Part& p : parts) {
      SCOPED_TRACE(damage.what + " in " + p.name);
      auto opened = openBytes(damage.bytes(p.name), "in.docx");
      ASSERT_TRUE(opened.ok()) << opened.error().message();
      Document& d = **opened;
      EXPECT_EQ(d.BodyParagraphs().size(), 1u);
      EXPECT_TRUE(d.ReadFault().ok());
      const std::string want = damage.message(p.name);
      auto first = wdoc(d).editPart(p.name);
      ASSERT_FALSE(first.ok());
      EXPECT_EQ(first.error().message().rfind(want, 0), 0u) << first.error().message();
      std::optional<xml::Tree> own;
      EXPECT_EQ(wdoc(d).lookTree(p.name, own), nullptr);  // read as absent, and kept as the fault
      EXPECT_EQ(d.ReadFault().message(), first.error().message());
      base::Error saved = d.Save(path);
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(saved.message(), first.error().message());
      EXPECT_FALSE(base::ReadFile(path).ok());  // nothing written
    }
  }
  // A reader that only looks leaves the fault too.
  auto looked = openBytes(testdoc::WithBadChecksum(sound, "word/numbering.xml"), "in.docx");
  ASSERT_TRUE(looked.ok());
  std::optional<xml::Tree> own;
  EXPECT_EQ(wdoc(**looked).lookTree("word/numbering.xml", own), nullptr);
  EXPECT_EQ((*looked)->ReadFault().message(), "reading word/numbering.xml from in.docx: checksum error");
  // A damaged style sheet fails Open itself: every command reads it there.
  std::vector<testdoc::Part> withSheet = parts;
  withSheet.push_back({"word/styles.xml", "<w:styles " + w + "><w:style></w:styles>"});
  auto sheet = openBytes(testdoc::Package(body, withSheet), "in.docx");
  ASSERT_FALSE(sheet.ok());
  EXPECT_EQ(sheet.error().message().rfind("parsing word/styles.xml: ", 0), 0u) << sheet.error().message();
}

// Parts read by no reader (pictures, embedded files) are inflated when
// first read: one that does not inflate leaves Open and the reading of the
// body alone, and fails every use of it, CheckParts and Save included, with
// the message Open would have given.
TEST(Document, UnreadPartsInflateOnFirstRead) {
  std::string bytes = pack(package());
  {
    // Flip a byte of the stored image: its checksum no longer holds.
    size_t at = bytes.find("binary");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'B';
  }
  auto d = open(bytes);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->BodyParagraphs().size(), 1u);
  EXPECT_EQ(d->BodyParagraphs()[0].Text(), "Hello");
  EXPECT_EQ(*wdoc(*d).partData("word/styles.xml"), package()[3].data);
  EXPECT_EQ(wdoc(*d).partData("word/media/image1.png"), nullptr);
  const std::string want = "reading word/media/image1.png from in.docx: checksum error";
  auto image = wdoc(*d).editPart("word/media/image1.png");
  ASSERT_FALSE(image.ok());
  EXPECT_EQ(image.error().message(), want);
  base::Error checked = d->CheckParts();
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.message(), want);
  const std::string path = testdoc::TempPath("docx_document_test_unread.docx");
  base::Error err = d->Save(path);
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.message(), want);
  EXPECT_FALSE(base::ReadFile(path).ok());  // nothing written

  // A sound part read late gives the bytes stored.
  auto sound = open(pack(package()));
  ASSERT_TRUE(sound);
  EXPECT_TRUE(sound->CheckParts().ok());
  ASSERT_NE(wdoc(*sound).partData("word/media/image1.png"), nullptr);
  EXPECT_EQ(*wdoc(*sound).partData("word/media/image1.png"), package()[4].data);
}

TEST(Document, OpenReadsTheFile) {
  const std::string bytes = pack(package());
  const std::string path = testdoc::TempPath("docx_document_test_in.docx");
  ASSERT_TRUE(base::WriteFile(path, bytes).ok());
  auto d = Open(path);
  ASSERT_TRUE(d.ok()) << d.error().message();
  EXPECT_EQ((*d)->SourcePath(), path);
  EXPECT_EQ((*d)->SHA256(), base::Sha256Hex(bytes));
}

TEST(Document, SaveFailureIsReported) {
  auto d = open(pack(package()));
  ASSERT_TRUE(d);
  const std::string path = testing::TempDir() + "/no-such-dir/out.docx";
  base::Error err = d->Save(path);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message().rfind("writing " + path + ": ", 0), 0u) << err.message();
}

// New revisions draw ids past those of every part, not the main one
// alone: a footer's pending revisions, a header binding the main namespace
// to another prefix, and the comments; the other parts are read only when
// the first id is taken, and never parsed.
TEST(IdCounter, OtherPartsCountWhenTheFirstIdIsTaken) {
  auto xmlPart = [](const std::string& root, const std::string& prefix, const std::string& inner) {
    return testdoc::kDecl + "<" + prefix + ":" + root + " xmlns:" + prefix + "=\"" + kMainNs + "\">" + inner + "</" +
           prefix + ":" + root + ">";
  };
  const std::string footer = xmlPart(
      "ftr", "w",
      "<w:p><w:ins w:id=\"237\" w:author=\"A\"><w:r><w:t>new</w:t></w:r></w:ins><w:del w:id = '242' w:author=\"A\">"
      "<w:r><w:delText>old</w:delText></w:r></w:del></w:p>");
  struct Case {
    const char* name;
    std::vector<testdoc::Part> parts;
    std::string first;  // the first new id
  } cases[] = {
      {"main part only", {}, "5"},
      {"a footer's revisions", {{"word/footer1.xml", footer}}, "243"},
      {"a header under another prefix",
       {{"word/footer1.xml", footer},
        {"word/header1.xml", xmlPart("hdr", "x", "<x:p><x:ins x:id=\"500\"/><x:bookmarkStart xmlns:w=\"urn:other\" w:id=\"900\"/></x:p>")}},
       "501"},
      {"comments, notes and their separators",
       {{"word/comments.xml", xmlPart("comments", "w", "<w:comment w:id=\"300\"/>")},
        {"word/footnotes.xml", xmlPart("footnotes", "w", "<w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/>")}},
       "301"},
      // Only revisions, comments and bookmarks share the store: the frame
      // ids of the web settings and the ids of notes number other things.
      {"web frames and notes",
       {{"word/webSettings.xml",
         xmlPart("webSettings", "w", "<w:divs><w:div w:id=\"2147483600\"><w:bodyDiv w:val=\"1\"/></w:div></w:divs>")},
        {"word/endnotes.xml", xmlPart("endnotes", "w", "<w:endnote w:id=\"90000\"><w:p/></w:endnote>")}},
       "5"},
      {"a bookmark in a note",
       {{"word/footnotes.xml",
         xmlPart("footnotes", "w", "<w:footnote w:id=\"90000\"><w:p><w:bookmarkStart w:id=\"61\" w:name=\"n\"/>"
                                   "<w:bookmarkEnd\nw:id=\"61\"/></w:p></w:footnote>")}},
       "62"},
      // Ids outside the main namespace, or in a part that binds none, are
      // not revision ids.
      {"other namespaces",
       {{"word/settings.xml", testdoc::kDecl + "<settings xmlns=\"" + kMainNs + "\" xmlns:o=\"urn:o\"><x id=\"800\"/>"
                                                 "<o:x o:id=\"801\"/></settings>"},
        {"customXml/item1.xml", "<w:r xmlns:w=\"urn:not-word\" w:id=\"700\"/>"}},
       "5"},
  };
  for (const Case& c : cases) {
    auto d = testdoc::OpenBody("<w:p><w:ins w:id=\"3\"><w:r><w:t>a</w:t></w:r></w:ins></w:p>", c.parts);
    ASSERT_TRUE(d) << c.name;
    EXPECT_EQ(wdoc(*d).revSeq(), 4) << c.name;  // nothing read yet
    EXPECT_EQ(wdoc(*d).nextRevisionID(), c.first) << c.name;
    EXPECT_EQ(std::stoll(wdoc(*d).nextCommentID()), std::stoll(c.first) + 1) << c.name;
    for (const testdoc::Part& p : c.parts) EXPECT_FALSE(testdoc::HasPartTree(*d, p.name)) << c.name << " " << p.name;
  }
}

// Word reads ids as signed 32-bit numbers: no new id goes past 2147483647.
// A document whose own ids leave no room below it is refused by Save, with
// one line, and nothing is written.
TEST(IdCounter, NoIdPastTheMostWordReads) {
  const std::string top = "2147483645";
  auto d = testdoc::OpenBody("<w:p><w:bookmarkStart w:id=\"" + top + "\" w:name=\"b\"/><w:r><w:t>a</w:t></w:r>"
                             "<w:bookmarkEnd w:id=\"" + top + "\"/></w:p>");
  ASSERT_TRUE(d);
  EXPECT_EQ(wdoc(*d).nextRevisionID(), "2147483647");
  const std::string path = testdoc::TempPath("out.docx");
  EXPECT_TRUE(d->Save(path).ok());  // every id so far is one Word reads
  EXPECT_EQ(wdoc(*d).nextCommentID(), "2147483647");  // none left
  base::Error err = d->Save(testdoc::TempPath("full.docx"));
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.message(),
            "test.docx already uses revision, comment and bookmark ids up to 2147483645; the new changes and comments "
            "need ids above those, and Word reads none past 2147483647");
  EXPECT_FALSE(base::ReadFile(testdoc::TempPath("full.docx")).ok());

  // An id past the range in another part leaves no room either.
  auto past = testdoc::OpenBody(
      "<w:p><w:r><w:t>a</w:t></w:r></w:p>",
      testdoc::CommentParts("<w:comment w:id=\"3000000000\"><w:p><w:r><w:t>c</w:t></w:r></w:p></w:comment>"));
  ASSERT_TRUE(past);
  wdoc(*past).nextRevisionID();
  err = past->Save(testdoc::TempPath("past.docx"));
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.message(),
            "test.docx already uses revision, comment and bookmark ids up to 3000000000; the new changes and comments "
            "need ids above those, and Word reads none past 2147483647");
}

}  // namespace
}  // namespace docx
