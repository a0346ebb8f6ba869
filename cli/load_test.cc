#include "cli/load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "base/format.h"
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
  EXPECT_EQ(err.str().rfind("tovrel-prose: reading chapter JSON: ", 0), 0u) << err.str();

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
       "tovrel-prose: chapter JSON has schema \"tovrel-zoror/chapter@2\", want \"tovrel-zoror/chapter@1\"\n"},
      {"missing file", missing,
       "tovrel-prose: reading " + missing + ": open " + missing + ": no such file or directory\n"},
      {"a pid given twice",
       write("pids.json", R"({"schema": "tovrel-zoror/chapter@1", "paragraphs": [{"pid": 4}, {"pid": 4}]})"),
       "tovrel-prose: reading chapter JSON: paragraph 1: pid 4 is given twice (first by paragraph 0)\n"},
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
    EXPECT_EQ(err.str(), "tovrel-prose: chapter JSON has schema \"nope\", want \"tovrel-zoror/chapter@1\"\n");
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

  EXPECT_EQ(loadEditList(write("arr.json", R"([{"pid": 2, "find": "x"}])"), list), 0);
  ASSERT_EQ(list.Edits.size(), 1u);
  EXPECT_EQ(list.Edits[0].Pid, 2);

  {
    setStdin(R"({"comments": [{"pid": 0, "find": "T", "text": "why?"}]})");
    EXPECT_EQ(loadEditList("-", list), 0);
    ASSERT_EQ(list.Comments.size(), 1u);
  }
  EXPECT_EQ(err.str(), "");

  const std::string neither = "tovrel-prose: edits must be {\"edits\": [...]} or a JSON array of edits: ";
  const std::string missing = path("none.json");
  struct Case {
    std::string name, path, err;
  };
  const Case cases[] = {
      {"object without lists", write("neither.json", R"({"schema": "tovrel-zoror/edits@1", "styles": []})"),
       neither},
      {"a number", write("num.json", "42"), neither},
      {"not JSON", write("bad.json", "{edits"), neither},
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

}  // namespace
}  // namespace cli
