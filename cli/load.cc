#include "cli/load.h"

#include "chapter/extract.h"
#include "cli/frame.h"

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

}  // namespace cli
