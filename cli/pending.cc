// Commands whose components are not in this build yet. Each says so and
// exits 3, so a script never mistakes a missing command for a clean run.
#include "cli/commands.h"

namespace cli {

int notAvailable(std::string_view name) { return fail("%s is not available in this build", name); }

int runStyles(const Args&) { return notAvailable("styles"); }
int runAutofix(const Args&) { return notAvailable("autofix"); }
int runCheckEdit(const Args&) { return notAvailable("check-edit"); }
int runApply(const Args&) { return notAvailable("apply"); }
int runVoice(const Args&) { return notAvailable("voice"); }
int runCorpus(const Args&) { return notAvailable("corpus"); }

}  // namespace cli
