// The doctor command: checks that the built-in house data loads and reports
// what this build carries.
#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/load.h"
#include "styles/styles.h"

namespace cli {

// The doctor's work once its flags are parsed, with the loader of the
// default rule set passed in so that the tests can make it fail (the
// embedded data always loads in a working build). Not static: the tests
// call it.
int doctorReport(bool jsonOut, const std::function<int(ruleSetBundle&)>& loadDefault) {
  const std::string platform = std::string(buildOS()) + "/" + std::string(buildArch());
  const std::vector<std::string> profiles = styles::ProfileNames();
  const std::string checksum = styles::Checksum();
  std::vector<std::string> problems;

  // The loader prints its own reason on standard error; the report says
  // what it means for the user.
  long long ruleCount = 0;
  ruleSetBundle rs;
  if (loadDefault(rs) != 0) {
    problems.push_back("the embedded house style failed to load; this build is not usable");
  } else {
    ruleCount = static_cast<long long>(rs.set.Rules().size());
  }

  if (jsonOut) {
    base::json::Value report = base::json::Value::Object();
    report.Set("schema", "tovrel-zoror/doctor@1");
    report.Set("version", Version);
    report.SetIfNotEmpty("commit", Commit);
    report.Set("platform", platform);
    report.Set("toolchain", buildToolchain());  // the key the version report uses
    report.Set("rules", ruleCount);
    report.Set("profiles", base::json::Value::ArrayFrom(profiles));
    report.Set("styleChecksum", checksum);
    report.Set("problems", base::json::Value::ArrayFrom(problems));  // [] when none
    if (auto err = writeJSON(*outWriter, report)) return fail("writing JSON: %v", err);
  } else {
    std::string joined;
    for (const std::string& name : profiles) {
      if (!joined.empty()) joined += ", ";
      joined += name;
    }
    std::string b = base::Sprintf("tovrel-prose %s\n", Version);
    if (!Commit.empty()) b += base::Sprintf("  built from     %s\n", Commit);
    b += base::Sprintf("  platform       %s\n", platform);
    b += base::Sprintf("  built with     %s\n", buildToolchain());
    b += base::Sprintf("  rules embedded %d\n", ruleCount);
    b += base::Sprintf("  profiles       %s\n", joined);
    b += base::Sprintf("  style checksum %s\n", checksum);
    if (problems.empty()) {
      b += "\nNo problems found. The tool is ready to use.\n";
    } else {
      b += "\nProblems:\n";
      for (const std::string& p : problems) b += base::Sprintf("  - %s\n", p);
    }
    outWriter->Write(b).Ignore();
  }
  return problems.empty() ? 0 : 1;
}

int runDoctor(const Args& args) {
  auto fs = newFlagSet("doctor");
  bool* jsonOut = fs->Bool("json", false, "emit machine-readable JSON on stdout");
  if (fs->Parse(args)) return 2;
  return doctorReport(*jsonOut, [](ruleSetBundle& rs) { return loadRuleSet("default", rs); });
}

}  // namespace cli
