/*
 * Checks the doctor report in both forms, for a build that works and for one whose house style
 * does not load. Most expected values are asked from the same functions the command uses, so new
 * rules or profiles do not break the tests. The healthy case runs the whole command, while the
 * broken one calls doctorReport directly with a loader that fails. Version and commit are globals,
 * set for a block and put back by Stamp.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/jsonparse.h"
#include "cli/clitest.h"
#include "cli/internal/doctor.h"
#include "cli/load.h"
#include "styles/styles.h"

namespace cli {

namespace {

using DoctorCommand = clitest::Captured;

std::string joinedProfiles() {
  std::string s;
  for (const auto& n : styles::ProfileNames()) s += (s.empty() ? "" : ", ") + n;
  return s;
}

// The number of rules the default profile enables, as the loader builds it.
long long defaultRuleCount() {
  auto rs = loadRuleSet("default");
  EXPECT_TRUE(rs.ok());
  // EXPECT_TRUE records a failure but does not return, so -1 is handed back, and the caller's
  // ASSERT_GT stops the test there.
  return rs.ok() ? static_cast<long long>(rs->set.Rules().size()) : -1;
}

// Sets the build stamp for one test.
class Stamp {
 public:
  // The old values are saved in the initializer list, before the body overwrites the globals.
  Stamp(std::string version, std::string commit) : v_(Version), c_(Commit) {
    Version = std::move(version);
    Commit = std::move(commit);
  }
  // Runs at the end of the block, also when an ASSERT leaves the test early, so no later test sees
  // a stamped version.
  ~Stamp() {
    Version = v_;
    Commit = c_;
  }

 private:
  std::string v_, c_;
};

TEST_F(DoctorCommand, HealthyBuildReportsWhatIsEmbedded) {
  const std::string platform = std::string(buildOS()) + "/" + std::string(buildArch());
  const long long rules = defaultRuleCount();
  // Without these two checks, an empty set of rules or profiles would agree with an equally empty
  // report and pass.
  ASSERT_GT(rules, 0);
  ASSERT_NE(joinedProfiles().find("default"), std::string::npos);

  {
    Stamp stamp("dev", "");
    EXPECT_EQ(run({"doctor"}), 0);
    // With an empty commit the "built from" line must be missing, which the comparison of the
    // whole text proves.
    EXPECT_EQ(out.str(), base::Sprintf("tovrel-prose dev\n"
                                       "  platform       %s\n"
                                       "  built with     %s\n"
                                       "  rules embedded %d\n"
                                       "  profiles       %s\n"
                                       "  style checksum %s\n"
                                       "\n"
                                       "No problems found. The tool is ready to use.\n",
                                       platform, buildToolchain(), rules, joinedProfiles(),
                                       styles::Checksum()));
    EXPECT_EQ(err.str(), "");

    // JSON: no "commit" without one, "problems" an empty list.
    EXPECT_EQ(run({"doctor", "--json"}), 0);
    auto v = base::json::Parse(out.str());
    ASSERT_TRUE(v.ok()) << out.str();
    std::vector<std::string> keys;
    // Collects the keys in document order, so the comparison covers their order as well as their
    // presence.
    for (auto it = v->begin(); it != v->end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"schema", "version", "platform", "toolchain", "rules",
                                              "profiles", "styleChecksum", "problems"}));
    EXPECT_EQ((*v)["schema"], "tovrel-zoror/doctor@1");
    EXPECT_EQ((*v)["rules"], rules);
    EXPECT_EQ((*v)["profiles"], base::json::Json(styles::ProfileNames()));
    EXPECT_EQ((*v)["styleChecksum"], styles::Checksum());
    EXPECT_NE(out.str().find("\"problems\": []\n}\n"), std::string::npos) << out.str();
  }

  {
    Stamp stamp("2026.09.30.1900", "abc123");
    EXPECT_EQ(run({"doctor"}), 0);
    EXPECT_EQ(out.str().rfind("tovrel-prose 2026.09.30.1900\n  built from     abc123\n  platform       ", 0), 0u)
        << out.str();
    // One dash is accepted for the flag as well as two.
    EXPECT_EQ(run({"doctor", "-json"}), 0);
    EXPECT_NE(out.str().find("\"version\": \"2026.09.30.1900\",\n  \"commit\": \"abc123\",\n"),
              std::string::npos)
        << out.str();
  }

  EXPECT_EQ(run({"doctor", "--bogus"}), 2);
  EXPECT_EQ(out.str(), "");
}

TEST_F(DoctorCommand, HouseStyleThatFailsToLoadIsAProblem) {
  auto broken = []() -> loaded<ruleSetBundle> {
    return failure("style rule words-x.yml: rule tovrel.words.x: bad");
  };
  const std::string problem = "the embedded house style failed to load; this build is not usable";

  // The reason goes to standard error and its meaning for the user to the report, so each is
  // checked on its own stream.
  EXPECT_EQ(doctorReport(io(), false, broken), 1);
  EXPECT_EQ(err.str(), "tovrel-prose: style rule words-x.yml: rule tovrel.words.x: bad\n");
  EXPECT_NE(out.str().find("  rules embedded 0\n"), std::string::npos) << out.str();
  // Takes everything from the checksum line to the end, so a "No problems found" beside the
  // problem would be noticed.
  EXPECT_EQ(out.str().substr(out.str().find("  style checksum ")),
            "  style checksum " + styles::Checksum() + "\n\nProblems:\n  - " + problem + "\n");

  // Unlike `run`, a direct call does not start with empty output, and the earlier text would spoil
  // the JSON.
  out.clear();
  EXPECT_EQ(doctorReport(io(), true, broken), 1);
  auto v = base::json::Parse(out.str());
  ASSERT_TRUE(v.ok()) << out.str();
  EXPECT_EQ((*v)["rules"], 0);
  EXPECT_EQ((*v)["problems"], base::json::Json::array({problem}));
}

}  // namespace
}  // namespace cli
