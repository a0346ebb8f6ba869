// Real documents from real word processors: opening and saving them
// untouched must lose nothing that another reader sees.
#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <string>

#include "base/file.h"
#include "base/platform.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/testing.h"
#include "docx/zip.h"

namespace docx {
namespace {

namespace fs = std::filesystem;

const char* const kFixtures[] = {"testdata/lo-revisions.docx", "testdata/pandoc-chapter.docx"};

// What pandoc reads from a document, as plain text. The paths are the
// test's own, so the command is fixed text.
std::string pandocText(const std::string& path) {
  std::string cmd = "pandoc --track-changes=all -t plain '" + path + "' 2>&1";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "<popen failed>";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (rc != 0) out += "<pandoc exit " + std::to_string(rc) + ">";
  return out;
}

TEST(RealDocuments, UntouchedSaveReadsTheSameAndKeepsOtherPartsByteForByte) {
  // Without the real clients the parts are still compared; the case says
  // it skipped pandoc's reading.
  const bool pandoc = !testdoc::ClientsHidden();
  if (pandoc) {
    ASSERT_EQ(std::system("pandoc --version >/dev/null 2>&1"), 0) << "pandoc is needed: run scripts/install-deps";
  }
  fs::path dir = fs::temp_directory_path() / ("zoror-realdocs-" + std::to_string(base::platform::ProcessID()));
  fs::create_directories(dir);
  for (const char* fixture : kFixtures) {
    SCOPED_TRACE(fixture);
    auto d = Open(fixture);
    ASSERT_TRUE(d.ok()) << d.error().message();
    std::string out = (dir / fs::path(fixture).filename()).string();
    ASSERT_FALSE((*d)->Save(out)) << out;

    if (pandoc) {
      EXPECT_EQ(pandocText(out), pandocText(fixture));
    }

    auto saved = Open(out);
    ASSERT_TRUE(saved.ok()) << saved.error().message();
    EXPECT_EQ((*saved)->SHA256().size(), 64u);
    const auto& before = wdoc(**d).parts();
    const auto& after = wdoc(**saved).parts();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(before[i].name, after[i].name);
      if (before[i].name != "word/document.xml") {
        const std::string* was = wdoc(**d).partData(before[i].name);
        const std::string* is = wdoc(**saved).partData(after[i].name);
        ASSERT_TRUE(was && is) << before[i].name;
        EXPECT_EQ(*was, *is) << before[i].name;
      }
      EXPECT_EQ(before[i].header.method, after[i].header.method) << before[i].name;
    }
  }
  fs::remove_all(dir);
  if (!pandoc) GTEST_SKIP() << "pandoc is hidden: the saved documents not read by pandoc";
}

}  // namespace
}  // namespace docx
