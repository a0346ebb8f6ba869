// Internal to the command line: the doctor's report, which its tests call
// with a loader that fails.
#pragma once

#include <functional>

#include "cli/frame.h"
#include "cli/load.h"

namespace cli {

// The doctor's work once its flags are parsed, with the loader of the
// default rule set passed in (the embedded data always loads in a working
// build). A failed load is reported on io.err and listed as a problem;
// returns 1 when there are problems, else 0.
int doctorReport(const IO& io, bool jsonOut, const std::function<loaded<ruleSetBundle>()>& loadDefault);

}  // namespace cli
