#include "cli/load.h"

#include <filesystem>
#include <system_error>

#include "analysis/analysis.h"
#include "base/platform.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/doctype.h"
#include "chapter/extract.h"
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

loaded<chapterSource> fromJSON(std::string_view bytes) {
  auto ch = chapter::Load(bytes);
  if (!ch.ok()) return failure("%v", ch.error());
  return chapterSource{std::move(*ch), nullptr};
}

}  // namespace

loaded<std::unique_ptr<docx::Document>> loadDocument(const std::string& path) {
  if (isFolder(path)) return folderError(path);
  auto opened = docx::Open(path);
  if (!opened.ok()) return failure("%v", opened.error());
  return std::move(*opened);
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
    return fromJSON(*bytes);
  }
  if (isDocxPath(path)) return loadChapterMaybeRaw(path, raw);
  auto bytes = readFile(in, path);
  if (!bytes.ok()) return bytes.error();
  // A Word document under another name is opened as one rather than
  // failing as JSON that does not parse. The Word layer reads the file
  // again: this happens only for a document misnamed.
  if (looksLikeWordDocument(*bytes)) return loadChapterMaybeRaw(path, raw);
  return fromJSON(*bytes);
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
  if (!list.ok()) return failure("%v", list.error());
  return std::move(*list);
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

std::vector<std::string> ruleSetInputs(const std::string& profile, const std::string& inputPath) {
  std::vector<std::string> files;
  // "auto" is always a built-in profile; "" and "default" are the default.
  if (profile != "auto" && !profile.empty() && profile != "default" && rules::looksLikePath(profile)) {
    files.push_back(profile);
  }
  if (!inputPath.empty()) files.push_back(bookFilePath(inputPath));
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

  // The set is built once, from the profile with the book's decisions and
  // the rules turned off.
  if (!inputPath.empty()) {
    std::string book = bookFilePath(inputPath);
    std::error_code ec;
    // Anything at that path counts, a folder too: its reading then fails
    // rather than the file being silently skipped.
    if (std::filesystem::exists(base::platform::FsPath(book), ec)) {
      auto options = rules::LoadBookFile(book);
      if (!options.ok()) return failure("%v", options.error());
      for (const auto& [name, value] : *options) out.profile.Options[name] = value;
    }
  }
  for (const std::string& entry : splitList(off)) {
    if (auto err = rules::checkPatternLength("--off entry", entry)) return usageError("%v", err);
    out.profile.Rules[entry] = false;
  }
  if (auto err = buildSet(out, ch)) return *err;
  return out;
}

loaded<ruleSetBundle> loadRuleSetFor(const std::string& profile, const chapter::Chapter* ch,
                                     const std::string& inputPath) {
  return loadRuleSetForOff(profile, ch, inputPath, "");
}

}  // namespace cli
