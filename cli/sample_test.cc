// The sample chapter through the demo's review and apply, against the
// outputs committed in testdata/sample: every report, the chapter JSON, the
// mechanical fixes, and each part of the reviewed document with the run's
// date masked. The same files hold for every system the program is built
// for, so a build elsewhere (Windows) is held to the bytes of this one.
// ZOROR_UPDATE_SAMPLE=1 rewrites them; check the difference is what you
// meant.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cli/clitest.h"
#include "docx/zip.h"

namespace cli {
namespace {

using clitest::Captured;
namespace fs = std::filesystem;

const std::string kExpected = "testdata/sample/";

// Each part of the package at `path` as "== name" and its bytes, in archive
// order, every timestamp of the run as "<date>".
std::string maskedParts(const std::string& bytes) {
  auto entries = docx::zip::ReadDirectory(bytes);
  if (!entries.ok()) return "unreadable: " + entries.error().message();
  static const std::regex kStamp("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?Z");
  std::string out;
  for (const auto& e : *entries) {
    auto data = docx::zip::Extract(bytes, e);
    out += "== " + e.header.name + "\n";
    out += data.ok() ? std::regex_replace(*data, kStamp, "<date>") : "unreadable: " + data.error().message();
    out += "\n";
  }
  return out;
}

class Sample : public Captured {
 protected:
  // Commands run in the scratch folder on bare names, so that no output
  // holds a path that differs between runs or systems.
  void SetUp() override {
    Captured::SetUp();
    copy(clitest::kSample, "chapter.docx");
    copy("../examples/edits.json", "edits.json");
    home_ = fs::current_path();
    fs::current_path(dir());
  }
  void TearDown() override {
    fs::current_path(home_);
    Captured::TearDown();
  }
  std::string expected(const std::string& name) const { return read((home_ / kExpected / name).string()); }

  fs::path home_;
};

TEST_F(Sample, ReviewAndApplyGiveTheCommittedOutputs) {
  std::vector<std::pair<std::string, std::string>> got;
  EXPECT_EQ(run({"review", "-i", "chapter.docx", "--chapter", "chapter.json", "--mech", "mech.json"}), 1) << err.str();
  got.push_back({"review.out", out.str()});
  got.push_back({"review.err", err.str()});
  got.push_back({"chapter.json", read("chapter.json")});
  got.push_back({"mech.json", read("mech.json")});
  EXPECT_EQ(run({"apply", "-i", "chapter.docx", "-o", "chapter_CE.docx", "--edits", "edits.json", "--chapter",
                 "chapter.json", "--accept", "--mechanical", "--styles"}),
            0)
      << err.str();
  got.push_back({"apply.out", out.str()});
  got.push_back({"apply.err", err.str()});
  got.push_back({"chapter_CE.parts", maskedParts(read("chapter_CE.docx"))});

  const char* update = std::getenv("ZOROR_UPDATE_SAMPLE");
  for (const auto& [name, bytes] : got) {
    SCOPED_TRACE(name);
    const std::string want = (home_ / kExpected / name).string();
    if (update && *update) {
      fs::create_directories(home_ / kExpected);
      ASSERT_FALSE(base::WriteFile(want, bytes)) << want;
      continue;
    }
    EXPECT_EQ(bytes, expected(name)) << "rerun with ZOROR_UPDATE_SAMPLE=1 if the change is meant";
  }
}

}  // namespace
}  // namespace cli
