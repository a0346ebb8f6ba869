// Building rule sets from the built-in rule files and the coded rules.
//
//   base::Result<rules::Set> set = rules::Load(profile);
//   if (!set.ok()) ... "style rule words-such-as.yml: rule ...: bad pattern ..."
//
// Every rule file is read, validated and compiled on every load, folder
// "tovrel" first, then "cmos", each in file-name order, whether or not the
// profile enables it; then the coded rules the profile enables are added,
// and the set is sorted by id. The first failure ends the load with no set.
// Nothing is cached between loads. Load, over the built-in files, takes
// them from the rule image the build made of them (internal/image.h): it
// reads no YAML, defers the compilation of their patterns to first use,
// and builds a rule that can find something only where one of its
// literals occurs on the first run over a chapter that holds one, so a
// command pays only for the rules and patterns its run needs. The build
// itself, and its tests through LoadFS, compile and check them all.
#pragma once

#include <string_view>

#include "base/embed.h"
#include "chapter/chapter.h"
#include "base/error.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace rules {

// LoadFS over the built-in house data, from the rule image: its rules
// built and its patterns compiled on first need.
base::Result<Set> Load(const Profile* profile);
base::Result<Set> Load(const Profile& profile);

// Load for the runs of a command over `ch`: a chapter too short for the
// shared hint pass of a run (kinds of rule files skip paragraphs by their
// literal hints) gets hints that cost little to read. The set finds exactly
// what Load's finds, over any chapter; over a longer one it is only slower.
base::Result<Set> LoadFor(const Profile& profile, const chapter::Chapter& ch);

// A set from the rule folders of `fs`; an absent profile means
// DefaultProfile. Errors:
//   "reading %s style rules: %w"      a folder cannot be listed
//   "reading style rule %s: %w"       a file cannot be read
//   "parsing style rule %s: %w"       bad YAML, a repeated key, a wrong shape
//   "style rule %s repeats id %s (already in %s)"
//   "style rule %s/%s declares id %s, which belongs to a different package"
//   "style rule %s declares id %s, so it must be named %s"
//   "style rule %s: %w"               validation or compilation
base::Result<Set> LoadFS(const base::EmbeddedFS& fs, const Profile* profile);

// The file name a rule must have: the id after its first period, periods
// turned into "-", then ".yml" ("tovrel.words.such-as" gives
// "words-such-as.yml").
std::string fileNameFor(std::string_view id);

}  // namespace rules
