#include "cli/load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "base/format.h"
#include "base/platform.h"
#include "chapter/extract.h"
#include "cli/clitest.h"
#include "styles/styles.h"

namespace cli {
namespace {

using clitest::kSample;

TEST(IsDocxPath, SuffixAndLength) {
  const struct {
    const char* path;
    bool docx;
  } cases[] = {
      {"a.docx", true},   {"a.DOCX", true},          {"dir/CHAPTER.DOCX", true},
      {".docx", false},   {"a.Docx", false},         {"a.docX", false},
      {"a.json", false},  {"-", false},              {"", false},
      {"a.docx.json", false}, {"adocx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDocxPath(c.path), c.docx) << c.path;
}

const char kChapterJSON[] =
    R"({"schema": "tovrel-zoror/chapter@1", "sourcePath": "x.docx",
        "paragraphs": [{"pid": 0, "tag": "H1", "text": "Title"}, {"pid": 1, "tag": "P", "text": "Body."}]})";

// The loaders as a command uses them: the value, or its error reported on
// `err` and the exit code that report gives.
class Loaders : public clitest::Captured {
 protected:
  template <typename T>
  int take(loaded<T> result, T& out) {
    if (!result.ok()) return report(io(), result.error());
    out = std::move(*result);
    return 0;
  }
  int loadChapterInput(const std::string& path, chapter::Chapter& ch) {
    return take(cli::loadChapterInput(in, path), ch);
  }
  int loadChapterInputMaybeRaw(const std::string& path, bool raw, chapter::Chapter& ch) {
    return take(cli::loadChapterInputMaybeRaw(in, path, raw), ch);
  }
  int loadChapterMaybeRaw(const std::string& path, bool raw, chapter::Chapter& ch,
                          std::unique_ptr<docx::Document>& doc) {
    chapterSource src;
    int code = take(cli::loadChapterMaybeRaw(path, raw), src);
    ch = std::move(src.ch);
    doc = std::move(src.doc);
    return code;
  }
  int loadEditList(const std::string& path, chapter::EditList& list) {
    list = {};
    return take(cli::loadEditList(in, path), list);
  }
  int loadRuleSet(const std::string& profile, ruleSetBundle& rs) { return take(cli::loadRuleSet(profile), rs); }
  int loadRuleSetFor(const std::string& profile, const chapter::Chapter* ch, const std::string& path,
                     ruleSetBundle& rs) {
    return take(cli::loadRuleSetFor(profile, ch, path), rs);
  }
  int loadRuleSetForOff(const std::string& profile, const chapter::Chapter* ch, const std::string& path,
                        const std::string& off, ruleSetBundle& rs) {
    return take(cli::loadRuleSetForOff(profile, ch, path, off), rs);
  }
};

TEST_F(Loaders, ChapterFromJSONFileStdinAndWordDocument) {
  chapter::Chapter ch;
  EXPECT_EQ(loadChapterInput(write("ch.json", kChapterJSON), ch), 0);
  ASSERT_EQ(ch.Paragraphs.size(), 2u);
  EXPECT_EQ(ch.Paragraphs[1].Text, "Body.");

  {
    setStdin(kChapterJSON);
    chapter::Chapter fromStdin;
    EXPECT_EQ(loadChapterInput("-", fromStdin), 0);
    EXPECT_EQ(fromStdin, ch);
  }

  // Upper-case suffix: extracted as a Word document, the same chapter as
  // extraction gives (its source path is the name as given).
  std::string upper = copy(kSample, "CHAPTER.DOCX");
  chapter::Chapter fromDocx;
  EXPECT_EQ(loadChapterInput(upper, fromDocx), 0);
  auto doc = docx::Open(upper);
  ASSERT_TRUE(doc.ok());
  auto want = chapter::Extract(doc->get());
  ASSERT_TRUE(want.ok());
  EXPECT_EQ(fromDocx, *want);
  EXPECT_EQ(err.str(), "");

  // The raw switch reaches extraction.
  chapter::Chapter raw;
  EXPECT_EQ(loadChapterInputMaybeRaw(upper, true, raw), 0);
  auto wantRaw = chapter::ExtractRaw(doc->get());
  ASSERT_TRUE(wantRaw.ok());
  EXPECT_EQ(raw, *wantRaw);
}

TEST_F(Loaders, AWordDocumentIsKnownByItsContentWhateverItsName) {
  auto doc = docx::Open(kSample);
  ASSERT_TRUE(doc.ok());
  auto want = chapter::Extract(doc->get());
  ASSERT_TRUE(want.ok());
  for (const std::string name : {"Chapter.Docx", "chapter", "chapter.json"}) {
    SCOPED_TRACE(name);
    chapter::Chapter ch;
    EXPECT_EQ(loadChapterInput(copy(kSample, name), ch), 0) << err.str();
    EXPECT_EQ(ch.Paragraphs, want->Paragraphs);
    EXPECT_EQ(ch.SourceSHA256, want->SourceSHA256);
    // The document comes along for the commands that check it.
    auto src = loadChapterSource(in, path(name), false);
    ASSERT_TRUE(src.ok());
    EXPECT_NE(src->doc, nullptr);
  }
  // Chapter JSON keeps no document; standard input is always chapter JSON.
  auto json = loadChapterSource(in, write("ch.json", kChapterJSON), false);
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(json->doc, nullptr);
  setStdin(std::string("PK\x03\x04", 4) + "rest");
  chapter::Chapter ch;
  EXPECT_EQ(loadChapterInput("-", ch), 3);
  EXPECT_EQ(err.str().rfind("tovrel-prose: standard input: reading chapter JSON: invalid JSON at line 1, column 1: ", 0), 0u)
      << err.str();

  const struct {
    std::string bytes;
    bool word;
  } cases[] = {
      {std::string("PK\x03\x04", 4), true},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), true},
      {std::string("PK\x05\x06", 4), false},  // an empty archive is no document
      {std::string("PK\x03", 3), false},
      {"{\"schema\": 1}", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(looksLikeWordDocument(c.bytes), c.word) << base::Quote(c.bytes);
}

TEST_F(Loaders, ChapterFailures) {
  const std::string missing = path("missing.json");
  struct Case {
    std::string name, path, err;
  };
  const Case cases[] = {
      {"wrong schema", write("schema.json", R"({"schema": "tovrel-zoror/chapter@2", "paragraphs": []})"),
       "tovrel-prose: " + path("schema.json") + ": chapter JSON has schema \"tovrel-zoror/chapter@2\", want \"tovrel-zoror/chapter@1\"\n"},
      {"missing file", missing,
       "tovrel-prose: reading " + missing + ": open " + missing + ": no such file or directory\n"},
      {"a pid given twice",
       write("pids.json", R"({"schema": "tovrel-zoror/chapter@1", "paragraphs": [{"pid": 4}, {"pid": 4}]})"),
       "tovrel-prose: " + path("pids.json") + ": reading chapter JSON: paragraph 1: pid 4 is given twice (first by paragraph 0)\n"},
      {"not JSON, placed by line and column", write("slip.json", "{\"schema\": \"tovrel-zoror/chapter@1\",\n \"paragraphs\": [}"),
       "tovrel-prose: " + path("slip.json") + ": reading chapter JSON: invalid JSON at line 2, column 17: syntax error "},
      {"a folder", path(""), "tovrel-prose: reading " + path("") + ": is a folder, not a file\n"},
      {"a folder named like a document", (std::filesystem::create_directories(path("dir.docx")), path("dir.docx")),
       "tovrel-prose: reading " + path("dir.docx") + ": is a folder, not a file\n"},
      {"not a docx", write("fake.docx", "not a zip"), "tovrel-prose: " + path("fake.docx") +
                                                          " is not a readable .docx (zip): "},
      {"password-protected",
       write("locked.docx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0') +
                                std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32)),
       "tovrel-prose: " + path("locked.docx") +
           " is password-protected; open it in Word and save it without a password\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    err.clear();
    chapter::Chapter ch;
    EXPECT_EQ(loadChapterInput(c.path, ch), 3);
    EXPECT_EQ(err.str().substr(0, c.err.size()), c.err);
    EXPECT_EQ(err.str().back(), '\n');
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1);  // one line
  }

  {
    setStdin("{\"schema\": \"nope\"}");
    err.clear();
    chapter::Chapter ch;
    EXPECT_EQ(loadChapterInput("-", ch), 3);
    EXPECT_EQ(err.str(), "tovrel-prose: standard input: chapter JSON has schema \"nope\", want \"tovrel-zoror/chapter@1\"\n");
  }
}

// A part that is there but cannot be read stops the command that reads it
// with one line naming the part, never read as missing (review would drop
// the comments' note, extract half the list items); a command that saves
// a new document checks every part it will copy, pictures included, before
// it does any work, and writes nothing.
TEST_F(Loaders, APartThatCannotBeReadStopsTheCommand) {
  const std::string w = "xmlns:w=\"" + std::string(docx::xml::kMainNamespace) + "\"";
  std::vector<docx::testdoc::Part> parts = docx::testdoc::CommentParts(
      "<w:comment w:id=\"0\" w:author=\"Ann\"><w:p><w:r><w:t>Check this.</w:t></w:r></w:p></w:comment>");
  parts.push_back({"word/numbering.xml", "<w:numbering " + w +
                                             "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt "
                                             "w:val=\"bullet\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\">"
                                             "<w:abstractNumId w:val=\"0\"/></w:num></w:numbering>"});
  parts.push_back({"word/media/image1.png", "not really a picture"});
  const std::string item =
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>An item "
      "of the list.</w:t></w:r></w:p>";
  const std::string sound = docx::testdoc::Package(
      docx::testdoc::MainPart("<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>Hello world.</w:t></w:r>"
                              "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r></w:p>" +
                              item + item),
      parts);
  const std::string edits = write("edits.json", R"({"edits": []})");
  const std::string o = path("out.docx");
  const struct {
    std::string part;
    Args args;  // the input follows
    std::string prefix = "tovrel-prose: ";
  } cases[] = {
      {"word/comments.xml", {"review", "-o", path("review.json"), "-i"}},
      {"word/numbering.xml", {"extract", "-o", path("chapter.json"), "-i"}},
      {"word/numbering.xml", {"lint", "-i"}},
      {"word/media/image1.png", {"apply", "-o", o, "--edits", edits, "-i"}},
      {"word/media/image1.png", {"accept", "-o", o, "-i"}},
      {"word/media/image1.png", {"autofix", "-o", o, "-i"}},
      {"word/media/image1.png", {"styles", "apply", "-o", o, "-i"}, "tovrel-prose styles: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.part);
    const std::string in = write("in.docx", docx::testdoc::WithBadChecksum(sound, c.part));
    Args args = c.args;
    args.push_back(in);
    EXPECT_EQ(run(args), 3);
    EXPECT_EQ(err.str(), c.prefix + "reading " + c.part + " from " + in + ": checksum error\n");
    for (const std::string& made : {o, path("review.json"), path("chapter.json")}) {
      EXPECT_FALSE(std::filesystem::exists(made)) << made;
    }
  }
  // Sound, each command runs.
  const std::string in = write("in.docx", sound);
  for (const auto& c : cases) {
    Args args = c.args;
    args.push_back(in);
    const int code = run(args);
    EXPECT_TRUE(code == 0 || code == 1) << c.args[0] << ": " << err.str();
    std::filesystem::remove(o);
  }
}

// Word opens a package only under the extension of its type: a writer
// refuses an output named for another type before it writes anything, and
// one of the input's own type goes through.
TEST_F(Loaders, AnOutputKeepsThePackageTypeOfItsInput) {
  auto package = [](const std::string& mainType) {
    return docx::testdoc::Package(
        docx::testdoc::MainPart("<w:p><w:r><w:t>Hello world.</w:t></w:r></w:p>"),
        {{"[Content_Types].xml",
          docx::testdoc::kDecl +
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
              "<Override PartName=\"/word/document.xml\" ContentType=\"" + mainType + "\"/></Types>"},
         {"word/vbaProject.bin", "macros"}});
  };
  const std::string edits = write("edits.json", R"({"edits": []})");
  const struct {
    std::string ext, mainType;
  } types[] = {
      {".docm", "application/vnd.ms-word.document.macroEnabled.main+xml"},
      {".dotx", "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"},
  };
  const struct {
    Args args;  // the input and the output follow
    std::string prefix = "tovrel-prose: ";
  } writers[] = {
      {{"accept"}}, {{"apply", "--edits", edits}}, {{"autofix"}}, {{"styles", "apply"}, "tovrel-prose styles: "}};
  for (const auto& t : types) {
    const std::string in = write("in" + t.ext, package(t.mainType));
    const std::string kind = t.ext == ".docm" ? "macro-enabled document" : "template";
    for (const auto& w : writers) {
      SCOPED_TRACE(w.args[0] + " " + t.ext);
      const std::string wrong = path("out.docx"), right = path("out" + t.ext);
      Args args = w.args;
      args.insert(args.end(), {"-i", in, "-o", wrong});
      EXPECT_EQ(run(args), 2);
      EXPECT_EQ(err.str(), w.prefix + in + " is a " + kind + ", which Word opens only under a " + t.ext +
                               " name: name the output " + right + "\n");
      EXPECT_FALSE(std::filesystem::exists(wrong));
      args.back() = right;
      const int code = run(args);
      EXPECT_TRUE(code == 0 || code == 1) << err.str();
      EXPECT_TRUE(std::filesystem::exists(right));
      std::filesystem::remove(right);
    }
  }
}

// A part whose checksum holds but whose XML does not parse stops every
// command that reads it as a bad checksum does: exit 3, one line naming the
// part and the parser's words, nothing written. A damaged style sheet
// stops every command (each reads it); the numbering stops what reads the
// list items; the settings stop the style pass, which would otherwise
// write a fresh settings part over the damaged one.
TEST_F(Loaders, APartThatDoesNotParseStopsTheCommand) {
  const std::string w = "xmlns:w=\"" + std::string(docx::xml::kMainNamespace) + "\"";
  const std::string numbering = "<w:numbering " + w +
                                "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt "
                                "w:val=\"bullet\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\">"
                                "<w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
  const std::string styles = "<w:styles " + w + "><w:style w:type=\"paragraph\" w:styleId=\"Normal\" "
                             "w:default=\"1\"><w:name w:val=\"Normal\"/></w:style></w:styles>";
  const std::string settings = "<w:settings " + w + "><w:compat><w:compatSetting w:name=\"compatibilityMode\" "
                               "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"14\"/></w:compat>"
                               "</w:settings>";
  const std::string item =
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>An item "
      "of the list.</w:t></w:r></w:p>";
  const std::string body = docx::testdoc::MainPart("<w:p><w:r><w:t>Hello world.</w:t></w:r></w:p>" + item + item);
  // The package with part `broken` cut short of its root's end.
  auto package = [&](const std::string& broken) {
    std::vector<docx::testdoc::Part> parts = {
        {"word/numbering.xml", numbering}, {"word/styles.xml", styles}, {"word/settings.xml", settings}};
    for (auto& p : parts) {
      if (p.name == broken) p.data.resize(p.data.size() - 3);
    }
    return docx::testdoc::Package(body, parts);
  };
  const std::string edits = write("edits.json", R"({"edits": []})");
  const std::string o = path("out.docx");
  const struct {
    std::string part;
    Args args;  // the input follows
    std::string prefix = "tovrel-prose: ";
  } cases[] = {
      {"word/numbering.xml", {"extract", "-o", path("chapter.json"), "-i"}},
      {"word/numbering.xml", {"lint", "-i"}},
      {"word/numbering.xml", {"apply", "-o", o, "--edits", edits, "-i"}},
      {"word/styles.xml", {"extract", "-o", path("chapter.json"), "-i"}},
      {"word/styles.xml", {"lint", "-i"}},
      {"word/styles.xml", {"accept", "-o", o, "-i"}},
      {"word/styles.xml", {"apply", "-o", o, "--edits", edits, "-i"}},
      {"word/settings.xml", {"apply", "-o", o, "--edits", edits, "--styles", "-i"}},
      {"word/styles.xml", {"styles", "apply", "-o", o, "-i"}, "tovrel-prose styles: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.part);
    const std::string in = write("in.docx", package(c.part));
    Args args = c.args;
    args.push_back(in);
    EXPECT_EQ(run(args), 3);
    // The run's notes aside (no decisions file), one line.
    std::string said = err.str();
    while (said.starts_with(c.prefix + "note: ")) said.erase(0, said.find('\n') + 1);
    const std::string want = c.prefix + "parsing " + c.part + ": ";
    EXPECT_EQ(said.rfind(want, 0), 0u) << err.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << err.str();
    EXPECT_GT(said.size(), want.size() + 1) << "the parser's words: " << err.str();
    for (const std::string& made : {o, path("chapter.json")}) {
      EXPECT_FALSE(std::filesystem::exists(made)) << made;
    }
  }
  // Sound, each command runs.
  const std::string in = write("in.docx", package(""));
  for (const auto& c : cases) {
    Args args = c.args;
    args.push_back(in);
    const int code = run(args);
    EXPECT_TRUE(code == 0 || code == 1) << c.args[0] << ": " << err.str();
    std::filesystem::remove(o);
    std::filesystem::remove(path("chapter.json"));
  }
}

TEST_F(Loaders, MaybeRawOpensEveryPathAsAWordDocument) {
  chapter::Chapter ch;
  std::unique_ptr<docx::Document> doc;
  std::string json = write("ch.json", kChapterJSON);
  EXPECT_EQ(loadChapterMaybeRaw(json, false, ch, doc), 3);
  EXPECT_EQ(err.str().rfind("tovrel-prose: " + json + " is not a readable .docx (zip): ", 0), 0u) << err.str();
  EXPECT_EQ(doc, nullptr);

  err.clear();
  EXPECT_EQ(loadChapterMaybeRaw(copy(kSample, "sample.bin"), false, ch, doc), 0);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(ch.SourceSHA256, doc->SHA256());
  EXPECT_EQ(err.str(), "");
}

TEST_F(Loaders, EditLists) {
  chapter::EditList list;
  EXPECT_EQ(loadEditList(write("obj.json", R"({"edits": [{"pid": 1, "find": "a", "replace": "b"}]})"), list), 0);
  ASSERT_EQ(list.Edits.size(), 1u);
  EXPECT_EQ(list.Edits[0].Replace, "b");

  EXPECT_EQ(loadEditList(write("arr.json", R"([{"pid": 2, "find": "x", "replace": ""}])"), list), 0);
  ASSERT_EQ(list.Edits.size(), 1u);
  EXPECT_EQ(list.Edits[0].Pid, 2);

  {
    setStdin(R"({"comments": [{"pid": 0, "find": "T", "text": "why?"}]})");
    EXPECT_EQ(loadEditList("-", list), 0);
    ASSERT_EQ(list.Comments.size(), 1u);
  }
  EXPECT_EQ(err.str(), "");

  // A list that does not read is named, and a JSON slip placed.
  const std::string neither = ": edits must be {\"edits\": [...]} or a JSON array of edits: ";
  const std::string missing = path("none.json");
  struct Case {
    std::string name, path, err;
  };
  const Case cases[] = {
      {"object without lists", write("neither.json", R"({"schema": "tovrel-zoror/edits@1", "styles": []})"),
       "tovrel-prose: " + path("neither.json") + neither},
      {"a number", write("num.json", "42"), "tovrel-prose: " + path("num.json") + neither},
      {"not JSON", write("bad.json", "[\n  {\"pid\": 1,\n   \"find\": \"a\" \"replace\": \"b\"}\n]"),
       "tovrel-prose: " + path("bad.json") +
           ": invalid JSON at line 3, column 24: syntax error while parsing object - unexpected string literal"},
      {"missing file", missing, "tovrel-prose: reading " + missing + ": open " + missing + ": no such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    err.clear();
    list.Edits.assign(1, chapter::Edit{});
    EXPECT_EQ(loadEditList(c.path, list), 3);
    EXPECT_EQ(err.str().substr(0, c.err.size()), c.err);
    EXPECT_EQ(list, chapter::EditList{});  // nothing half-read survives
  }
  setStdin("{\"edits\": [}");
  err.clear();
  EXPECT_EQ(loadEditList("-", list), 3);
  EXPECT_EQ(err.str().rfind("tovrel-prose: standard input: invalid JSON at line 1, column 12: ", 0), 0u) << err.str();
}

// Runs part of a test in its scratch folder, so files there sit in the
// working folder.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

const std::string kContractions = "tovrel.voice.contractions";  // a coded rule, always built

bool hasRule(const rules::Set& set, const std::string& id) {
  for (const auto& r : set.Rules()) {
    if (r->ID() == id) return true;
  }
  return false;
}

TEST(SplitList, TrimsAndDropsEmptyEntries) {
  const struct {
    const char* value;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {" , ,\t", {}},
      {"a", {"a"}},
      {" a.b.c ,tovrel.*,, a.b.c", {"a.b.c", "tovrel.*", "a.b.c"}},
      {"\u00a0x\u2003,y\n", {"x", "y"}},  // Unicode white space too
  };
  for (const auto& c : cases) EXPECT_EQ(splitList(c.value), c.want) << c.value;
}

TEST_F(Loaders, RuleSetOfAProfileByNameOrPath) {
  ruleSetBundle rs;
  ASSERT_EQ(loadRuleSet("default", rs), 0) << err.str();
  EXPECT_EQ(rs.profile.Name, "default");
  EXPECT_EQ(rs.docType, "chapter");
  EXPECT_EQ(rs.set.profile().Name, "default");
  ASSERT_FALSE(rs.set.Rules().empty());
  EXPECT_TRUE(std::is_sorted(rs.set.Rules().begin(), rs.set.Rules().end(),
                             [](const auto& a, const auto& b) { return a->ID() < b->ID(); }));
  EXPECT_TRUE(hasRule(rs.set, kContractions));
  for (const auto& r : rs.set.Rules()) EXPECT_TRUE(rs.profile.Enabled(r->ID())) << r->ID();

  // A profile file that switches the coded rule off.
  ruleSetBundle fromFile;
  ASSERT_EQ(loadRuleSet(write("quiet.yml", "name: quiet\nrules:\n  \"tovrel.voice.contractions\": false\n"), fromFile), 0);
  EXPECT_EQ(fromFile.profile.Name, "quiet");
  EXPECT_FALSE(hasRule(fromFile.set, kContractions));
  EXPECT_EQ(err.str(), "");

  std::string names;
  for (const auto& n : styles::ProfileNames()) names += (names.empty() ? "" : ", ") + n;
  const std::string missing = path("missing.yml");
  struct Case {
    std::string name, profile, err;
  };
  const Case cases[] = {
      {"unknown name", "nope",
       "tovrel-prose: no built-in profile named \"nope\" (built-in profiles: " + names +
           "); pass a file path to use your own\n"},
      {"missing file", missing, "tovrel-prose: reading profile " + missing + ": "},
      {"bad policy", write("loud.yml", "name: loud\noptions:\n  contractions: always\n"),
       "tovrel-prose: profile loud: contractions must be neutral, expand, or house (got \"always\")\n"},
      {"repeated key", write("twice.yml", "name: a\nname: b\n"), "tovrel-prose: parsing profile: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    err.clear();
    ruleSetBundle bad;
    EXPECT_EQ(loadRuleSet(c.profile, bad), 2);
    EXPECT_EQ(err.str().substr(0, c.err.size()), c.err);
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1);  // one line
  }
}

TEST_F(Loaders, AutoChoosesTheBuiltInProfileOfTheDocumentType) {
  auto ch = chapter::Load(kChapterJSON);
  ASSERT_TRUE(ch.ok());
  struct Case {
    std::string profile;
    const chapter::Chapter* ch;
    std::string path, docType, name;
  };
  const Case cases[] = {
      {"auto", &*ch, "book/intro_preface.json", "preface", "preface"},
      {"auto", &*ch, "book/ch_q3.docx", "questions", "questions"},
      {"auto", nullptr, "", "chapter", "default"},
      {"auto", &*ch, "book/ch01.json", "chapter", "default"},
      {"default", &*ch, "book/intro_preface.json", "chapter", "default"},
      {"preface", nullptr, "", "chapter", "preface"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile + " " + c.path);
    ruleSetBundle rs;
    ASSERT_EQ(loadRuleSetFor(c.profile, c.ch, c.path, rs), 0) << err.str();
    EXPECT_EQ(rs.docType, c.docType);
    EXPECT_EQ(rs.profile.Name, c.name);
    EXPECT_EQ(rs.set.profile().Name, c.name);
  }

  // A file in the working folder named like the detected profile is not
  // read; the same name typed by the user is read as that file.
  InFolder in(dir());
  write("preface", "name: impostor\nrules:\n  \"*\": false\n");
  ruleSetBundle detected, typed;
  ASSERT_EQ(loadRuleSetFor("auto", &*ch, "intro_preface.json", detected), 0) << err.str();
  EXPECT_EQ(detected.profile.Name, "preface");
  EXPECT_FALSE(detected.set.Rules().empty());
  ASSERT_EQ(loadRuleSetFor("preface", &*ch, "intro_preface.json", typed), 0) << err.str();
  EXPECT_EQ(typed.profile.Name, "impostor");
  EXPECT_TRUE(typed.set.Rules().empty());
}

TEST_F(Loaders, OffSwitchesRulesOffUnlessALongerKeySaysOn) {
  const std::string exactOn = write("on.yml", "name: on\nrules:\n  \"tovrel.voice.contractions\": true\n");
  struct Case {
    std::string profile, off;
    bool kept;
  };
  const Case cases[] = {
      {"default", "", true},
      {"default", " , ,", true},
      {"default", kContractions, false},
      {"default", "x.y.z, tovrel.voice.contractions ", false},
      {"default", "tovrel.voice.*", false},
      {"default", "tovrel.*", false},
      {"default", "Tovrel.voice.contractions", true},  // ids are case-sensitive
      {exactOn, "tovrel.voice.*", true},              // the profile's exact key is longer
      {exactOn, kContractions, false},                // an exact off replaces it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile + " off=" + c.off);
    ruleSetBundle rs;
    ASSERT_EQ(loadRuleSetForOff(c.profile, nullptr, "", c.off, rs), 0) << err.str();
    EXPECT_EQ(hasRule(rs.set, kContractions), c.kept);
    for (const std::string& entry : splitList(c.off)) {
      EXPECT_EQ(rs.profile.Rules.at(entry), false) << entry;
      EXPECT_EQ(rs.set.profile().Rules.at(entry), false) << entry;  // the set was rebuilt
    }
  }
}

TEST_F(Loaders, PerBookDecisionsBesideTheInput) {
  std::filesystem::create_directories(dir() / "book");
  const std::string input = path("book/ch01.json");
  const std::string book = bookFilePath(input);
  auto load = [&](const std::string& in, ruleSetBundle& rs) {
    err.clear();
    return loadRuleSetForOff("auto", nullptr, in, "", rs);
  };

  // No file: the profile's own options.
  ruleSetBundle plain;
  ASSERT_EQ(load(input, plain), 0);
  EXPECT_EQ(plain.profile.Options.count("book-data-verb"), 0u);

  write("book/tovrel-book.yml", "schema: tovrel-zoror/book@1\ndecisions:\n  data-verb: plural\n");
  ruleSetBundle decided;
  ASSERT_EQ(load(input, decided), 0) << err.str();
  EXPECT_EQ(decided.profile.Option("book-data-verb"), "plural");
  EXPECT_EQ(decided.set.profile().Option("book-data-verb"), "plural");  // rebuilt with it
  EXPECT_EQ(decided.profile.Option("contractions"), plain.profile.Option("contractions"));

  // A file without decisions changes nothing.
  write("book/tovrel-book.yml", "schema: tovrel-zoror/book@1\n");
  ruleSetBundle empty;
  ASSERT_EQ(load(input, empty), 0) << err.str();
  EXPECT_EQ(empty.profile.Options, plain.profile.Options);

  struct Case {
    std::string name, yaml, err;
  };
  const Case cases[] = {
      {"schema", "schema: tovrel-zoror/book@2\n",
       "tovrel-prose: " + book + ": schema is \"tovrel-zoror/book@2\", want \"tovrel-zoror/book@1\"\n"},
      {"unknown decision", "schema: tovrel-zoror/book@1\ndecisions:\n  oxford-comma: yes\n",
       "tovrel-prose: " + book +
           ": unknown decision \"oxford-comma\" (known: caption-separator, data-verb, methodology-casing)\n"},
      {"bad value", "schema: tovrel-zoror/book@1\ndecisions:\n  data-verb: Plural\n",
       "tovrel-prose: " + book + ": decision \"data-verb\" must be one of singular, plural, not \"Plural\"\n"},
      {"bad YAML", "schema: [\n", "tovrel-prose: " + book + ": yaml: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("book/tovrel-book.yml", c.yaml);
    ruleSetBundle rs;
    EXPECT_EQ(load(input, rs), 3);
    EXPECT_EQ(err.str().substr(0, c.err.size()), c.err);
    // With no input path no decisions file is looked for.
    ruleSetBundle none;
    EXPECT_EQ(load("", none), 0);
  }

  // A folder of that name counts as present, and reading it fails.
  std::filesystem::remove(book);
  std::filesystem::create_directories(book);
  ruleSetBundle folder;
  EXPECT_EQ(load(input, folder), 3);
  EXPECT_EQ(err.str().rfind("tovrel-prose: ", 0), 0u);
  std::filesystem::remove(book);

  // "-" and a bare file name look in the working folder.
  InFolder in(dir());
  write("tovrel-book.yml", "schema: nope\n");
  for (const std::string& in : {std::string("-"), std::string("ch01.json")}) {
    ruleSetBundle rs;
    EXPECT_EQ(load(in, rs), 3) << in;
    EXPECT_EQ(err.str(), "tovrel-prose: tovrel-book.yml: schema is \"nope\", want \"tovrel-zoror/book@1\"\n");
  }
  ruleSetBundle elsewhere;
  EXPECT_EQ(load(input, elsewhere), 0);  // book/ has no decisions file now
}

// A key or id of the user's that names no rule changes nothing, so it is
// named in a note, and the run goes on: the rule it was meant for still
// fires.
TEST_F(Loaders, KeysAndIdsThatMatchNoRuleAreNamed) {
  const std::string profile = write("mine.yml",
                                    "name: mine\n"
                                    "rule:\n  tovrel.voice.first-person: false\n"
                                    "rules:\n"
                                    "  tovrel.voice.first-persn: false\n"
                                    "  \"tovrel.caps.*\": true\n"
                                    "  \"cmos.[\": false\n");
  ruleSetBundle rs;
  ASSERT_EQ(loadRuleSetForOff(profile, nullptr, "", "tovrel.words.no-such-rule, tovrel.voice.*", rs), 0)
      << err.str();
  const std::string tail = "; `tovrel-prose rules` lists every rule id";
  EXPECT_EQ(rs.notes, (std::vector<std::string>{
                          "profile " + profile +
                              ": the key \"rule\" is not one a profile has (name, rules, options), so it was ignored",
                          "profile " + profile + ": the rule key \"cmos.[\" matches no rule, so it changes nothing" +
                              tail,
                          "profile " + profile +
                              ": the rule key \"tovrel.voice.first-persn\" matches no rule, so it changes nothing" +
                              tail,
                          "--off \"tovrel.words.no-such-rule\" matches no rule, so it silences nothing" + tail,
                      }));
  EXPECT_EQ(unmatchedRuleNotes("--rule", "tovrel.words.such-as, tovrel.words.no-such-rule,, tovrel.caps.*"),
            std::vector<std::string>{"--rule \"tovrel.words.no-such-rule\" matches no rule, so it keeps no finding" +
                                     tail});

  // The misspelt key switched nothing off.
  ruleSetBundle slip;
  ASSERT_EQ(loadRuleSetForOff(profile, nullptr, "", "", slip), 0);
  EXPECT_TRUE(hasRule(slip.set, "tovrel.voice.first-person"));

  // The built-in profiles, which are not checked on each run, name only
  // rules that exist.
  const std::vector<std::string> ids = knownRuleIDs();
  EXPECT_GT(ids.size(), 100u);
  for (const std::string& name : styles::ProfileNames()) {
    auto p = rules::LoadBuiltinProfile(name);
    ASSERT_TRUE(p.ok()) << name;
    std::vector<std::string> keys;
    for (const auto& [key, on] : p->Rules) keys.push_back(key);
    EXPECT_EQ(rules::UnmatchedRuleKeys(keys, ids), std::vector<std::string>{}) << name;
    EXPECT_EQ(p->UnknownKeys, std::vector<std::string>{}) << name;
  }
}

// One rule for every command: the decisions file beside the chapter's
// source document, a relative source path read as the user gave it (from
// the working folder), then against the chapter JSON's folder, and beside
// the JSON when the document is not there; a note says which file was
// read or where none was found.
TEST_F(Loaders, TheDecisionsFileIsFoundBesideTheSourceDocument) {
  std::filesystem::create_directories(dir() / "book");
  std::filesystem::create_directories(dir() / "json");
  std::filesystem::create_directories(dir() / "elsewhere");
  write("book/ch01.docx", "a document");  // found by its path alone
  write("book/tovrel-book.yml", "schema: tovrel-zoror/book@1\ndecision:\n  x: y\ndecisions:\n  data-verb: plural\n");
  auto chapterNaming = [](const std::string& source) {
    return base::Sprintf(R"({"schema": "tovrel-zoror/chapter@1", "sourcePath": %q,
        "paragraphs": [{"pid": 0, "tag": "P", "text": "The data is here.", "editable": true}]})",
                         source);
  };
  // Paths joined as the program joins them ("\\" between parts on Windows).
  auto joined = [](const std::string& a, const std::string& b) {
    return base::platform::PathText(base::platform::FsPath(a) / base::platform::FsPath(b));
  };
  const std::string kBook = "tovrel-book.yml";
  struct Case {
    const char* name;
    std::string source, folder;
    // The decisions file read, given the prefix of the folder the command
    // runs from; empty when none is read.
    std::function<std::string(const std::string&)> book;
  };
  const Case cases[] = {
      // From elsewhere, a sibling of book/, the path as given finds it.
      {"relative to the JSON", "../book/ch01.docx", "json",
       [&](const std::string& p) {
         return p.empty() ? joined(joined("json", "../book"), kBook) : joined("../book", kBook);
       }},
      {"absolute", path("book/ch01.docx"), "json", [&](const std::string&) { return joined(path("book"), kBook); }},
      // The road of review -i book/ch01.docx --chapter json/ch01.json, then
      // lint -i json/ch01.json from the same folder; from another folder
      // the document is not found, and the JSON's own folder is read.
      {"as given, from the working folder", "book/ch01.docx", "json",
       [&](const std::string& p) { return p.empty() ? joined("book", kBook) : std::string(); }},
      {"no source recorded", "", "book", [&](const std::string& p) { return joined(p + "book", kBook); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string json = write(c.folder + "/ch01.json", chapterNaming(c.source));
    const std::string rel = c.folder + "/ch01.json";
    for (const std::string& from : {std::string("."), std::string("elsewhere")}) {
      SCOPED_TRACE("from " + from);
      InFolder in(dir() / from);
      const std::string input = from == "." ? rel : "../" + rel;
      const std::string prefix = from == "." ? "" : "../";
      chapter::Chapter ch;
      ASSERT_EQ(loadChapterInput(input, ch), 0) << err.str();
      ruleSetBundle rs;
      ASSERT_EQ(loadRuleSetForOff("auto", &ch, input, "", rs), 0) << err.str();
      std::vector<std::string> want;
      const std::string read = c.book(prefix);
      if (read.empty()) {
        want = {"no per-book decisions file at " + joined(prefix + c.folder, kBook) + ", so none apply"};
      } else {
        want = {"per-book decisions read from " + read,
                read + ": the key \"decision\" is not one a decisions file has (schema, decisions), so it was "
                       "ignored"};
      }
      EXPECT_EQ(rs.notes, want);
      EXPECT_EQ(rs.profile.Option("book-data-verb"), read.empty() ? "" : "plural");
      // lint and check-edit, given the same JSON, read the same file.
      const std::string edits = write("edits.json", R"({"edits": []})");
      for (const Args& args : {Args{"lint", "-i", input}, Args{"check-edit", "--chapter", input, "--edits", edits}}) {
        run(args);
        EXPECT_NE(err.str().find("note: " + want[0] + "\n"), std::string::npos) << args[0] << ": " << err.str();
      }
    }
  }

  // No report may land on the decisions file found that way.
  write("json/ch01.json", chapterNaming("../book/ch01.docx"));
  const std::string before = read(path("book/tovrel-book.yml"));
  InFolder in(dir());
  EXPECT_EQ(run({"lint", "-i", "json/ch01.json", "-o", "book/tovrel-book.yml"}), 2);
  EXPECT_NE(err.str().find("the output file must not be the input file"), std::string::npos) << err.str();
  EXPECT_EQ(read(path("book/tovrel-book.yml")), before);
}

}  // namespace
}  // namespace cli
