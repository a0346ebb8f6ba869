// The run functions of the commands, one file each. Each receives the
// arguments after its name and returns the exit code.
#pragma once

#include "cli/frame.h"

namespace cli {

int runExtract(const Args& args);
int runAccept(const Args& args);
int runStyles(const Args& args);
int runReview(const Args& args);
int runShow(const Args& args);
int runLint(const Args& args);
int runAutofix(const Args& args);
int runCheckEdit(const Args& args);
int runApply(const Args& args);
int runComments(const Args& args);
int runVoice(const Args& args);
int runRules(const Args& args);
int runCorpus(const Args& args);
int runDoctor(const Args& args);
// runVersion is declared with the frame.

// What a command that this build does not have yet answers: exit 3.
int notAvailable(std::string_view name);

}  // namespace cli
