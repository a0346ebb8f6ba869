#include "cli/load.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>
#include <variant>

#include "analysis/analysis.h"
#include "base/file.h"
#include "base/platform.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/doctype.h"
#include "chapter/extract.h"
#include "docx/packagetype.h"
#include "rules/glob.h"
#include "rules/load.h"

namespace cli {

bool isDocxPath(std::string_view path) {
  if (path.size() <= 5) return false;
  std::string_view ext = path.substr(path.size() - 5);
  return ext == ".docx" || ext == ".DOCX";
}

bool looksLikeWordDocument(std::string_view bytes) {
  static constexpr std::string_view kZip("PK\x03\x04", 4);
  static constexpr std::string_view kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  return bytes.starts_with(kZip) || bytes.starts_with(kCompound);
}

namespace {

// A folder given as an input: the system's own error would name it twice
// once the loader has said what it was reading.
bool isFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(base::platform::FsPath(path), ec) && !ec;
}

cmdError folderError(const std::string& path) {
  return failure("reading %s: is a folder, not a file", path);
}

// The file at `path`, worded as every loader words its failures.
loaded<std::string> readFile(std::istream& in, const std::string& path) {
  if (isFolder(path)) return folderError(path);
  auto bytes = readInput(in, path);
  if (!bytes.ok()) return failure("reading %s: %v", path, bytes.error());
  return std::move(*bytes);
}

loaded<chapterSource> extract(std::unique_ptr<docx::Document> doc, bool raw) {
  auto extracted = raw ? chapter::ExtractRaw(doc.get()) : chapter::Extract(doc.get());
  if (!extracted.ok()) return failure("%v", extracted.error());
  return chapterSource{std::move(*extracted), std::move(doc)};
}

loaded<chapterSource> fromJSON(std::string_view bytes, const std::string& path) {
  auto ch = chapter::Load(bytes);
  if (!ch.ok()) return failure("%s: %v", inputName(path), ch.error());
  return chapterSource{std::move(*ch), nullptr};
}

}  // namespace

loaded<std::unique_ptr<docx::Document>> loadDocument(const std::string& path) {
  if (isFolder(path)) return folderError(path);
  auto opened = docx::Open(path);
  if (!opened.ok()) return failure("%v", opened.error());
  return std::move(*opened);
}

namespace {

// The Word package extension `path` ends in, lower-cased, or empty.
std::string wordExtension(const std::string& path) {
  if (path.size() < 5) return "";
  const std::string ext = base::unicode::ToLower(std::string_view(path).substr(path.size() - 5));
  for (std::string_view known : {".docx", ".docm", ".dotx", ".dotm"}) {
    if (ext == known) return ext;
  }
  return "";
}

std::string_view packageKind(std::string_view ext) {
  if (ext == ".docm") return "macro-enabled document";
  if (ext == ".dotx") return "template";
  if (ext == ".dotm") return "macro-enabled template";
  return "document";
}

}  // namespace

loaded<std::unique_ptr<docx::Document>> loadDocumentToWrite(const std::string& path, const std::string& output) {
  auto doc = loadDocument(path);
  if (!doc.ok()) return doc.error();
  const std::string_view kind = docx::PackageExtension(**doc);
  if (const std::string ext = wordExtension(output); !ext.empty() && ext != kind) {
    return usageError("%s is a %s, which Word opens only under a %s name: name the output %s", path,
                      packageKind(kind), kind, output.substr(0, output.size() - 5) + std::string(kind));
  }
  if (auto err = (*doc)->CheckParts()) return failure("%v", err);
  return std::move(*doc);
}

loaded<docx::PendingRevisions> pendingRevisions(docx::Document& doc) {
  auto found = docx::FindPendingRevisions(doc);
  if (!found.ok()) return failure("%v", found.error());
  return std::move(*found);
}

std::string pendingWhere(const docx::PendingRevisions& p) {
  if (p.Parts.empty()) return {};
  std::vector<std::string> places;
  if (p.Body) places.emplace_back("the body");
  places.insert(places.end(), p.Parts.begin(), p.Parts.end());
  std::string out = " (in ";
  for (size_t i = 0; i < places.size(); ++i) {
    if (i > 0) out += i + 1 == places.size() ? (places.size() > 2 ? ", and " : " and ") : ", ";
    out += places[i];
  }
  return out + ")";
}

loaded<chapterSource> loadChapterMaybeRaw(const std::string& path, bool raw) {
  auto doc = loadDocument(path);
  if (!doc.ok()) return doc.error();
  return extract(std::move(*doc), raw);
}

loaded<chapterSource> loadChapterSource(std::istream& in, const std::string& path, bool raw) {
  if (path == "-") {
    auto bytes = readInput(in, path);
    if (!bytes.ok()) return failure("reading standard input: %v", bytes.error());
    return fromJSON(*bytes, path);
  }
  if (isDocxPath(path)) return loadChapterMaybeRaw(path, raw);
  auto bytes = readFile(in, path);
  if (!bytes.ok()) return bytes.error();
  // A Word document under another name is opened as one rather than
  // failing as JSON that does not parse. The Word layer reads the file
  // again: this happens only for a document misnamed.
  if (looksLikeWordDocument(*bytes)) return loadChapterMaybeRaw(path, raw);
  return fromJSON(*bytes, path);
}

loaded<chapter::Chapter> loadChapterInputMaybeRaw(std::istream& in, const std::string& path, bool raw) {
  auto src = loadChapterSource(in, path, raw);
  if (!src.ok()) return src.error();
  return std::move(src->ch);
}

loaded<chapter::Chapter> loadChapterInput(std::istream& in, const std::string& path) {
  return loadChapterInputMaybeRaw(in, path, false);
}

loaded<chapter::EditList> loadEditList(std::istream& in, const std::string& path) {
  std::string bytes;
  if (path == "-") {
    auto read = readInput(in, path);
    if (!read.ok()) return failure("reading edits: %v", read.error());
    bytes = std::move(*read);
  } else {
    auto read = readFile(in, path);
    if (!read.ok()) return read.error();
    bytes = std::move(*read);
  }
  auto list = chapter::LoadEditList(bytes);
  if (!list.ok()) return failure("%s: %v", inputName(path), list.error());
  return std::move(*list);
}

std::string inputName(const std::string& path) { return path == "-" ? "standard input" : path; }

void noteUnknownKeys(const IO& io, const std::string& path, const chapter::EditList& list) {
  for (const chapter::UnknownKey& k : list.UnknownKeys) {
    note(io, "%s: %s has the key %q, which names nothing the program reads, so it was read past",
         inputName(path), chapter::RecordPlace(k.List, k.Number), k.Key);
  }
}

base::json::Value unknownKeysJSON(const chapter::EditList& list) {
  return base::json::Value::ArrayFrom(list.UnknownKeys, [](const chapter::UnknownKey& k) {
    base::json::Value v = base::json::Value::Object();
    v.SetIfNotEmpty("list", k.List);
    v.SetIfNonZero("number", static_cast<long long>(k.Number));
    v.Set("key", k.Key);
    return v;
  });
}

incompleteRefusals incompleteRecords(const chapter::EditList& list) {
  incompleteRefusals out;
  const std::string reason = "missing_key";
  for (const chapter::IncompleteRecord& r : list.Incomplete) {
    std::string detail = chapter::MissingKeyDetail(r);
    if (const auto* e = std::get_if<chapter::Edit>(&r.Record)) {
      out.edits.push_back({r.Number, {*e, reason, std::move(detail)}});
    } else if (const auto* c = std::get_if<chapter::Comment>(&r.Record)) {
      out.comments.push_back({*c, reason, std::move(detail)});
    } else if (const auto* f = std::get_if<chapter::Format>(&r.Record)) {
      out.formats.push_back({*f, reason, std::move(detail)});
    } else if (const auto* st = std::get_if<chapter::StyleOverride>(&r.Record)) {
      out.styles.push_back({*st, reason, std::move(detail)});
    } else if (const auto* sp = std::get_if<chapter::Split>(&r.Record)) {
      out.splits.push_back({*sp, reason, std::move(detail)});
    }
  }
  return out;
}

std::string paragraphPhrase(std::string_view before, int64_t pid, std::string_view after) {
  if (pid == chapter::kNoPid) return "";
  return base::Sprintf("%sparagraph %d%s", before, static_cast<long long>(pid), after);
}

namespace {

// The set of `out.profile`, for runs over `ch` when there is one, failing
// as loadRuleSet says.
std::optional<cmdError> buildSet(ruleSetBundle& out, const chapter::Chapter* ch = nullptr) {
  auto set = ch ? rules::LoadFor(out.profile, *ch) : rules::Load(out.profile);
  if (!set.ok()) return failure("%v", set.error());
  out.set = std::move(*set);
  // The enabled sentence-analysis rules join every set (Add keeps it
  // sorted by id).
  for (std::unique_ptr<rules::Rule>& r : analysis::Rules()) {
    if (out.profile.Enabled(r->ID())) out.set.Add(std::move(r));
  }
  return std::nullopt;
}

}  // namespace

std::string bookFilePath(const std::string& inputPath) {
  if (inputPath == "-") return "tovrel-book.yml";
  std::filesystem::path dir = base::platform::FsPath(inputPath).parent_path();
  return base::platform::PathText(dir / "tovrel-book.yml");
}

std::string sourceDocumentPath(const chapter::Chapter& ch, const std::string& inputPath) {
  // A Word document is its own source, whatever path its chapter records.
  if (ch.SourcePath.empty() || ch.SourcePath == inputPath || isDocxPath(inputPath)) return inputPath;
  // The recorded path is the one the user gave extract: first as it reads
  // from the working folder (the common case, the JSON written elsewhere
  // in the same run), then against the JSON's own folder.
  const std::filesystem::path source = base::platform::FsPath(ch.SourcePath);
  std::error_code ec;
  if (std::filesystem::exists(source, ec)) return ch.SourcePath;
  if (source.is_relative() && inputPath != "-") {
    const std::filesystem::path beside = base::platform::FsPath(inputPath).parent_path() / source;
    if (std::filesystem::exists(beside, ec)) return base::platform::PathText(beside);
  }
  return inputPath;
}

std::string bookFilePathFor(const chapter::Chapter* ch, const std::string& inputPath) {
  return bookFilePath(ch ? sourceDocumentPath(*ch, inputPath) : inputPath);
}

std::optional<std::string> importedContentNote(const docx::Document& doc, const std::string& path) {
  const std::vector<int64_t>& at = doc.ImportedContent();
  if (at.empty()) return std::nullopt;
  const int64_t paras = int64_t(doc.BodyParagraphs().size());
  // Each place once, in document order.
  std::vector<std::string> places;
  for (size_t i = 0; i < at.size(); ++i) {
    if (i > 0 && at[i] == at[i - 1]) continue;
    if (paras == 0) {
      places.push_back("in a body with no paragraphs");
    } else if (at[i] >= paras) {
      places.push_back(base::Sprintf("after paragraph %d, the last", paras - 1));
    } else {
      places.push_back(base::Sprintf("before paragraph %d", at[i]));
    }
  }
  std::string where;
  for (size_t i = 0; i < places.size(); ++i) {
    if (i > 0) where += i + 1 == places.size() ? (places.size() > 2 ? ", and " : " and ") : ", ";
    where += places[i];
  }
  const int64_t n = int64_t(at.size());
  return base::Sprintf(
      "%s holds %s of imported content (an HTML, RTF or Word file that Word shows as body text), which this "
      "program does not read: %s not in the chapter, so no rule, count or edit covers %s. %s %s; copyedit %s in "
      "Word, or paste %s in as ordinary text and extract again.",
      inputName(path), base::Counted(n, "piece"), base::Agree(n, "it is", "they are"), base::Agree(n, "it", "them"),
      base::Agree(n, "It stands", "They stand"), where, base::Agree(n, "it", "them"), base::Agree(n, "it", "them"));
}

void printNotes(const IO& io, const ruleSetBundle& rs) {
  for (const std::string& n : rs.notes) note(io, "%s", n);
}

std::vector<std::string> knownRuleIDs() {
  std::vector<std::string> ids;
  rules::Profile everything = rules::DefaultProfile();
  if (auto set = rules::Load(everything); set.ok()) {
    for (const auto& r : set->Rules()) ids.push_back(r->ID());
  }
  for (const std::unique_ptr<rules::Rule>& r : analysis::Rules()) ids.push_back(r->ID());
  std::sort(ids.begin(), ids.end());
  return ids;
}

namespace {

constexpr std::string_view kRulesListed = "`tovrel-prose rules` lists every rule id";

// "a, b, c, d and e": the option names some rule reads.
std::string optionNames() {
  std::string out;
  const size_t n = std::size(rules::kOptionNames);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += i + 1 == n ? " and " : ", ";
    out += base::Sprintf("%q", rules::kOptionNames[i]);
  }
  return out;
}

// How many unmatched keys are named one by one; a profile generated with
// thousands of stale keys gets the first few and a count, not a screenful.
constexpr size_t kNamedUnmatched = 5;

// A note for each key of `keys` that no rule id matches, worded by `say`,
// for the first few; then one note that counts the rest as `noun`s, after
// `lead`.
void noteUnmatched(std::vector<std::string>& notes, const std::vector<std::string>& keys,
                   const std::function<std::string(const std::string&)>& say, std::string_view lead,
                   std::string_view noun) {
  if (keys.empty()) return;
  const std::vector<std::string> unmatched = rules::UnmatchedRuleKeys(keys, knownRuleIDs());
  for (size_t i = 0; i < unmatched.size() && i < kNamedUnmatched; ++i) notes.push_back(say(unmatched[i]));
  if (unmatched.size() > kNamedUnmatched) {
    const size_t rest = unmatched.size() - kNamedUnmatched;
    notes.push_back(base::Sprintf("%s%s more %s no rule either; %s", lead, base::Counted(rest, noun),
                                  base::Agree(rest, "matches", "match"), kRulesListed));
  }
}

}  // namespace

std::vector<std::string> unmatchedRuleNotes(std::string_view flag, const std::string& value) {
  std::vector<std::string> notes;
  noteUnmatched(
      notes, splitList(value),
      [&](const std::string& k) {
        return base::Sprintf("%s %q matches no rule, so it keeps no finding; %s", flag, k, kRulesListed);
      },
      base::Sprintf("%s: ", flag), "entry");
  return notes;
}

std::vector<std::string> ruleSetInputs(const std::string& profile, const std::string& inputPath) {
  std::vector<std::string> files;
  // "auto" is always a built-in profile; "" and "default" are the default.
  if (profile != "auto" && !profile.empty() && profile != "default" && rules::looksLikePath(profile)) {
    files.push_back(profile);
  }
  if (inputPath.empty()) return files;
  files.push_back(bookFilePath(inputPath));
  // The decisions file of a chapter JSON stands beside its source document
  // when that is found: read from the JSON's record, before the command
  // writes anything.
  if (inputPath != "-" && !isDocxPath(inputPath) && !isFolder(inputPath)) {
    if (auto bytes = base::ReadTextFile(inputPath); bytes.ok() && !looksLikeWordDocument(*bytes)) {
      if (auto ch = chapter::Load(*bytes); ch.ok()) {
        std::string book = bookFilePathFor(&*ch, inputPath);
        if (book != files.back()) files.push_back(std::move(book));
      }
    }
  }
  return files;
}

std::vector<std::string> splitList(std::string_view value) {
  std::vector<std::string> out;
  while (true) {
    size_t comma = value.find(',');
    std::string_view piece = base::unicode::TrimSpace(value.substr(0, comma));
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return out;
}

loaded<ruleSetBundle> loadRuleSet(const std::string& profile) {
  auto p = rules::LoadProfile(profile);
  if (!p.ok()) return usageError("%v", p.error());
  ruleSetBundle out;
  out.profile = std::move(*p);
  out.docType = "chapter";
  if (auto err = buildSet(out)) return *err;
  return out;
}

loaded<ruleSetBundle> loadRuleSetForOff(const std::string& profile, const chapter::Chapter* ch,
                                        const std::string& inputPath, const std::string& off) {
  ruleSetBundle out;
  base::Result<rules::Profile> p = base::Errorf("no profile");
  if (profile == "auto") {
    chapter::DocType type = chapter::DetectDocType(ch, inputPath);
    // Detection names a built-in profile: a file of that name in the
    // working folder must not stand in for it.
    p = rules::LoadBuiltinProfile(type.Profile());
    out.docType = std::string(type.Name());
  } else {
    p = rules::LoadProfile(profile);
  }
  if (!p.ok()) return usageError("%v", p.error());
  out.profile = std::move(*p);

  // A slip in a profile the user wrote names no rule: said, not swallowed.
  // The built-in profiles are held to their rules by their tests.
  std::vector<std::string> profileKeys;
  if (profile != "auto" && !profile.empty() && profile != "default" && rules::looksLikePath(profile)) {
    for (const std::string& k : out.profile.UnknownKeys) {
      out.notes.push_back(base::Sprintf(
          "profile %s: the key %q is not one a profile has (name, rules, options), so it was ignored", profile, k));
    }
    for (const auto& [key, on] : out.profile.Rules) profileKeys.push_back(key);
    for (const auto& [name, value] : out.profile.Options) {
      if (std::find(std::begin(rules::kOptionNames), std::end(rules::kOptionNames), name) !=
          std::end(rules::kOptionNames)) {
        continue;
      }
      out.notes.push_back(base::Sprintf("profile %s: no rule reads the option %q, so it changes nothing; the options "
                                        "rules read are %s",
                                        profile, name, optionNames()));
    }
  }
  noteUnmatched(
      out.notes, profileKeys,
      [&](const std::string& k) {
        return base::Sprintf("profile %s: the rule key %q matches no rule, so it changes nothing; %s", profile, k,
                             kRulesListed);
      },
      base::Sprintf("profile %s: ", profile), "rule key");

  // The set is built once, from the profile with the book's decisions and
  // the rules turned off.
  if (!inputPath.empty()) {
    std::string book = bookFilePathFor(ch, inputPath);
    std::error_code ec;
    // Anything at that path counts, a folder too: its reading then fails
    // rather than the file being silently skipped.
    if (std::filesystem::exists(base::platform::FsPath(book), ec)) {
      std::vector<std::string> unknown;
      auto options = rules::LoadBookFile(book, &unknown);
      if (!options.ok()) return failure("%v", options.error());
      for (const auto& [name, value] : *options) out.profile.Options[name] = value;
      out.notes.push_back(base::Sprintf("per-book decisions read from %s", book));
      for (const std::string& k : unknown) {
        out.notes.push_back(base::Sprintf(
            "%s: the key %q is not one a decisions file has (schema, decisions), so it was ignored", book, k));
      }
    } else {
      out.notes.push_back(base::Sprintf("no per-book decisions file at %s, so none apply", book));
    }
  }
  const std::vector<std::string> offEntries = splitList(off);
  for (const std::string& entry : offEntries) {
    if (auto err = rules::checkPatternLength("--off entry", entry)) return usageError("%v", err);
    out.profile.Rules[entry] = false;
  }
  noteUnmatched(
      out.notes, offEntries,
      [&](const std::string& k) {
        return base::Sprintf("--off %q matches no rule, so it silences nothing; %s", k, kRulesListed);
      },
      "--off: ", "entry");
  if (auto err = buildSet(out, ch)) return *err;
  return out;
}

loaded<ruleSetBundle> loadRuleSetFor(const std::string& profile, const chapter::Chapter* ch,
                                     const std::string& inputPath) {
  return loadRuleSetForOff(profile, ch, inputPath, "");
}

}  // namespace cli
