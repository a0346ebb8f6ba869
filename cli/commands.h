// The run functions of the commands, one file each. Each receives its
// streams and the arguments after its name and returns the exit code.
#pragma once

#include "cli/frame.h"

namespace cli {

int runExtract(const IO& io, const Args& args);
int runAccept(const IO& io, const Args& args);
int runStyles(const IO& io, const Args& args);
int runReview(const IO& io, const Args& args);
int runShow(const IO& io, const Args& args);
int runLint(const IO& io, const Args& args);
int runAutofix(const IO& io, const Args& args);
int runCheckEdit(const IO& io, const Args& args);
int runApply(const IO& io, const Args& args);
int runComments(const IO& io, const Args& args);
int runVoice(const IO& io, const Args& args);
int runRules(const IO& io, const Args& args);
int runCorpus(const IO& io, const Args& args);
int runDoctor(const IO& io, const Args& args);
// runVersion is declared with the frame.

}  // namespace cli
