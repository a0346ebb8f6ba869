// The doctor command: checks that the built-in house data loads and reports
// what this build carries.
#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/internal/doctor.h"
#include "cli/load.h"
#include "styles/styles.h"

namespace cli {

// Fills one set of facts and prints it as JSON or as text. A failed load does not stop the report:
// platform, profiles and checksum are read without the loader, and the count of rules stays 0. The
// loader is a parameter, so a caller can pass one that fails. Returns 0 without problems and 1
// with any, in both forms.
int doctorReport(const IO& io, bool jsonOut, const std::function<loaded<ruleSetBundle>()>& loadDefault) {
  const std::string platform = std::string(buildOS()) + "/" + std::string(buildArch());
  const std::vector<std::string> profiles = styles::ProfileNames();
  const std::string checksum = styles::Checksum();
  // Decides the closing text, the "problems" list and the exit code, so a new check only has to
  // add its sentence here.
  std::vector<std::string> problems;

  // The loader's reason goes to standard error; the report says what it
  // means for the user.
  long long ruleCount = 0;
  if (auto rs = loadDefault(); !rs.ok()) {
    report(io, rs.error());
    problems.push_back("the embedded house style failed to load; this build is not usable");
  } else {
    ruleCount = static_cast<long long>(rs->set.Rules().size());
  }

  if (jsonOut) {
    base::json::Value doc = base::json::Value::Object();
    doc.Set("schema", "tovrel-zoror/doctor@1");
    doc.Set("version", Version);
    // A build without a commit has no such key; the text form drops its line in the same way.
    doc.SetIfNotEmpty("commit", Commit);
    doc.Set("platform", platform);
    doc.Set("toolchain", buildToolchain());  // the key the version report uses
    doc.Set("rules", ruleCount);
    doc.Set("profiles", base::json::Value::ArrayFrom(profiles));
    doc.Set("styleChecksum", checksum);
    doc.Set("problems", base::json::Value::ArrayFrom(problems));  // [] when none
    // A failed write returns its own code at once and takes the place of the result of the checks.
    if (auto err = writeJSON(io.out, doc)) return fail(io, "writing JSON: %v", err);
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
    io.out.Write(b).Ignore();
  }
  return problems.empty() ? 0 : 1;
}

int runDoctor(const IO& io, const Args& args) {
  auto fs = newFlagSet(io, "doctor");
  // The flag's value is known only after Parse, so the pointer is read in the call below and not
  // before.
  bool* jsonOut = jsonFlag(*fs);
  if (fs->Parse(args)) return 2;
  return doctorReport(io, *jsonOut, [] { return loadRuleSet("default"); });
}

}  // namespace cli
