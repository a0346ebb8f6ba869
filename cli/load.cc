#include "cli/load.h"

#include <filesystem>
#include <system_error>

#include "base/unicode.h"
#include "base/utf8.h"
#include "chapter/doctype.h"
#include "chapter/extract.h"
#include "cli/frame.h"
#include "rules/load.h"

namespace cli {

bool isDocxPath(std::string_view path) {
  if (path.size() <= 5) return false;
  std::string_view ext = path.substr(path.size() - 5);
  return ext == ".docx" || ext == ".DOCX";
}

int loadChapterMaybeRaw(const std::string& path, bool raw, chapter::Chapter& ch,
                        std::unique_ptr<docx::Document>& doc) {
  auto opened = docx::Open(path);
  if (!opened.ok()) return fail("%v", opened.error());
  auto extracted = raw ? chapter::ExtractRaw(opened->get()) : chapter::Extract(opened->get());
  if (!extracted.ok()) return fail("%v", extracted.error());
  ch = std::move(*extracted);
  doc = std::move(*opened);
  return 0;
}

int loadChapterInputMaybeRaw(const std::string& path, bool raw, chapter::Chapter& ch) {
  std::string bytes;
  if (path == "-") {
    auto in = readInput(path);
    if (!in.ok()) return fail("reading standard input: %v", in.error());
    bytes = std::move(*in);
  } else if (isDocxPath(path)) {
    std::unique_ptr<docx::Document> doc;
    return loadChapterMaybeRaw(path, raw, ch, doc);
  } else {
    auto in = readInput(path);
    if (!in.ok()) return fail("reading %s: %v", path, in.error());
    bytes = std::move(*in);
  }
  auto loaded = chapter::Load(bytes);
  if (!loaded.ok()) return fail("%v", loaded.error());
  ch = std::move(*loaded);
  return 0;
}

int loadChapterInput(const std::string& path, chapter::Chapter& ch) {
  return loadChapterInputMaybeRaw(path, false, ch);
}

int loadEditList(const std::string& path, chapter::EditList& list) {
  list = {};
  auto in = readInput(path);
  if (!in.ok()) {
    if (path == "-") return fail("reading edits: %v", in.error());
    return fail("reading %s: %v", path, in.error());
  }
  auto loaded = chapter::LoadEditList(*in);
  if (!loaded.ok()) return fail("%v", loaded.error());
  list = std::move(*loaded);
  return 0;
}

namespace {

std::string_view trimSpace(std::string_view s) { return base::unicode::TrimSpace(s); }

// The set of `out.profile`, printed and coded as loadRuleSet says.
int buildSet(ruleSetBundle& out) {
  auto set = rules::Load(out.profile);
  if (!set.ok()) return fail("%v", set.error());
  out.set = std::move(*set);
  // The enabled sentence-analysis rules join the set here (Set::Add keeps
  // it sorted) once that component is in the build.
  return 0;
}

// The per-book decisions file beside `inputPath`.
std::string bookFilePath(const std::string& inputPath) {
  if (inputPath == "-") return "tovrel-book.yml";
  std::filesystem::path dir = std::filesystem::path(inputPath).parent_path();
  return (dir / "tovrel-book.yml").string();
}

}  // namespace

std::vector<std::string> splitList(std::string_view value) {
  std::vector<std::string> out;
  while (true) {
    size_t comma = value.find(',');
    std::string_view piece = trimSpace(value.substr(0, comma));
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return out;
}

int loadRuleSet(const std::string& profile, ruleSetBundle& out) {
  auto p = rules::LoadProfile(profile);
  if (!p.ok()) return usage("%v", p.error());
  out.profile = std::move(*p);
  out.docType = "chapter";
  return buildSet(out);
}

int loadRuleSetForOff(const std::string& profile, const chapter::Chapter* ch,
                      const std::string& inputPath, const std::string& off, ruleSetBundle& out) {
  if (profile == "auto") {
    chapter::DocType type = chapter::DetectDocType(ch, inputPath);
    // Detection names a built-in profile: a file of that name in the working
    // folder must not stand in for it.
    auto p = rules::LoadBuiltinProfile(type.Profile());
    if (!p.ok()) return usage("%v", p.error());
    out.profile = std::move(*p);
    out.docType = std::string(type.Name());
    if (int code = buildSet(out)) return code;
  } else {
    if (int code = loadRuleSet(profile, out)) return code;
  }

  bool decisions = false;
  if (!inputPath.empty()) {
    std::string book = bookFilePath(inputPath);
    std::error_code ec;
    // Anything at that path counts, a folder too: its reading then fails
    // rather than the file being silently skipped.
    if (std::filesystem::exists(book, ec)) {
      auto options = rules::LoadBookFile(book);
      if (!options.ok()) return fail("%v", options.error());
      for (const auto& [name, value] : *options) out.profile.Options[name] = value;
      decisions = !options->empty();
    }
  }

  if (off.empty() && !decisions) return 0;
  for (const std::string& entry : splitList(off)) out.profile.Rules[entry] = false;
  return buildSet(out);
}

int loadRuleSetFor(const std::string& profile, const chapter::Chapter* ch,
                   const std::string& inputPath, ruleSetBundle& out) {
  return loadRuleSetForOff(profile, ch, inputPath, "", out);
}

}  // namespace cli
