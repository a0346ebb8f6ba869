// Style profiles and per-book decisions.
//
//   // a name or path the user gave with --profile
//   base::Result<rules::Profile> p = rules::LoadProfile(flag);
//   // the profile that document-type detection names: always built in
//   base::Result<rules::Profile> q = rules::LoadBuiltinProfile(doctype.Profile());
//   if (p->Enabled("tovrel.words.such-as")) ...
//
//   base::Result<std::map<std::string, std::string>> book =
//       rules::LoadBookFile(dir + "/tovrel-book.yml");
//   for (auto& [k, v] : *book) p->Options[k] = v;
//
// A profile file is YAML with "name", "rules" (rule id or path-style
// pattern to true/false) and "options" (text to text), decoded over the
// default profile: keys it leaves out keep the default's values, and its
// "rules" and "options" entries are added to the default's.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace rules {

struct Profile {
  std::string Name;                            // "name": shown in reports
  std::map<std::string, bool> Rules;           // "rules": id or pattern to on/off
  std::map<std::string, std::string> Options;  // "options": rule settings
  // The top-level keys of the profile file that no field reads ("rule" for
  // "rules"), ascending: left out of the profile, for the command line to
  // name. Empty for a profile built in code.
  std::vector<std::string> UnknownKeys;

  // Whether rule `id` is on: of the keys of Rules that equal the id or
  // match it as a path-style pattern ("*", "?", "[...]", "\"; the whole id
  // must match; a malformed pattern matches nothing), the longest decides
  // (of equally long ones, the one first in byte order). No key: on.
  bool Enabled(std::string_view id) const;

  // The keys of Rules set to false, ascending byte-wise.
  std::vector<std::string> DisabledRules() const;

  // The option's value; empty when absent.
  std::string Option(std::string_view key) const;
};

// The options some rule reads; a profile may hold others, which no rule
// reads and the command line names in a note.
inline constexpr std::string_view kOptionNames[] = {"contractions", "acronyms-known", "book-caption-separator",
                                                    "book-data-verb", "book-methodology-casing"};

// The same three for a profile that may be absent (nullptr): every rule on,
// every option empty.
bool Enabled(const Profile* p, std::string_view id);
std::string Option(const Profile* p, std::string_view key);

// Name "default", no rule keys, Options {"contractions": "house"}.
Profile DefaultProfile();

// A profile from the bytes of a profile file, over DefaultProfile. A null
// "rules" or "options" becomes empty. Fails with "parsing profile: %w" for
// bad YAML (a repeated key included), with "parsing profile: yaml: line
// %d: rule key of %d characters is longer than the limit of 4096
// characters" for a "rules" key over kMaxPatternLength (rules/glob.h), and
// with "profile %s: contractions must be neutral, expand, or house (got
// %q)". An empty "contractions" is accepted and stored empty.
base::Result<Profile> ParseProfile(std::string_view bytes);

// A profile read from the file at `path`: "reading profile %s: %w" when it
// cannot be read, else ParseProfile's result. A profile whose name comes
// out empty is named after the file (last "/"-separated element, extension
// removed).
base::Result<Profile> LoadProfileFile(const std::string& path);

// A profile by what the user typed: "" or "default" gives the built-in
// default (DefaultProfile when that cannot be read); a text that
// looksLikePath is read as a file; anything else names a built-in profile:
// "no built-in profile named %q (built-in profiles: %s); pass a file path
// to use your own" when there is none.
base::Result<Profile> LoadProfile(std::string_view name);

// A built-in profile by name, never a file: for the profile that
// document-type detection chooses, so that a file of that name in the
// working folder cannot stand in for it. "" and "default" as in
// LoadProfile; an unknown name fails with LoadProfile's message.
base::Result<Profile> LoadBuiltinProfile(std::string_view name);

// True when `text` contains "/" or "\", ends with ".yml" or ".yaml", or
// names a file or folder that exists (relative to the working folder).
bool looksLikePath(std::string_view text);

// The entries of `keys` (rule ids or path-style patterns, from a profile's
// "rules", "--off" or "--rule") that match none of `ids`, in their order: a
// key that names no rule changes nothing, so a slip in it ("first-persn")
// would otherwise pass in silence. A malformed pattern matches nothing.
std::vector<std::string> UnmatchedRuleKeys(const std::vector<std::string>& keys, const std::vector<std::string>& ids);

// The schema of the per-book decisions file.
inline constexpr std::string_view kBookSchema = "tovrel-zoror/book@1";

// The decisions of a per-book decisions file ("tovrel-book.yml") as
// profile options: "book-caption-separator" ("endash" or "colon"),
// "book-data-verb" ("singular" or "plural"), "book-methodology-casing"
// ("capitalized" or "lowercase"). Empty when the file has no decisions.
// Fails, with nothing half-read, with the file system's error when the
// file cannot be read, and with
//   "%s: %w"                                   bad YAML
//   "%s: schema is %q, want %q"                any schema but kBookSchema
//   "%s: unknown decision %q (known: %s)"      (names in byte order)
//   "%s: decision %q must be one of %s, not %q"
// each starting with the path. Decisions are examined in byte order of
// their names, so of several bad ones the first in that order is named.
// The top-level keys other than "schema" and "decisions", which the file
// may hold but nothing reads ("decision" for "decisions"), are put in
// `unknownKeys` when it is given, ascending.
base::Result<std::map<std::string, std::string>> LoadBookFile(const std::string& path,
                                                              std::vector<std::string>* unknownKeys = nullptr);

// The same over the file's bytes, `path` naming it in messages.
base::Result<std::map<std::string, std::string>> parseBookFile(const std::string& path, std::string_view bytes,
                                                               std::vector<std::string>* unknownKeys = nullptr);

// Path-style matching of a whole `name` against `pattern`: "*" any run of
// characters other than "/", "?" any one character other than "/",
// "[...]" a class ("^" negates, "-" ranges), "\" quotes the next
// character. `ok` is false for a malformed pattern (which matches nothing).
// The same as globMatch in rules/glob.h: linear, no recursion, no
// allocation.
bool pathMatch(std::string_view pattern, std::string_view name, bool& ok);

}  // namespace rules
