// Commands whose components are not in this build yet. Each says so and
// exits 3, so a script never mistakes a missing command for a clean run.
#include "cli/commands.h"

namespace cli {

int notAvailable(const IO& io, std::string_view name) {
  return fail(io, "%s is not available in this build", name);
}

int runStyles(const IO& io, const Args&) { return notAvailable(io, "styles"); }
int runAutofix(const IO& io, const Args&) { return notAvailable(io, "autofix"); }
int runCheckEdit(const IO& io, const Args&) { return notAvailable(io, "check-edit"); }
int runVoice(const IO& io, const Args&) { return notAvailable(io, "voice"); }
int runCorpus(const IO& io, const Args&) { return notAvailable(io, "corpus"); }

}  // namespace cli
