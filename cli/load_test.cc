#include "cli/load.h"

#include <gtest/gtest.h>

#include <sstream>

#include "chapter/extract.h"
#include "cli/clitest.h"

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

// Puts `text` where readInput reads standard input, for one test.
class Stdin {
 public:
  explicit Stdin(const std::string& text) : in_(text), saved_(inReader) { inReader = &in_; }
  ~Stdin() { inReader = saved_; }

 private:
  std::istringstream in_;
  std::istream* saved_;
};

using Loaders = clitest::Captured;

TEST_F(Loaders, ChapterFromJSONFileStdinAndWordDocument) {
  chapter::Chapter ch;
  EXPECT_EQ(loadChapterInput(write("ch.json", kChapterJSON), ch), 0);
  ASSERT_EQ(ch.Paragraphs.size(), 2u);
  EXPECT_EQ(ch.Paragraphs[1].Text, "Body.");

  {
    Stdin in(kChapterJSON);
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

TEST_F(Loaders, ChapterFailures) {
  const std::string mixed = copy(kSample, "chapter.Docx");  // not a Word path: read as JSON
  const std::string missing = path("missing.json");
  struct Case {
    std::string name, path, err;
  };
  const Case cases[] = {
      {"wrong schema", write("schema.json", R"({"schema": "tovrel-zoror/chapter@2", "paragraphs": []})"),
       "tovrel-prose: chapter JSON has schema \"tovrel-zoror/chapter@2\", want \"tovrel-zoror/chapter@1\"\n"},
      {"missing file", missing,
       "tovrel-prose: reading " + missing + ": open " + missing + ": no such file or directory\n"},
      {"pids out of order",
       write("pids.json", R"({"schema": "tovrel-zoror/chapter@1", "paragraphs": [{"pid": 1}]})"),
       "tovrel-prose: reading chapter JSON: "},
      {"mixed-case suffix", mixed, "tovrel-prose: reading chapter JSON: "},
      {"not a docx", write("fake.docx", "not a zip"), "tovrel-prose: " + path("fake.docx") +
                                                          " is not a readable .docx (zip): "},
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
    Stdin in("{\"schema\": \"nope\"}");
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
    Stdin in(R"({"comments": [{"pid": 0, "find": "T", "text": "why?"}]})");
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

}  // namespace
}  // namespace cli
